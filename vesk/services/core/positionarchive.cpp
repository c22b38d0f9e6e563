/*
 * Moves the invoiced rows of a case from rechpos_1_vesk to the archive table r_rechpos_1_vesk, and
 * deletes an invoice's rows again when it is undone. Archiving and undoing each run in one
 * transaction and succeed only once its commit has. The archive copies are inserted and counted
 * before the working table is emptied and refilled with the open rows. Two helpers word a failure
 * for the log and append it to the error file.
 */
#include "positionarchive.h"

#include "casestore.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "sqltransaction.h"

#include <QFile>
#include <QHash>
#include <QTextCodec>

// An empty mark or "V" leaves a row open; any other text is taken as the number of its invoice.
bool isInvoicedMark(const QString &mark)
{
    return !mark.isEmpty() && mark != QLatin1String("V");
}

// Callers must test ok: failedInvoiceNr stays empty when the transaction does not start, or when a
// later step fails with no invoiced row in the grid. On failure archivedRows is empty; on success
// it holds indexes into gridRows.
ArchiveResult archiveInvoicedRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                                  const QList<QStringList> &gridRows, bool dayClinic)
{
    ArchiveResult result;
    SqlTransaction transaction(&db);
    if (!transaction.isActive()) {
        result.detail = db.lastError();
        return result;
    }
    // i is cast so that the maximum is numeric: as text, "9" would sort above "10".
    db.exec(QStringLiteral("SELECT MAX(CAST(i AS INTEGER)) FROM r_rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"),
            {patientNr, caseNr});
    // A case with nothing archived gives 0. New copies are numbered above this value, which also
    // tells them apart from earlier ones in the count below.
    const int highest = db.rows().isEmpty() ? 0 : db.rows().first().value(0).toInt();
    QHash<QString, int> expected;
    QList<QStringList> open;
    QString error;
    for (int r = 0; r < gridRows.size(); ++r) {
        const QString mark = gridRows.at(r).value(ServiceColumn::Invoice);
        if (!isInvoicedMark(mark)) {
            open.append(gridRows.at(r));
            continue;
        }
        // After the first failed insert nothing more is copied. The number follows the grid index,
        // so open rows leave gaps: with highest 7, an invoiced row at index 1 is passed 9.
        if (result.failedInvoiceNr.isEmpty()
            && !insertCasePositions(db, QStringLiteral("r_rechpos_1_vesk"), patientNr, caseNr, {gridRows.at(r)},
                                    dayClinic, highest + r + 1, &error)) {
            result.failedInvoiceNr = mark;
            result.detail = error;
        }
        result.archivedRows.append(r);
        ++expected[mark];
    }
    // Every copy must be there, counted by the database itself.
    for (auto it = expected.cbegin(); result.failedInvoiceNr.isEmpty() && it != expected.cend(); ++it) {
        db.exec(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND r_nr = ? "
                               "AND CAST(i AS INTEGER) > ?;"),
                {patientNr, caseNr, it.key(), highest});
        // A failed query reads as 0 and so mismatches too, since each expected count is at least
        // 1.
        if (db.rows().value(0).value(0).toInt() != it.value()) {
            result.failedInvoiceNr = it.key();
            result.detail = db.lastError().isEmpty() ? QStringLiteral("archived rows missing") : db.lastError();
        }
    }
    if (result.failedInvoiceNr.isEmpty()) {
        // Open rows are rewritten from position 1, closing the gaps the archived rows leave.
        db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"), {patientNr, caseNr});
        if (!db.lastError().isEmpty()
            || !insertCasePositions(db, QStringLiteral("rechpos_1_vesk"), patientNr, caseNr, open, dayClinic, 1,
                                    &error)) {
            // This failure concerns the whole case, so one of the invoice numbers stands for it;
            // QHash keeps no order, so which one is arbitrary.
            result.failedInvoiceNr = expected.isEmpty() ? QString() : expected.cbegin().key();
            result.detail = db.lastError().isEmpty() ? error : db.lastError();
            result.archivedRows.clear();
            return result;
        }
    }
    if (!result.failedInvoiceNr.isEmpty()) {
        result.archivedRows.clear();
        return result;
    }
    if (!transaction.commit()) {
        result.archivedRows.clear();
        result.detail = db.lastError();
        result.failedInvoiceNr = expected.isEmpty() ? QString() : expected.cbegin().key();
        return result;
    }
    result.ok = true;
    return result;
}

bool undoInvoice(PSQLiteDatabase &db, const QString &invoiceNr, QString *detail)
{
    SqlTransaction transaction(&db);
    // These tables hold the invoice number in nr, those of the next list in r_nr.
    const QStringList byNr = {QStringLiteral("r_opt_vesk"), QStringLiteral("r_pdf_vesk"), QStringLiteral("r_vesk")};
    const QStringList byInvoice = {QStringLiteral("r_patienten_1_vesk"), QStringLiteral("r_therapeuten_1_vesk"),
                                   QStringLiteral("r_zahler_1_vesk"), QStringLiteral("r_rechpos_1_vesk")};
    const auto run = [&](const QString &table, const char *key) {
        // A table the database lacks has nothing to delete and counts as done.
        if (!db.tableExists(table))
            return true;
        // A table or column name cannot be bound as a parameter; both come from the fixed lists
        // here, while the invoice number is bound.
        db.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + QLatin1String(key)
                    + QStringLiteral(" = ?;"),
                {invoiceNr});
        return db.lastError().isEmpty();
    };
    // Once ok is false, the && chain skips the remaining deletes and the commit.
    bool ok = transaction.isActive();
    for (const QString &t : byNr)
        ok = ok && run(t, "nr");
    for (const QString &t : byInvoice)
        ok = ok && run(t, "r_nr");
    ok = ok && transaction.commit();
    if (!ok && detail)
        *detail = db.lastError();
    return ok;
}

QString archiveLogEntry(const QString &stamp, const QString &invoiceNr, const QString &what, const QString &detail)
{
    // The leading line break separates the entry from whatever the log already ends with.
    const QString crlf = QStringLiteral("\r\n");
    return crlf + QStringLiteral("-------------- ") + stamp + QStringLiteral(" Rechn.Nr. ") + invoiceNr
           + QStringLiteral(" --------------") + crlf + QStringLiteral("Position wurde nicht gespeichert:") + crlf
           + what + crlf + detail;
}

bool appendErrorLog(const QString &folder, const QString &text)
{
    // folder must end with a separator, as the file name is joined directly to it.
    QFile file(folder + QStringLiteral("log_file_errors.txt"));
    // Without QIODevice::Text the line ends are written as given, so the entry's CRLF is not
    // translated again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QTextCodec *codec = QTextCodec::codecForLocale();
    file.write(codec ? codec->fromUnicode(text) : text.toLocal8Bit());
    return true;
}
