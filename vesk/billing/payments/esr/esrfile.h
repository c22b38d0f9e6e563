// The bank's payment files: ESR record files (v11, fixed columns) and camt.054 credit
// notifications, read into one list of payment records. Used by the payments list and by the
// bookkeeping imports.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class PIniFile;

// Field positions and code characters of the ESR record files, group "ESR-Dateien" of vesk.ini.
// A position is N(L): N the 1-based column of the first character, L the number of characters.
struct EsrLayout
{
    int codeColumn = 3, codeLength = 1;
    int referenceColumn = 13, referenceLength = 27;
    int amountColumn = 40, amountLength = 10;
    int creditDateColumn = 72, creditDateLength = 6;
    QString creditCode = QStringLiteral("2");
    QString reversalCode = QStringLiteral("5");
    QString correctionCode = QStringLiteral("8");

    // The keys Transaktionsart, Referenznummer, Betrag, Gutschriftdatum, Code-Gutschrift,
    // Code-Storno and Code-Korrektur of group "ESR-Dateien"; a missing key or a position that is
    // not of the form N(L) with N >= 1 and L >= 1 keeps its default.
    static EsrLayout fromIni(PIniFile &ini);
};

struct EsrRecord
{
    // Credit: money received. Correction: money received after the bank corrected the slip.
    // Reversal: a received payment taken back (its amount is subtracted).
    enum Kind { Credit, Correction, Reversal };
    Kind kind = Credit;
    // The texts below that most records of a file have alike (participant and dates) are one
    // shared text for all of them.
    QString participant; // ESR participant number (9 digits), "" when the file does not say
    QString reference;   // 27 digits as they stand in the file
    qint64 rappen = 0;   // always positive; the kind gives the direction
    QString date;        // credit or value date, "yyyyMMdd"
    // The payer's day and the bank's processing day, "yyyyMMdd", "" where the file does not say:
    // v11 the fields of the credit date's length 12 and 6 characters in front of it; camt the
    // transaction's AccptncDtTm and the entry's BookgDt.
    QString paymentDate;
    QString processingDate;
    // The bank's fee for the record, -1 where the file does not say: v11 the four digits of
    // columns 97-100 in Rappen; camt the transaction's charges (TtlChrgsAndTaxAmt).
    qint64 feeRappen = -1;
    // camt: the message's GrpHdr/MsgId and the notification's Id; "" in a record file.
    QString messageId;
    QString notificationId;
    // camt: the notification is marked as a copy of one the bank sent before (CpyDplctInd DUPL
    // or CODU); false in a record file.
    bool copy = false;

    // Where the record stands: the line number (from 1) in a record file; entry and transaction
    // number ("3.2", each from 1) in a camt file. Made when asked: most readers never need it.
    QString position() const;
    // v11: columns 50-59 without the blanks around; camt: AcctSvcrRef. Made when asked.
    QString bankReference() const;
    // v11: the microfilm number, columns 78-86 without the blanks around; "" in a camt file.
    QString microfilm() const;

    // Set by the reader: the numbers of position(), and the text that bankReference() is cut
    // from (the record file's text, which the records share, or the camt reference itself).
    int lineOrEntry = 0;
    int transaction = 0; // camt: from 1; 0 in a record file
    QString bankReferenceSource;
    int bankReferenceFrom = 0;
    int bankReferenceLength = -1; // -1: all of the source
    int microfilmFrom = -1;       // v11: where columns 78-86 start in the source, -1: none
    int microfilmLength = 0;
};

Q_DECLARE_TYPEINFO(EsrRecord, Q_MOVABLE_TYPE);

struct EsrFile
{
    enum Format { Unknown, RecordFile, Camt054 };
    Format format = Unknown;
    QVector<EsrRecord> records;
    // The file's own total: the 999 (credits) and 995 (reversals) records of a record file, the
    // entry amounts of a camt file. hasTotal is false when the file carries none.
    bool hasTotal = false;
    qint64 totalRappen = 0; // credits minus reversals as the file states them
    qint64 totalCount = -1; // number of records the file states, -1 when it states none
    // What was read of the records that the total covers (booked or not): their signed sum and
    // their number.
    qint64 readRappen = 0;
    int readCount = 0;
    // Lines or entries that were not booked, each as a German text for the user: other codes,
    // debits, pending entries, other currencies, unreadable fields.
    QStringList notUnderstood;
    // The file began with "SearchBillNumber": records whose reference is unknown may be found by
    // the invoice number inside the reference.
    bool searchBillNumber = false;
    QByteArray digest; // SHA-256 of the file's bytes
    QString error;     // "" when the file could be read

    // "" when the records agree with the file's own total (or a camt file has none); otherwise
    // a German text naming both sums. A record file with records but no readable 999 total was
    // cut short and never agrees.
    QString totalMismatch() const;
};

// The most a payment file may hold (as much as any XML document the program reads): a larger file
// is refused before it is read whole.
constexpr qint64 kEsrMaxFileBytes = 16 * 1024 * 1024;
// The refusal of a file larger than that, naming it.
QString esrFileTooLarge(const QString &name);

// Reads a file; a file that cannot be opened or is larger than kEsrMaxFileBytes gives error set
// and no records.
EsrFile readEsrFile(const QString &path, const EsrLayout &layout = EsrLayout());
// Reads the bytes of a file: camt.054 when the text contains "camt.054" (any case), otherwise
// ESR records. withDigest false leaves digest empty, for readers that do not keep it (hashing
// costs more than reading the records).
EsrFile parseEsrData(const QByteArray &data, const EsrLayout &layout = EsrLayout(),
                     bool withDigest = true);

// The bank's own number for one payment, from a camt AcctSvcrRef (camt true) or a record file's
// microfilm number: "" where it is none but a placeholder: blank, an AcctSvcrRef without a
// digit or of one character repeated ("NOTPROVIDED", "NONREF", "0"), or a
// microfilm number that is no 9 digits or one digit repeated in front of the last ("999999995").
QString esrPaymentNumber(bool camt, const QString &number);
// A camt notification's or message's Id without the blanks around; "" where it is blank or
// "NOTPROVIDED".
QString esrNotificationId(const QString &id);
// Whether the number (without blanks around) is such a number and no placeholder.
bool esrPaymentNumberGiven(bool camt, const QStringRef &number);

// Whether a record file's payment and a camt payment of the same reference, amount and credit
// day are one payment the bank sent in both formats, by the payer's day and the processing day
// ("yyyyMMdd", "" where not given): at least one of them given by both and alike, none given by
// both and different. Otherwise the two may be two payments.
bool esrTwinDaysAgree(const QString &paymentDay, const QString &processingDay,
                      const QString &otherPaymentDay, const QString &otherProcessingDay);

namespace EsrAmounts {
// The largest amount an invoice and its slip can carry: the coding line has ten digits of
// Rappen (99'999'999.99). A payment of more was never asked for by an invoice.
constexpr qint64 kMaxRappen = Q_INT64_C(9999999999);
// Rappen as a text with two decimals: 12345 gives "123.45", -5 gives "-0.05".
QString text(qint64 rappen);
// A decimal text ("123.4", "123.45", ".50", "1'234.50", "150") in Rappen; ok false for anything
// else. More than two decimals are refused.
qint64 parse(const QString &text, bool *ok = nullptr);
// The text as parse reads it: without the blanks around and without the thousands marks "'"
// and "’". A sign stands first in it, wherever it stood between the marks.
QString normalised(const QString &text);
} // namespace EsrAmounts
