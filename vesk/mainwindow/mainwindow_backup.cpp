// mainWindow: the encryption menu, the backups, the backup log and the restore, handed to
// BackupActions with the busy note of the status line.
#include "mainwindow.h"

#include "backupactions.h"

// Forwards the menu slots here to one BackupActions object, which the first slot to ask for it
// creates and which is kept in m_backupActions from then on. The callback given to it turns its
// texts into the busy note: "Bereit" clears the note, while any other text, even an empty one,
// goes to showBusyMessage without animation. The comparison is exact, so "Bereit" followed by a
// blank would be shown as a note instead of ending it.
BackupActions *mainWindow::backupActions()
{
    if (!m_backupActions) {
        m_backupActions = new BackupActions(this, [this](const QString &text) {
            if (text == QLatin1String("Bereit"))
                clearBusyMessage();
            else
                showBusyMessage(text, false);
        });
    }
    return m_backupActions;
}

void mainWindow::encryptFile()
{
    backupActions()->encryptFile();
}

void mainWindow::decryptFile()
{
    backupActions()->decryptFile();
}

void mainWindow::encryptDir()
{
    backupActions()->encryptDir();
}

void mainWindow::decryptDir()
{
    backupActions()->decryptDir();
}

void mainWindow::setBackupOptions()
{
    backupActions()->setBackupOptions();
}

void mainWindow::backupDatOpt()
{
    backupActions()->backupDatOpt();
}

void mainWindow::backup0000()
{
    backupActions()->backup0000();
}

void mainWindow::backupOwn()
{
    backupActions()->backupOwn();
}

void mainWindow::setBackupAuto()
{
    backupActions()->setBackupAuto();
}

void mainWindow::backupAuto()
{
    backupActions()->backupAuto();
}

void mainWindow::backupExec()
{
    backupActions()->backupExec();
}

void mainWindow::backupShowLog()
{
    backupActions()->backupShowLog();
}

void mainWindow::deleteProtocol()
{
    backupActions()->deleteProtocol();
}

void mainWindow::restore()
{
    backupActions()->restore();
}

void mainWindow::backupVESK0000()
{
    backupActions()->backupVESK0000();
}
