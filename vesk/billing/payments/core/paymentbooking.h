// Booking the payments of one ESR or camt file into the rows of the payments list. Amounts are
// whole Rappen; nothing here touches the database.
#pragma once

#include "esrfile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One invoice of the payments list as the booking sees it.
struct PaymentRow
{
    QString number;    // "Re-Nr"
    QString reference; // "Ref.Nr", 27 digits
    qint64 amount = 0; // "Betrag"
    qint64 paid = 0;   // "Einbezahlt"
    QString paidDate;  // "E Datum" as "yyyyMMdd", "" when none
    bool cancelled = false; // "Sto"
};

// An applied payment as it is recorded with the saved list.
struct PaymentRecord
{
    QString fileDigest; // hex SHA-256 of the file
    QString format;     // "v11" or "camt"
    QString participant;
    QString reference;
    QString invoice;   // the invoice number it was booked on
    qint64 rappen = 0; // signed: reversals are negative
    QString kind;      // "2" credit, "8" correction, "5" reversal
    QString date;      // yyyyMMdd
    QString position;  // line number or entry.transaction
    QString bankReference;

    // Identifies a payment across a file, its twin in the other format and a copy of the file
    // with other bytes (other line ends, "SearchBillNumber" put in front): reference, signed
    // amount, date and the how-many-th such payment of its file it is.
    QString twinKey(int occurrence) const;
};

// The payments already applied: those saved before and those booked into the open list.
class PaymentLedger
{
public:
    bool knowsFile(const QByteArray &digest) const;
    // Whether the record at that position of that file (hex digest) was applied.
    bool knowsPosition(const QString &fileDigest, const QString &position) const;
    // Whether a payment with that twin key was applied from another file, of either format.
    bool knowsTwin(const QString &twinKey) const;
    void add(const PaymentRecord &record, int occurrence);
    void addFile(const QByteArray &digest, const QString &name);
    // Pending records and files: those added since the last clearPending().
    const QList<PaymentRecord> &pendingRecords() const { return m_pending; }
    const QList<QPair<QString, QString>> &pendingFiles() const { return m_pendingFiles; }
    void clearPending();
    // Forgets the pending records (the list was refilled without saving).
    void dropPending();

private:
    friend class PaymentStore;
    QSet<QString> m_files;                 // hex digests
    QSet<QString> m_positions;             // hex digest | position of each applied record
    QHash<QString, QSet<QString>> m_twins; // twin key -> formats
    QList<PaymentRecord> m_pending;
    QList<QPair<QString, QString>> m_pendingFiles; // digest, file name
    QList<QPair<QString, QString>> m_pendingTwins; // twin key, format
};

// What booking one file did.
struct BookingResult
{
    // The file was not booked at all: already read, cut (total mismatch) or unreadable. The
    // text says why, in German.
    QString refused;
    // Per touched row (index into the rows): the kinds of records booked on it.
    struct Touched
    {
        int row = -1;
        bool correction = false;
    };
    QList<Touched> touched;
    QList<PaymentRecord> applied;
    QStringList unmatched;       // records without an invoice
    QStringList byInvoiceNumber; // records found by the invoice number inside the reference
    QStringList onCancelled;     // records booked on a cancelled invoice
    QStringList alreadyBooked;   // records applied before: from a twin, a copy or this file
    QStringList notUnderstood;   // from the file

    // A German summary for the user; empty when nothing needs saying.
    QString report(const QString &fileName) const;
};

namespace PaymentBooking {

// The invoice number inside a reference: characters 19 to 25, as the invoice writer puts it,
// without leading zeros; "" when they are no digits.
QString invoiceNumberOf(const QString &reference);

// Books the file's records into rows: every credit and correction adds its amount to "paid",
// every reversal subtracts it; the payment date becomes the latest date booked. A row is
// found by its exact reference; else by the same first 8 characters (the customer digits) and
// the invoice number at characters 19 to 25; else, for a file marked "SearchBillNumber", by the
// invoice number alone. A file whose total does not agree with its records books nothing. A
// file already in the ledger books only the records that found no invoice before (the list
// then showed other invoices); when there are none it is refused. Applied records go into the
// ledger as pending.
BookingResult book(const EsrFile &file, const QString &fileName, QList<PaymentRow> &rows,
                   PaymentLedger &ledger);

} // namespace PaymentBooking
