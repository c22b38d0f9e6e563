// Making an invoice in one transaction.
#include "invoicemaking.h"

#include "casestore.h"
#include "invoicearchiveremoval.h"
#include "invoiceoptionstore.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "sqltransaction.h"

bool isBilledRow(const QStringList &row)
{
    const QString mark = row.value(ServiceColumn::Invoice);
    return !mark.isEmpty() && mark != QLatin1String("V");
}

namespace {

int highestKey(PSQLiteDatabase *db, const QString &table, const QString &patientNr, const QString &caseNr)
{
    db->exec(QStringLiteral("SELECT MAX(CAST(i AS INTEGER)) FROM ") + table
                 + QStringLiteral(" WHERE k_nr = ? AND k_f_nr = ?;"),
             {patientNr, caseNr});
    return db->rows().value(0).value(0).toInt();
}

} // namespace

InvoiceMakeResult makeInvoice(const InvoiceMakeRequest &req)
{
    InvoiceMakeResult result;
    const QString failed = QStringLiteral("Die Rechnung ") + req.number
                           + QStringLiteral(" konnte nicht erstellt werden. Die Datenbank und die "
                                            "Leistungen bleiben, wie sie vorher waren.");
    PSQLiteDatabase *db = req.db;
    if (!db || !db->isOpen() || req.number.isEmpty()) {
        result.error = failed;
        return result;
    }
    QList<QStringList> billed;
    for (const QStringList &row : req.gridRows)
        (isBilledRow(row) ? billed : result.remainingRows).append(row);

    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = failed;
        result.detail = db->lastError();
        return result;
    }
    QString detail;
    const auto stop = [&](const QString &why) {
        result.error = failed;
        result.detail = why;
        result.remainingRows.clear();
        return result; // the guard rolls back
    };
    if (req.changeMode && !removeInvoiceArchive(db, req.number, &detail))
        return stop(detail);
    if (!InvoiceOptionStore::storeForInvoice(db, req.number, req.patientNr, req.caseNr,
                                             req.optionText, &detail))
        return stop(detail);

    InvoiceWriteRequest write = req.write;
    write.database = db;
    write.noStore = write.preview = write.reminder = false;
    InvoiceWriteResult written = writeInvoiceDocuments(write, req.settings);
    if (!written.ok) {
        result.remainingRows.clear();
        result.error = written.error.isEmpty() ? failed : written.error;
        result.detail = written.detail;
        return result;
    }
    result.documents = written.documents;

    // Every billed row is on the invoice and its total, so every one is archived (the undo
    // brings back what the archive holds), a row without text too.
    const int archiveKey = highestKey(db, QStringLiteral("r_rechpos_1_vesk"), req.patientNr, req.caseNr) + 1;
    if (!insertCasePositions(*db, QStringLiteral("r_rechpos_1_vesk"), req.patientNr, req.caseNr,
                             billed, req.dayClinic, archiveKey, &detail, true))
        return stop(detail);

    if (req.changeMode) {
        db->exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND r_nr = ?;"),
                 {req.patientNr, req.caseNr, req.number});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        const int openKey = highestKey(db, QStringLiteral("rechpos_1_vesk"), req.patientNr, req.caseNr) + 1;
        if (!insertCasePositions(*db, QStringLiteral("rechpos_1_vesk"), req.patientNr, req.caseNr,
                                 result.remainingRows, req.dayClinic, openKey, &detail))
            return stop(detail);
    } else {
        db->exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"),
                 {req.patientNr, req.caseNr});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        if (!insertCasePositions(*db, QStringLiteral("rechpos_1_vesk"), req.patientNr, req.caseNr,
                                 result.remainingRows, req.dayClinic, 1, &detail))
            return stop(detail);
    }
    if (!transaction.commit())
        return stop(db->lastError());
    result.ok = true;
    return result;
}
