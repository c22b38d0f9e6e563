// The connection dialog, its test of the connection, and the password change.
#include "connectiondialog.h"

#include "connectionfile.h"
#include "dialogalterpassword.h"
#include "messagewindow.h"
#include "passwordchange.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "practiceupgrades.h"
#include "programfolder.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

// Fills the input lines from the connection in use. The order in which lines are added is their
// index, and entered() reads them back by these numbers, so a line inserted or moved here must be
// changed there as well. m_defaultType is set once because it governs both the driver choices
// offered here and the translation of the chosen one back to its stored name.
ConnectionDialog::ConnectionDialog(QWidget *parent)
    : dialogInput(parent),
      m_defaultType(getVESK_Type(QStringLiteral("VESK_DEFAULT")) == QLatin1String("VESK_DEFAULT"))
{
    setWindowTitle(QStringLiteral("Einstellen der Datenbankverbindung"));
    resize(280, 230);
    const ConnectionSettings &c = connectionSettings;
    inputLines->addComboLine(QStringLiteral("Treiber"),
                             ConnectionFile::driverChoices(m_defaultType),
                             ConnectionFile::driverChoiceIndex(c.driver, m_defaultType));
    inputLines->addLine(QStringLiteral("HostName oder IP"), c.host);
    inputLines->addNumberLine(QStringLiteral("Port"), -1, QString::number(c.port));
    inputLines->addLine(QStringLiteral("Datenbankname"), c.databaseFile);
    inputLines->addLine(QStringLiteral("Benutzer"), c.user);
    inputLines->addLine(QStringLiteral("Passwort"), c.password);
    if (QLineEdit *edit = inputLines->lineEdit(5))
        edit->setEchoMode(QLineEdit::Password);
}

// Builds a fresh set from the lines and leaves connectionSettings alone; the values take effect
// only through ConnectionSetup::apply.
ConnectionSettings ConnectionDialog::entered() const
{
    ConnectionSettings s;
    s.driver = ConnectionFile::storedDriverName(inputLines->text(0), m_defaultType);
    s.host = inputLines->text(1).trimmed();
    // toInt() gives 0 for an empty text, for letters and for a number too large for an int; no
    // range is checked here.
    s.port = inputLines->text(2).trimmed().toInt();
    // Depends on s.driver being set above: only for SQLite does the name go through
    // practiceDatabaseName, for another driver it is just trimmed.
    s.databaseFile = s.driver == QLatin1String("SQLite")
                         ? practiceDatabaseName(inputLines->text(3))
                         : inputLines->text(3).trimmed();
    s.user = inputLines->text(4).trimmed();
    s.password = inputLines->text(5).trimmed();
    return s;
}

namespace {

const char kConnectionTestCaption[] = "Test der Datenbankverbindung";

// apply calls this only once the connection counts as made, for an existing file as well as a new
// one. feedback may be null, as it is by default in apply, and is handed on unchanged.
void runConnectionUpgrades(UpgradeFeedback *feedback)
{
    createMissingInvoiceTables();
    convertDatabase(feedback);
    completeInsurersAndPatientForms(feedback);
}

// Only a click on "Ja" gives true; leaving the box in any other way counts as no, so no file is
// made by accident.
bool askCreateDatabase(const QString &path, QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Frage:"),
                    QStringLiteral("Die Datenbankdatei\n\n") + path
                        + QStringLiteral("\n\nexistiert nicht!\n\nSoll sie neu angelegt werden?"),
                    QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Nein, abbrechen"), QMessageBox::NoRole);
    box.exec();
    return box.clickedButton() == yes;
}

// Opens the file and reads its table list: SQLite opens any file (and a folder) without a word
// and fails only at the first statement, so a file that is no database, or one locked by another
// program, would otherwise count as connected. *error receives SQLite's reason.
bool probePracticeFile(const QString &path, QString *error)
{
    PSQLiteDatabase db(path);
    bool ok = db.open();
    if (ok) {
        // This read makes SQLite look into the file. It succeeds on an empty database too, with a
        // count of 0, which is why apply still examines an existing file with checkFile
        // afterwards.
        db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master;"));
        ok = db.lastError().isEmpty();
    }
    *error = db.lastError();
    db.close();
    return ok;
}

} // namespace

namespace ConnectionSetup {

QString refusalWhileOpen(const QStringList &openRecordWindows)
{
    if (openRecordWindows.isEmpty())
        return QString();
    return QStringLiteral(" Die Datenbankverbindung kann nicht geändert werden, solange Fenster "
                          "mit Daten der jetzigen Datenbank geöffnet sind: \n\n ")
           + openRecordWindows.join(QStringLiteral(" \n "))
           + QStringLiteral(" \n\n Bitte schliessen Sie diese Fenster zuerst. ");
}

// Puts the new settings in force first and tests them afterwards, because the steps in between
// work on the global connectionSettings. The old set returns when db_con cannot be written or when
// the user declines a new file. After Outcome::Failed the entered settings stay in force and in
// db_con, so the user can correct them from there.
Outcome apply(const ConnectionSettings &entered, QWidget *parent, UpgradeFeedback *feedback)
{
    const ConnectionSettings previous = connectionSettings;
    connectionSettings = entered;
    // write() takes no argument, so connectionSettings must already hold the new values here.
    if (!ConnectionFile::write()) {
        // The dialog's values would hold only until the program ends, and the next start would
        // find the old connection: refused instead.
        connectionSettings = previous;
        MessageWindow::notice(
            QStringLiteral(" Die Verbindungsdatei 'db_con' kann nicht geschrieben "
                           "werden. \n\n Die Einstellungen wurden nicht geändert. "),
            4000, QString::fromLatin1(kConnectionTestCaption));
        return Outcome::NotStored;
    }

    bool connected = false;
    bool created = false;
    QString reason;
    // Another driver or an empty file name skips all of this: connected stays false, reason stays
    // empty, and the result is Failed with the short notice.
    if (connectionSettings.driver == QLatin1String("SQLite")
        && !connectionSettings.databaseFile.isEmpty()) {
        const QString path = programFolder() + connectionSettings.databaseFile;
        // A folder of that name is no file but does exist, so neither branch takes it and the
        // result is Failed without a reason.
        if (QFileInfo(path).isFile()) {
            QString liftedMark;
            connected = probePracticeFile(path, &reason);
            if (!connected) {
                reason = QStringLiteral(" Die Datei ist keine lesbare SQLite-Datenbank oder von "
                                        "einem anderen Programm gesperrt: \n ")
                         + reason + QLatin1Char(' ');
            } else {
                // An empty or damaged file, or one without the practice's tables, is neither
                // upgraded nor greeted as connected, and nothing writes into it; a file whole
                // again is written as ever.
                const PSQLiteDatabase::Check check
                    = PSQLiteDatabase::checkFile(path, practiceCoreTables());
                // An empty check.text means the file passed. check.notice is kept apart because it
                // does not prevent the connection; it is shown with the success notice below.
                connected = check.text.isEmpty();
                liftedMark = check.notice;
                // Called whether or not the check passed, and before the upgrades, which write to
                // the database.
                PSQLiteDatabase::protectFile(path, check);
                if (check.finding == PSQLiteDatabase::Finding::Locked)
                    reason = QStringLiteral(" Die Datei ist gesperrt: ein anderes Programm hält die "
                                            "Datei: schliessen und erneut versuchen. ");
                else if (!connected)
                    reason = QLatin1Char(' ') + check.text + QLatin1Char(' ');
            }
            if (connected) {
                runConnectionUpgrades(feedback);
                if (liftedMark.isEmpty())
                    MessageWindow::notice(QStringLiteral(" Datenbankverbindung erfolgreich! "), 2000,
                                          QString::fromLatin1(kConnectionTestCaption));
                else
                    MessageWindow::notice(QStringLiteral(" Datenbankverbindung erfolgreich! \n\n ")
                                              + liftedMark + QLatin1Char(' '),
                                          0, QString::fromLatin1(kConnectionTestCaption));
            }
        } else if (!QFileInfo::exists(path)) {
            // The question has to come before the probe, since opening a missing file with SQLite
            // would already create it.
            if (!askCreateDatabase(path, parent)) {
                // db_con was overwritten at the start, so after a "no" the previous values go back
                // into memory and are then written out again.
                connectionSettings.host = previous.host;
                connectionSettings.port = previous.port;
                connectionSettings.databaseFile = previous.databaseFile;
                connectionSettings.user = previous.user;
                connectionSettings.password = previous.password;
                // One consistent set: the driver goes back with the rest.
                connectionSettings.driver = previous.driver;
                ConnectionFile::write();
                return Outcome::Declined;
            }
            // For a missing file the probe is also what creates it. created is set together with
            // connected and later separates Created from Connected.
            connected = created = probePracticeFile(path, &reason);
            // The new file gets every practice table at once; the upgrades leave a file without
            // tables alone.
            if (connected && !createPracticeDatabase(path)) {
                // Both flags are taken back, so a file without its tables ends as Failed and not
                // as Created. This reason is then wrapped in the general sentence below, as an
                // error from the probe would be.
                connected = created = false;
                reason = QStringLiteral("Die Tabellen konnten nicht angelegt werden.");
            }
            if (!connected) {
                reason = QStringLiteral(" Die Datei konnte nicht angelegt werden: \n ") + reason
                         + QLatin1Char(' ');
            }
            if (connected) {
                MessageWindow::notice(QStringLiteral(" Neue Datenbankdatei angelegt. \n\n "
                                                     "Verbindung erfolgreich! "),
                                      1600, QString::fromLatin1(kConnectionTestCaption));
                runConnectionUpgrades(feedback);
            }
        }
    }
    // Reached with false by every failed path above; a known reason is added to the text and the
    // notice is given the longer time.
    if (!connected) {
        MessageWindow::notice(
            QStringLiteral(" Datenbankverbindung nicht hergestellt! ")
                + (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason),
            reason.isEmpty() ? 1600 : 4000, QString::fromLatin1(kConnectionTestCaption));
        return Outcome::Failed;
    }
    return created ? Outcome::Created : Outcome::Connected;
}

} // namespace ConnectionSetup

// The dialog hands the typed password to the commit function, which does the actual change and
// fills refusal when it turns it down. Acceptance of the dialog alone decides the return value;
// refusal only chooses between the plain and the explained notice.
bool runPasswordChange(QWidget *parent)
{
    const QString pwdFile = programFolder() + QStringLiteral("pwd");
    dialogAlterPassword dialog(parent, pwdFile);
    dialog.setWindowTitle(QStringLiteral("VESK - Passwort ändern"));
    if (parent)
        dialog.setWindowIcon(parent->windowIcon());
    QString refusal;
    // pwdFile and refusal are captured by reference; both are declared outside the lambda and live
    // until after exec() has returned.
    dialog.setPasswordCommit([&pwdFile, &refusal](const QString &password) {
        return PasswordChange::commit(password, pwdFile, &refusal);
    });
    const bool changed = dialog.exec() == QDialog::Accepted;
    // Cleared after success and failure alike, before any notice is shown.
    newPassword.clear();
    if (changed)
        MessageWindow::notice(QStringLiteral(" Passwort geändert! "), 2000);
    else if (refusal.isEmpty())
        MessageWindow::notice(QStringLiteral(" Passwort nicht geändert! "), 2000);
    else
        MessageWindow::notice(QStringLiteral(" Passwort nicht geändert! \n\n") + refusal, 5000);
    return changed;
}

#include "moc_connectiondialog.cpp"
