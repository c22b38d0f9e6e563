/*
 * Changes one field (session, body side or the pflicht column) of several stored open services of
 * a case, or deletes a stored service, and supplies the values offered for such a change. Both
 * writers follow one course: open a transaction, check that the case still holds the rows the
 * caller loaded, run the statements, read the rows again and commit. Leaving early rolls
 * everything back. Updates address a row by its key, patient and case, while a delete also
 * compares the row's visible contents, through a condition and a value list that must be kept in
 * step.
 */
#include "groupchange.h"

#include "basetext.h"
#include "positionamount.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "sqltransaction.h"

namespace GroupChange {

namespace {

// keyValues() supplies its values in exactly this order; a column added, removed or moved here
// needs the same change there, or values are compared with the wrong column.
const char *const keyColumns[] = {"datum", "anzahl", "pos_nr", "liste", "bezif"};

// The column keeps its affinity in the comparison; an empty cell also matches a value never
// written. The session is compared as every run bills it (Platform::billedSession): a row typed
// into the grid is stored without one and shown as session 1 when the window is opened again.
QString keyCondition()
{
    QString sql = QStringLiteral(" WHERE i = ? AND k_nr = ? AND k_f_nr = ?");
    for (const char *column : keyColumns) {
        const QString c = QLatin1String(column);
        // Each column takes two placeholders, one for the comparison and one for the test for an
        // empty cell. The whole condition has 14: three for key, patient and case, ten for the
        // five columns and one for the session.
        sql += QStringLiteral(" AND (") + c + QStringLiteral(" = ? OR (") + c + QStringLiteral(" IS NULL AND ? = ''))");
    }
    return sql + QStringLiteral(" AND ") + Platform::billedSessionSql(QStringLiteral("session")) + QStringLiteral(" = ?;");
}

// Converts the grid's date to its stored form before comparing, since the table does not hold it
// as the grid shows it.
QVariantList keyValues(const QStringList &row, const QString &patientNr, const QString &caseNr)
{
    QVariantList values{row.value(ServiceColumn::RunningNr), patientNr, caseNr};
    for (const QString &v :
         {dateToStored(row.value(ServiceColumn::Date)), row.value(ServiceColumn::Quantity),
          row.value(ServiceColumn::Number), row.value(ServiceColumn::List), row.value(ServiceColumn::Reference)}) {
        // Bound as text, also when empty (a null text would be bound as NULL).
        const QString text = v.isNull() ? QStringLiteral("") : v;
        // Appended twice to fill both placeholders of the column.
        values << text << text;
    }
    return values << Platform::billedSession(row.value(ServiceColumn::Session));
}

} // namespace

// Gives the highest session number that may be chosen: one more than the highest in use. If the
// selected rows share one date, only that date's rows count: sessions 1 and 2 there give 3, even
// if another day reaches 5. If the selection spans several dates, all rows count, giving 6.
// Selected rows without a date do not make it mixed, and a session that is no number counts as 0.
int sessionLimit(const QList<QStringList> &rows, const QList<int> &selected)
{
    QString reference;
    bool mixed = false;
    for (int r : selected) {
        const QString date = rows.value(r).value(ServiceColumn::Date);
        if (date.isEmpty())
            continue;
        if (reference.isEmpty())
            reference = date;
        else if (date != reference)
            mixed = true;
    }
    int highest = 0;
    for (const QStringList &row : rows) {
        if (mixed || row.value(ServiceColumn::Date) == reference)
            highest = qMax(highest, row.value(ServiceColumn::Session).toInt());
    }
    return highest + 1;
}

QStringList bodyTexts()
{
    return {QStringLiteral("Nicht relevant"), QStringLiteral("Links"), QStringLiteral("Rechts"), QStringLiteral("None")};
}

// "None" and "Nicht relevant" are different values: the first is stored as n, the second as an
// empty text, as is any unknown text. The words must match bodyTexts() exactly.
QString bodyCode(const QString &text)
{
    if (text == QLatin1String("Links"))
        return QStringLiteral("L");
    if (text == QLatin1String("Rechts"))
        return QStringLiteral("R");
    if (text == QLatin1String("None"))
        return QStringLiteral("n");
    return QString();
}

// Case matters: only a small n reads as "None". Any other code shows as "Nicht relevant".
QString bodyText(const QString &code)
{
    if (code == QLatin1String("L"))
        return QStringLiteral("Links");
    if (code == QLatin1String("R"))
        return QStringLiteral("Rechts");
    if (code == QLatin1String("n"))
        return QStringLiteral("None");
    return QStringLiteral("Nicht relevant");
}

// The row number test also turns away an empty or non-numeric cell, which toInt() reads as 0.
// write() does not repeat this test, so it is up to the caller.
bool writable(const QStringList &row)
{
    return row.value(ServiceColumn::SaveMark).isEmpty() && !row.value(ServiceColumn::List).trimmed().isEmpty()
           && row.value(ServiceColumn::RunningNr).toInt() != 0;
}

CaseSaveResult write(PSQLiteDatabase &db, Field field, const QString &patientNr,
                     const QString &caseNr, const QList<Update> &updates,
                     const QStringList &expectedRows, const CaseDeletions::Stamp &loadedAt)
{
    CaseSaveResult result;
    // Nothing to change counts as success without touching the database; the caller's own rows are
    // handed back as the stored ones.
    if (updates.isEmpty()) {
        result.ok = true;
        result.storedRows = expectedRows;
        return result;
    }
    const QString column = field == Field::Session ? QStringLiteral("session")
                           : field == Field::Body  ? QStringLiteral("koerper")
                                                   : QStringLiteral("pflicht");
    const QString sql = QStringLiteral("UPDATE rechpos_1_vesk SET ") + column
                        + QStringLiteral(" = ? WHERE i = ? AND k_nr = ? AND k_f_nr = ?;");
    const QString failed = QStringLiteral("Die Änderung konnte nicht gespeichert werden.");
    SqlTransaction transaction(&db);
    if (!transaction.isActive()) {
        result.error = failed;
        result.detail = db.lastError();
        return result;
    }
    // Checked inside the transaction, so that the comparison and the updates see the same state.
    // The check fills result with the reason itself.
    if (!caseRowsAsExpected(db, patientNr, caseNr, expectedRows, &loadedAt, &result))
        return result;
    QList<int> written;
    for (const Update &u : updates) {
        db.exec(sql, {u.value.isNull() ? QStringLiteral("") : u.value, u.i, patientNr, caseNr});
        if (!db.lastError().isEmpty()) {
            result.error = failed;
            result.detail = db.lastError();
            return result;
        }
        written.append(u.row);
    }
    const QStringList after = storedCaseRows(db, patientNr, caseNr);
    // A failed read stops the evaluation before commit(), so the updates are rolled back rather
    // than kept without a known state afterwards.
    if (!db.lastError().isEmpty() || !transaction.commit()) {
        result.error = failed;
        result.detail = db.lastError();
        return result;
    }
    result.ok = true;
    // Holds the grid indexes of the updated rows, although nothing was inserted; it is set only
    // once the commit has succeeded.
    result.insertedRows = written;
    result.storedRows = after;
    return result;
}

// Uses the same condition and values as deleteStored(), so both address the same stored rows.
int storedMatches(PSQLiteDatabase &db, const QStringList &row, const QString &patientNr, const QString &caseNr)
{
    return db.exec(QStringLiteral("SELECT i FROM rechpos_1_vesk") + keyCondition(), keyValues(row, patientNr, caseNr));
}

// Removes every stored row that fits the key. ok means that the statement and the commit went
// through, not that a row was found.
CaseSaveResult deleteStored(PSQLiteDatabase &db, const QStringList &row, const QString &patientNr,
                            const QString &caseNr, const QStringList &expectedRows,
                            const CaseDeletions::Stamp &loadedAt)
{
    CaseSaveResult result;
    SqlTransaction transaction(&db);
    if (!transaction.isActive()) {
        result.detail = db.lastError();
        return result;
    }
    if (!caseRowsAsExpected(db, patientNr, caseNr, expectedRows, &loadedAt, &result))
        return result;
    db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk") + keyCondition(), keyValues(row, patientNr, caseNr));
    QStringList after;
    // Skipped after a failed delete, so that the delete's own message is still there for detail.
    if (db.lastError().isEmpty())
        after = storedCaseRows(db, patientNr, caseNr);
    if (!db.lastError().isEmpty() || !transaction.commit()) {
        result.detail = db.lastError();
        return result;
    }
    result.ok = true;
    result.storedRows = after;
    return result;
}

} // namespace GroupChange
