#include "tarifedatwindow.h"

#include "listboxes.h"
#include "listfont.h"
#include "messagesink.h"
#include "owntariffs.h"
#include "pbutton.h"
#include "pbuttondblclick.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "windowgrey.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

QMdiArea *workspaceOf(QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QMdiArea *>(p))
            return area;
    }
    return nullptr;
}

} // namespace

tarifeDatWindow::tarifeDatWindow(QWidget *parent, bool isNew, const QString &number)
    : PWorkBox(parent, "child")
{
    setFrameStyle(33);
    setMargin(0);
    m_tag = number;
    setBackgroundColor(WindowGrey::kColour);
    m_lines = new PInputLines(this);
    m_lines->setFont(listFont());

    PSQLiteDatabase db;
    if (!connectDatabase(&db)) {
        m_lines->setUnmodified();
        return;
    }
    OwnTariff entry;
    if (!isNew)
        OwnTariffs::find(&db, number, &entry);
    db.close();
    m_lines->addTitle(QStringLiteral("Position"));
    m_lines->addLine(QStringLiteral("Nummer"), 20, entry.nr);
    m_lines->setLineKey(QStringLiteral("Nummer"));
    m_lines->addLine(QStringLiteral("Text"), 80, entry.text);
    m_lines->setLineKey(QStringLiteral("Text"));
    // Ten characters: seven digits, the point and two decimals; an amount from 10,000 up is
    // typed whole.
    m_lines->addPriceLine(QStringLiteral("TP"), 10, entry.tp, 2);
    m_lines->setLineKey(QStringLiteral("TP"));
    m_lines->addPriceLine(QStringLiteral("Preis(SFr.)"), 10, entry.sfr, 2);
    m_lines->setLineKey(QStringLiteral("Preis(SFr.)"));

    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    auto *saveButton = new PButton(QStringLiteral("Speichern"), buttons);
    saveButton->setFixedHeight(32);
    row->addWidget(saveButton);
    if (isNew) {
        connect(saveButton, &QPushButton::clicked, this, &tarifeDatWindow::newSave);
        auto *newButton = new PButton(QStringLiteral("Neu"), buttons);
        newButton->setFixedHeight(32);
        row->addWidget(newButton);
        connect(newButton, &QPushButton::clicked, this, &tarifeDatWindow::empty);
    } else {
        connect(saveButton, &QPushButton::clicked, this, &tarifeDatWindow::changeSave);
    }
    auto *cancel = new PButton(QStringLiteral("Abbrechen"), buttons);
    cancel->setFixedHeight(32);
    row->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    if (isNew) {
        row->addWidget(m_lines->makeEraseButton(buttons));
        connect(m_lines, &PInputLines::pressedEscapeKey, this, &QWidget::close);
    }
    connect(m_lines, &PInputLines::signalLastRowReturn, saveButton, qOverload<>(&QWidget::setFocus));
    setWindowTitle(isNew ? newCaption() : changeCaption(entry.nr));
    m_lines->arrangeLines(true);
    m_lines->setFocusLine(isNew ? 0 : 1);
    m_lines->setUnmodified();
    m_built = true;
}

void tarifeDatWindow::empty()
{
    m_lines->viewport()->hide();
    m_lines->clearLines();
    m_lines->viewport()->show();
    m_lines->setFocusLine(0);
}

void tarifeDatWindow::newSave()
{
    save();
}

void tarifeDatWindow::changeSave()
{
    save();
}

// Both saves end here: the entry under the stored number (none for a new entry) is replaced, and
// a number that belongs to another entry is overwritten only after asking. One transaction, so a
// failing write loses nothing; the two saves no longer hand over to each other.
bool tarifeDatWindow::save()
{
    if (!m_built)
        return false;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    const OwnTariff entry{m_lines->text(0), m_lines->text(1), m_lines->text(2), m_lines->text(3)};
    if (!entry.tp.trimmed().isEmpty())
        m_lines->setText(2, OwnTariffs::priceText(entry.tp));
    if (!entry.sfr.trimmed().isEmpty())
        m_lines->setText(3, OwnTariffs::priceText(entry.sfr));
    OwnTariff existing;
    const bool numberStored = OwnTariffs::find(&db, entry.nr, &existing);
    const OwnTariffs::SaveResult result = OwnTariffs::save(&db, m_tag, entry, [this] {
        return ListBoxes::ask(ListBoxes::question(
                   this, QStringLiteral("Achtung!"),
                   QStringLiteral(
                       "Sie haben zu einer Position gewechselt,\ndie bereits existiert!\n\n"
                       "Wollen Sie diese überschreiben?"),
                   {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}))
               == 0;
    });
    db.close();
    switch (result.outcome) {
    case OwnTariffs::Outcome::MissingNumber:
        Messages::show(QStringLiteral(" Es fehlt noch der Eintrag der Nummer! "), 6000);
        return false;
    case OwnTariffs::Outcome::Cancelled:
        m_lines->setUnmodified();
        return false;
    case OwnTariffs::Outcome::Failed:
        Messages::show(QStringLiteral(" Speichern war nicht erfolgreich! \n\n"
                                      " Die Änderungen bleiben im Fenster erhalten. "),
                       6000);
        return false;
    case OwnTariffs::Outcome::Saved:
        break;
    }
    const bool wasNewWindow = windowTitle() == newCaption();
    m_tag = result.storedNumber;
    if (!wasNewWindow || numberStored) {
        setWindowTitle(changeCaption(m_tag));
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->setWindowTitle(windowTitle());
    }
    m_lines->setUnmodified();
    refreshTarifeList();
    Messages::show({QStringLiteral(" Speichern war erfolgreich. "), 1600, QStringLiteral("Speichern"), 0, 0, 0});
    return true;
}

void tarifeDatWindow::refreshTarifeList()
{
    QMdiArea *area = workspaceOf(this);
    if (!area)
        return;
    for (QMdiSubWindow *sub : area->subWindowList()) {
        if (sub->windowTitle() != QLatin1String("Tarifliste"))
            continue;
        QWidget *owner = area->parentWidget();
        if (owner && QString::fromLatin1(owner->metaObject()->className()).toLower().contains(QLatin1String("mainwindow")))
            QMetaObject::invokeMethod(owner, "tarifeListShow");
        setFocus();
        return;
    }
}

void tarifeDatWindow::closeEvent(QCloseEvent *event)
{
    if (m_built && m_lines->isModified()) {
        const int answer = ListBoxes::ask(ListBoxes::question(
            this, windowTitle(),
            QStringLiteral("Sie haben Daten geändert und noch nicht gespeichert!\n\n"
                           "Sollen diese jetzt gespeichert werden?"),
            {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}));
        if (answer == 0) {
            // A save that did not store the entry keeps the window open with the edits.
            if (!save()) {
                emit broken();
                event->ignore();
                return;
            }
        } else if (answer == 1) {
            m_lines->setUnmodified();
        } else if (answer == 2) {
            emit broken();
            event->ignore();
            return;
        }
    }
    PWorkBox::closeEvent(event);
}

#include "moc_tarifedatwindow.cpp"
