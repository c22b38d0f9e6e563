// The payment state of the invoices in r_vesk: reading the payments list, writing its changed
// rows together with the record of applied payments, in one transaction.
#pragma once

#include "paymentbooking.h"
#include "recorddeletions.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

class PSQLiteDatabase;

// Data columns of the payments list.
namespace PaymentColumns {
enum {
    Storno = 0,
    Ok,
    Number,
    InvoiceDate,
    Amount,
    PaidDate,
    Paid,
    Open,
    Reminder,
    Name,
    FirstName,
    Birth,
    Patient,
    Case,
    Reference,
    Payer,
    Sent,
    Count,
    // Not columns: the values load() gives after the shown ones, the ESR participant number of
    // the invoice's coding line, the invoice total (gesamt_betrag) and its deposit (anz_betrag).
    Participant = Count,
    Total,
    Prepaid
};
QStringList titles();
// The characters "Einbezahlt" holds (bezahlt_betrag is CHAR(10)).
constexpr int kPaidLength = 10;
} // namespace PaymentColumns

// The shown payment state of one row; the values the saving compares and writes.
struct PaymentState
{
    bool storno = false;
    bool ok = false;
    QString paidDate; // yyyyMMdd or ""
    QString paid;     // two decimals or ""
    QString reminder; // "", "1", "2", "3"
    bool sent = false;
    // The invoice as the row showed it and as a payment on it relies on: "Betrag" (the slip
    // amount), the invoice total, its deposit and the reference. Not written and not compared
    // by ==: the saving refuses an edit whose invoice is stored otherwise now (sameInvoice).
    QString amount, total, prepaid, reference;
    // The ESR participant of the invoice's coding line: payments are checked against it.
    QString participant;
    // Whether the invoice columns agree (amounts by value); names the first that differs.
    bool sameInvoice(const PaymentState &stored, QString *differing = nullptr) const;

    bool operator==(const PaymentState &o) const
    {
        return storno == o.storno && ok == o.ok && paidDate == o.paidDate && paid == o.paid
               && reminder == o.reminder && sent == o.sent;
    }
    bool operator!=(const PaymentState &o) const { return !(*this == o); }
    // From a row of 17 column values (ticks "1" or "", dates "yyyyMMdd" or "dd.MM.yyyy"), with
    // the invoice total and deposit where the row has the values load() gives after them.
    static PaymentState fromValues(const QStringList &values);
};

// Whether a payment date as PaymentState keeps it can be stored: "" or a day that exists as
// "yyyyMMdd".
bool paidDateValid(const QString &date);

// "Einbezahlt" as the user types it and as the list saves it, read by the one rule of the list:
// an amount as EsrAmounts::parse reads it (at most two decimals, no exponent: "45.505" and "1e3"
// are no amounts, never rounded to one), not negative, whose text with two decimals fits the
// column of 10 characters (at most 9999999.99). The amount's text ("45.50"; "" for "", nothing
// paid), or "" with *problem saying in German what is wrong with it.
QString paidAmountText(const QString &typed, QString *problem);

// The booking's view of a payments-list row of 17 values (18 with the participant).
PaymentRow paymentRowFromValues(const QStringList &values);

struct PaymentEdit
{
    QString number;
    PaymentState before; // as loaded
    PaymentState after;  // as shown now
};

// A selection of invoices: the WHERE conditions after the fixed join, with their bound values.
struct PaymentSelection
{
    QString conditions;
    QVariantList params;
    bool joinServices = false; // the conditions name h. (r_rechpos_1_vesk)

    static PaymentSelection all();
    static PaymentSelection open();
    // Open invoices dated `days` or more days before today.
    static PaymentSelection overdue(int days, const QDate &today);
    // The invoice of that number.
    static PaymentSelection invoice(const QString &number);
    // Narrowed to invoice dates within the bounds (yyyyMMdd, "" for none).
    PaymentSelection withinDates(const QString &from, const QString &to) const;
};

class PaymentStore
{
public:
    // The payments-list rows of the selection in invoice-number order: the 17 values of the
    // columns, ticks "1" or "", dates "yyyyMMdd", amounts with two decimals, "Offen" = amount −
    // paid; then the participant number of the invoice's coding line (PaymentColumns::Participant).
    static QList<QStringList> load(PSQLiteDatabase *db, const PaymentSelection &selection);
    static int count(PSQLiteDatabase *db, const PaymentSelection &selection);
    // The amount of an invoice in Rappen from its coding line (10 digits before the check digit
    // and ">"); 0 when the line carries none.
    static qint64 amountOfCodingLine(const QString &esr);
    static QString referenceOfCodingLine(const QString &esr);
    // The ESR participant number at the end of a coding line ("...+ 010062182>") as 9 digits;
    // "" when the line carries none.
    static QString participantOfCodingLine(const QString &esr);

    // The saved payments and files into the ledger.
    static bool loadLedger(PSQLiteDatabase *db, PaymentLedger *ledger);
    // Writes the edits (only the columns whose shown value changed; the sending state by its
    // pairs) and the ledger's pending records and files, all in one transaction. Several edits
    // of one invoice are merged; two that change one column to different values are refused.
    // On failure nothing is written and error tells why in German; the ledger's pending records
    // stay. shown is the stamp taken before the list was read: an edit of an invoice whose number
    // was freed since (undone or deleted, so that the next invoice may carry it) is refused.
    static bool save(PSQLiteDatabase *db, const QList<PaymentEdit> &edits,
                     const RecordDeletions::Stamp &shown, PaymentLedger *ledger, QString *error);
    // Stores the notes of the records shown and not saved yet (listed, waiting for their credit,
    // asked whether booked by hand) in their own transaction, so that what the user was shown is
    // known to every later read also when the list is closed without saving. A note booked since
    // it was shown is stored as shown; the save of its booking marks it booked. On failure
    // nothing is stored, the notes stay pending and error tells why in German.
    static bool saveShown(PSQLiteDatabase *db, PaymentLedger *ledger, QString *error);
    // Marks every invoice as sent ("1" from NULL/""/"0", "3" from "2").
    static bool markAllSent(PSQLiteDatabase *db);

private:
    // Whether the stored record of booked payments and notes under each key (an invoice number
    // or a reference) is still the one the ledger read; error (headline + detail, or naming the
    // invoice or reference) otherwise. now gets the digests of the keys as stored.
    static bool ledgerUnchanged(PSQLiteDatabase *db, const PaymentLedger &ledger,
                                const QSet<QString> &keys, QHash<QString, QByteArray> *now,
                                const QString &headline, QString *error);
};

// The fields of the search dialog "Rechnungen suchen nach:"; empty fields add no condition.
struct PaymentSearch
{
    enum State { Unpaid, Paid, Cancelled, All, NotCancelled };
    QString payerName;   // matched anywhere in the payer name stored with the patient
    QString patientName; // matched anywhere in the patient's name
    State state = Unpaid;
    QString numberFrom, numberTo;           // invoice numbers
    QString invoiceDateFrom, invoiceDateTo; // yyyyMMdd
    QString amountFrom, amountTo;           // "Betrag" as the list shows it, decimal text
    QString serviceDateFrom, serviceDateTo; // yyyyMMdd of the billed services
    QString paymentDateFrom, paymentDateTo; // yyyyMMdd

    // The selection with every value bound; error (German) names a field that is no number,
    // amount or date, and the selection then selects nothing.
    PaymentSelection selection(QString *error = nullptr) const;
};
