// mainWindow: the online updates; the windows and their work belong to the update module.
#include "mainwindow.h"

#include "messagesink.h"
#include "ownmedicamenteditor.h"
#include "plistedit.h"
#include "preparationsconverter.h"
#include "programfolder.h"
#include "pworkspace.h"
#include "servermessages.h"
#include "updatewindows.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

// Runs the online list updates, the own-medicament editor, the conversion of the medicament XML
// file and the server messages. The update slots share one UpdateWindows object, made at the first
// request and kept in m_updateWindows; its outcome signals are connected to the main window's
// downloadOk, downloadFailed and quitAfterUpdate. The conversion runs directly and reports its
// outcome itself. The server messages run on timers, with m_serverMessageNote carrying one text
// from the slot that sets the timers to the one that shows it.
UpdateWindows *mainWindow::updateWindows()
{
    // The connections are made together with the object, so a later call can't add them a second
    // time and deliver each signal twice.
    if (!m_updateWindows) {
        m_updateWindows = new UpdateWindows(this);
        connect(m_updateWindows, &UpdateWindows::downloadOk, this, &mainWindow::downloadOk);
        connect(m_updateWindows, &UpdateWindows::downloadFailed, this, &mainWindow::downloadFailed);
        connect(m_updateWindows, &UpdateWindows::quitRequested, this, &mainWindow::quitAfterUpdate);
    }
    return m_updateWindows;
}

void mainWindow::tariffsUpdate()
{
    updateWindows()->tariffsUpdate();
}

void mainWindow::labListUpdate()
{
    updateWindows()->labListUpdate();
}

void mainWindow::physioListUpdate()
{
    updateWindows()->physioListUpdate();
}

void mainWindow::migelUpdate()
{
    updateWindows()->migelUpdate();
}

void mainWindow::mediOwnImport()
{
    if (!m_workspace)
        return;
    auto *editor = new OwnMedicamentEditor;
    QMdiSubWindow *sub = m_workspace->addSubWindow(editor);
    sub->setWindowTitle(editor->windowTitle());
    editor->setInWorkspace();
    const QSize room = m_workspace->size();
    // At most 900 by 500, and otherwise 10 pixels less than the workspace: a room of 800 by 450
    // gives 790 by 440.
    sub->resize(qMin(900, room.width() - 10), qMin(500, room.height() - 10));
    sub->show();
    // childCenter() is given no window and leaves the choice to the workspace manager, so it comes
    // after the new window is shown.
    childCenter();
    editor->list()->editNew();
}

void mainWindow::mediOwnDelete()
{
    OwnMedicamentEditor::deleteAll(this);
}

void mainWindow::mediListUpdate()
{
    createMediTablefromXml();
}

void mainWindow::createMediTablefromXml()
{
    showBusyMessage(QStringLiteral("Die Medikamenten-Liste wird umgewandelt ..."), true);
    const PreparationsConverter::Result result = PreparationsConverter::convertFile(
        programFolder() + QStringLiteral("galinfo/Preparations.xml"),
        programFolder() + QStringLiteral("galinfo/test.xls"));
    // Cleared before the result is looked at, so that the busy message goes away on failure too.
    clearBusyMessage();
    if (!result.written)
        Messages::show(QStringLiteral(" ") + result.error
                           + QStringLiteral("\nDie Datei test.xls blieb unverändert. "),
                       6000, QStringLiteral("Medikamenten-Liste"));
    else if (result.unwritable.isEmpty())
        Messages::show(QStringLiteral(" Die Medikamenten-Liste wurde umgewandelt: %1 Packungen. ")
                           .arg(result.packs),
                       4000, QStringLiteral("Medikamenten-Liste"));
    else
        Messages::show(QStringLiteral(" Die Medikamenten-Liste wurde umgewandelt: %1 Packungen. "
                                      "\nDiese Zeichen gibt es im Zeichensatz ANSI (Windows-1252) "
                                      "nicht; sie stehen als „?“ in der Liste:\n")
                               .arg(result.packs)
                           + result.unwritable.join(QLatin1Char('\n')),
                       0, QStringLiteral("Medikamenten-Liste"));
}

void mainWindow::showServerMessages()
{
    // Taken and cleared before use: the note goes with one start only, and a later call without a
    // new note passes an empty text.
    const QString note = m_serverMessageNote;
    m_serverMessageNote.clear();
    ServerMessages::startStandard(note);
}

void mainWindow::showServerInfoMessages()
{
    ServerMessages::startInfo();
}

void mainWindow::showServerInfoUserMessages()
{
    ServerMessages::startInfoUser();
}

void mainWindow::showServerMediDataMessages()
{
    ServerMessages::startMediData();
}

void mainWindow::showServerMessagesImmediate()
{
    m_serverMessageNote = QStringLiteral("<center><b>Zur Zeit kein Update verfügbar</b>.");
    // All four timers start now and run at 1, 7, 13 and 19 seconds, six seconds apart; none waits
    // for the one before to finish. With the window as context object, a timer still pending when
    // the window is destroyed is dropped.
    QTimer::singleShot(1000, this, &mainWindow::showServerMessages);
    QTimer::singleShot(7000, this, &mainWindow::showServerInfoMessages);
    QTimer::singleShot(13000, this, &mainWindow::showServerInfoUserMessages);
    QTimer::singleShot(19000, this, &mainWindow::showServerMediDataMessages);
}

void mainWindow::veskUpdateProof()
{
    // The update replaces the program: it starts only once every window is settled and closed.
    if (!closeForQuit())
        return;
    // Reached only when closeForQuit() agreed; after a refusal neither the settings are written
    // nor the update is started.
    saveToolbarSettings();
    updateWindows()->veskUpdateProof();
}
