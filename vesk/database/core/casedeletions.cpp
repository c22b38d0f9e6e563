// The record of deleted cases, in memory and in the practice database.
#include "casedeletions.h"

#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QPair>

namespace CaseDeletions {

namespace {

// Its columns are named so that it is no table of patient and case numbers: a deleted case's
// number is not kept from being given again, and a case that takes it can be deleted in turn.
const char kTable[] = "faelle_geloescht_vesk";

QList<QPair<QString, QString>> &deletions()
{
    static QList<QPair<QString, QString>> list;
    return list;
}

// The practice database of the connection settings, opened without a message; false when there
// is none to read.
bool openQuietly(PSQLiteDatabase *db)
{
    if (connectionSettings.driver != QLatin1String("SQLite") || connectionSettings.databaseFile.trimmed().isEmpty())
        return false;
    const QString fileName = programFolder() + practiceDatabaseName(connectionSettings.databaseFile);
    if (!QFileInfo(fileName).isFile())
        return false;
    db->setDatabaseName(fileName);
    return db->open();
}

} // namespace

Stamp stamp()
{
    Stamp s;
    s.inMemory = quint64(deletions().size());
    PSQLiteDatabase db;
    if (!openQuietly(&db))
        return s;
    if (!db.tableExists(QLatin1String(kTable))) {
        s.stored = 0;
    } else {
        db.exec(QStringLiteral("SELECT IFNULL(MAX(rowid), 0) FROM ") + QLatin1String(kTable) + QLatin1Char(';'));
        if (db.lastError().isEmpty())
            s.stored = db.rows().value(0).value(0).toLongLong();
    }
    db.close();
    return s;
}

void record(const QString &patientNr, const QString &caseNr)
{
    deletions().append({patientNr.trimmed(), caseNr.trimmed()});
}

bool recordIn(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(kTable)
            + QStringLiteral(" (pat TEXT, fall TEXT, geloescht TEXT);"));
    if (!db.lastError().isEmpty())
        return false;
    db.exec(QStringLiteral("INSERT INTO ") + QLatin1String(kTable) + QStringLiteral(" (pat, fall, geloescht) VALUES (?, ?, ?);"),
            {patientNr.trimmed(), caseNr.trimmed(),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))});
    return db.lastError().isEmpty();
}

bool deletedSince(const Stamp &stamp, const QString &patientNr, const QString &caseNr)
{
    const QList<QPair<QString, QString>> &list = deletions();
    const QPair<QString, QString> key{patientNr.trimmed(), caseNr.trimmed()};
    for (int i = int(qMin<quint64>(stamp.inMemory, quint64(list.size()))); i < list.size(); ++i) {
        if (list.at(i) == key)
            return true;
    }
    if (stamp.stored < 0)
        return false;
    PSQLiteDatabase db;
    if (!openQuietly(&db))
        return false;
    bool found = false;
    if (db.tableExists(QLatin1String(kTable))) {
        found = db.exec(QStringLiteral("SELECT rowid FROM ") + QLatin1String(kTable)
                            + QStringLiteral(" WHERE rowid > ? AND TRIM(pat) = ? AND TRIM(fall) = ? LIMIT 1;"),
                        {stamp.stored, key.first, key.second})
                > 0;
    }
    db.close();
    return found;
}

} // namespace CaseDeletions
