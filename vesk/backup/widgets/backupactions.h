// The backup and encryption actions of the main window's menus: the encryption menu, the backup
// settings, the manual and automatic backups, the backup log, the restore and the plain copy of
// the program folder. The main window owns one object and hands its menu slots to it.
#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace Container {
struct Job;
}
class QTextEdit;
class QTimer;
class QWidget;

class BackupActions : public QObject
{
    Q_OBJECT
public:
    // `window` is the parent of dialogs and progress windows; `busy` shows a text in the status
    // line ("Bereit" when done).
    BackupActions(QWidget *window, std::function<void(const QString &)> busy);
    ~BackupActions() override;

    // Asks for a folder: parent, caption, the folder it starts in; "" when none was chosen.
    // Every folder question of these actions goes through it (by default the file dialog).
    using FolderChooser
        = std::function<QString(QWidget *parent, const QString &caption, const QString &start)>;
    void setFolderChooser(FolderChooser chooser);

    // Encryption menu.
    void encryptFile();
    void decryptFile();
    void encryptDir();
    void decryptDir();

    // Backup settings dialog "Einstellungen für Backup".
    void setBackupOptions();
    // Folder choosers that store their choice in vesk.ini; "" when the user chose nothing.
    QString chooseTargetFolder();
    QString chooseOwnSourceFolder();

    // Manual backups.
    void backupDatOpt();
    void backup0000();
    void backupOwn();
    // One backup run of a source folder into every target folder; the files written.
    QStringList runManualBackup(const QString &sourceFolder, bool minimal);

    // Automatic backup: the settings dialog, arming the one timer, the run it starts.
    void setBackupAuto();
    void backupAuto();
    void backupExec();
    // Milliseconds until the armed automatic backup, -1 when none is armed.
    int armedInterval() const;

    // Backup log window and its deletion.
    void backupShowLog();
    void deleteProtocol();

    void restore();

    // Plain dated copy of the program folder.
    void backupVESK0000();

private:
    QString iniFile() const;
    // Runs one container operation under its progress window and busy text. True when it
    // finished; false after a cancel or a failure, whose message was shown under failCaption.
    bool runContainerOperation(const QString &busyText, const QString &failCaption,
                               const std::function<QString(const Container::Job &)> &operation);
    // The target when free; else asks: "JA" keeps it, "NEIN" numbers it, "Abbrechen" gives "".
    QString settleCollision(const QString &target, const QString &ending, const QString &text, const QString &yes);
    void busy(const QString &text);
    QString chooseFolder(const QString &caption, const QString &start);
    QString chooseFile(const QString &caption, const QString &filter, const QString &acceptText,
                       const QString &startFolder);

    QWidget *m_window;
    std::function<void(const QString &)> m_busy;
    QTimer *m_autoTimer;
    QString m_autoPassword;
    QDate m_autoDueDay;  // the day of the armed backup
    QDate m_autoDoneDay; // the last day whose automatic backup has run
    QPointer<QTextEdit> m_logView;
    FolderChooser m_chooseFolder;
};
