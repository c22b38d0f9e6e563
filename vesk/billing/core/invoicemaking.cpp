// Making an invoice in one transaction.
#include "invoicemaking.h"

#include "casechooser.h"
#include "casestore.h"
#include "invoicearchiveremoval.h"
#include "invoiceoptionstore.h"
#include "numbers.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "servicekeys.h"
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

// Why the invoice is refused when the case's open rows are no longer those the window read:
// rows gone and none new means they were billed (or deleted) elsewhere.
QString changedElsewhereMessage(const QStringList &loaded, const QStringList &stored,
                                const QString &number)
{
    bool gone = false;
    for (const QString &row : loaded)
        gone = gone || !stored.contains(row);
    bool added = false;
    for (const QString &row : stored)
        added = added || !loaded.contains(row);
    const QString what
        = gone && !added
              ? QStringLiteral("Leistungen dieses Falls wurden inzwischen an anderer Stelle "
                               "verrechnet oder gelöscht (z.B. durch den Rechnungsgenerator).")
              : QStringLiteral("Leistungen dieses Falls wurden inzwischen an anderer Stelle "
                               "geändert (z.B. in einem anderen Fenster oder durch das "
                               "Zurücknehmen einer Rechnung).");
    return QStringLiteral("Die ") + what + QStringLiteral(" Die Rechnung ") + number
           + QStringLiteral(" wurde nicht erstellt; die Leistungen des Falls werden neu geladen.");
}

} // namespace

QStringList storedInvoiceRows(PSQLiteDatabase &db, const QString &number)
{
    const QString table = QStringLiteral("r_rechpos_1_vesk");
    db.exec(QStringLiteral("SELECT ") + tableColumnList(table) + QStringLiteral(" FROM ") + table
                + QStringLiteral(" WHERE r_nr = ?;"),
            {number});
    QStringList rows;
    for (const QStringList &r : db.rows())
        rows.append(r.join(QChar(0x1f)));
    rows.sort();
    return rows;
}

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
    // An invoice without a billed service would bill nothing and use up its number.
    if (billed.isEmpty() || req.write.positions.isEmpty()) {
        result.remainingRows.clear();
        result.error
            = QStringLiteral("Die Rechnung ") + req.number
              + QStringLiteral(" wurde nicht erstellt: Es ist keine Leistung mit Datum und "
                               "Betrag zum Verrechnen ausgewählt. Die Datenbank und die "
                               "Leistungen bleiben, wie sie vorher waren.");
        return result;
    }

    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = failed;
        result.detail = db->lastError();
        return result;
    }
    QString detail;
    std::optional<QString> invoiceLaw; // in change mode: the law the invoice was made under
    const auto stop = [&](const QString &why) {
        result.error = failed;
        result.detail = why;
        result.remainingRows.clear();
        return result; // the guard rolls back
    };
    // The case is no longer as the window read it: nothing is made, the window reloads it.
    const auto refuse = [&](const QString &message) {
        stop(QString());
        result.error = message;
        result.changedElsewhere = true;
        return result;
    };
    if (!req.changeMode && req.loadedRows) {
        // The grid replaces the case's open rows: only while they are still the ones it read.
        const QStringList stored = storedCaseRows(*db, req.patientNr, req.caseNr);
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        if (stored != *req.loadedRows)
            return refuse(changedElsewhereMessage(*req.loadedRows, stored, req.number));
    }
    if (req.changeMode) {
        // The invoice under change must still be stored and open for change: one undone since has
        // given its services back, and making it again would bill them twice.
        db->exec(QStringLiteral("SELECT nr FROM r_vesk WHERE nr = ?;"), {req.number});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        if (db->rows().isEmpty())
            return refuse(
                QStringLiteral("Die Rechnung ") + req.number
                + QStringLiteral(" ist nicht mehr gespeichert (sie wurde inzwischen "
                                 "rückgängig gemacht oder gelöscht) und wurde nicht neu "
                                 "erstellt. Die Leistungen des Falls werden neu geladen."));
        // Paid, reminded or cancelled since the change began: making it anew would drop its
        // payment, its reminder level or its cancellation with the old invoice row.
        bool read = false;
        const QString closed = closedInvoiceReason(*db, req.number, &read);
        if (!read)
            return stop(db->lastError());
        if (!closed.isEmpty())
            return refuse(QStringLiteral("Die Rechnung Nr ") + req.number + QStringLiteral(" ist ")
                          + closed
                          + QStringLiteral(" und wurde nicht neu erstellt. Die Leistungen des "
                                           "Falls werden neu geladen."));
        if (req.loadedInvoiceRows) {
            const QStringList stored = storedInvoiceRows(*db, req.number);
            if (!db->lastError().isEmpty())
                return stop(db->lastError());
            if (stored != *req.loadedInvoiceRows)
                return refuse(
                    QStringLiteral("Die Rechnung ") + req.number
                    + QStringLiteral(" wurde inzwischen an anderer Stelle geändert (z.B. in "
                                     "einem anderen Fenster neu erstellt) und wurde nicht neu "
                                     "erstellt. Die Leistungen des Falls werden neu geladen."));
        }
        // The invoice keeps its own law: the case's law may have changed since it was made.
        db->exec(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"),
                 {req.number});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        if (!db->rows().isEmpty())
            invoiceLaw = db->rows().first().value(0).trimmed();
        if (!removeInvoiceArchive(db, req.number, &detail))
            return stop(detail);
    }
    if (!InvoiceOptionStore::storeForInvoice(db, req.number, req.patientNr, req.caseNr,
                                             req.optionText, &detail))
        return stop(detail);

    InvoiceWriteRequest write = req.write;
    write.database = db;
    write.noStore = write.preview = write.reminder = false;
    if (invoiceLaw) {
        write.lawCode = invoiceLaw->toInt();
        write.invoiceData[QStringLiteral("patGesetzTyp")] = lawNameFromCode(*invoiceLaw);
    }
    InvoiceWriteResult written = writeInvoiceDocuments(write, req.settings);
    if (!written.ok) {
        result.remainingRows.clear();
        result.error = written.error.isEmpty() ? failed : written.error;
        result.detail = written.detail;
        return result;
    }
    if (invoiceLaw) {
        // The archived case of the remade invoice is copied from the case as it is now: its law
        // is the invoice's.
        db->exec(QStringLiteral("UPDATE r_patienten_1_vesk SET zahl_gesetz = ? WHERE r_nr = ?;"),
                 {*invoiceLaw, req.number});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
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
        const qint64 nextKey = ServiceKeys::next(*db, req.patientNr, req.caseNr);
        if (nextKey < 0)
            return stop(db->lastError());
        const int openKey = int(nextKey);
        if (!insertCasePositions(*db, QStringLiteral("rechpos_1_vesk"), req.patientNr, req.caseNr,
                                 result.remainingRows, req.dayClinic, openKey, &detail))
            return stop(detail);
        // What was taken off the invoice is billed no more but is still a service the practice
        // gave: it is open again, a row without text too (it was on the invoice).
        QList<QStringList> takenOff;
        for (QStringList row : req.takenOffRows) {
            row[ServiceColumn::Invoice].clear();
            takenOff.append(row);
        }
        if (!insertCasePositions(*db, QStringLiteral("rechpos_1_vesk"), req.patientNr, req.caseNr,
                                 takenOff, req.dayClinic, openKey + result.remainingRows.size(),
                                 &detail, true))
            return stop(detail);
    } else {
        db->exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"),
                 {req.patientNr, req.caseNr});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        // The rows left open keep the keys the window holds for them: a later change it makes
        // by key (a group change, a delegated therapist) must reach the same row. A row without
        // a key of its own (typed, not stored yet, or a key twice) gets one above all of them.
        qint64 fresh = 0;
        for (const QStringList &row : req.gridRows)
            fresh = qMax(fresh, row.value(ServiceColumn::RunningNr).trimmed().toLongLong());
        QList<qint64> given;
        for (const QStringList &row : qAsConst(result.remainingRows)) {
            qint64 key = row.value(ServiceColumn::RunningNr).trimmed().toLongLong();
            if (key <= 0 || given.contains(key))
                key = ++fresh;
            given.append(key);
            if (!insertCasePositions(*db, QStringLiteral("rechpos_1_vesk"), req.patientNr,
                                     req.caseNr, {row}, req.dayClinic, int(key), &detail))
                return stop(detail);
        }
    }
    result.storedRows = storedCaseRows(*db, req.patientNr, req.caseNr);
    if (!db->lastError().isEmpty())
        return stop(db->lastError());
    if (!transaction.commit())
        return stop(db->lastError());
    result.ok = true;
    return result;
}
