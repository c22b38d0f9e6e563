// Undoing and deleting the last invoices.
#include "invoiceundo.h"

#include "casechooser.h"
#include "caselaw.h"
#include "daypricing.h"
#include "invoicearchiveremoval.h"
#include "positionrow.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "recordnumbers.h"
#include "servicegrid.h"
#include "servicekeys.h"
#include "sqltransaction.h"
#include "storeddocuments.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace InvoiceUndo {

namespace {

// The law invoice nr was made under (its archived case's zahl_gesetz) differs from its case's law
// now: the case's law was changed after the invoice was made. False when either is not stored
// (an older invoice without its case's copy keeps its rows as they are).
bool lawChangedSince(PSQLiteDatabase *db, const QString &nr, const QString &patientNr, const QString &caseNr,
                     QString *error)
{
    const QStringList made = db->firstRow(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"), {nr});
    if (!db->lastError().isEmpty()) {
        *error = db->lastError();
        return false;
    }
    const QStringList now = db->firstRow(QStringLiteral("SELECT zahl_gesetz FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                                         {patientNr, caseNr});
    if (!db->lastError().isEmpty()) {
        *error = db->lastError();
        return false;
    }
    if (made.isEmpty() || now.isEmpty())
        return false;
    return lawOfCode(made.value(0)) != lawOfCode(now.value(0));
}

// Brings the archived rows of invoice nr back among the open services of their case. Each gets
// a key no open row of its case has: the archive numbers its rows on its own, and a key shared
// with an open row would take a later change of that row to this one too. The case's law
// changed since the invoice was made: its TARMED rows come back without their totals, so that
// they are priced under the case's law at their date as on every path (billedRows), never billed
// at the old law's tax-point value. Every day a row comes back to is priced with it
// (priceStoredDays: its supplements, the laboratory surcharges of its analyses). The error
// text; "" when all were restored.
QString restorePositions(PSQLiteDatabase *db, const QString &nr, const QString &columns)
{
    struct Archived
    {
        QString rowid, patientNr, caseNr, date, list;
    };
    QList<Archived> archived;
    db->forEachRow(QStringLiteral("SELECT rowid,k_nr,k_f_nr,datum,TRIM(liste) FROM r_rechpos_1_vesk WHERE r_nr = ? "
                                  "ORDER BY CAST(i AS INTEGER),rowid;"),
                   {nr}, [&archived](const PSQLiteDatabase::Row &r) {
                       archived.append({r.value(0), r.value(1), r.value(2), r.value(3).trimmed(), r.value(4)});
                   });
    if (!db->lastError().isEmpty())
        return db->lastError();
    QStringList picked = columns.split(QLatin1Char(','));
    picked.replaceInStrings(QRegularExpression(QStringLiteral("^i$")), QStringLiteral("?"));
    const QString insert = QStringLiteral("INSERT INTO rechpos_1_vesk (") + columns
                           + QStringLiteral(") SELECT ") + picked.join(QLatin1Char(','))
                           + QStringLiteral(" FROM r_rechpos_1_vesk WHERE rowid = ?;");
    QHash<QString, bool> lawChanged;
    QHash<QString, QList<QStringList>> daysOfCase;
    QStringList cases; // in the order first met
    for (const Archived &row : archived) {
        const QString owner = row.patientNr + QLatin1Char('\t') + row.caseNr;
        if (!lawChanged.contains(owner)) {
            QString error;
            lawChanged.insert(owner, lawChangedSince(db, nr, row.patientNr, row.caseNr, &error));
            if (!error.isEmpty())
                return error;
            cases << owner;
        }
        const qint64 key = ServiceKeys::next(*db, row.patientNr, row.caseNr);
        if (key < 0)
            return db->lastError();
        db->exec(insert, {key, row.rowid});
        if (!db->lastError().isEmpty())
            return db->lastError();
        if (lawChanged.value(owner) && row.list == QLatin1String("TarM")) {
            db->exec(QStringLiteral("UPDATE rechpos_1_vesk SET total = '' WHERE k_nr = ? AND k_f_nr = ? AND i = ?;"),
                     {row.patientNr, row.caseNr, key});
            if (!db->lastError().isEmpty())
                return db->lastError();
        }
        QStringList day = emptyPositionRow();
        day[ServiceColumn::Date] = row.date;
        day[ServiceColumn::List] = row.list;
        daysOfCase[owner] << day;
    }
    for (const QString &owner : cases) {
        // The invoice is still stored while its rows come back: its surcharges are not billed
        // elsewhere any more.
        const QString error = priceStoredDays(*db, owner.section(QLatin1Char('\t'), 0, 0),
                                              owner.section(QLatin1Char('\t'), 1, 1), daysOfCase.value(owner),
                                              nullptr, nullptr, nr);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

// In the caller's write transaction: numbers (ascending) are still the stored invoices from the
// first of them up to the last invoice. An invoice made meanwhile on another workstation above
// them, or one stored again within their range, would otherwise be left behind a gap in the
// numbering. The German refusal naming the invoice; empty when the range still holds.
QString notLastAnymore(PSQLiteDatabase *db, const QList<qint64> &numbers)
{
    const QString unread = QStringLiteral(" Die Rechnungsnummern konnten nicht gelesen werden; es wurde nichts geändert. ");
    if (numbers.isEmpty())
        return unread;
    // The last invoice by its document or by its row: older invoices may have only the row.
    qulonglong highest = 0;
    for (const QString &table : {QStringLiteral("r_pdf_vesk"), QStringLiteral("r_vesk")}) {
        if (!db->tableExists(table))
            continue;
        bool read = false;
        highest = std::max(highest, RecordNumbers::largest(*db, table, QStringLiteral("nr"), QString(), {}, &read));
        if (!read)
            return unread;
    }
    const qint64 last = qint64(highest);
    const QString asked = QString::number(numbers.last());
    if (last > numbers.last())
        return QStringLiteral(" Die Rechnung Nr ") + asked
               + QStringLiteral(" ist nicht mehr die letzte Rechnung: inzwischen wurde die Rechnung Nr ")
               + QString::number(last) + QStringLiteral(" erstellt. Es wurde nichts geändert. ");
    if (last < numbers.last())
        return QStringLiteral(" Die Rechnung Nr ") + asked
               + QStringLiteral(" wurde inzwischen anderswo gelöscht oder rückgängig gemacht. Es wurde nichts geändert. ");
    QList<qint64> stored;
    db->forEachRow(QStringLiteral("SELECT DISTINCT CAST(nr AS INTEGER) FROM r_vesk "
                                  "WHERE CAST(nr AS INTEGER) BETWEEN ? AND ? ORDER BY 1;"),
                   {numbers.first(), numbers.last()},
                   [&stored](const PSQLiteDatabase::Row &r) { stored.append(r.value(0).toLongLong()); });
    if (!db->lastError().isEmpty())
        return unread;
    if (stored != numbers)
        return QStringLiteral(" Die Rechnungen Nr ") + QString::number(numbers.first()) + QStringLiteral(" bis ")
               + asked + QStringLiteral(" wurden inzwischen anderswo geändert. Es wurde nichts geändert. ");
    return QString();
}

} // namespace

QString closedInvoiceMessage(PSQLiteDatabase *db, qint64 number, QString *note)
{
    const QString nr = QString::number(number);
    const InvoiceClosure closure = invoiceClosure(*db, nr);
    bool read = closure.stateRead;
    QString reason = closure.reason;
    // A deposit is money the patient has paid: undoing the invoice would leave it recorded nowhere.
    if (read && reason.isEmpty()) {
        db->exec(QStringLiteral("SELECT anz_betrag FROM r_vesk WHERE nr = ?;"), {nr});
        if (!db->lastError().isEmpty()) {
            read = false;
        } else {
            for (const QStringList &row : db->rows()) {
                const QString deposit = row.value(0).trimmed();
                if (!deposit.isEmpty() && deposit.toDouble() != 0.0)
                    reason = QStringLiteral("teilweise bezahlt (Anzahlung)");
            }
        }
    }
    if (!read)
        return QStringLiteral(" Der Zustand der Rechnung Nr ") + nr
               + QStringLiteral(" konnte nicht gelesen werden; es wurde nichts geändert. ");
    if (reason.isEmpty()) {
        // Sent: its number stays with it, else the next invoice would go out as its correction.
        const QString sent = closure.sendingRefusal(number, QStringLiteral("rückgängig gemacht oder gelöscht"));
        if (note)
            *note = InvoiceSent::otherDatabaseNote(closure.sending, number);
        return sent.isEmpty() ? QString() : QLatin1Char(' ') + sent + QLatin1Char(' ');
    }
    return QStringLiteral(" Die Rechnung Nr ") + nr + QStringLiteral(" ist ") + reason
           + QStringLiteral(" und kann nicht rückgängig gemacht oder gelöscht werden. ");
}

QString lastInvoice(PSQLiteDatabase *db)
{
    const qint64 last = StoredDocuments::highestStoredNumber(db);
    return last == 0 ? QString() : QString::number(last);
}

Entry checkEntry(PSQLiteDatabase *db, const QString &input, const QString &last)
{
    Entry e;
    QString text = input;
    text.remove(QRegularExpression(QStringLiteral("\\s+")));
    if (text.isEmpty()) {
        e.message = QStringLiteral(" Fehler! Keine Rechnungsnummern eingegeben. ");
        return e;
    }
    static const QRegularExpression syntax(QStringLiteral("^(\\d+)(?:\\s*-\\s*(\\d+))?$"));
    const QRegularExpressionMatch m = syntax.match(text);
    if (!m.hasMatch()) {
        e.message = QStringLiteral(" Fehler! Rechnungsnummern nicht korrekt eingegeben. ");
        return e;
    }
    bool ok1 = false, ok2 = true;
    qint64 a = m.captured(1).toLongLong(&ok1);
    qint64 b = m.captured(2).isEmpty() ? a : m.captured(2).toLongLong(&ok2);
    if (!ok1 || !ok2) {
        e.message = QStringLiteral(" Fehler! Rechnungsnummern nicht korrekt eingegeben. ");
        return e;
    }
    if (a > b)
        std::swap(a, b);
    const qint64 highest = last.toLongLong();
    if (b > highest)
        b = highest;
    if (a <= b) {
        db->exec(QStringLiteral("SELECT DISTINCT CAST(nr AS INTEGER) FROM r_vesk "
                                "WHERE CAST(nr AS INTEGER) BETWEEN ? AND ? ORDER BY 1;"),
                 {a, b});
        for (const QStringList &row : db->rows())
            e.numbers.append(row.value(0).toLongLong());
    }
    if (e.numbers.isEmpty()) {
        e.message = QStringLiteral(" Die Rechnungen sind nicht vorhanden. ");
        return e;
    }
    if (!e.numbers.contains(highest)) {
        e.message = QStringLiteral(" Die letzte Rechnung Nr ") + last + QStringLiteral(" ist nicht eingetragen. ");
        e.numbers.clear();
        return e;
    }
    for (qint64 n : e.numbers) {
        QString note;
        e.message = closedInvoiceMessage(db, n, &note);
        if (!e.message.isEmpty()) {
            e.numbers.clear();
            e.notes.clear();
            break;
        }
        if (!note.isEmpty())
            e.notes << note;
    }
    return e;
}

QString question(const QList<qint64> &numbers)
{
    if (numbers.size() == 1)
        return QStringLiteral("Sind Sie sicher, dass Sie Rechnung Nr ") + QString::number(numbers.first())
               + QStringLiteral(" rückgängig machen wollen?");
    return QStringLiteral("Sind Sie sicher, dass Sie ") + QString::number(numbers.size())
           + QStringLiteral(" Rechnungen (Nr ") + QString::number(numbers.first()) + QStringLiteral(" bis ")
           + QString::number(numbers.last()) + QStringLiteral(") rückgängig machen wollen?");
}

Result undo(PSQLiteDatabase *db, const QList<qint64> &numbers,
            const std::function<void(int, qint64)> &progress)
{
    Result r;
    const QString failed = QStringLiteral("Die Rechnungen konnten nicht rückgängig gemacht werden; "
                                          "es wurde nichts geändert.");
    // The write lock at once: no invoice is made between the checks and the undo.
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive()) {
        r.error = failed;
        r.detail = db->lastError();
        return r;
    }
    QList<qint64> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    // Paid, reminded or cancelled since the entry was checked: undoing it would drop its payment,
    // reminder or cancellation with its archive and bill its services a second time.
    for (qint64 n : sorted) {
        const QString closed = closedInvoiceMessage(db, n);
        if (!closed.isEmpty()) {
            r.error = closed.trimmed();
            return r;
        }
    }
    const QString moved = notLastAnymore(db, sorted);
    if (!moved.isEmpty()) {
        r.error = moved.trimmed();
        return r;
    }
    QString columns = tableColumnList(QStringLiteral("r_rechpos_1_vesk"));
    columns.remove(QStringLiteral(",r_nr"));
    int step = 0;
    for (qint64 n : sorted) {
        const QString nr = QString::number(n);
        // One savepoint per invoice: a failed restore leaves that invoice whole.
        db->exec(QStringLiteral("SAVEPOINT undo_invoice;"));
        if (!db->lastError().isEmpty()) {
            r.error = failed;
            r.detail = db->lastError();
            return r;
        }
        QString detail = restorePositions(db, nr, columns);
        QString patientCase;
        if (detail.isEmpty()) {
            db->exec(QStringLiteral("SELECT DISTINCT nr,f_nr FROM r_patienten_1_vesk WHERE r_nr = ?;"), {nr});
            if (db->rowCount() > 0)
                patientCase = db->rows().first().value(0) + QLatin1Char('_') + db->rows().first().value(1);
            freeInvoiceNumber(db, nr, &detail);
        }
        if (!detail.isEmpty()) {
            db->exec(QStringLiteral("ROLLBACK TO undo_invoice;"));
            db->exec(QStringLiteral("RELEASE undo_invoice;"));
            r.kept.append(n);
            r.detail = detail;
            continue;
        }
        db->exec(QStringLiteral("RELEASE undo_invoice;"));
        if (!patientCase.isEmpty())
            r.cases.append(patientCase);
        r.undone.append(n);
        if (progress)
            progress(++step, n);
    }
    if (!transaction.commit()) {
        Result none;
        none.error = failed;
        none.detail = db->lastError();
        return none;
    }
    r.ok = true;
    return r;
}

bool deleteInvoice(PSQLiteDatabase *db, const QString &number, QString *error)
{
    // The write lock at once: no invoice is made between the checks and the deletion.
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (transaction.isActive()) {
        QString refused = closedInvoiceMessage(db, number.toLongLong());
        if (refused.isEmpty())
            refused = notLastAnymore(db, {number.toLongLong()});
        if (!refused.isEmpty()) {
            if (error)
                *error = refused;
            return false;
        }
    }
    if (!transaction.isActive() || !freeInvoiceNumber(db, number, error)) {
        if (error && error->isEmpty())
            *error = db->lastError();
        return false;
    }
    if (!transaction.commit()) {
        if (error)
            *error = db->lastError();
        return false;
    }
    return true;
}

} // namespace InvoiceUndo
