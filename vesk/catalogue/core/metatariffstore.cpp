/*
 * Keeps bundles of tariff positions in two SQLite tables linked by the bundle number, over a
 * connection the caller hands in. A change opens an immediate transaction, checks inside it that
 * the stored rows are still what the caller saw, writes, and commits as its last step, so an early
 * return skips the commit. Title changes check through titleAsListed, position changes through
 * stillAsLoaded, which builds on titleExists and positions. Statement results live on the
 * connection, so errors and row counts are read before the next statement runs.
 */
#include "metatariffstore.h"

#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"

namespace MetatariffStore {

namespace {

// Judges the statement run last, so it has to be asked before another exec replaces the error
// text.
bool ok(PSQLiteDatabase *db)
{
    return db->lastError().isEmpty();
}

// Rows the last statement changed.
int changedRows(PSQLiteDatabase *db)
{
    // SQLite's changes() counts the rows of the latest INSERT, UPDATE or DELETE on this
    // connection, so this belongs directly after the write. If the count cannot be read the result
    // is 0, which the callers refuse because they expect 1.
    return db->firstRow(QStringLiteral("SELECT changes();")).value(0).toInt();
}

} // namespace

int titleExists(PSQLiteDatabase *db, const QString &nr)
{
    // Without the table no bundle can be stored, so this is the answer 0 and not the error -1.
    if (!db->tableExists(QStringLiteral("metatitel_vesk")))
        return 0;
    // Both sides are trimmed: a stored " 12 " is found by "12". Several rows of one number still
    // count as 1.
    db->exec(QStringLiteral("SELECT nr FROM metatitel_vesk WHERE trim(nr) = ?;"), {nr.trimmed()});
    if (!ok(db))
        return -1;
    return db->rowCount() > 0 ? 1 : 0;
}

bool saveTitle(PSQLiteDatabase *db, const QString &nr, const QString &name, bool *numberTaken)
{
    // Cleared before anything can fail, so false together with *numberTaken == false means a
    // failure other than a taken number.
    if (numberTaken)
        *numberTaken = false;
    // The check and the write under one write lock: a bundle of the number made meanwhile at
    // another workstation is never replaced.
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return false;
    // The tables are created inside the transaction, as SQLite allows, so they become permanent
    // only with the new bundle row.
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
    const int exists = titleExists(db, nr);
    // Both 1 and -1 stop the insert, but only 1 sets the flag: an unreadable table says nothing
    // about the number.
    if (exists != 0) {
        if (exists > 0 && numberTaken)
            *numberTaken = true;
        return false;
    }
    // The number is stored trimmed, the name as given; titleAsListed trims names on both sides
    // when it compares them.
    db->exec(QStringLiteral("INSERT INTO metatitel_vesk (nr,text) VALUES (?,?);"),
             {nr.trimmed(), name});
    return ok(db) && transaction.commit();
}

namespace {

// In the caller's transaction: the bundle nr is stored under the name the window listed.
TitleChange titleAsListed(PSQLiteDatabase *db, const QString &nr, const QString &listedName, QString *storedName)
{
    // Emptied first, so a failed statement or a bundle that is gone leaves no old name with the
    // caller.
    if (storedName)
        storedName->clear();
    if (!db->tableExists(QStringLiteral("metatitel_vesk")))
        return TitleChange::ChangedMeanwhile;
    db->exec(QStringLiteral("SELECT text FROM metatitel_vesk WHERE trim(nr) = ?;"), {nr.trimmed()});
    if (!ok(db))
        return TitleChange::Failed;
    const QList<QStringList> rows = db->rows();
    if (rows.isEmpty())
        return TitleChange::ChangedMeanwhile;
    // Filled before the comparison, so a caller that gets ChangedMeanwhile also learns the present
    // name; with two rows of one number it is the first row's.
    if (storedName)
        *storedName = rows.first().value(0).trimmed();
    // Two rows of one number (older versions wrote blanks) cannot be told apart: none is changed.
    if (rows.size() != 1 || rows.first().value(0).trimmed() != listedName.trimmed())
        return TitleChange::ChangedMeanwhile;
    // Done means here that the bundle is as listed and the caller may go on; nothing has been
    // written yet.
    return TitleChange::Done;
}

} // namespace

TitleChange renameTitle(PSQLiteDatabase *db, const QString &oldNr, const QString &listedName, const QString &newNr,
                        const QString &newName, QString *storedName)
{
    // The check and the write under one write lock: no other save comes between them.
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return TitleChange::Failed;
    const TitleChange listed = titleAsListed(db, oldNr, listedName, storedName);
    if (listed != TitleChange::Done)
        return listed;
    // With the number unchanged apart from blanks, titleExists would find the bundle itself and
    // report it as taken, so a change of name alone skips this check.
    if (newNr.trimmed() != oldNr.trimmed()) {
        const int taken = titleExists(db, newNr);
        if (taken != 0)
            return taken < 0 ? TitleChange::Failed : TitleChange::NumberTaken;
    }
    // The match is on the trimmed number, so a row stored as " 12" is also rewritten without its
    // blank.
    db->exec(QStringLiteral("UPDATE metatitel_vesk SET nr = ?, text = ? WHERE trim(nr) = ?;"),
             {newNr.trimmed(), newName, oldNr.trimmed()});
    // titleAsListed found exactly one such row in this transaction; any other count ends the
    // change before the positions are touched.
    if (!ok(db) || changedRows(db) != 1)
        return TitleChange::Failed;
    if (db->tableExists(QStringLiteral("metatarife_2_vesk"))) {
        // The number of changed rows is not checked here, because a bundle without positions is
        // valid and changes none.
        db->exec(QStringLiteral("UPDATE metatarife_2_vesk SET metaNr = ? WHERE trim(metaNr) = ?;"),
                 {newNr.trimmed(), oldNr.trimmed()});
        if (!ok(db))
            return TitleChange::Failed;
    }
    return transaction.commit() ? TitleChange::Done : TitleChange::Failed;
}

TitleChange deleteTitle(PSQLiteDatabase *db, const QString &nr, const QString &listedName, QString *storedName)
{
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return TitleChange::Failed;
    // The same check as for renaming: a bundle that got another name under this number since it
    // was listed is not deleted.
    const TitleChange listed = titleAsListed(db, nr, listedName, storedName);
    if (listed != TitleChange::Done)
        return listed;
    db->exec(QStringLiteral("DELETE FROM metatitel_vesk WHERE trim(nr) = ?;"), {nr.trimmed()});
    if (!ok(db) || changedRows(db) != 1)
        return TitleChange::Failed;
    // The positions go in the same transaction as the bundle row, so none stay behind under a
    // number that a later bundle could take. Zero deleted rows are fine.
    if (db->tableExists(QStringLiteral("metatarife_2_vesk"))) {
        db->exec(QStringLiteral("DELETE FROM metatarife_2_vesk WHERE trim(metaNr) = ?;"),
                 {nr.trimmed()});
        if (!ok(db))
            return TitleChange::Failed;
    }
    return transaction.commit() ? TitleChange::Done : TitleChange::Failed;
}

bool positions(PSQLiteDatabase *db, const QString &nr, QList<QStringList> *rows)
{
    // Cleared first, so a missing table and a failed statement both leave an empty list; the
    // return value alone tells them apart.
    rows->clear();
    if (!db->tableExists(QStringLiteral("metatarife_2_vesk")))
        return true;
    // The column order is the cell order savePositions writes, so the two must change together.
    // Sorting by rowid gives the order of insertion, which deleteLoadedPosition relies on to turn
    // an index into a row.
    db->exec(QStringLiteral("SELECT anz,nr,text,bezif,preis,tpal,tptl,tpw_al,mwst,total,liste "
                            "FROM metatarife_2_vesk WHERE trim(metaNr) = ? ORDER BY rowid;"),
             {nr.trimmed()});
    if (!ok(db))
        return false;
    *rows = db->rows();
    return true;
}

namespace {

// The checks of a write over loaded positions, in the caller's transaction: the bundle is still
// stored and (with loaded) its positions are still those the window read.
bool stillAsLoaded(PSQLiteDatabase *db, const QString &nr, const QList<QStringList> *loaded,
                   bool *changedMeanwhile, bool *bundleGone)
{
    const int title = titleExists(db, nr);
    // Neither flag is set on an error, so the caller sees a plain failure and not a conflict.
    if (title < 0)
        return false;
    if (title == 0) {
        if (bundleGone)
            *bundleGone = true;
        return false;
    }
    // A null list skips the comparison, and whatever positions are stored then count as accepted.
    if (loaded) {
        QList<QStringList> now;
        if (!positions(db, nr, &now))
            return false;
        // Compares row count, order and the text of the eleven cells exactly: "1" against "1.0" is
        // a change, and so are two rows that swapped places.
        if (now != *loaded) {
            if (changedMeanwhile)
                *changedMeanwhile = true;
            return false;
        }
    }
    return true;
}

} // namespace

bool savePositions(PSQLiteDatabase *db, const QString &nr, const QList<QStringList> &rows,
                   const QList<QStringList> *loaded, bool *changedMeanwhile, bool *bundleGone)
{
    if (changedMeanwhile)
        *changedMeanwhile = false;
    if (bundleGone)
        *bundleGone = false;
    // An empty list is refused before the transaction starts, with both flags false. The last
    // position of a bundle is removed through deleteLoadedPosition instead.
    if (rows.isEmpty())
        return false;
    // The checks and the write under one write lock: no other save comes between them.
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return false;
    if (!stillAsLoaded(db, nr, loaded, changedMeanwhile, bundleGone))
        return false;
    // Can wait until after the check, because positions() reads a missing table as an empty list.
    if (!db->tableExists(QStringLiteral("metatarife_2_vesk"))) {
        db->exec(createTableSql(QStringLiteral("metatarife_2_vesk")));
        if (!ok(db))
            return false;
    }
    // The old rows are removed and the list is inserted anew from first to last, so ascending
    // rowids give the order of the list.
    db->exec(QStringLiteral("DELETE FROM metatarife_2_vesk WHERE trim(metaNr) = ?;"),
             {nr.trimmed()});
    if (!ok(db))
        return false;
    for (const QStringList &cells : rows) {
        // Thirteen values for thirteen placeholders: the bundle number, eleven cells, and cell 7 a
        // second time. A row with fewer cells is filled up with empty text by value(c).
        QVariantList values{nr.trimmed()};
        for (int c = 0; c < 11; ++c) {
            // The position number is trimmed on writing, so a row given with " 5" reads back as
            // "5". A caller's own list may therefore differ from what is stored; the next loaded
            // list should come from positions().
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

bool deleteLoadedPosition(PSQLiteDatabase *db, const QString &nr, int index, const QList<QStringList> &loaded,
                          bool *changedMeanwhile, bool *bundleGone)
{
    if (changedMeanwhile)
        *changedMeanwhile = false;
    if (bundleGone)
        *bundleGone = false;
    // The index counts in the list the caller loaded, so it can be checked before the database is
    // locked.
    if (index < 0 || index >= loaded.size())
        return false;
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return false;
    // The list is passed in each case, so here the comparison is never skipped, and the index
    // keeps its meaning for the stored rows.
    if (!stillAsLoaded(db, nr, &loaded, changedMeanwhile, bundleGone))
        return false;
    // The positions are stored as loaded, in rowid order: the index names one stored row, also
    // among equal rows.
    db->exec(QStringLiteral("SELECT rowid FROM metatarife_2_vesk WHERE trim(metaNr) = ? ORDER BY rowid "
                            "LIMIT 1 OFFSET ?;"),
             {nr.trimmed(), index});
    if (!ok(db) || db->rowCount() != 1)
        return false;
    // SQLite rowids are 64-bit. With index 2 the query skipped two rows and this is the rowid of
    // the third.
    const qint64 rowId = db->rows().value(0).value(0).toLongLong();
    db->exec(QStringLiteral("DELETE FROM metatarife_2_vesk WHERE rowid = ?;"), {QVariant(rowId)});
    if (!ok(db) || changedRows(db) != 1)
        return false;
    return transaction.commit();
}

} // namespace MetatariffStore
