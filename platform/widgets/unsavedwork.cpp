#include "unsavedwork.h"
#include "germanbuttons.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QWidget>

namespace {

QList<UnsavedWork *> &registry()
{
    static QList<UnsavedWork *> windows;
    return windows;
}

int askByBox(QWidget *window, const QString &question)
{
    const QString title = window ? window->windowTitle() : QString();
    QMessageBox box(QMessageBox::Warning, title, question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, window);
    box.setDefaultButton(QMessageBox::Yes);
    // German whatever translation the program loaded (the transfer program loads none).
    Platform::germanButtons(&box);
    const auto answer = box.exec();
    return answer == QMessageBox::Yes ? UnsavedWork::Save
           : answer == QMessageBox::No ? UnsavedWork::Drop
                                       : UnsavedWork::Cancel;
}

UnsavedWork::Asker &asker()
{
    static UnsavedWork::Asker current = askByBox;
    return current;
}

} // namespace

UnsavedWork::UnsavedWork()
{
    registry().append(this);
}

UnsavedWork::~UnsavedWork()
{
    registry().removeAll(this);
}

QString UnsavedWork::unsavedWorkQuestion() const
{
    return QStringLiteral("Sie haben Daten geändert und noch nicht gespeichert!\n\n"
                          "Sollen diese jetzt gespeichert werden?");
}

int UnsavedWork::askUnsavedWork()
{
    return asker()(unsavedWorkWindow(), unsavedWorkQuestion());
}

void UnsavedWork::commitPendingEdit()
{
}

int UnsavedWork::answerUnsavedWork()
{
    commitPendingEdit();
    if (!hasUnsavedWork())
        return Settled;
    switch (askUnsavedWork()) {
    case Save:
        return saveUnsavedWork() && !hasUnsavedWork() ? Settled : Stays;
    case Drop:
        return Declined;
    default:
        return Stays;
    }
}

bool UnsavedWork::settleUnsavedWork()
{
    const int outcome = answerUnsavedWork();
    if (outcome == Declined)
        dropUnsavedWork();
    return outcome != Stays;
}

bool UnsavedWork::settleOnClose(QCloseEvent *event)
{
    if (settleUnsavedWork())
        return true;
    event->ignore();
    return false;
}

bool UnsavedWork::settleAll()
{
    // An open editor holds work too: it is committed before the windows are counted.
    for (UnsavedWork *work : qAsConst(registry()))
        work->commitPendingEdit();

    // Windows of a library the program loads keep a registry of their own: they mark themselves
    // with the property and answer through the slots. A window of ours that carries the
    // property as well is asked once, as ours.
    QSet<QWidget *> ours;
    for (UnsavedWork *work : qAsConst(registry()))
        ours << work->unsavedWorkWindow();
    QList<QPointer<QWidget>> foreign;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->property(kForeignProperty).toBool() && !ours.contains(w))
            foreign << w;
    }

    // First every window is asked; "Nein" is only noted.
    QList<QPointer<QWidget>> foreignDeclined;
    for (const QPointer<QWidget> &w : qAsConst(foreign)) {
        int outcome = Settled;
        if (!w)
            continue;
        if (!QMetaObject::invokeMethod(w, kForeignAnswerSlot, Qt::DirectConnection,
                                       Q_RETURN_ARG(int, outcome))) {
            // A window that cannot be asked keeps the program open rather than lose its work.
            qWarning("UnsavedWork: %s cannot be asked about its unsaved work",
                     w->metaObject()->className());
            return false;
        }
        if (outcome == Stays)
            return false;
        if (outcome == Declined)
            foreignDeclined << w;
    }
    QList<UnsavedWork *> declined;
    for (UnsavedWork *work : withUnsavedWork()) {
        // A window closed by an earlier answer is gone from the registry.
        if (!registry().contains(work))
            continue;
        const int outcome = work->answerUnsavedWork();
        if (outcome == Stays)
            return false;
        if (outcome == Declined)
            declined << work;
    }

    // Every window has answered and none stays: only now is the declined work given up.
    for (UnsavedWork *work : qAsConst(declined)) {
        if (registry().contains(work))
            work->dropUnsavedWork();
    }
    for (const QPointer<QWidget> &w : qAsConst(foreignDeclined)) {
        if (w)
            QMetaObject::invokeMethod(w, kForeignDropSlot, Qt::DirectConnection);
    }
    return true;
}

QList<UnsavedWork *> UnsavedWork::withUnsavedWork()
{
    QList<UnsavedWork *> found;
    for (UnsavedWork *work : qAsConst(registry())) {
        if (work->hasUnsavedWork())
            found << work;
    }
    return found;
}

UnsavedWork::Asker UnsavedWork::setAsker(Asker replacement)
{
    Asker old = asker();
    asker() = replacement ? std::move(replacement) : Asker(askByBox);
    return old;
}

bool askReloadOfChangedFile(QWidget *parent, const QString &path)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Speichern"),
                    QStringLiteral("Die Datei wurde seit dem Laden von einem anderen Fenster oder "
                                   "Programm verändert:\n%1\n\nDer Text dieses Fensters wird nicht "
                                   "darüber gespeichert. «Neu laden» zeigt die Datei, wie sie jetzt "
                                   "ist; die Änderungen in diesem Fenster gehen dabei verloren.")
                        .arg(QDir::toNativeSeparators(path)),
                    QMessageBox::NoButton, parent);
    QPushButton *reload = box.addButton(QStringLiteral("Neu laden"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == reload;
}
