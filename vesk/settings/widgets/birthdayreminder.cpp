// The birthday reminder.
#include "birthdayreminder.h"

#include "addresslists.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "settingsfiles.h"

#include <QFileInfo>

namespace BirthdayReminder {

int daysAhead()
{
    const QString value
        = SettingsFiles::iniEntry(QStringLiteral("Geburtstagsanzeige"),
                                  QStringLiteral("Vorwarnzeit(Tage)"), QStringLiteral("0"));
    // This has to come before the number is read: toInt() gives 0 for "-", which would mean
    // today's birthdays instead of off.
    if (value == QLatin1String("-"))
        return -1;
    // Text such as "-3" is raised to 0, so -1 is returned for "-" alone.
    return qMax(0, value.trimmed().toInt());
}

QList<QStringList> rows(const QList<QStringList> &stored, const QDate &today, int days)
{
    QList<QStringList> out;
    for (const QStringList &row : stored) {
        const QStringList shown = AddressLists::birthdayRow(row, today);
        bool ok = false;
        // An empty row gives an empty text here, so ok turns false and the row is skipped. With
        // days at -1 no row passes, since until would have to be both 0 or more and at most -1.
        const int until = shown.value(0).toInt(&ok);
        // The next birthday, also across the turn of the year: on 30 December a birthday on
        // 2 January is three days ahead like any other.
        if (!ok || until < 0 || until > days)
            continue;
        out << shown;
    }
    return out;
}

QList<QStringList> load(const QDate &today, int days)
{
    if (connectionSettings.databaseFile.trimmed().isEmpty())
        return {};
    const QString path = programFolder() + connectionSettings.databaseFile;
    if (!QFileInfo(path).isFile())
        return {};
    PSQLiteDatabase db(path);
    if (!db.open())
        return {};
    db.exec(AddressLists::birthdayQuery());
    // Fetched before close(), so the filtering below runs on a list in memory.
    const QList<QStringList> stored = db.rows();
    db.close();
    return rows(stored, today, days);
}

} // namespace BirthdayReminder
