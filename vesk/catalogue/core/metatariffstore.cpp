#include "metatariffstore.h"

#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"

namespace MetatariffStore {

namespace {

bool ok(PSQLiteDatabase *db)
{
    return db->lastError().isEmpty();
}

// Rows the last statement changed.
int changedRows(PSQLiteDatabase *db)
{
    return db->firstRow(QStringLiteral("SELECT changes();")).value(0).toInt();
}

} // namespace

int titleExists(PSQLiteDatabase *db, const QString &nr)
{
    if (!db->tableExists(QStringLiteral("metatitel_vesk")))
        return 0;
    db->exec(QStringLiteral("SELECT nr FROM metatitel_vesk WHERE trim(nr) = ?;"), {nr.trimmed()});
    if (!ok(db))
        return -1;
    return db->rowCount() > 0 ? 1 : 0;
}

bool saveTitle(PSQLiteDatabase *db, const QString &nr, const QString &name)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return false;
    if (!db->tableExists(QStringLiteral("metatitel_vesk"))) {
        db->exec(createTableSql(QStringLiteral("metatitel_vesk")));
        if (!ok(db))
            return false;
        if (!db->tableExists(QStringLiteral("metatarife_2_vesk"))) {
            db->exec(createTableSql(QStringLiteral("metatarife_2_vesk")));
            if (!ok(db))
                return false;
        }
    }
    db->exec(QStringLiteral("DELETE FROM metatitel_vesk WHERE trim(nr) = ?;"), {nr.trimmed()});
    if (!ok(db))
        return false;
    db->exec(QStringLiteral("INSERT INTO metatitel_vesk (nr,text) VALUES (?,?);"),
             {nr.trimmed(), name});
    return ok(db) && transaction.commit();
}

bool renameTitle(PSQLiteDatabase *db, const QString &oldNr, const QString &newNr, const QString &newName)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return false;
    // The bundle row must be there: a rename that changes no row is a failure, not a success.
    db->exec(QStringLiteral("UPDATE metatitel_vesk SET nr = ?, text = ? WHERE trim(nr) = ?;"),
             {newNr.trimmed(), newName, oldNr.trimmed()});
    if (!ok(db) || changedRows(db) < 1)
        return false;
    if (db->tableExists(QStringLiteral("metatarife_2_vesk"))) {
        db->exec(QStringLiteral("UPDATE metatarife_2_vesk SET metaNr = ? WHERE trim(metaNr) = ?;"),
                 {newNr.trimmed(), oldNr.trimmed()});
        if (!ok(db))
            return false;
    }
    return transaction.commit();
}

bool deleteTitle(PSQLiteDatabase *db, const QString &nr)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return false;
    db->exec(QStringLiteral("DELETE FROM metatitel_vesk WHERE trim(nr) = ?;"), {nr.trimmed()});
    if (!ok(db))
        return false;
    if (db->tableExists(QStringLiteral("metatarife_2_vesk"))) {
        db->exec(QStringLiteral("DELETE FROM metatarife_2_vesk WHERE trim(metaNr) = ?;"),
                 {nr.trimmed()});
        if (!ok(db))
            return false;
    }
    return transaction.commit();
}

bool positions(PSQLiteDatabase *db, const QString &nr, QList<QStringList> *rows)
{
    rows->clear();
    if (!db->tableExists(QStringLiteral("metatarife_2_vesk")))
        return true;
    db->exec(QStringLiteral("SELECT anz,nr,text,bezif,preis,tpal,tptl,tpw_al,mwst,total,liste "
                            "FROM metatarife_2_vesk WHERE trim(metaNr) = ? ORDER BY rowid;"),
             {nr.trimmed()});
    if (!ok(db))
        return false;
    *rows = db->rows();
    return true;
}

bool savePositions(PSQLiteDatabase *db, const QString &nr, const QList<QStringList> &rows,
                   const QList<QStringList> *loaded, bool *changedMeanwhile)
{
    if (changedMeanwhile)
        *changedMeanwhile = false;
    if (rows.isEmpty())
        return false;
    // The check and the write under one write lock: no other save comes between them.
    SqlTransaction transaction(db, loaded ? SqlTransaction::Immediate : SqlTransaction::Deferred);
    if (!transaction.isActive())
        return false;
    if (loaded) {
        QList<QStringList> now;
        if (!positions(db, nr, &now))
            return false;
        if (now != *loaded) {
            if (changedMeanwhile)
                *changedMeanwhile = true;
            return false;
        }
    }
    if (!db->tableExists(QStringLiteral("metatarife_2_vesk"))) {
        db->exec(createTableSql(QStringLiteral("metatarife_2_vesk")));
        if (!ok(db))
            return false;
    }
    db->exec(QStringLiteral("DELETE FROM metatarife_2_vesk WHERE trim(metaNr) = ?;"),
             {nr.trimmed()});
    if (!ok(db))
        return false;
    for (const QStringList &cells : rows) {
        QVariantList values{nr.trimmed()};
        for (int c = 0; c < 11; ++c) {
            values << (c == 1 ? cells.value(c).trimmed() : cells.value(c));
            if (c == 7)
                values << cells.value(c); // tpw_tl carries the same text as tpw_al
        }
        db->exec(QStringLiteral("INSERT INTO metatarife_2_vesk (metaNr,anz,nr,text,bezif,preis,tpal,tptl,"
                                "tpw_al,tpw_tl,mwst,total,liste) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?);"),
                 values);
        if (!ok(db))
            return false;
    }
    return transaction.commit();
}

bool positionRowIds(PSQLiteDatabase *db, const QString &bundle, const QString &posNr,
                    const QString &liste, const QString &anz, QList<qint64> *rowIds)
{
    rowIds->clear();
    db->exec(QStringLiteral("SELECT rowid FROM metatarife_2_vesk WHERE trim(metaNr) = ? AND "
                            "trim(nr) = ? AND liste = ? "
                            "AND anz = ? ORDER BY rowid;"),
             {bundle.trimmed(), posNr.trimmed(), liste, anz});
    if (!ok(db))
        return false;
    for (const QStringList &r : db->rows())
        rowIds->append(r.value(0).toLongLong());
    return true;
}

bool deletePosition(PSQLiteDatabase *db, const QString &bundle, const QString &posNr,
                    const QString &liste, const QString &anz, qint64 rowId)
{
    if (rowId >= 0)
        db->exec(QStringLiteral("DELETE FROM metatarife_2_vesk WHERE rowid = ? AND trim(metaNr) = "
                                "? AND trim(nr) = ? "
                                "AND liste = ? AND anz = ?;"),
                 {rowId, bundle.trimmed(), posNr.trimmed(), liste, anz});
    else
        db->exec(QStringLiteral("DELETE FROM metatarife_2_vesk WHERE trim(metaNr) = ? AND trim(nr) "
                                "= ? AND liste = ? "
                                "AND anz = ?;"),
                 {bundle.trimmed(), posNr.trimmed(), liste, anz});
    return ok(db);
}

} // namespace MetatariffStore
