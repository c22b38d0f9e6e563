// Reading and writing a case's open service positions.
#include "casestore.h"

#include "basetext.h"
#include "billingsettings.h"
#include "caselaw.h"
#include "invoicecount.h"
#include "positionamount.h"
#include "positionrow.h"
#include "practiceschema.h"
#include "rowcalculation.h"
#include "psqlitedatabase.h"
#include "recorddeletions.h"
#include "servicedeletions.h"
#include "servicegrid.h"
#include "sqltransaction.h"

#include <algorithm>

// Moves a case's service rows between rechpos_1_vesk and the grid's cell lists, and keeps their
// totals in step with the case's law. storedCaseRows gives a snapshot of the rows;
// saveCasePositions, when it is handed one, and storePricedRows compare it through
// caseRowsAsExpected inside their own transaction before they write, and return a new one. The
// first replaces the case's rows, the second fills in rows still without a total.
// insertCasePositions and writeCaseRow work on the caller's connection instead. When writeCaseRow
// sees the law change, it empties the totals of the open TarM rows.
CaseHeader readCaseHeader(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr)
{
    // The defaults stand both for a case without a row and for a failed read; found stays as it
    // was in both, so a caller that must tell them apart looks at db.lastError().
    CaseHeader h;
    h.law = QStringLiteral("KVG");
    h.language = QStringLiteral("deutsch");
    if (db.exec(QStringLiteral("SELECT vorname,name,gname,zahl_nr,zahl_gesetz,sprache FROM patienten_1_vesk "
                               "WHERE nr = ? AND f_nr = ?;"),
                {patientNr, caseNr})
        < 1)
        return h;
    const QStringList r = db.rows().value(0);
    h.found = true;
    h.firstName = r.value(0);
    h.displayName = r.value(1).isEmpty() ? r.value(2) : r.value(1);
    h.payerNr = r.value(3);
    h.law = lawOfCode(r.value(4));
    h.language = languageOfCode(r.value(5));
    return h;
}

// Only the first letter after trimming counts, in either case: " fr" and "F" both give "français".
// Anything else, an empty text included, falls back to "deutsch".
QString languageOfCode(const QString &sprache)
{
    const QString letter = sprache.trimmed().left(1).toUpper();
    if (letter == QLatin1String("F"))
        return QStringLiteral("français");
    if (letter == QLatin1String("I"))
        return QStringLiteral("italiano");
    return QStringLiteral("deutsch");
}

// Takes a code as well as a full language name, because languageOfCode looks at the first letter
// only: "italiano" gives "I". The result is one of D, F and I, whatever the input.
QString caseLanguageLetter(const QString &language)
{
    return languageOfCode(language).left(1).toUpper();
}

bool ensureServiceTables(PSQLiteDatabase &db)
{
    // With the record of their deletions: a service table never stands without its triggers.
    return (db.tableExists(QStringLiteral("rechpos_1_vesk"))
            && db.tableExists(QStringLiteral("r_rechpos_1_vesk")))
           || ServiceDeletions::createServiceTables(db);
}

// The table name becomes part of the statement text and must be one of the program's own names;
// only the two numbers are bound. A failed read is not signalled by the result, so callers look at
// db.lastError() afterwards.
QList<ServicePosition> loadCasePositions(PSQLiteDatabase &db, const QString &patientNr,
                                         const QString &caseNr, const QString &table)
{
    QList<ServicePosition> list;
    db.exec(QStringLiteral("SELECT ") + tableColumnList(table) + QStringLiteral(" FROM ") + table
                + QStringLiteral(" WHERE k_nr = ? AND k_f_nr = ?;"),
            {patientNr, caseNr});
    for (const QStringList &r : db.rows()) {
        ServicePosition p;
        p.setFromList(r);
        list.append(p);
    }
    // Stable, so positions that compare equal keep the order in which the database returned them.
    std::stable_sort(list.begin(), list.end());
    return list;
}

namespace {

// The 35 values of rechpos_1_vesk for one grid row (never NULL); empty when the row is to be
// left out: a row with neither text, position number nor total (an empty line), unless
// keepWithoutText. A row the grid shows with a number or an amount is stored even without a text.
QVariantList storedValues(const QStringList &cells, int index, const QString &patientNr,
                          const QString &caseNr, bool dayClinic, bool keepWithoutText = false)
{
    const QString text = cells.value(ServiceColumn::Text);
    if (!keepWithoutText && !storableRow(cells))
        return {};
    // The key counts from 1 and follows the grid row, so a row left out leaves a gap: with rows 0
    // and 2 filled and row 1 empty, the keys are "1" and "3".
    QVariantList v{QString::number(index + 1), patientNr, caseNr};
    // A text longer than pos_text's 250 characters is kept whole: its rest goes into pos_text2
    // (the window shows both as one), and in day-clinic mode, where pos_text2 is a column of its
    // own, pos_text keeps it all (the database holds a value longer than its column whole).
    const QString overflow = text.mid(250);
    // Values are bound by position, so the order of ServiceColumn has to match tableColumnList
    // behind the three values already in v. A column added to one side only would shift every
    // later value or make the insert fail.
    for (int dc = 0; dc < ServiceColumn::Count; ++dc) {
        // The running number is already in v as the key; adding it here again would give more
        // values than the insert has marks.
        if (dc == ServiceColumn::RunningNr || dc == ServiceColumn::SaveMark)
            continue;
        // Outside day-clinic mode the row's own Text2 cell is not used: a text of 300 characters
        // puts 250 into pos_text and 50 into pos_text2, and a text of up to 250 leaves pos_text2
        // empty.
        QString value = cells.value(dc);
        if (dc == ServiceColumn::Date)
            value = dateToStored(value);
        else if (dc == ServiceColumn::Text && !dayClinic)
            value = value.left(250);
        else if (dc == ServiceColumn::Text2 && !dayClinic)
            value = overflow;
        // An empty cell is stored as '' like everywhere else: lookups compare with ''.
        v.append(value.isNull() ? QString(QLatin1String("")) : value);
    }
    return v;
}

// The insert of one row of storedValues into table (rechpos_1_vesk or r_rechpos_1_vesk).
QString positionInsertSql(const QString &table)
{
    // Both tables get the column list of rechpos_1_vesk, so the same values fit either one; other
    // columns of the target are not set by this statement.
    QStringList marks;
    // The count has to equal both the number of columns in the list and the number of values
    // storedValues builds.
    for (int i = 0; i < 35; ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
           + tableColumnList(QStringLiteral("rechpos_1_vesk")) + QStringLiteral(") VALUES (")
           + marks.join(QLatin1Char(',')) + QStringLiteral(");");
}

} // namespace

// Blanks alone count as empty. A list shorter than the grid's columns is allowed, since value()
// gives an empty text beyond its end.
bool storableRow(const QStringList &cells)
{
    return !cells.value(ServiceColumn::Text).trimmed().isEmpty()
           || !cells.value(ServiceColumn::Number).trimmed().isEmpty()
           || !cells.value(ServiceColumn::Total).trimmed().isEmpty();
}

// Belongs inside the transaction that does the writing, so that the comparison and the write see
// the same state. On success the result is left untouched; on failure its flags tell a deleted
// case, a changed one and a failed read apart, the last setting neither flag.
bool caseRowsAsExpected(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                        const QStringList &expectedRows, const CaseDeletions::Stamp *loadedAt,
                        CaseSaveResult *result)
{
    // The deletion is asked before the rows are compared, because the comparison cannot show it: a
    // case loaded without services and then deleted has no rows before or after, and the two lists
    // would match.
    if (loadedAt) {
        bool read = true;
        const bool deleted = RecordDeletions::deletedSince(*loadedAt, db, RecordDeletions::caseTable(),
                                                           {patientNr, caseNr}, &read);
        if (!read) {
            result->ok = false;
            result->error = QStringLiteral("Die gelöschten Fälle konnten nicht gelesen werden; es "
                                           "wurde nichts gespeichert.");
            result->detail = db.lastError();
            return false;
        }
        if (deleted) {
            result->ok = false;
            result->caseDeleted = true;
            result->error = QStringLiteral("Der Fall (Pat.-Nr ") + patientNr
                            + QStringLiteral(", Fall-Nr ") + caseNr
                            + QStringLiteral(") wurde gelöscht. Die Leistungen wurden nicht "
                                             "gespeichert; bitte das Fenster schliessen.");
            return false;
        }
    }
    const QStringList stored = storedCaseRows(db, patientNr, caseNr);
    // A failed read has to be ruled out before comparing, or its result could pass for a change
    // made elsewhere, or match an empty snapshot.
    if (!db.lastError().isEmpty()) {
        result->ok = false;
        result->error = QStringLiteral("Die Leistungen des Falls konnten nicht gelesen werden; es "
                                       "wurde nichts gespeichert.");
        result->detail = db.lastError();
        return false;
    }
    if (stored == expectedRows)
        return true;
    result->ok = false;
    result->changedUnderneath = true;
    result->error = QStringLiteral("Die Leistungen dieses Falls wurden inzwischen an anderer Stelle "
                                   "geändert. Die Änderung wurde nicht gespeichert; die Leistungen "
                                   "des Falls werden neu geladen.");
    return false;
}

// Gives one text per stored row, sorted, so two snapshots are equal exactly when the joined rows
// are, whatever order the database returns them in. Identical rows are kept as often as they
// occur, so losing one of two duplicates also counts as a change.
QStringList storedCaseRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr)
{
    const QString table = QStringLiteral("rechpos_1_vesk");
    db.exec(QStringLiteral("SELECT ") + tableColumnList(table) + QStringLiteral(" FROM ") + table
                + QStringLiteral(" WHERE k_nr = ? AND k_f_nr = ?;"),
            {patientNr, caseNr});
    QStringList rows;
    // The separator keeps column borders visible: without it the cells "1","23" and "12","3" would
    // both read "123" and a change between them would go unnoticed.
    for (const QStringList &r : db.rows())
        rows.append(r.join(QChar(0x1f)));
    rows.sort();
    return rows;
}

// Replaces all open services of the case in one transaction on a connection of its own: either
// every storable grid row is in the table afterwards, or the earlier rows remain. insertedRows
// holds the grid indexes that were stored, and storedRows the snapshot to pass as expectedRows
// next time.
CaseSaveResult saveCasePositions(const QString &databaseFile, const QString &patientNr,
                                 const QString &caseNr, const QList<QStringList> &gridRows,
                                 bool dayClinic, const QStringList *expectedRows,
                                 const std::function<bool(PSQLiteDatabase &)> &alsoWrite,
                                 const CaseDeletions::Stamp *loadedAt)
{
    CaseSaveResult result;
    const QString failed = QStringLiteral(
        "Die Leistungen konnten nicht gespeichert werden. Die zuletzt gespeicherten Leistungen "
        "des Falls bleiben erhalten.");
    PSQLiteDatabase db(databaseFile);
    if (!db.open()) {
        result.error = failed;
        result.detail = db.lastError();
        return result;
    }
    const QString insert = positionInsertSql(QStringLiteral("rechpos_1_vesk"));
    {
        // The inner block ends the transaction's life before db.close() below, so an uncommitted
        // one is rolled back while the connection is still open.
        SqlTransaction transaction(&db);
        if (!transaction.isActive()) {
            result.error = failed;
            result.detail = db.lastError();
            db.close();
            return result;
        }
        // Services are never stored under a case that is gone: its number would pass them on to
        // the patient who takes it next.
        if (!gridRows.isEmpty()
            && db.exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                       {patientNr, caseNr})
                   < 1) {
            // A result below 1 covers both a missing case and a failed query; only the error text
            // separates them. An empty grid skips this check, since it stores nothing and merely
            // clears the rows.
            result.error = db.lastError().isEmpty()
                               ? QStringLiteral("Der Fall (Pat.-Nr ") + patientNr
                                     + QStringLiteral(", Fall-Nr ") + caseNr
                                     + QStringLiteral(") ist nicht mehr gespeichert. Die Leistungen "
                                                      "wurden nicht gespeichert.")
                               : failed;
            result.detail = db.lastError();
            return result;
        }
        // Without expectedRows the case's rows are replaced unseen, and loadedAt is not looked at
        // either.
        if (expectedRows
            && !caseRowsAsExpected(db, patientNr, caseNr, *expectedRows, loadedAt, &result)) {
            // Only the wording is exchanged here. The flags and the detail set by
            // caseRowsAsExpected stay, and a deleted case keeps its own message.
            if (result.changedUnderneath)
                result.error = QStringLiteral("Die Leistungen dieses Falls wurden inzwischen an "
                                              "anderer Stelle geändert (z.B. durch "
                                              "das Zurücknehmen einer Rechnung). Die letzte Änderung "
                                              "wurde nicht gespeichert; die "
                                              "Leistungen des Falls werden neu geladen.");
            else if (!result.caseDeleted)
                result.error = failed;
            // The transaction rolls back before the connection goes.
            return result;
        }
        // Rows are deleted and inserted anew, not updated, so their keys follow the grid again and
        // they may get other rowids; rowids read earlier by loadCaseRows should not be used after
        // this.
        db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"),
                {patientNr, caseNr});
        QString error = db.lastError();
        for (int r = 0; error.isEmpty() && r < gridRows.size(); ++r) {
            const QVariantList values = storedValues(gridRows.at(r), r, patientNr, caseNr, dayClinic);
            if (values.isEmpty())
                continue;
            db.exec(insert, values);
            error = db.lastError();
            if (error.isEmpty())
                result.insertedRows.append(r);
        }
        // Read before the commit, while the transaction still holds, so the snapshot shows what
        // this save wrote and not a later change by someone else.
        if (error.isEmpty())
            result.storedRows = storedCaseRows(db, patientNr, caseNr);
        // The caller's extra write shares the transaction: when it returns false, the services are
        // rolled back with it. The fixed text stands in when it refused without a database error,
        // because an empty error would lead to the commit.
        if (error.isEmpty() && alsoWrite && !alsoWrite(db))
            error = db.lastError().isEmpty() ? QStringLiteral("not recorded") : db.lastError();
        if (error.isEmpty() && transaction.commit()) {
            result.ok = true;
        } else {
            result.error = failed;
            result.detail = error.isEmpty() ? db.lastError() : error;
            // Nothing was stored after all, so no grid row may be reported as inserted.
            result.insertedRows.clear();
        }
    }
    db.close();
    return result;
}

// Writes the totals worked out on opening into the existing rows, all or none. Unlike
// saveCasePositions it updates in place, so rows it is not given stay as they are and the updated
// ones keep their rowid.
CaseSaveResult storePricedRows(const QString &databaseFile, const QString &patientNr,
                               const QString &caseNr, const QList<QStringList> &pricedRows,
                               bool dayClinic, const QStringList &expectedRows,
                               const CaseDeletions::Stamp &loadedAt)
{
    CaseSaveResult result;
    const QString failed = QStringLiteral(
        "Die beim Öffnen berechneten Leistungen konnten nicht gespeichert werden; sie werden beim "
        "nächsten Öffnen wieder berechnet.");
    PSQLiteDatabase db(databaseFile);
    if (!db.open()) {
        result.error = failed;
        result.detail = db.lastError();
        return result;
    }
    const QStringList columns
        = tableColumnList(QStringLiteral("rechpos_1_vesk")).split(QLatin1Char(','));
    // The assignments follow the column order of storedValues, so its list can be bound as it is,
    // with the five values of the WHERE clause after it.
    QStringList assignments;
    for (const QString &column : columns)
        assignments << column.trimmed() + QStringLiteral(" = ?");
    // The one row the opening priced: the case's row under its running key, of the same
    // position, still without a total (its date and count may have been blank and been given
    // their defaults by the pricing).
    const QString update
        = QStringLiteral("UPDATE rechpos_1_vesk SET ") + assignments.join(QStringLiteral(", "))
          + QStringLiteral(" WHERE rowid = (SELECT rowid FROM rechpos_1_vesk WHERE k_nr = ? AND "
                           "k_f_nr = ? AND (i = ? OR (i IS NULL AND ? = '')) AND COALESCE(pos_nr,'') = ? AND "
                           "(total = '' OR total IS NULL) LIMIT 1);");
    {
        SqlTransaction transaction(&db);
        if (!transaction.isActive()) {
            result.error = failed;
            result.detail = db.lastError();
            db.close();
            return result;
        }
        // Here the snapshot and the stamp are required, as the prices were worked out from the
        // rows as loaded and fit no others.
        if (!caseRowsAsExpected(db, patientNr, caseNr, expectedRows, &loadedAt, &result)) {
            if (result.changedUnderneath)
                result.error = QStringLiteral("Die Leistungen dieses Falls wurden inzwischen an "
                                              "anderer Stelle geändert; sie werden neu geladen.");
            else if (!result.caseDeleted)
                result.error = failed;
            return result;
        }
        QString error = db.lastError();
        for (int r = 0; error.isEmpty() && r < pricedRows.size(); ++r) {
            const QStringList &cells = pricedRows.at(r);
            const QString key = cells.value(ServiceColumn::RunningNr).trimmed();
            // storedValues adds 1 again, so key "7" becomes index 6 and then "7". A blank key
            // gives -1, which is raised to 0; the key it produces is overwritten below.
            const int index = key.toInt() - 1;
            // With keepWithoutText set the list is never empty, which the assignment to values[0]
            // relies on.
            QVariantList values
                = storedValues(cells, qMax(0, index), patientNr, caseNr, dayClinic, true);
            // The row keeps its key exactly as stored.
            values[0] = key;
            // The key is bound twice, once to match i and once to let a blank key find a row whose
            // i is NULL. Rows sharing key and position number are served in turn, as a row no
            // longer matches once its total is filled.
            values << patientNr << caseNr << key << key << cells.value(ServiceColumn::Number);
            db.exec(update, values);
            error = db.lastError();
            // An update that matches no row is not an SQL error, so the count is asked for.
            // Anything but 1 means the row is gone or already has a total, and the whole batch is
            // rolled back.
            if (error.isEmpty()
                && db.firstRow(QStringLiteral("SELECT changes();")).value(0).toInt() != 1)
                error = QStringLiteral("row ") + key + QStringLiteral(" not found");
        }
        if (error.isEmpty())
            result.storedRows = storedCaseRows(db, patientNr, caseNr);
        if (error.isEmpty() && transaction.commit()) {
            result.ok = true;
        } else {
            result.error = failed;
            result.detail = error.isEmpty() ? db.lastError() : error;
        }
    }
    db.close();
    return result;
}

namespace {

// Position numbers of a reporting rule: ";" and blanks count as ",", empty items dropped.
QStringList reportingPositions(const QString &text)
{
    // For example "00.0010; 00.0020" becomes "00.0010,,00.0020" and then two items, as the empty
    // one between the commas is dropped.
    QString s = text.trimmed();
    s.replace(QLatin1Char(';'), QLatin1Char(',')).replace(QLatin1Char(' '), QLatin1Char(','));
    QStringList items;
    for (const QString &item : s.split(QLatin1Char(','), Qt::SkipEmptyParts))
        items.append(item);
    return items;
}

} // namespace

QStringList reportingMessages(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                              const QStringList &reportingList)
{
    QStringList messages;
    if (reportingList.size() < 2)
        return messages;
    // The list holds pairs: the quantity rule at k, the positions it applies to at k + 1. A last
    // entry without a partner is ignored.
    for (int k = 0; k + 1 < reportingList.size(); k += 2) {
        const QStringList positions = reportingPositions(reportingList.at(k + 1));
        if (positions.isEmpty())
            continue;
        QStringList marks;
        // The order matches the marks in both statements below: patient, case, then one value per
        // position.
        QVariantList params{patientNr, caseNr};
        for (const QString &p : positions) {
            marks.append(QStringLiteral("pos_nr = ?"));
            params.append(p);
        }
        // The statements put this in brackets. AND binds tighter than OR, so without them the
        // second and later positions would match rows of every patient.
        const QString condition = marks.join(QStringLiteral(" OR "));
        // The summed quantity of the case's open services and of those on invoices that count:
        // a cancelled invoice's positions are billed again on its re-issue, not twice.
        double quantity = 0;
        const QString open = QStringLiteral("SELECT anzahl FROM rechpos_1_vesk WHERE k_nr = ? AND "
                                            "k_f_nr = ? AND (")
                             + condition + QStringLiteral(");");
        const QString billed
            = QStringLiteral("SELECT anzahl FROM r_rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND (")
              + condition + QStringLiteral(") AND ")
              + Platform::invoiceOfNumberCountsSql(QStringLiteral("r_rechpos_1_vesk.r_nr"))
              + QStringLiteral(";");
        for (const QString &statement : {open, billed}) {
            // Each statement is summed on its own and added only when it ran to its end without an
            // error, so a read that breaks off adds no partial quantity.
            double summed = 0;
            db.forEachRow(statement, params, [&summed](const PSQLiteDatabase::Row &r) {
                summed += Platform::decimalNumber(r.value(0));
            });
            if (db.lastError().isEmpty())
                quantity += summed;
        }
        // A case without any of these positions gets no message, even where a rule's range would
        // include 0.
        if (quantity <= 0)
            continue;
        QString rule = reportingList.at(k).trimmed();
        rule.replace(QLatin1Char(';'), QLatin1Char(',')).replace(QLatin1Char('_'), QLatin1Char('-'));
        for (const QString &part : rule.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // With the rule "1,3-5" and a quantity of 4, the part "1" is passed over and "3-5"
            // gives a message. A single number is both bounds, so 2.5 fits "2-3" but neither "2"
            // nor "3". Each part that fits adds its own message.
            const QStringList bounds = part.split(QLatin1Char('-'));
            const int lower = bounds.value(0).trimmed().toInt();
            const int upper = bounds.size() > 1 ? bounds.value(1).trimmed().toInt() : lower;
            if (quantity < lower || quantity > upper)
                continue;
            const bool several = positions.size() > 1;
            messages.append((several ? QStringLiteral("Die Tarmed-Positionen '") : QStringLiteral("Die Tarmed-Position '"))
                            + positions.join(QStringLiteral(", "))
                            + (several ? QStringLiteral("' wurden insgesamt ") : QStringLiteral("' wurde insgesamt "))
                            + QString::number(quantity) + QStringLiteral(" Mal verrechnet!"));
        }
    }
    return messages;
}

// Runs on the caller's connection without a transaction of its own: after a failure the rows
// already inserted remain until the caller rolls back. error may be null.
bool insertCasePositions(PSQLiteDatabase &db, const QString &table, const QString &patientNr,
                         const QString &caseNr, const QList<QStringList> &gridRows, bool dayClinic,
                         int firstKey, QString *error, bool keepRowsWithoutText)
{
    // Only our own two tables: the name goes into the statement text.
    if (table != QLatin1String("rechpos_1_vesk") && table != QLatin1String("r_rechpos_1_vesk")) {
        if (error)
            *error = QStringLiteral("unknown table ") + table;
        return false;
    }
    const QString insert = positionInsertSql(table);
    for (int r = 0; r < gridRows.size(); ++r) {
        // storedValues counts from 0 and adds 1, so with firstKey 5 the first row gets key "5".
        // Rows left out still use up their number.
        const QVariantList values = storedValues(gridRows.at(r), firstKey - 1 + r, patientNr,
                                                 caseNr, dayClinic, keepRowsWithoutText);
        if (values.isEmpty())
            continue;
        db.exec(insert, values);
        if (!db.lastError().isEmpty()) {
            if (error)
                *error = db.lastError();
            return false;
        }
    }
    return true;
}

namespace {

// The case's open TARMED services stored with a total, each named as rowInMessage names it
// ("00.0010 vom 20.12.2023"): the services priced under the law the case has.
QStringList pricedTarmedServices(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr)
{
    QStringList named;
    for (const ServicePosition &p : loadCasePositions(db, patientNr, caseNr)) {
        // A row without a total has not been priced yet, so a change of law takes nothing from it
        // and it need not be named.
        if (p.liste.trimmed() != QLatin1String("TarM") || p.total.trimmed().isEmpty())
            continue;
        named << rowInMessage(storedGridRow(p));
    }
    return named;
}

// The case's open TARMED services lose their totals, on the caller's connection and in its
// transaction: each is priced again at its date under the case's law when it is billed.
bool releaseTarmedPrices(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr)
{
    // Picks rows by the same trimmed list name as pricedTarmedServices, so the services named in
    // the question are among those emptied here. Positions on invoices stand in r_rechpos_1_vesk
    // and are not touched.
    db.exec(QStringLiteral("UPDATE rechpos_1_vesk SET total = '' WHERE k_nr = ? AND k_f_nr = ? "
                           "AND TRIM(liste) = 'TarM';"),
            {patientNr, caseNr});
    return db.lastError().isEmpty();
}

QString lawChangeQuestion(const QString &fromLaw, const QString &toLaw, const QStringList &named)
{
    return QStringLiteral("Das Gesetz des Falls wechselt von ") + fromLaw + QStringLiteral(" zu ")
           + toLaw + QStringLiteral(". Die offenen Tarmed-Leistungen (") + named.join(QStringLiteral(", "))
           + QStringLiteral(") wurden nach ") + fromLaw
           + QStringLiteral(" berechnet. Sie werden beim Speichern nach ") + toLaw
           + QStringLiteral(" neu berechnet (Tarif und Taxpunktwert von ") + toLaw
           + QStringLiteral(" an ihrem Datum); eine Leistung, die sich so nicht berechnen lässt, wird "
                            "beim Verrechnen mit Namen abgelehnt. Gestellte Rechnungen behalten ihr "
                            "Gesetz.\n\nMit \"Abbrechen\" wird nichts gespeichert.");
}

// The case's stored law code in *code, *stored false when the case has no row; false when the
// case could not be read.
bool storedCaseLaw(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                   bool *stored, QString *code)
{
    const int rows = db.exec(
        QStringLiteral("SELECT zahl_gesetz FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
        {patientNr, caseNr});
    // Checked before the row count is used, so that a failed read is not taken for a case that
    // does not exist.
    if (!db.lastError().isEmpty())
        return false;
    *stored = rows > 0;
    *code = db.rows().value(0).value(0);
    return true;
}

} // namespace

// Only reads. True with an empty question means there is nothing to ask, true with a text means
// the user has to agree first, and false means the case or its services could not be read.
bool caseLawChangeQuestion(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                           const QString &lawCode, QString *question)
{
    question->clear();
    bool stored = false;
    QString code;
    if (!storedCaseLaw(db, patientNr, caseNr, &stored, &code))
        return false;
    // The laws are compared, not the codes, so two codes that lawOfCode maps to the same law raise
    // no question.
    const QString from = lawOfCode(code);
    const QString to = lawOfCode(lawCode);
    if (!stored || from == to)
        return true;
    const QStringList named = pricedTarmedServices(db, patientNr, caseNr);
    // Without this check a failed read would look like a case without priced services, and the law
    // would change without a question.
    if (!db.lastError().isEmpty())
        return false;
    if (!named.isEmpty())
        *question = lawChangeQuestion(from, to, named);
    return true;
}

// Runs write between two reads of the case's law, so the change is found in what was really stored
// and write need not report it. write has to use this same connection, or the savepoint would not
// cover it.
bool writeCaseRow(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                  const std::function<bool()> &write, QString *error)
{
    // A savepoint of its own: the row and the release of its prices go together also inside a
    // caller's transaction that goes on after a failed record (an import).
    db.exec(QStringLiteral("SAVEPOINT case_row;"));
    if (!db.lastError().isEmpty()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    bool storedBefore = false;
    bool storedAfter = false;
    QString before;
    QString after;
    // The order matters: the first read must come before write, and each step runs only if the one
    // before it succeeded.
    bool ok = storedCaseLaw(db, patientNr, caseNr, &storedBefore, &before) && write()
              && storedCaseLaw(db, patientNr, caseNr, &storedAfter, &after);
    // A case just created has no law before and one just removed has none after; neither has
    // prices to release.
    if (ok && storedBefore && storedAfter && lawOfCode(before) != lawOfCode(after))
        ok = releaseTarmedPrices(db, patientNr, caseNr);
    if (ok) {
        // Outside any transaction, releasing the outermost savepoint is the commit itself and can
        // fail, hence the check that follows.
        db.exec(QStringLiteral("RELEASE case_row;"));
        ok = db.lastError().isEmpty();
    }
    if (!ok) {
        // Taken before the rollback, whose own statements would replace the error text.
        const QString why = db.lastError();
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE after it is
        // needed to remove it.
        db.exec(QStringLiteral("ROLLBACK TO case_row;"));
        db.exec(QStringLiteral("RELEASE case_row;"));
        if (error)
            *error = why.isEmpty() ? QStringLiteral("not written") : why;
    }
    return ok;
}

QString serviceCaption(const CaseHeader &header, const QString &patientNr, const QString &caseNr)
{
    if (patientNr.isEmpty())
        return QStringLiteral("Leistungserfassung");
    return QStringLiteral("Leistungserfassung: ") + header.firstName + QLatin1Char(' ')
           + header.displayName + QStringLiteral(" (Nr ") + patientNr + QStringLiteral(", Fall ")
           + caseNr + QStringLiteral(", Gesetz: ") + header.law + QLatin1Char(')');
}

// Fills rowids and stored in parallel: entry n of one belongs to entry n of the other. Both are
// appended to, so out should come in empty; it stays untouched when the read fails.
bool loadCaseRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                  const PricingContext &context, CaseRows *out)
{
    const QString columns = tableColumnList(QStringLiteral("rechpos_1_vesk"));
    db.exec(QStringLiteral("SELECT rowid,") + columns
                + QStringLiteral(" FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"),
            {patientNr, caseNr});
    if (!db.lastError().isEmpty())
        return false;
    // The rowid travels with its position through the sort; sorting the positions alone would
    // break that link.
    QList<QPair<ServicePosition, qlonglong>> positions;
    for (const QStringList &r : db.rows()) {
        ServicePosition p;
        // The rowid was selected in front of the table's columns, so it is cut off before the
        // position takes its values by place.
        p.setFromList(r.mid(1));
        positions.append({p, r.value(0).toLongLong()});
    }
    // Compares the positions only, which gives the same order as loadCasePositions; the rowid has
    // no say in it.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const QPair<ServicePosition, qlonglong> &a, const QPair<ServicePosition, qlonglong> &b) {
                         return a.first < b.first;
                     });
    for (const auto &p : positions) {
        out->rowids << p.second;
        out->stored << storedGridRow(p.first);
    }
    // Worked out from the complete sorted list, so it has to come after the loop.
    out->billed = billedRows(out->stored, context);
    return true;
}

bool loadCaseRowsUnderItsLaw(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                             PricingContext *context, CaseRows *out)
{
    const CaseHeader header = readCaseHeader(db, patientNr, caseNr);
    // A case without a row passes this check and is loaded with the header's defaults, KVG and
    // German; only a failed read stops here, with context still unchanged.
    if (!db.lastError().isEmpty())
        return false;
    *context = PricingContext{caseLanguageLetter(header.language), header.law, reductionFactorSwitch};
    return loadCaseRows(db, patientNr, caseNr, *context, out);
}
