// The metatariff positions updated from the TARMED list files.
#include "metatariffupdate.h"

#include "psqlitedatabase.h"
#include "sqltransaction.h"
#include "textimport.h"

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

} // namespace MetatariffUpdate
