// The connection dialog of the practice database and the password change of the settings menu.
#pragma once

#include "dialoginput.h"
#include "practiceglobals.h"

class UpgradeFeedback;

// "Einstellen der Datenbankverbindung": driver, host, port, database file, user and database
// password, opened on connectionSettings. Lines 0 to 5 in this order.
class ConnectionDialog : public dialogInput
{
    Q_OBJECT
public:
    explicit ConnectionDialog(QWidget *parent);
    // The settings as typed: blanks around each value dropped, the driver by its stored name, a
    // port that is no number as 0.
    ConnectionSettings entered() const;

private:
    bool m_defaultType;
};

namespace ConnectionSetup {

enum class Outcome {
    Connected, // the file existed and opened; upgrades run, " Datenbankverbindung erfolgreich! "
    Created,   // a new file was made on "Ja"; upgrades run
    Declined,  // "Nein, abbrechen": nothing made; previous settings back in force and in db_con
    // Another driver, or the file did not open or is no readable SQLite database (another
    // program's lock included): " Datenbankverbindung nicht hergestellt! ", with the reason when
    // the file was there; no upgrades run.
    Failed,
    NotStored, // db_con could not be written: nothing changed, the user was told
};

// Why the connection may not change now: windows showing records of the database in use are
// open (their titles given), which would otherwise read, save or reload their records in another
// database. "" when none is open.
QString refusalWhileOpen(const QStringList &openRecordWindows);

// Takes entered as the connection in use, writes db_con and tests the connection as the
// connection dialog's OK does (question about a missing file, start-up upgrades, notices).
// Asks through a message box with parent; the upgrades report through feedback.
Outcome apply(const ConnectionSettings &entered, QWidget *parent,
              UpgradeFeedback *feedback = nullptr);

} // namespace ConnectionSetup

// "Passwort ändern": the password dialog on the password file of the program folder; on OK the
// password file, db_con and backauto change together (PasswordChange::commit). Shows
// " Passwort geändert! " or " Passwort nicht geändert! ". True when the password changed.
bool runPasswordChange(QWidget *parent);
