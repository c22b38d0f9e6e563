// The start-up sequence of the practice program, from the program folder to the running main
// window.
#pragma once

#include "psqlitedatabase.h"

#include <QString>

class MessageWindow;
class QWidget;
class SplashScreen;
class mainWindow;

// What main runs before the event loop. Each step is a function of its own so that tests can run
// the sequence, or a part of it, in a temporary program folder.
class Startup
{
public:
    // The result of the connection test of db_con.
    enum class ConnectionTest {
        NotTested, // db_con missing: connectionSettings unchanged
        Unreadable, // db_con there but not to be opened: no database is connected, none is
                    // checked or upgraded, and the user is told
        Succeeded,
        Failed,    // connectionSettings reset to SQLite on localhost without a file
        Damaged,   // the file opens but is empty, damaged or no practice database:
                   // connectionSettings unchanged; the database is not upgraded, every
                   // connection to it is read-only and the user is told
        Locked,    // another program holds the file (also after the user's retries): as
                   // Damaged, but the user is told to close that program, never to restore
    };

    // Steps 1 to 12: after the login the main window exists and is shown, and the splash screen,
    // the success message and the birthday reminder are armed. Returns null when the login was
    // not accepted; nothing else has happened then. The caller owns the window.
    static mainWindow *start(const QString &programPath);

    // The application palette with a white base colour.
    static void setWhiteBase();

    // Makes the folder holding the program's vesk0000 folder the current folder and programFolder
    // (with "/"). A program outside such a folder works in [Paths] DefaultProgramFolder, which is
    // created, and the information window says so for 25 s; *fallback tells which it was.
    static QString locateProgramFolder(const QString &programPath, bool *fallback = nullptr);

    // Writes pwd from the default password when it is missing.
    static void ensurePasswordFile();

    // [Debug] Start of vesk.ini is exactly "tiwela": no login dialog.
    static bool loginSkipped();
    // The login: loginPassword becomes the default password when the dialog is skipped, else the
    // password entered. False when the dialog ends other than accepted.
    static bool login();

    // The splash screen with the program text, shown; it closes itself through finish().
    static SplashScreen *showSplashScreen();

    // [Debug] SQL of vesk.ini, lower-cased, is "on": the SQL echo window opens.
    static void applySqlEcho();

    // Tests db_con under loginPassword (see ConnectionTest).
    static ConnectionTest testConnection();
    // The same with the file db_con names, as connectionDatabaseFile read it. Without
    // checkIntegrity only the opening is tested and the result is never Damaged.
    static ConnectionTest testConnection(const QString &databaseFile, bool checkIntegrity = true);
    // What is wrong with the database file (PSQLiteDatabase::checkFile, the practice's tables
    // required); sound for no file.
    static PSQLiteDatabase::Check databaseCheck(const QString &databaseFile);
    static QString databaseProblem(const QString &databaseFile);
    // Tells the user why the database was not upgraded (a window-modal box over parent that
    // start-up does not wait for). Damage advises a restore; a file that could not be read
    // (Finding::Unreadable) names the read error and advises checking the medium instead.
    static void showDatabaseProblem(QWidget *parent, const QString &databaseFile,
                                    const PSQLiteDatabase::Check &check);
    // Asks, while another program holds the database file, to close it and try again; checks
    // again for every "Erneut versuchen". The check at the end (still Locked after "Abbrechen").
    static PSQLiteDatabase::Check retryWhileLocked(const QString &databaseFile,
                                                   PSQLiteDatabase::Check check);
    // The SQLite file the connection of this start names, when it exists; else "". Without a
    // db_con to be read that is the file of the settings in use (MainSettings::
    // connectionOfThisStart), which the windows open then.
    static QString connectionDatabaseFile();

    // The upgrades of the practice database with the main window's feedback, then the OCR-B font.
    static void runUpgrades(mainWindow *window);
};
