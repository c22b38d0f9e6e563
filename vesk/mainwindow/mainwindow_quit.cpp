// mainWindow: quitting the program, and starting the medical-history program.
#include "mainwindow.h"

#include "dialog.h"
#include "files.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "platformnames.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "pworkspace.h"
#include "unsavedwork.h"
#include "windowgrey.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProcess>
#include <QVBoxLayout>

namespace {

const char *const kEndedAtQuit[] = {"AcroRd32.exe", "Acrobat.exe", "vesk_mes2.exe", "vesk_mes.exe"};

// Fills the quit question; returns its "Ja" button.
QPushButton *buildQuitQuestion(QDialog *question, const QPalette &windowPalette)
{
    question->setObjectName(QStringLiteral("quitQuestion"));
    question->setWindowTitle(QStringLiteral(" VESK beenden"));
    question->setFixedSize(300, 90);
    QFont font(question->font().family(), 10);
    font.setBold(true);
    question->setFont(font);

    QPalette pal = windowPalette;
    pal.setColor(QPalette::Active, QPalette::WindowText, QColor(80, 0, 0));
    pal.setColor(QPalette::Active, QPalette::Text, QColor(80, 0, 0));
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(80, 0, 0));
    const bool deepDisplay = question->depth() > 8;
    if (deepDisplay)
        pal.setColor(QPalette::Window, WindowGrey::kColour);
    question->setPalette(pal);

    auto *outer = new QVBoxLayout(question);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QFrame(question);
    box->setFrameStyle(QFrame::Box | QFrame::Raised);
    box->setAutoFillBackground(deepDisplay);
    box->setPalette(pal);
    outer->addWidget(box);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(5, 5, 5, 5);
    rows->setSpacing(5);

    auto *label = new QLabel(QStringLiteral("Wollen Sie das Programm verlassen?"), box);
    label->setAlignment(Qt::AlignCenter);
    label->setPalette(pal);
    label->setAutoFillBackground(deepDisplay);
    rows->addWidget(label);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 10, 10, 10);
    buttons->setSpacing(30);
    auto *yes = new PButton(QStringLiteral("Ja"), box);
    auto *no = new PButton(QStringLiteral("Nein"), box);
    for (PButton *b : {yes, no}) {
        QFont f(b->font().family(), 10);
        f.setBold(true);
        b->setFont(f);
        buttons->addWidget(b);
    }
    rows->addLayout(buttons);
    QObject::connect(yes, &QPushButton::clicked, question, &QDialog::accept);
    QObject::connect(no, &QPushButton::clicked, question, &QDialog::reject);
    return yes;
}

} // namespace

void mainWindow::quitMain()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Programs that may hold files of the program folder open; they stay ended even when the
    // user decides to go on.
    for (const char *name : kEndedAtQuit)
        killProcessByName(Platform::exe(QString::fromLatin1(name)));

    dialog question(this, "quitQuestion", true);
    QPushButton *yes = buildQuitQuestion(&question, palette());
    QApplication::restoreOverrideCursor();
    question.setCursorWidget(yes);
    if (question.exec() != QDialog::Accepted)
        return;

    if (!closeForQuit())
        return;
    saveToolbarSettings();
    QCoreApplication::quit();
}

bool mainWindow::closeForQuit()
{
    // Every window with unsaved work is asked first, in the order it was opened; the first that
    // stays ("Abbrechen", a failed save) keeps the program and every window open.
    if (!UnsavedWork::settleAll())
        return false;
    childsClose();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    if (m_quitVeto) {
        m_quitVeto = false;
        return false;
    }
    // A window that refused to close without saying so keeps the program open as well.
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        if (sub->isVisible())
            return false;
    }
    // Temporary files go only once the program really ends: a window kept open may still need
    // its own.
    removeTempFilesInAppFolder();
    for (const char *folder : {"medidata/temp", "medidata/temp_S", "medidata/temp_R"})
        removeTempFiles(programFolder() + QString::fromLatin1(folder));
    return true;
}

void mainWindow::quitAfterUpdate()
{
    if (closeForQuit())
        QCoreApplication::quit();
}

void mainWindow::kgVerlauf()
{
    const QString program = programFolder() + Platform::exe(QStringLiteral("veskplus/vesk_kg.exe"));
    if (!QFile::exists(program)) {
        QApplication::beep();
        MessageWindow::notice(QStringLiteral(" Der Programm konnte nicht gefunden werden. "), 5000);
    }

    auto *process = new QProcess;
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
            &QObject::deleteLater);
    process->start(program, {programFolder() + connectionSettings.databaseFile});
    // A failed start is only reported from the event loop; the wait makes it known here.
    if (!process->waitForStarted(5000)) {
        QApplication::beep();
        MessageWindow::notice(QStringLiteral(" Der Programm KG konnte nicht gestartet werden. "),
                              5000);
        process->deleteLater();
    }
}
