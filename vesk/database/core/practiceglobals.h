// Process-wide values of the practice program that the database layer and its helpers own: the
// connection of the practice database, the passwords of the running session, the program version
// and the lists filled at start-up. The main window and its dialogs fill most of them.
#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

// The six values naming the practice database. The database file is relative to programFolder().
struct ConnectionSettings
{
    QString driver = QStringLiteral("SQLite");
    QString host;
    QString databaseFile = QStringLiteral("praxis.db");
    QString user;
    QString password;
    int port = 0;

    // The reset state after a failed connection test: SQLite on localhost, no file, no user.
    static ConnectionSettings resetValues();
};

// Taken from db_con at start-up, written by the connection dialog; read by connectDatabase().
extern ConnectionSettings connectionSettings;

// The password in use: passphrase of db_con and backauto. Set by the login dialog.
extern QString loginPassword;
// The new password of the last successful password change.
extern QString newPassword;
// The password accepted by the one-field password dialog; empty at start.
extern QString acceptedPassword;
// The password typed twice in the confirming password dialog; empty at start.
extern QString confirmedPassword;
// Daily backup on or off and its time of day, as last confirmed in the backup dialog.
extern bool backupSwitch;
extern QTime backupTime;

// The program version with its dots, "1.070.08"; set once. versionString is the same variable.
extern QString programVersion;
extern QString &versionString;
// The version as stored by the database conversion: programVersion without its dots.
QString programVersionNumber();

// The ten default tax-point values of the lists (texts with 3 decimals), read from rwerte.
extern QStringList billingValues;
// Brings billingValues and the payment slip's values (pmargins, pkonto) up to what their files
// hold now, when another workstation or window saved them since they were read: every reader of
// them calls it at use, so a new service is priced and a new slip written with the values in
// force. Does nothing until the program's start registers the reader (settingsRefresh).
void refreshSharedSettings();
extern void (*settingsRefresh)();
// Reason-for-encounter codes as a flat list: code, text, code, text ...
extern QStringList rfeCodes;
// Reporting rules as a flat list: count rule, position list, count rule, position list ...
extern QStringList reportingList;

// Whether the OCR-B font files are ready in ocrb/ of the program folder; set at start-up and
// read by the invoice and payment-slip writers.
extern bool ocrbFontAvailable;

// The menu language chosen at start-up ([Menus] Sprache of vesk.ini), fixed for the run.
extern QString menuLanguage;
