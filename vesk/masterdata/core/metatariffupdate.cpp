// The metatariff positions updated from the TARMED list files.
#include "metatariffupdate.h"

#include "pinifile.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"
#include "textimport.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace MetatariffUpdate {

Result updateFromLists(PSQLiteDatabase &db, const QStringList &listFiles)
{
    Result r;
    QSet<QString> numbers;
    db.forEachRow(QStringLiteral("SELECT DISTINCT nr FROM metatarife_2_vesk WHERE liste = 'TarM';"),
                  {},
                  [&numbers](const PSQLiteDatabase::Row &row) { numbers.insert(row.value(0)); });
    r.error = db.lastError();
    if (numbers.isEmpty())
        return r;
    SqlTransaction transaction(&db);
    if (!transaction.isActive()) {
        r.error = db.lastError().isEmpty() ? QStringLiteral("keine Transaktion") : db.lastError();
        return r;
    }
    for (const QString &path : listFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++r.filesRead;
        // The list files are written in the 8-bit page (Windows-1252: "–", "Œ"); one an editor
        // saved again as UTF-8 reads as such.
        const QStringList lines = TextImport::decodeEightBitFile(file.readAll())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const QStringList fields = line.split(QLatin1Char('\t'));
            int at = 0;
            while (at < fields.size() && fields.at(at).isEmpty())
                ++at;
            if (at >= fields.size() || !numbers.contains(fields.at(at)))
                continue;
            // A line without its text and both tax points (cut off, or a heading repeating the
            // number) would empty the positions' values: it changes nothing.
            const QString text = fields.value(at + 1);
            if (fields.size() < at + 4 || text.isEmpty() || text.contains(QLatin1Char('%')))
                continue;
            // A line with its text but a tax point empty or no number would empty the position's
            // values while its total stays: refused, by its number.
            bool alOk = false;
            bool tlOk = false;
            fields.value(at + 2).trimmed().toDouble(&alOk);
            fields.value(at + 3).trimmed().toDouble(&tlOk);
            if (!alOk || !tlOk) {
                if (!r.refused.contains(fields.at(at)))
                    r.refused << fields.at(at);
                continue;
            }
            db.exec(
                QStringLiteral(
                    "UPDATE metatarife_2_vesk SET text = ?, tpal = ?, tptl = ? WHERE nr = ? AND "
                    "liste = 'TarM';"),
                {text, fields.value(at + 2), fields.value(at + 3), fields.at(at)});
            if (db.lastError().isEmpty())
                ++r.updated;
        }
    }
    r.committed = transaction.commit();
    if (!r.committed)
        r.error = db.lastError().isEmpty() ? QStringLiteral("nicht gespeichert") : db.lastError();
    return r;
}

namespace {

// The date a date folder's name begins with, as a number; 0 when it does not begin with one.
qlonglong folderDate(const QString &name)
{
    bool ok = false;
    const qlonglong date = name.left(8).toLongLong(&ok);
    return ok ? date : 0;
}

} // namespace

PracticeList practiceList(const QString &tarListFolder, const QString &menuLanguage, const QDate &day)
{
    PracticeList list;
    const QDir root(tarListFolder);
    const QStringList languages = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    const QString lower = menuLanguage.trimmed().toLower();
    const QString prefix = lower.startsWith(QLatin1String("fr"))   ? QStringLiteral("fr")
                           : lower.startsWith(QLatin1String("it")) ? QStringLiteral("it")
                                                                   : QStringLiteral("deutsch");
    QString language = QStringLiteral("deutsch");
    for (const QString &name : languages) {
        if (name.toLower().startsWith(prefix)) {
            language = name;
            break;
        }
    }
    list.languageFolder = language + QLatin1Char('/');
    QStringList dates;
    for (const QString &name : QDir(root.filePath(language)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.size() >= 8 && folderDate(name) > 0)
            dates << name;
    }
    if (dates.isEmpty())
        return list;
    const qlonglong wanted = day.toString(QStringLiteral("yyyyMMdd")).toLongLong();
    qlonglong chosen = 0;
    for (const QString &name : dates) {
        const qlonglong date = folderDate(name);
        if (date <= wanted && date > chosen)
            chosen = date;
    }
    if (chosen == 0)
        chosen = folderDate(dates.first());
    QString folder;
    for (const QString &name : dates) {
        if (folderDate(name) != chosen)
            continue;
        if (folder.isEmpty() || (folder.contains(QLatin1String("UVG")) && !name.contains(QLatin1String("UVG"))))
            folder = name;
    }
    list.dateFolder = folder + QLatin1Char('/');
    const QDir lists(root.filePath(language + QLatin1Char('/') + folder + QStringLiteral("/lists")));
    QString chapter00;
    for (const QString &name : lists.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        if (name == QLatin1String("00.txt"))
            chapter00 = lists.filePath(name);
        else
            list.files << lists.filePath(name);
    }
    if (!chapter00.isEmpty())
        list.files << chapter00;
    return list;
}

Result updateForPractice(PSQLiteDatabase &db, const QDate &today)
{
    QString menuLanguage = QStringLiteral("deutsch");
    {
        PIniFile ini(veskIniPath());
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("Menus"));
            menuLanguage = ini.readEntry(QStringLiteral("Sprache"), menuLanguage);
        }
    }
    const PracticeList list
        = practiceList(programFolder() + QStringLiteral("tariffs/tar_list/"), menuLanguage, today);
    Result r = updateFromLists(db, list.files);
    // Positions to update and no list to take them from: nothing changed, and that is said.
    if (list.files.isEmpty() && r.committed && r.error.isEmpty())
        r.error = QStringLiteral("keine TARMED-Liste in tariffs/tar_list/") + list.languageFolder
                  + list.dateFolder;
    return r;
}

} // namespace MetatariffUpdate
