// The TARMED list folders and the program-wide choice of list.
#include "tarmedlists.h"

#include "basetext.h"
#include "caselaw.h"
#include "mainsettings.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "settingsave.h"
#include "taxpoints.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Finds the TARMED list folders below the program folder, picks one by date and keeps the choice
// in tarmedListSettings and in vesk.ini. Folder names come bare from the directory listings but
// carry a trailing slash in the settings, because paths are built by plain concatenation. Each
// setter changes one part of the choice and leaves the file paths alone, so updateTarmedListPaths
// has to run afterwards. Chapter texts come from the database chosen by the law of the case.
QString tarListRoot()
{
    return programFolder() + QStringLiteral("tariffs/tar_list/");
}

QStringList subFolders(const QString &path, int minimumLength)
{
    QStringList names;
    const QStringList all = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : all) {
        if (name.size() >= minimumLength)
            names.append(name);
    }
    return names;
}

void writeTarmedKey(const QString &key, const QString &value)
{
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Tarmed"));
    ini.writeEntry(key, value);
    saveSettingOrTell(ini);
}

// Adds the slash only when it is missing, so applying it twice does no harm. An empty name becomes
// "/".
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QStringList tarmedLanguageFolders()
{
    return subFolders(tarListRoot(), 4);
}

QStringList tarmedDateFolders(const QString &languageFolder)
{
    return subFolders(tarListRoot() + languageFolder, 8);
}

int chooseTarmedDateFolderIndex(const QStringList &folders, qlonglong wantedDate)
{
    if (folders.isEmpty())
        return -1;
    // Relies on ascending order. With 20140101, 20180101 and 20200101, the date 20190615 stops at
    // index 2 and gives 1, 20130101 stops at 0 and gives 0, and 20210101 runs through and gives 2.
    for (int i = 0; i < folders.size(); ++i) {
        // A name that is not a whole number (a suffix such as "_KVG") counts as 0.
        if (folders.at(i).toLongLong() > wantedDate)
            return i == 0 ? 0 : i - 1;
    }
    return folders.size() - 1;
}

qlonglong wantedTarmedDate(const QDate &today)
{
    const qlonglong todayNumber = today.toString(QStringLiteral("yyyyMMdd")).toLongLong();
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Tariflisten"));
    const QString show = ini.readEntry(QStringLiteral("Anzeige"), QStringLiteral("heute"));
    if (show.isEmpty() || show == QLatin1String("heute"))
        return todayNumber;
    ini.setGroup(QStringLiteral("Tarmed"));
    const QString stored = ini.readEntry(QStringLiteral("Datum"));
    if (stored.isEmpty())
        return todayNumber;
    // toLongLong would turn the whole of "20180101_KVG/" into 0, so only the leading digits are
    // passed on: 20180101. A text that starts with no digit gives 0, a date before every dated
    // folder.
    int digits = 0;
    while (digits < stored.size() && stored.at(digits).isDigit())
        ++digits;
    return stored.left(digits).toLongLong();
}

QString tarmedDateFolderDisplay(const QString &folder)
{
    QString name = folder;
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return dateToDisplay(name.left(8)) + name.mid(8);
}

QString tarmedDateFolderFromText(const QString &text)
{
    QString folder = text;
    if (folder.contains(QLatin1Char('.'))) {
        // The cuts are at fixed positions, so day and month need two digits each. "01.02.2018_KVG"
        // gives the suffix "_KVG" and the digits 01022018, which are put together as 20180201_KVG.
        const QString suffix = folder.mid(10);
        const QString digits = folder.left(10).remove(QLatin1Char('.'));
        folder = digits.mid(4, 4) + digits.mid(2, 2) + digits.left(2) + suffix;
    }
    // Returned before withSlash, which would turn an empty text into "/".
    if (folder.isEmpty())
        return folder;
    return withSlash(folder);
}

QString tarmedChapterDatabase(const QString &patientNr, const QString &caseNr)
{
    // Without a case, the catalogue of KVG.
    const QString kvg = tarmedCatalogueFile(lawOfCode(QString()));
    if (patientNr.isEmpty() || caseNr.isEmpty())
        return kvg;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return kvg;
    db.exec(QStringLiteral("SELECT zahl_gesetz FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
            {patientNr, caseNr});
    // A case that is not found has no row and so gives an empty code, the same input that selects
    // the default catalogue above.
    const QString law = lawOfCode(db.rows().value(0).value(0));
    db.close();
    return tarmedCatalogueFile(law);
}

QString tarmedListsFolder(const QString &languageFolder, const QString &dateFolder)
{
    return tarListRoot() + languageFolder + dateFolder + QStringLiteral("lists/");
}

QList<TarmedListEntry> tarmedListEntries(const QString &languageFolder, const QString &dateFolder,
                                         const QString &chapterDatabase)
{
    QList<TarmedListEntry> entries;
    const QStringList files = QDir(tarmedListsFolder(languageFolder, dateFolder))
                                  .entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return entries;
    const QString path = programFolder() + chapterDatabase;
    PSQLiteDatabase db(path);
    // The file test comes first, so no open is attempted on a missing database; SQLite by default
    // would create an empty one. The entries are then still listed, with empty texts.
    const bool open = QFileInfo(path).isFile() && db.open();
    // A folder "deutsch/" gives the language "D".
    const QString language = languageFolder.left(1).toUpper();
    for (const QString &file : files) {
        TarmedListEntry e;
        e.chapter = file.left(2);
        if (open) {
            db.exec(QStringLiteral("SELECT BEZ_255 FROM KAPITEL_TEXT WHERE SPRACHE = ? AND KNR = ?;"),
                    {language, e.chapter});
            e.text = db.rows().value(0).value(0);
        }
        entries.append(e);
    }
    if (open)
        db.close();
    return entries;
}

int tarmedListIndex(const QList<TarmedListEntry> &entries, const QString &listName)
{
    // Only two characters are compared, so a file name such as "01.txt" and a full entry text "01
    // ..." find the same entry.
    const QString chapter = listName.left(2);
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).chapter == chapter)
            return i;
    }
    return -1;
}

QString tarmedValidityText(const QString &dateFolder, const QString &nextDisplay)
{
    QString folder = dateFolder;
    folder.remove(QLatin1Char('/')).remove(QLatin1Char('\\'));
    QString text = dateToDisplay(folder.left(8));
    if (!nextDisplay.isEmpty()) {
        // The next folder's suffix is cut off before the date is read: "01.01.2018_KVG" ends this
        // validity on 31.12.2017. An unreadable date leaves just the start date.
        const QDate next = storedDay(dateToStored(nextDisplay.left(10)));
        if (next.isValid())
            text += QStringLiteral(" bis ") + dateText(next.addDays(-1));
    }
    return text;
}

void setTarmedLanguageFolder(const QString &folder)
{
    tarmedListSettings.languageFolder = withSlash(folder);
    writeTarmedKey(QStringLiteral("Sprache"), tarmedListSettings.languageFolder);
}

void setTarmedDateFolder(const QString &folder)
{
    tarmedListSettings.dateFolder = withSlash(folder);
    writeTarmedKey(QStringLiteral("Datum"), tarmedListSettings.dateFolder);
}

void setTarmedListName(const QString &listName)
{
    tarmedListSettings.chapter = listName.left(2);
    writeTarmedKey(QStringLiteral("Kapitel"), listName.left(2));
}

void updateTarmedListPaths()
{
    TarmedListSettings &t = tarmedListSettings;
    const QString lists = tarmedListsFolder(t.languageFolder, t.dateFolder);
    t.chapterListFile = lists + t.chapter + QStringLiteral(".txt");
    t.chapter00ListFile = lists + QStringLiteral("00.txt");
    QString language = t.languageFolder;
    // Drops the trailing slash that setTarmedLanguageFolder ensures. A folder set without it would
    // lose its last letter here and give wrong file names.
    language.chop(1);
    t.migelListFile = programFolder() + QStringLiteral("migel_list/") + language + QStringLiteral(".txt");
    t.laborListFile = programFolder() + QStringLiteral("labor_list/") + language + QStringLiteral(".txt");
    t.physioListFile = programFolder() + QStringLiteral("physio_list/") + language + QStringLiteral(".txt");
}
