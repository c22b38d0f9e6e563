// Booking the payments of one ESR or camt file into the rows of the payments list. Amounts are
// whole Rappen; nothing here touches the database.
#pragma once

#include "esrfile.h"
#include "outsiderecords.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// One invoice of the payments list as the booking sees it.
struct PaymentRow
{
    QString number;    // "Re-Nr"
    QString reference; // "Ref.Nr", 27 digits
    qint64 amount = 0; // "Betrag"
    qint64 paid = 0;   // "Einbezahlt"
    QString paidDate;  // "E Datum" as "yyyyMMdd", "" when none
    bool cancelled = false; // "Sto"
    // The ESR participant number of the invoice's own coding line (r_vesk.esr), "" when it has
    // none: payments for it go to this number, also after the practice changed its bank.
    QString participant;
    // When the invoice's number was last freed (an invoice undone or deleted before this one
    // took the number), in seconds since 1970; 0 never. A payment found by the number alone whose
    // reference was made before then was for the freed invoice.
    qint64 numberFreedAt = 0;
    // The references the invoice number carried before it was freed (of every invoice undone or
    // deleted under it): a payment with one of them was for the freed invoice, whatever moment
    // its reference carries, and is listed, never booked on this row.
    QSet<QString> freedReferences;
    // What was typed by hand into "Einbezahlt" since the list was filled and is not saved yet
    // (the paid amount less what was loaded and what files booked on it); 0 none. Counts as a
    // hand entry made now.
    qint64 typedByHand = 0;
    // "Einbezahlt" as stored where it is no amount this program writes ("1.000,00"): paid then
    // reads 0, and no payment is booked on the row (it would replace what is stored).
    QString unreadablePaid;
};

// An applied payment as it is recorded with the saved list.
struct PaymentRecord
{
    QString fileDigest; // hex SHA-256 of the file
    QString format;     // "v11" or "camt"
    QString participant;
    QString reference;
    QString invoice;   // the invoice number it was booked on
    // That invoice's own reference (r_vesk.esr, which holds the moment it was made): ties the
    // payment to this invoice, not to a later one given the same number after an undo.
    QString invoiceReference;
    qint64 rappen = 0; // signed: reversals are negative
    // "2" credit, "8" correction, "5" reversal; kTwinKind: not applied, the twin of a payment
    // applied from the other format
    QString kind;
    static constexpr const char kTwinKind[] = "T";
    QString date;      // yyyyMMdd
    // A credit: the invoice's date of payment before it was booked ("" none), recorded with the
    // payment (datum_vorher), so that a later reversal gives back a date typed by hand.
    QString dateBefore;
    QString position;  // line number or entry.transaction
    // v11: the bank's submission reference and microfilm number ("0000001234/012345678");
    // camt: the bank's own transaction reference (AcctSvcrRef); "" where the file has none.
    QString bankReference;
    // Every other field the record carries: participant, payment and processing day, fee, and
    // in a camt file the message and notification ids. "" for payments recorded before these
    // were kept.
    QString details;
    // Whether bankReference holds a number the bank gives this payment alone: a microfilm
    // number or AcctSvcrRef that is no placeholder (blank, a word without a digit such as
    // "NOTPROVIDED", one character repeated) and no other record of its file carries. Set by the
    // booking and recorded with the payment (banknr), so that a restart keeps it.
    bool bankIdentified = false;
    // Whether that number is shown to be the payment's and not its download's: another record of
    // the file carries another number. A bank may give each download one number; then two
    // downloads of one payment carry two numbers. Recorded with the payment: banknr holds the
    // number, prefixed with kFileNumberMark where it does not tell the payment apart.
    bool numberTellsApart = false;
    static constexpr const char kFileNumberMark[] = "~";
    // The content fields from here on a bank may leave out of one download (the participant, the
    // payer's day, the processing or booking day, the fee): blank in one and given in another
    // tells nothing apart; given differently in both, they are two payments.
    static constexpr int kOptionalFrom = 4;
    // The how-many-th record of its file with this content (contentKey), counted over every
    // record of the file, booked or not; recorded with the payment (vorkommen).
    int occurrence = 0;

    // Reference, signed amount and date: what a payment and its twin in the other format
    // (v11 and camt of the same day's payments) have alike.
    QString twinKey() const;
    // The record's own content: format, reference, signed amount, credit day, then what a
    // download may leave out: participant, payer's day, processing day and fee. Never the file, message or notification it came in,
    // nor a bank reference that is no number of its own for it.
    QString contentKey() const;
    QStringList contentFields() const;
    // What identifies the payment among all booked (see Platform::OutsideRecords): the bank's
    // number with format, reference, amount and credit day where it counts (bankIdentified;
    // OutsideRecords::numberWithin), the content and its occurrence, and the notification it
    // came in. The same number on another day or for another amount is another payment; the
    // participant, which one download gives and another leaves out, is no part of it.
    Platform::OutsideRecords::Key key() const;
    // camt: the notification's Id as recorded in the details, "" in a record file or where it is
    // none but a placeholder (blank, "NOTPROVIDED").
    QString notificationNumber() const;
    // The details as a record's fields give them; the ids are written with "|" and "%" escaped.
    static QString detailsOf(const EsrRecord &record);
    // The bank's own number for this payment: the microfilm number of a record file, the
    // AcctSvcrRef of a camt file; "" where there is none or a placeholder.
    QString paymentNumber() const;
    // What the ledger records of it (banknr): "" where the number does not count.
    QString recordedNumber() const;
    // "payer's day|processing day" from the details, "|" where they are not recorded.
    QString days() const;
    // Whether something the two records both give tells them apart as two payments of equal
    // reference, amount and credit day: a participant both give and differently, or numbers of
    // the bank that each tell their record apart (key().numberTellsApart) and differ. The one
    // rule of notes and twins; the ledger's match keeps it through key().
    static bool tellApart(const PaymentRecord &a, const PaymentRecord &b);
    // The same without the details, for payments recorded before they were kept.
    QString shortIdentity(int occurrence) const;
    QString shortIdentityBase() const;
};

// What the ledger knows besides the applied payments: a record of a file that was shown to the
// user and not booked, and an amount entered by hand on an invoice. Kept in order (id), so that a
// later read can tell whether a hand entry came after a record was listed.
struct PaymentNote
{
    enum Kind {
        Listed = 'L',      // listed (no invoice, possibly a second payment, a copy): not booked
        Waiting = 'S',     // a reversal of a payment not booked: applied when its credit comes
        HandAsked = 'V',   // listed as possibly booked by hand already: never booked by a read
        Hand = 'H',        // an amount entered by hand on the invoice
        Done = 'E'         // listed before, booked since
    };
    qint64 id = 0;
    Kind kind = Listed;
    // Listed, Waiting, HandAsked, Done: the record as the file gave it, with invoice and
    // invoiceReference where it was found on one. Hand: invoice, invoiceReference, rappen (what
    // was entered, signed) and date (the day it was saved).
    PaymentRecord record;
    // HandAsked: the id of the hand entry it was listed beside; kBesideTyped: the amount typed
    // into the list and not saved yet, which the save makes the first hand entry after it of the
    // same amount; 0 none (a paid amount stored without a note).
    qint64 beside = 0;
    static constexpr qint64 kBesideTyped = -1;
    bool stored = false;
    // Whether the two records are one payment as far as a note can tell: reference, amount and
    // credit day alike, and nothing tells them apart (PaymentRecord::tellApart).
    static bool sameRecord(const PaymentRecord &a, const PaymentRecord &b);
};

// The payments already applied: those saved before and those booked into the open list.
class PaymentLedger
{
public:
    bool knowsFile(const QByteArray &digest) const;
    // Whether the record at that position of that file (hex digest) was applied.
    bool knowsPosition(const QString &fileDigest, const QString &position) const;
    // How the record (with its occurrence set) stands to the payments applied before or
    // recognised as twins: Same (the bank's number, or the same notification, says it is one of
    // them), Alike (equal in every content field, nothing of the bank's tells them apart) or New.
    Platform::OutsideRecords::Match match(const PaymentRecord &record) const;
    // Matches the records of one file from here on (Platform::OutsideRecords::beginFile): each
    // payment applied before stands for one record of the file at most, whatever the order of
    // the files and of the records.
    void beginFile(const QVector<PaymentRecord> &records);
    // Whether the payment was recorded by an earlier version (without details) under that
    // short identity.
    bool knowsShortIdentity(const QString &identity) const;
    // Whether a payment of the other format with this twin key was applied that no record of
    // this format has been recognised as the twin of yet. takeTwin() notes one as recognised,
    // as a pending record of kind kTwinKind.
    bool hasOpenTwin(const PaymentRecord &record) const;
    // Whether an applied payment of the other format with this twin key gives the payer's day
    // and the processing day as the record does: at least one of them given by both and alike,
    // none given by both and different. Otherwise the twin may be a second payment.
    bool twinDaysAgree(const PaymentRecord &record) const;
    void takeTwin(const PaymentRecord &record);
    void add(const PaymentRecord &record);
    // The payments booked on the invoice with that reference as the reversals leave them (a
    // reversal takes back the latest payments first).
    struct PaymentsLeft
    {
        QString lastDay;    // the day (yyyyMMdd) of the last payment left; "" when none is left
        qint64 rappen = 0;  // what they still bring
        // The date of payment that stood before the earliest payment a reversal took back, as
        // recorded with it; "" when none was or it was not recorded.
        QString dayBefore;
        QSet<QString> takenBackDays; // the days of the payments a reversal took back
        QList<QPair<QString, qint64>> left; // each payment left: its day and what it still brings
    };
    PaymentsLeft paymentsLeft(const QString &invoiceReference) const;
    // The same with the credits listed beside a hand entry (each its day and amount) among the
    // payments: the money the hand entry holds, which a reversal booked takes back as it takes
    // back a booked payment.
    PaymentsLeft paymentsLeft(const QString &invoiceReference,
                              const QList<QPair<QString, qint64>> &besideHand) const;
    void addFile(const QByteArray &digest, const QString &name);
    // Pending records and files: those added since the last clearPending().
    const QList<PaymentRecord> &pendingRecords() const { return m_pending; }
    const QList<QPair<QString, QString>> &pendingFiles() const { return m_pendingFiles; }
    void clearPending();
    // Forgets the pending records (the list was refilled without saving).
    void dropPending();

    // The notes (shown records, hand entries) in their order.
    const QList<PaymentNote> &notes() const { return m_notes; }
    // The notes one read of a file has taken: each note is one record shown before, and one
    // record of the read takes it at most.
    class NoteRead
    {
        friend class PaymentLedger;
        QSet<int> taken;
        QHash<QString, int> from; // where the search of each key starts (see noteOf)
    };
    // What a record of a read is decided as when it takes the note of a record shown before:
    // Shown, listed again beside a payment booked before that it may be (possibly a second
    // payment, a copy, a twin whose days differ) or for want of an invoice; Decided, at the
    // decision against the hand entries and the booking, after it was found to be none of the
    // payments booked (nor the twin of one).
    enum class NoteUse { Shown, Decided };
    // The one way a record of a read takes the note of the record it is (Listed, Waiting,
    // HandAsked; -1 none), so that the ledger decides each received record once, whatever the
    // order of the records, files and formats: a record listed beside a hand entry (HandAsked)
    // is taken only by a record Decided, never by one the ledger pairs with a payment booked
    // (that one is the booked payment's, not the listed one's: the records listed beside a hand
    // entry stay listed for their equal records); Decided takes such a note first.
    int takeNote(const PaymentRecord &record, NoteUse use, NoteRead *read) const;
    // Takes the note at that index for the read (a reversal waiting for its credit); false
    // where a record of the read took it already.
    bool takeNoteAt(int index, NoteRead *read) const;
    // Whether a record of the read took the note at that index.
    bool noteTaken(int index, const NoteRead &read) const { return read.taken.contains(index); }
    // What the payments applied to the invoice (by its reference) bring together, signed.
    qint64 bookedOn(const QString &invoiceReference) const;
    // The hand entries on the invoice (by its reference) after the note `after` (0: every one).
    QList<int> handEntriesAfter(const QString &invoiceReference, qint64 after) const;
    // The hand entries on the invoice no record was yet listed beside, each with what is left
    // of it once later entries that take back are netted (an entry corrected to nothing is
    // none): note index and signed amount left.
    QList<QPair<int, qint64>> openHandEntries(const QString &invoiceReference) const;
    // The records of the invoice listed beside an amount entered by hand (HandAsked) whose
    // amount is still there: the hand entry named, netted as openHandEntries nets them; the
    // amount typed and not saved (typedByHand, of the list that reads) or the hand entry the
    // save made of it; a paid amount stored without a note, while the row still holds it. Note
    // indexes, in order. A record
    // whose hand entry was corrected to nothing is none: a read books it.
    // unnotedByHand: what the row holds that neither a booking nor a hand entry explains (a
    // paid amount stored without a note). typedLeft (optional): what of typedByHand no record
    // was listed beside.
    QList<int> handAskedStanding(const QString &invoiceReference, qint64 typedByHand,
                                 qint64 unnotedByHand, qint64 *typedLeft = nullptr) const;
    // What of the amount typed and not saved (typedByHand) no record was listed beside yet.
    qint64 typedLeft(const QString &invoiceReference, qint64 typedByHand) const;
    // The reversals of the invoice waiting for their credit: by its reference, and by its number
    // those noted under an earlier reference of it (not one of freedReferences).
    QList<int> waitingReversals(const QString &invoiceReference, const QString &number = QString(),
                                const QSet<QString> &freedReferences = QSet<QString>()) const;
    // A new note (pending until saved); returns its index.
    int addNote(PaymentNote::Kind kind, const PaymentRecord &record, qint64 beside = 0);
    // The same for a record of a read: the note is that record's, taken by it for the read, so
    // that an equal record after it in the file is decided on its own (not as the one just
    // listed).
    int addNote(PaymentNote::Kind kind, const PaymentRecord &record, qint64 beside,
                NoteRead *read);
    void setNoteKind(int index, PaymentNote::Kind kind, qint64 beside = 0);
    // Pending notes and the stored notes whose kind changed, for saving.
    QList<int> pendingNotes() const;
    QList<int> changedNotes() const;

private:
    friend class PaymentStore;
    void note(const PaymentRecord &record);
    QSet<QString> m_files;                 // hex digests
    QSet<QString> m_positions;             // hex digest | position of each applied record
    Platform::OutsideRecords m_records;    // each applied record and each recognised twin
    QSet<QString> m_shortIdentities;       // short identity of each recorded without details
    QHash<QString, int> m_applied;         // format | twin key -> records applied
    // format | twin key -> the payer's and processing day of each applied ("yyyyMMdd|yyyyMMdd")
    QHash<QString, QStringList> m_appliedDays;
    QHash<QString, int> m_twinned;         // format | twin key -> recognised as twins
    // The invoice's reference -> the day and amount of each payment applied to it, in order.
    struct OnInvoice
    {
        QString date;
        qint64 rappen = 0;
        QString dateBefore;
        bool operator==(const OnInvoice &o) const
        {
            return date == o.date && rappen == o.rappen && dateBefore == o.dateBefore;
        }
    };
    QHash<QString, QList<OnInvoice>> m_byInvoice;
    // What the payments, in the order of their days, leave once the reversals took back the
    // latest before them.
    static PaymentsLeft netted(const QList<OnInvoice> &booked);
    void noteOnInvoice(const PaymentRecord &record);
    QList<PaymentRecord> m_pending;
    QList<QPair<QString, QString>> m_pendingFiles; // digest, file name
    QStringList m_pendingApplied;
    QStringList m_pendingTwinned;
    QList<PaymentNote> m_notes;
    // Stored notes changed since the last save: index, kind and beside before.
    struct NoteChange
    {
        int index;
        PaymentNote::Kind kind;
        qint64 beside;
    };
    QList<NoteChange> m_noteChanges;
    qint64 m_nextNote = 1;
    QHash<QString, QByteArray> m_storedDigests; // PaymentStore: the stored record as read, per invoice and reference
    // The notes by reference, amount and credit day, and by the invoice they are on.
    QHash<QString, QVector<int>> m_notesByRecord;
    QHash<QString, int> m_handAskedByRecord; // of those, the HandAsked notes: how many
    QHash<QString, QVector<int>> m_notesByInvoice;
    QHash<QString, QVector<int>> m_handsByInvoice; // the hand entries alone
    QHash<QString, QVector<int>> m_notesByNumber;  // the notes of records by invoice number
    void indexNote(int index);
    void reindexNotes();
    // The note takeNote takes, without taking it; moves the read's start of the search past
    // the notes taken or booked at the front.
    int noteOf(const PaymentRecord &record, NoteUse use, NoteRead *read) const;
    // The hand entries of the invoice after netting those that take back (every one, also those
    // a record was listed beside), and the HandAsked note that takes each: hand entry's note
    // index -> the note's index.
    QList<QPair<int, qint64>> handEntriesLeft(const QString &invoiceReference) const;
    QHash<int, int> handTakers(const QString &invoiceReference) const;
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
    // Of those applied: reversals of earlier files that waited for a credit of this one.
    int earlierReversals = 0;
    QStringList unmatched;       // records without an invoice
    QStringList byInvoiceNumber; // records found by the invoice number inside the reference
    QStringList onCancelled;     // records booked on a cancelled invoice
    QStringList alreadyBooked;   // records applied before: from a twin, a copy or this file
    // Records of a notification the bank marks as a copy of one sent before, not found among
    // the payments booked: not booked, for the user to check (the original may not have been
    // read).
    QStringList copies;
    // Records equal in every content field to one applied before (from another file, download
    // or format), where neither the bank's number nor the notification tells them apart: not
    // booked, for the user to check and book by hand.
    QStringList possiblySecond;
    // Records that may be an amount entered by hand on their invoice: of the same amount and
    // sign as a hand entry no other record was listed beside yet, as an amount typed and not
    // saved, or as a paid amount stored without a note; or fitting within such amounts that no
    // record of the file matches exactly (part of one). Not booked, listed with the hand entry
    // beside them, for the user to decide.
    QStringList handBooked;
    QStringList otherParticipant; // records of another ESR participant: never booked
    QStringList notUnderstood;   // from the file

    // A German summary for the user; empty when nothing needs saying.
    QString report(const QString &fileName) const;
};

namespace PaymentBooking {

// The invoice number inside a reference: the first of invoiceNumbersOf, "" none.
QString invoiceNumberOf(const QString &reference);
// Every invoice number the reference may carry: the seven digits at characters 19 to 25 where
// the writer's "0" follows them, and the eight digits at characters 19 to 26 of a number of
// eight digits (which takes the place of that "0").
QStringList invoiceNumbersOf(const QString &reference);

// A participant number as the 9 digits a payment file carries, from any of its usual written
// forms: "01-12345-6", "1-12345-6", "01 12345 6", "01-012345-6" and "010123456" give
// "010123456"; "" when it is none.
QString participantDigits(const QString &participant);

// Books the file's records into rows: every credit and correction adds its amount to "paid",
// every reversal subtracts it; the payment date becomes the latest date booked. The records of
// one invoice are netted first, so that the order in the file does not matter: a file that
// takes back more than the invoice holds books none of its reversals on it, only its credits. Records of another ESR
// participant than the one of the invoice's coding line (ownParticipant where the row has none)
// are never booked. A row is found by its exact reference;
// else, for records of our own participant number, by the same first 8 characters (the
// customer digits) and the invoice number at characters 19 to 25, or by the customer digits of
// ownCustomer (the bank's customer identification today) and the invoice number; such a record
// is booked whichever participant the invoice's coding line has; else, for a file marked
// "SearchBillNumber", by the invoice number alone. A record whose bank's own number for the
// payment (microfilm, AcctSvcrRef), reference, amount, participant and credit date agree with
// one applied before is the same payment, already booked, whatever else differs. A record equal
// in every content field to one applied before (the n-th such record of its file against the
// n-th of another) is not booked again: listed as already booked when it came in the same
// notification, otherwise as possibly a second payment, whatever file, download or message it
// came in. A file whose
// total does not agree with its records books nothing. A file already in the ledger books only the records that found no
// invoice before (the list then showed other invoices); when there are none it is refused. An
// ownParticipant that is given but is no participant number, or whose check digit is wrong,
// refuses the file.
// Applied records go into the ledger as pending.
BookingResult book(const EsrFile &file, const QString &fileName, QList<PaymentRow> &rows,
                   PaymentLedger &ledger, const QString &ownParticipant = QString(),
                   const QString &ownCustomer = QString());

} // namespace PaymentBooking
