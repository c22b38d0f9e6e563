// Process-wide settings that the main window takes at start-up from the small settings files of
// the program folder and from vesk.ini, with the readers that fill them. Logic only: each reader
// works on programFolder() and can be run by a test without a window.
#pragma once

#include <QDate>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

struct ConnectionSettings;

class PIniFile;

// Paths of the Word and Excel programs ("wordexcel").
extern QString wordPath;
extern QString excelPath;

// Font of the list and form windows ("font"); the zoom slots change and store it. Defined with
// the lists (listfont.h) so that every window of the program shares the one font.
QFont &listFont();

// Payment-slip layout ("pmargins"): page margins, ESR participant, ESR reference line.
struct SlipLayout
{
    double leftMargin = 15.0;   // mm
    double topMargin = 10.0;    // mm
    QString esrParticipant;
    double esrFontSize = 11.5;  // points
    double esrX = 202.0;        // mm, right edge of the reference line
    double esrY = 278.5;        // mm from the top
    QString trustCentre;
    double esrPitch = 2.54;     // mm per character
};
extern SlipLayout slipLayout;

// The six invoice titles ("rtitle"): left TG original and copy, left TP original and copy,
// right original and copy.
extern QStringList invoiceTitles;

// Bank data ("pkonto").
struct BankAccount
{
    QString address1, address2, address3;
    QString accountNumber;
    QString layoutCode;
    QString customerNumber;
};
extern BankAccount bankAccount;

// Section [Tarmed] of vesk.ini and the list files derived from it (paths with programFolder()).
struct TarmedListSettings
{
    QString languageFolder = QStringLiteral("deutsch/");
    QString dateFolder;
    QString chapter = QStringLiteral("02");
    QString lastPosition;
    QString lastPositionG;
    QString chapterListFile;
    QString chapter00ListFile;
    QString migelListFile;
    QString laborListFile;
    QString physioListFile;
    QString searchText; // the tariff windows' last search; emptied at start
};
extern TarmedListSettings tarmedListSettings;

// Module switches of the menu "Einstellungen".
extern bool reportingOn;
// The same switch the price lookup reads (reductionFactorSwitch): one value, two names.
extern bool &reductionFactorOn;
extern bool rfeCodesOn;
extern bool medicamentEanOn;
extern bool labSupplementOn;

namespace MainSettings {

// [Rechnung] Logo as read (blank-stripped): off for "no", "nein", "off" (any case) or exactly "0".
bool logoFlagFromValue(const QString &value);

// wordexcel, then the first existing Windows candidate; the last candidate when none exists.
// Also used for Excel. Fills wordPath and excelPath.
void readOfficePaths();

// font: a size outside 4..29 becomes 8 and the file is rewritten. A missing file gives
// fallback; an empty file leaves listFont() as it is.
void readListFont(const QFont &fallback);

// db_con under loginPassword into connectionSettings; written from connectionSettings when
// missing or empty (an empty file holds no connection; earlier versions left one behind). Returns
// false when the file exists but cannot be opened: then no database is named (the windows connect
// to none rather than to the default file, which may be another practice's). A password change
// that was cut off is completed or withdrawn first (PasswordChange::completeInterrupted).
bool readConnectionFile();
// True when db_con is there but cannot be opened (a folder in its place, no permission).
bool connectionFileUnreadable();
// The connection this start works with, read as readConnectionFile reads it but writing nothing:
// db_con under loginPassword, connectionSettings as they are when db_con is missing (then those
// are what the windows open), none (no database file) when it cannot be opened. The start-up
// check of the practice database takes its file from here, so that it checks the file the windows
// will open.
ConnectionSettings connectionOfThisStart();
// The six lines of connectionSettings as db_con holds them.
QString connectionFileText();

// rwerte into billingValues (ten texts with three decimals); written from the defaults when
// missing. "," counts as the decimal mark; a line that is no plain number or that
// BillingValues::valueRefusal refuses is no value: empty in billingValues (pricing that needs it
// refuses), kept in the file and reported (Messages::show); an empty one keeps its default
// silently. A file that exists but
// cannot be read (rights, read error) is named to the user and left alone; billingValues become
// unreadableBillingValues(), so that pricing that needs one of them refuses instead of taking a
// built-in value.
void readBillingValues();
// The ten values rwerte holds now, read as readBillingValues() reads them, without touching
// billingValues, the file or the user; a line that cannot be read holds its text as the file
// does (so that a save of other lines writes it back) and is added to *unreadable. *fileRead is
// false when rwerte exists but cannot be read: the values returned are then the defaults, which
// must never be written over the file. *beyond (when given) takes the lines after the tenth as
// the file holds them (written by a newer version or by hand): a save writes them back.
QStringList storedBillingValues(QStringList *unreadable = nullptr, bool *fileRead = nullptr,
                                QStringList *beyond = nullptr);
// The stored values as pricing holds them: a line BillingValues::valueRefusal refuses is empty.
QStringList pricedBillingValues(const QStringList &stored);
// billingValues while rwerte could not be read: ten empty texts (no value of any line).
QStringList unreadableBillingValues();
// True while billingValues are unreadableBillingValues().
bool billingValuesUnread();
void readSlipLayout();
void readInvoiceTitles();
void readBankAccount();

// The date folder ("yyyyMMdd/") of tariffs/tar_list/<languageFolder> for today: the newest one
// not after today, else the oldest; "" without folders. "UVG" in the name becomes "KVG".
QString chooseTarmedDateFolder(const QString &languageFolder, const QDate &today);
// Section [Tarmed] of the loaded settings file (nothing when not loaded), the date folder chosen
// when empty.
void readTarmedSettings(PIniFile &ini, const QDate &today);
// The derived list files of tarmedListSettings; empties the tariff windows' search text.
void setTarmedListFiles();

// Reads the five module switches from vesk.ini; loads the reporting list and the reason-for-
// encounter codes when their switch is on. A vesk.ini that exists and cannot be read is named to
// the user and left alone; pricingSwitchesUnread is then set, so that no TARMED service is priced
// on the switches' defaults. validatorMarked and birthdayMarked receive the
// check marks of "Validator" and "Geburtstagsanzeige".
void readModuleSwitches(bool *validatorMarked, bool *birthdayMarked);

// Check marks of the three choice menus: true means the second entry ("minimales einstellen",
// "minimale einstellen", "manuell gewähltes Datum beibehalten") is marked.
struct ChoiceMarks
{
    bool billDateManual = false;
    bool billNumberManual = false;
    bool tariffDateKept = false;
};
ChoiceMarks readChoiceMarks();

// The window size for a screen of that size (never below 200 by 200).
QSize mainWindowSize(const QSize &screen);

// Whether the server messages are due at a start on today ([vesk_webserver]).
bool serverMessagesDue(const QDate &today);

// The default text of the named settings file where it has one ("rwerte", "pmargins",
// "rtitle"); the lines joined by line feeds.
QString defaultFileText(const QString &name);

} // namespace MainSettings
