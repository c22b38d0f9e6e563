// Storage of the process-wide values declared in practiceglobals.h.
#include "practiceglobals.h"

// Sets every member, so the struct's own defaults do not show through: a fresh ConnectionSettings
// names praxis.db, the result here names no file.
ConnectionSettings ConnectionSettings::resetValues()
{
    ConnectionSettings s;
    s.driver = QStringLiteral("SQLite");
    s.host = QStringLiteral("localhost");
    s.databaseFile.clear();
    s.user.clear();
    s.password.clear();
    s.port = 0;
    return s;
}

ConnectionSettings connectionSettings;

QString loginPassword;
QString newPassword;
QString acceptedPassword;
QString confirmedPassword;
bool backupSwitch = false;
QTime backupTime(0, 0, 0);

QString programVersion = QStringLiteral("1.070.08");
QString &versionString = programVersion;

QString programVersionNumber()
{
    QString number = programVersion;
    // remove() changes the string in place, hence the copy. "1.070.08" becomes "107008", which
    // alreadyConverted() compares as a number with 105945.
    number.remove(QLatin1Char('.'));
    return number;
}

QStringList billingValues;
void (*settingsRefresh)() = nullptr;

void refreshSharedSettings()
{
    // Null until a reader is registered; the call is then skipped.
    if (settingsRefresh)
        settingsRefresh();
}
QStringList rfeCodes;
QStringList reportingList;

bool ocrbFontAvailable = false;

QString menuLanguage = QStringLiteral("deutsch");
