// Reading ESR record files and camt.054 notifications.
#include "esrfile.h"

#include "pinifile.h"
#include "xmllimits.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

const char kEsrFileMarker[] = "SearchBillNumber";

bool esrFileAllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    const char16_t *c = text.utf16();
    const char16_t *const end = c + text.size();
    for (; c != end; ++c) {
        if (char16_t(*c - u'0') > 9)
            return false;
    }
    return true;
}

// Whether the last of the 27 digits is the check digit of the 26 before it (modulo 10,
// recursive). A reference the bank passes on always has it right; a wrong one means the file
// was changed, and matching by the invoice number inside could book on another invoice.
bool esrFileCheckDigitOk(const QString &reference)
{
    static const int table[10] = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
    // The carry after two more digits for each carry and pair of digits: a reference costs 13
    // look-ups, each waiting for the one before.
    static const auto next = [] {
        std::array<std::array<quint8, 100>, 10> n{};
        for (int carry = 0; carry < 10; ++carry) {
            for (int pair = 0; pair < 100; ++pair)
                n[carry][pair] = quint8(table[(table[(carry + pair / 10) % 10] + pair % 10) % 10]);
        }
        return n;
    }();
    const QChar *digits = reference.constData();
    int carry = 0;
    for (int i = 0; i < 26; i += 2)
        carry = next[carry][(digits[i].unicode() - '0') * 10 + digits[i + 1].unicode() - '0'];
    return digits[26].unicode() - '0' == (10 - carry) % 10;
}

// The value of a text of digits (checked with esrFileAllDigits before).
qint64 esrFileNumber(QStringView digits)
{
    qint64 v = 0;
    for (const QChar c : digits)
        v = v * 10 + (c.unicode() - '0');
    return v;
}

// "13(27)" into column and length; false when the text is not of that form.
bool esrFilePosition(const QString &text, int *column, int *length)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d+)\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    const int c = m.captured(1).toInt();
    const int l = m.captured(2).toInt();
    if (c < 1 || l < 1 || c > 1000 || l > 100)
        return false;
    *column = c;
    *length = l;
    return true;
}

// "yyMMdd" of a record file as "yyyyMMdd" (the century is 20); "" when it is no date.
QString esrFileShortDate(QStringView text)
{
    if (text.size() != 6 || !esrFileAllDigits(text))
        return QString();
    // By the digits: thousands of records, and a date parser with its locale is slow.
    auto two = [&text](int at) {
        return (text.at(at).unicode() - '0') * 10 + text.at(at + 1).unicode() - '0';
    };
    if (!QDate::isValid(2000 + two(0), two(2), two(4)))
        return QString();
    QString ymd(8, Qt::Uninitialized);
    QChar *out = ymd.data();
    out[0] = QLatin1Char('2');
    out[1] = QLatin1Char('0');
    std::copy(text.begin(), text.end(), out + 2);
    return ymd;
}

// The text of a field that most records of a file have alike (participant, dates): made once
// and shared while the field stays the same from one record to the next.
class EsrFileSharedField
{
public:
    explicit EsrFileSharedField(QString (*make)(QStringView)) : make(make) {}

    QString of(QStringView field)
    {
        if (!known || field != raw) {
            raw = field;
            text = make(field);
            known = true;
        }
        return text;
    }

private:
    QString (*make)(QStringView);
    QStringView raw;
    QString text;
    bool known = false;
};

QString esrFileParticipant(QStringView digits)
{
    return digits.toString();
}

void readRecordLines(const QString &text, const EsrLayout &layout, EsrFile *file);

// The line without the blanks at its end.
QStringView recordLineBody(QStringView line)
{
    while (!line.isEmpty() && line.at(line.size() - 1).isSpace())
        line.chop(1);
    return line;
}

// The length of the records a line holds one after the other in their fixed length (126
// characters as the bank writes them, or 100, 128 or 200), because a transfer dropped their line
// ends; 0 for any other line.
int recordLengthOfLine(QStringView body, const EsrLayout &layout)
{
    // Each record starts with its code (a credit, correction or reversal, or a total); the last
    // one may have lost its trailing blanks.
    const auto isRecordStart = [&body, &layout](int at) {
        if (at + 3 > body.size())
            return false;
        const char16_t *code = body.utf16() + at;
        if (char16_t(code[0] - u'0') > 9 || char16_t(code[1] - u'0') > 9
            || char16_t(code[2] - u'0') > 9)
            return false;
        if (code[0] == u'9' && code[1] == u'9' && (code[2] == u'9' || code[2] == u'5'))
            return true;
        const QStringView kind = body.mid(at + layout.codeColumn + layout.codeLength - 2, 1);
        return kind == layout.creditCode || kind == layout.correctionCode
               || kind == layout.reversalCode;
    };
    const auto madeOf = [&body, &isRecordStart](int length) {
        if (body.size() <= length)
            return false;
        for (int at = length; at < body.size(); at += length)
            if (!isRecordStart(at))
                return false;
        return true;
    };
    // The first record starts the line whatever the length.
    if (body.size() <= 100 || !isRecordStart(0))
        return 0;
    for (const int length : {126, 100, 128, 200})
        if (madeOf(length))
            return length;
    return 0;
}

// A record file as a transfer may have left it: line ends of CR LF, LF or CR alone, mixed, or
// dropped between some or all of its records. Each record is read on a line of its own.
void readRecordFile(const QString &text, const EsrLayout &layout, EsrFile *file)
{
    // Each line up to its end, CR, LF or CR LF; calls lineAt(line, end) for each, until it
    // returns false. The next line end of each kind is found with the string search (far faster
    // than a look at every character) and looked for again only once passed.
    const QStringView all(text);
    const auto eachLine = [&text, &all](const auto &lineAt) {
        int nextLf = text.indexOf(QLatin1Char('\n'));
        int nextCr = text.indexOf(QLatin1Char('\r'));
        int from = 0;
        while (from < all.size()) {
            if (nextLf >= 0 && nextLf < from)
                nextLf = text.indexOf(QLatin1Char('\n'), from);
            if (nextCr >= 0 && nextCr < from)
                nextCr = text.indexOf(QLatin1Char('\r'), from);
            int end = int(all.size());
            if (nextLf >= 0)
                end = nextLf;
            if (nextCr >= 0 && nextCr < end)
                end = nextCr;
            if (!lineAt(all.mid(from, end - from), end))
                return;
            if (end < all.size() && all.at(end) == QLatin1Char('\r') && end + 1 < all.size()
                && all.at(end + 1) == QLatin1Char('\n'))
                ++end;
            from = end + 1;
        }
    };
    // Mostly each record stands on a line of its own, ended by LF or CR LF: the text is read as
    // it is, without a copy.
    bool asItIs = true;
    eachLine([&](QStringView line, int end) {
        if (end < all.size() && all.at(end) == QLatin1Char('\r')
            && (end + 1 == all.size() || all.at(end + 1) != QLatin1Char('\n')))
            asItIs = false;
        else if (recordLengthOfLine(recordLineBody(line), layout) != 0)
            asItIs = false;
        return asItIs;
    });
    if (asItIs) {
        readRecordLines(text, layout, file);
        return;
    }
    QString lines;
    lines.reserve(text.size() + text.size() / 100 + 2);
    eachLine([&](QStringView line, int) {
        const QStringView body = recordLineBody(line);
        const int recordLength = recordLengthOfLine(body, layout);
        if (!recordLength) {
            lines.append(line);
            lines.append(QLatin1Char('\n'));
            return true;
        }
        for (int at = 0; at < body.size(); at += recordLength) {
            lines.append(body.mid(at, recordLength));
            lines.append(QLatin1Char('\n'));
        }
        return true;
    });
    readRecordLines(lines, layout, file);
}

void readRecordLines(const QString &text, const EsrLayout &layout, EsrFile *file)
{
    EsrFileSharedField creditDates(esrFileShortDate), paymentDates(esrFileShortDate),
        processingDates(esrFileShortDate), participants(esrFileParticipant);
    // About one record per 100 characters, the length of a record line.
    file->records.reserve(text.size() / 100 + 1);
    bool totalCountKnown = false;
    qint64 statedCount = 0;
    int from = 0;
    for (int i = 0; from <= text.size(); ++i) {
        int end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = text.size();
        // Fields are looked at in place; only what a record keeps becomes a string of its own.
        QStringView line = QStringView(text).mid(from, end - from);
        from = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // The line named in front of a text for the user, made only when one is needed.
        const auto where = [i] { return QStringLiteral("Zeile %1: ").arg(i + 1); };
        // Total records: 999 for the credits, 995 for the reversals.
        if (line.startsWith(QLatin1String("999")) || line.startsWith(QLatin1String("995"))) {
            const QStringView amount = line.mid(39, 12);
            const QStringView count = line.mid(51, 12);
            if (!esrFileAllDigits(amount) || amount.size() != 12 || !esrFileAllDigits(count)
                || count.size() != 12) {
                file->notUnderstood << where() + QStringLiteral("Totalrecord ist unvollständig.");
                continue;
            }
            const qint64 sum = esrFileNumber(amount);
            file->hasTotal = true;
            file->totalRappen += line.startsWith(QLatin1String("999")) ? sum : -sum;
            // Twelve digits: read as 64 bits, where they always fit.
            statedCount += esrFileNumber(count);
            totalCountKnown = true;
            continue;
        }
        const QStringView code = line.mid(layout.codeColumn + layout.codeLength - 2, 1);
        EsrRecord r;
        if (code == layout.creditCode)
            r.kind = EsrRecord::Credit;
        else if (code == layout.correctionCode)
            r.kind = EsrRecord::Correction;
        else if (code == layout.reversalCode)
            r.kind = EsrRecord::Reversal;
        else {
            file->notUnderstood << where()
                                       + QStringLiteral("unbekannte Transaktionsart \"%1\".")
                                             .arg(line.left(3).toString());
            continue;
        }
        r.reference = line.mid(layout.referenceColumn - 1, layout.referenceLength).toString();
        const QStringView amount = line.mid(layout.amountColumn - 1, layout.amountLength);
        r.date = creditDates.of(line.mid(layout.creditDateColumn - 1, layout.creditDateLength));
        const QStringView participant = line.mid(3, 9);
        if (esrFileAllDigits(participant) && participant.size() == 9)
            r.participant = participants.of(participant);
        r.lineOrEntry = i + 1;
        const QStringView bank = line.mid(49, 10);
        r.bankReferenceSource = text;
        r.bankReferenceFrom = int(bank.data() - text.constData());
        r.bankReferenceLength = int(bank.size());
        const QStringView microfilm = line.mid(77, 9);
        r.microfilmFrom = int(microfilm.data() - text.constData());
        r.microfilmLength = int(microfilm.size());
        if (layout.creditDateColumn > 12) {
            const int at = layout.creditDateColumn - 1;
            r.paymentDate = paymentDates.of(line.mid(at - 12, layout.creditDateLength));
            r.processingDate = processingDates.of(line.mid(at - 6, layout.creditDateLength));
        }
        const QStringView fee = line.mid(96, 4);
        if (fee.size() == 4 && esrFileAllDigits(fee))
            r.feeRappen = esrFileNumber(fee);
        if (amount.size() != layout.amountLength || !esrFileAllDigits(amount)
            || amount.size() > 15) {
            file->notUnderstood
                << where() + QStringLiteral("Betrag \"%1\" ist unlesbar.").arg(amount.toString());
            continue;
        }
        r.rappen = esrFileNumber(amount);
        const qint64 signedAmount = r.kind == EsrRecord::Reversal ? -r.rappen : r.rappen;
        file->readRappen += signedAmount;
        ++file->readCount;
        if (r.rappen > EsrAmounts::kMaxRappen) {
            file->notUnderstood << where()
                                       + QStringLiteral("Betrag %1 ist grösser, als eine Rechnung "
                                                        "tragen kann (%2), nicht verbucht.")
                                             .arg(EsrAmounts::text(r.rappen),
                                                  EsrAmounts::text(EsrAmounts::kMaxRappen));
            continue;
        }
        if (r.reference.size() != layout.referenceLength || !esrFileAllDigits(r.reference)) {
            file->notUnderstood
                << where() + QStringLiteral("Referenznummer \"%1\" ist unlesbar.").arg(r.reference);
            continue;
        }
        if (r.reference.size() == 27 && !esrFileCheckDigitOk(r.reference)) {
            file->notUnderstood << where()
                                       + QStringLiteral("Prüfziffer der Referenznummer %1 stimmt "
                                                        "nicht, nicht verbucht.")
                                             .arg(r.reference);
            continue;
        }
        if (r.date.isEmpty()) {
            file->notUnderstood << where() + QStringLiteral("Gutschriftdatum ist unlesbar.");
            continue;
        }
        if (r.rappen == 0) {
            file->notUnderstood << where()
                                       + QStringLiteral("Betrag 0.00, keine Zahlung, nicht "
                                                        "verbucht.");
            continue;
        }
        file->records.append(std::move(r));
    }
    // Not one line of the file read as a record: no amount, no total, and more than one line.
    // Such a file is some other text left in the folder (a list, a letter, a spreadsheet's
    // export), named once instead of line by line.
    if (file->readCount == 0 && !file->hasTotal && file->notUnderstood.size() > 1) {
        file->notUnderstood.clear();
        file->error = QStringLiteral("keine ESR- oder camt-Datei");
        return;
    }
    if (totalCountKnown)
        file->totalCount = statedCount;
}

// One camt entry (Ntry) or transaction (TxDtls) while it is read.
struct CamtTransaction
{
    QString amount, currency, creditDebit, reversal, reference, bankReference, accepted, charges;
};

struct CamtEntry
{
    QString amount, currency, creditDebit, reversal, status, date, entryRef, booked;
    // The message's GrpHdr/MsgId and the notification's Id around the entry.
    QString messageId, notificationId;
    bool copy = false;
    // The transactions the entry's batches state, added up over all of its NtryDtls blocks.
    qint64 stated = 0;
    int batches = 0;
    bool statedKnown = true;
    QList<CamtTransaction> transactions;
};

// An amount with a sign: the notification states the direction in CdtDbtInd and its schema
// allows no sign, so a signed amount (a "credit" of -123.05) is no payment to book. Looked at as
// EsrAmounts::parse reads it, so that a sign behind a thousands mark ("'-123.05") is one too.
bool camtSignedAmount(const QString &amount)
{
    const QString t = EsrAmounts::normalised(amount);
    return t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'));
}

// A value of the file quoted in a message, cut to what a message shows: the entry's currency
// stands in the message of every transaction without its own, so that a currency of megabytes
// made a message list of terabytes.
QString camtQuoted(const QString &value)
{
    const int shown = 40;
    if (value.size() <= shown)
        return value;
    return value.left(value.at(shown - 1).isHighSurrogate() ? shown - 1 : shown)
           + QStringLiteral("…");
}

// An amount no invoice can carry: listed by its entry, not booked.
void camtRefuseTooLarge(EsrFile *file, const QString &where, const QString &amount)
{
    file->notUnderstood << where
                               + QStringLiteral("Betrag %1 ist grösser, als eine Rechnung tragen "
                                                "kann (%2), nicht verbucht.")
                                     .arg(camtQuoted(amount.trimmed()),
                                          EsrAmounts::text(EsrAmounts::kMaxRappen));
}

void camtRefuseSigned(EsrFile *file, const QString &where, const QString &amount)
{
    if (file->error.isEmpty())
        file->error = where
                      + QStringLiteral("Betrag \"%1\" mit Vorzeichen; ein camt-Betrag ist nie "
                                       "negativ. Die Datei wird nicht verbucht.")
                            .arg(amount.trimmed());
}

void bookCamtEntry(const CamtEntry &e, int entryNumber, EsrFile *file, bool *countKnown,
                   qint64 *statedCount)
{
    const QString where = QStringLiteral("Eintrag %1: ").arg(entryNumber);
    if (e.status.compare(QLatin1String("BOOK"), Qt::CaseInsensitive) != 0) {
        file->notUnderstood
            << where + QStringLiteral("nicht gebucht (Status %1).").arg(camtQuoted(e.status));
        return;
    }
    auto isReversal = [](const QString &t) {
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    };
    auto isCredit = [](const QString &t) {
        return t.compare(QLatin1String("CRDT"), Qt::CaseInsensitive) == 0;
    };
    const bool reversal = isReversal(e.reversal);
    const bool credit = isCredit(e.creditDebit);
    // A transaction may state its own direction and reversal (a batch of credits with a debit
    // among them); without, it has the entry's.
    auto txCredit = [&](const CamtTransaction &tx) {
        return tx.creditDebit.isEmpty() ? credit : isCredit(tx.creditDebit);
    };
    auto txReversal = [&](const CamtTransaction &tx) {
        return tx.reversal.isEmpty() ? reversal : isReversal(tx.reversal);
    };
    // A payment is a credit, or a reversed credit (a debit marked as reversal); an entry without
    // any is reported as a whole.
    bool payments = credit != reversal;
    for (const CamtTransaction &tx : e.transactions)
        payments = payments || txCredit(tx) != txReversal(tx);
    if (!payments) {
        file->notUnderstood << where
                                   + (credit ? QStringLiteral(
                                          "Storno einer Belastung, nicht verbucht.")
                                             : QStringLiteral("Belastung, nicht verbucht."));
        return;
    }
    if (camtSignedAmount(e.amount)) {
        camtRefuseSigned(file, where, e.amount);
        return;
    }
    bool ok = false;
    const qint64 entryAmount = EsrAmounts::parse(e.amount, &ok);
    if (!ok) {
        file->notUnderstood
            << where + QStringLiteral("Betrag \"%1\" ist unlesbar.").arg(camtQuoted(e.amount));
        return;
    }
    // Nor does it count towards the file's total, which fifteen-digit amounts would overflow.
    if (entryAmount > EsrAmounts::kMaxRappen) {
        camtRefuseTooLarge(file, where, e.amount);
        return;
    }
    // The entry's amount is the sum of its transactions, debits taken off.
    file->hasTotal = true;
    file->totalRappen += credit ? entryAmount : -entryAmount;
    if (e.statedKnown && e.batches > 0)
        *statedCount += e.stated;
    else
        *countKnown = false;
    const QString date
        = QDate::fromString(e.date.left(10), Qt::ISODate).toString(QStringLiteral("yyyyMMdd"));
    if (e.transactions.isEmpty()) {
        file->readRappen += credit ? entryAmount : -entryAmount;
        ++file->readCount;
        file->notUnderstood << where + QStringLiteral("ohne Einzelbuchungen, nicht verbucht.");
        return;
    }
    for (int t = 0; t < e.transactions.size(); ++t) {
        const CamtTransaction &tx = e.transactions.at(t);
        const QString txWhere
            = QStringLiteral("Eintrag %1, Buchung %2: ").arg(entryNumber).arg(t + 1);
        // Without an amount of its own only the entry's single transaction has the entry's.
        const QString txAmount = !tx.amount.isEmpty()
                                     ? tx.amount
                                     : (e.transactions.size() == 1 ? e.amount : QString());
        if (camtSignedAmount(txAmount)) {
            camtRefuseSigned(file, txWhere, txAmount);
            return;
        }
        const qint64 amount = EsrAmounts::parse(txAmount, &ok);
        if (!ok) {
            file->notUnderstood
                << txWhere
                       + QStringLiteral("Betrag \"%1\" ist unlesbar.").arg(camtQuoted(tx.amount));
            continue;
        }
        if (amount > EsrAmounts::kMaxRappen) {
            camtRefuseTooLarge(file, txWhere, txAmount);
            continue;
        }
        const bool inward = txCredit(tx);
        const bool reversed = txReversal(tx);
        file->readRappen += inward ? amount : -amount;
        ++file->readCount;
        if (inward == reversed) {
            file->notUnderstood << txWhere
                                       + (inward ? QStringLiteral(
                                              "Storno einer Belastung, nicht verbucht.")
                                                 : QStringLiteral("Belastung, nicht verbucht."));
            continue;
        }
        // A credit of nothing pays nothing: listed, not booked as a payment.
        if (amount == 0) {
            file->notUnderstood << txWhere + QStringLiteral("Betrag 0.00, keine Zahlung, "
                                                            "nicht verbucht.");
            continue;
        }
        const QString currency = tx.currency.isEmpty() ? e.currency : tx.currency;
        if (!currency.isEmpty() && currency != QLatin1String("CHF")) {
            file->notUnderstood
                << txWhere
                       + QStringLiteral("Währung %1, nicht verbucht.").arg(camtQuoted(currency));
            continue;
        }
        if (date.isEmpty()) {
            file->notUnderstood << txWhere + QStringLiteral("Valutadatum fehlt, nicht verbucht.");
            continue;
        }
        // A reference copied from the slip may stand in its printed groups ("21 00000 ...").
        QString ref = tx.reference;
        ref.remove(QLatin1Char(' '));
        ref = ref.trimmed();
        if (ref.size() != 27 || !esrFileAllDigits(ref)) {
            file->notUnderstood
                << txWhere
                       + QStringLiteral("keine ESR-Referenz (\"%1\"), nicht verbucht.")
                             .arg(camtQuoted(ref));
            continue;
        }
        if (!esrFileCheckDigitOk(ref)) {
            file->notUnderstood << txWhere
                                       + QStringLiteral("Prüfziffer der Referenznummer %1 stimmt "
                                                        "nicht, nicht verbucht.")
                                             .arg(ref);
            continue;
        }
        EsrRecord r;
        r.kind = reversed ? EsrRecord::Reversal : EsrRecord::Credit;
        r.reference = ref;
        r.rappen = amount;
        r.date = date;
        r.participant
            = esrFileAllDigits(e.entryRef) && e.entryRef.size() == 9 ? e.entryRef : QString();
        r.bankReferenceSource = tx.bankReference;
        r.messageId = e.messageId;
        r.notificationId = e.notificationId;
        r.copy = e.copy;
        r.lineOrEntry = entryNumber;
        r.transaction = t + 1;
        r.paymentDate = QDate::fromString(tx.accepted.left(10), Qt::ISODate)
                            .toString(QStringLiteral("yyyyMMdd"));
        r.processingDate = QDate::fromString(e.booked.left(10), Qt::ISODate)
                               .toString(QStringLiteral("yyyyMMdd"));
        if (!tx.charges.isEmpty()) {
            bool chargesOk = false;
            const qint64 charges = EsrAmounts::parse(tx.charges, &chargesOk);
            if (chargesOk && charges >= 0)
                r.feeRappen = charges;
        }
        file->records.append(std::move(r));
    }
}

// The deepest path below <Ntry> that the reader looks at: NtryDtls/TxDtls/RmtInf/Strd/CdtrRefInf/Ref.
const int kCamtDeepestWanted = 6;

void readCamtFile(const QByteArray &data, EsrFile *file)
{
    // The limits of every reader of outside XML, checked in one pass before the parser runs.
    const XmlLimits::Finding finding = XmlLimits::checkBytes(data);
    if (!finding.ok()) {
        file->error = QStringLiteral("Die camt-Datei wird nicht gelesen (Zeile %1): %2")
                          .arg(finding.line)
                          .arg(finding.message);
        return;
    }
    QXmlStreamReader xml(data);
    xml.setEntityExpansionLimit(4096);
    // The element names from the document's root down; entryDepth is the depth of the open
    // <Ntry> (its index in names), -1 outside one. Only the few names below the entry are joined
    // into a path, so each element costs the same whatever the depth.
    QVector<QString> names;
    int entryDepth = -1;
    CamtEntry entry;
    CamtTransaction *tx = nullptr;
    int entryNumber = 0;
    bool countKnown = true;
    qint64 statedCount = 0;
    QString messageId, notificationId;
    bool copy = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (names.size() >= XmlLimits::kMaxDepth) {
                xml.raiseError(XmlLimits::tooDeepText());
                break;
            }
            const QString name = xml.name().toString();
            names.append(name);
            if (name == QLatin1String("Ntry")) {
                if (entryDepth >= 0) {
                    xml.raiseError(QStringLiteral("<Ntry> innerhalb eines <Ntry>"));
                    break;
                }
                entryDepth = names.size() - 1;
                entry = CamtEntry();
                entry.messageId = messageId;
                entry.notificationId = notificationId;
                entry.copy = copy;
                tx = nullptr;
                ++entryNumber;
                continue;
            }
            if (entryDepth < 0) {
                if (name == QLatin1String("Ntfctn")) {
                    copy = false;
                    continue;
                }
                // A notification the bank sends again as a duplicate of one sent before.
                if (name == QLatin1String("CpyDplctInd") && names.size() >= 2
                    && names.at(names.size() - 2) == QLatin1String("Ntfctn")) {
                    const QString code
                        = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                    copy = code.compare(QLatin1String("DUPL"), Qt::CaseInsensitive) == 0
                           || code.compare(QLatin1String("CODU"), Qt::CaseInsensitive) == 0;
                    names.removeLast();
                    continue;
                }
                // The ids that tell one notification from another, also where the bank gives
                // its transactions no reference of their own.
                const bool message = name == QLatin1String("MsgId") && names.size() >= 2
                                     && names.at(names.size() - 2) == QLatin1String("GrpHdr");
                const bool notification = name == QLatin1String("Id") && names.size() >= 2
                                          && names.at(names.size() - 2) == QLatin1String("Ntfctn");
                if (message || notification) {
                    (message ? messageId : notificationId)
                        = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                    names.removeLast();
                }
                continue;
            }
            const int below = names.size() - 1 - entryDepth;
            if (below > kCamtDeepestWanted)
                continue;
            if (name == QLatin1String("TxDtls") && below == 2
                && names.at(entryDepth + 1) == QLatin1String("NtryDtls")) {
                entry.transactions.append(CamtTransaction());
                tx = &entry.transactions.last();
                continue;
            }
            static const QSet<QString> wanted
                = {QStringLiteral("Amt"),
                   QStringLiteral("CdtDbtInd"),
                   QStringLiteral("RvslInd"),
                   QStringLiteral("Sts"),
                   QStringLiteral("Sts/Cd"),
                   QStringLiteral("ValDt/Dt"),
                   QStringLiteral("ValDt/DtTm"),
                   QStringLiteral("NtryRef"),
                   QStringLiteral("BookgDt/Dt"),
                   QStringLiteral("BookgDt/DtTm"),
                   QStringLiteral("NtryDtls/TxDtls/RltdDts/AccptncDtTm"),
                   QStringLiteral("NtryDtls/TxDtls/Chrgs/TtlChrgsAndTaxAmt"),
                   QStringLiteral("NtryDtls/Btch/NbOfTxs"),
                   QStringLiteral("NtryDtls/TxDtls/Amt"),
                   QStringLiteral("NtryDtls/TxDtls/AmtDtls/TxAmt/Amt"),
                   QStringLiteral("NtryDtls/TxDtls/CdtDbtInd"),
                   QStringLiteral("NtryDtls/TxDtls/RvslInd"),
                   QStringLiteral("NtryDtls/TxDtls/Refs/AcctSvcrRef"),
                   QStringLiteral("NtryDtls/TxDtls/RmtInf/Strd/CdtrRefInf/Ref")};
            QString joined;
            joined.reserve(64);
            joined.append(names.at(entryDepth + 1));
            for (int i = entryDepth + 2; i < names.size(); ++i) {
                joined.append(QLatin1Char('/'));
                joined.append(names.at(i));
            }
            if (!wanted.contains(joined))
                continue;
            const QString attributeCurrency
                = xml.attributes().value(QStringLiteral("Ccy")).toString();
            // The status is a text in older versions and <Sts><Cd>BOOK</Cd></Sts> in newer ones.
            const QString text = xml.readElementText(joined == QLatin1String("Sts")
                                                         ? QXmlStreamReader::IncludeChildElements
                                                         : QXmlStreamReader::SkipChildElements)
                                     .trimmed();
            names.removeLast();
            if (tx && joined.startsWith(QLatin1String("NtryDtls/TxDtls/"))) {
                const QString inTx = joined.mid(16);
                if (inTx == QLatin1String("Amt")) {
                    tx->amount = text;
                    tx->currency = attributeCurrency;
                } else if (inTx == QLatin1String("AmtDtls/TxAmt/Amt")) {
                    // Older versions give the amount only here.
                    if (tx->amount.isEmpty()) {
                        tx->amount = text;
                        tx->currency = attributeCurrency;
                    }
                } else if (inTx == QLatin1String("CdtDbtInd"))
                    tx->creditDebit = text;
                else if (inTx == QLatin1String("RvslInd"))
                    tx->reversal = text;
                else if (inTx == QLatin1String("Refs/AcctSvcrRef"))
                    tx->bankReference = text;
                else if (inTx == QLatin1String("RmtInf/Strd/CdtrRefInf/Ref"))
                    tx->reference = text;
                else if (inTx == QLatin1String("RltdDts/AccptncDtTm"))
                    tx->accepted = text;
                else if (inTx == QLatin1String("Chrgs/TtlChrgsAndTaxAmt"))
                    tx->charges = text;
                continue;
            }
            if (joined == QLatin1String("Amt")) {
                entry.amount = text;
                entry.currency = attributeCurrency;
            } else if (joined == QLatin1String("CdtDbtInd"))
                entry.creditDebit = text;
            else if (joined == QLatin1String("RvslInd"))
                entry.reversal = text;
            else if (joined == QLatin1String("Sts") || joined == QLatin1String("Sts/Cd"))
                entry.status = text;
            else if (joined == QLatin1String("ValDt/Dt") || joined == QLatin1String("ValDt/DtTm"))
                entry.date = text;
            else if (joined == QLatin1String("NtryRef"))
                entry.entryRef = text;
            else if (joined == QLatin1String("BookgDt/Dt")
                     || joined == QLatin1String("BookgDt/DtTm"))
                entry.booked = text;
            else if (joined == QLatin1String("NtryDtls/Btch/NbOfTxs")) {
                // One batch per NtryDtls block: an entry with several blocks states the sum.
                ++entry.batches;
                if (esrFileAllDigits(text) && text.size() <= 15)
                    entry.stated += esrFileNumber(text);
                else
                    entry.statedKnown = false;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (!names.isEmpty())
                names.removeLast();
            if (entryDepth >= 0 && names.size() == entryDepth) {
                entryDepth = -1;
                bookCamtEntry(entry, entryNumber, file, &countKnown, &statedCount);
                tx = nullptr;
            }
        }
    }
    if (xml.hasError() && file->error.isEmpty())
        file->error = QStringLiteral("Die camt-Datei ist kein gültiges XML (Zeile %1: %2).")
                          .arg(xml.lineNumber())
                          .arg(xml.errorString());
    if (!file->error.isEmpty()) {
        file->records.clear();
        return;
    }
    if (file->hasTotal && countKnown)
        file->totalCount = statedCount;
}

} // namespace

EsrLayout EsrLayout::fromIni(PIniFile &ini)
{
    EsrLayout l;
    ini.setGroup(QStringLiteral("ESR-Dateien"));
    esrFilePosition(ini.readEntry(QStringLiteral("Transaktionsart"), QStringLiteral("3(1)")),
                    &l.codeColumn, &l.codeLength);
    esrFilePosition(ini.readEntry(QStringLiteral("Referenznummer"), QStringLiteral("13(27)")),
                    &l.referenceColumn, &l.referenceLength);
    esrFilePosition(ini.readEntry(QStringLiteral("Betrag"), QStringLiteral("40(10)")),
                    &l.amountColumn, &l.amountLength);
    esrFilePosition(ini.readEntry(QStringLiteral("Gutschriftdatum"), QStringLiteral("72(6)")),
                    &l.creditDateColumn, &l.creditDateLength);
    l.creditCode = ini.readEntry(QStringLiteral("Code-Gutschrift"), l.creditCode);
    l.reversalCode = ini.readEntry(QStringLiteral("Code-Storno"), l.reversalCode);
    l.correctionCode = ini.readEntry(QStringLiteral("Code-Korrektur"), l.correctionCode);
    return l;
}

QString EsrRecord::position() const
{
    if (transaction > 0)
        return QString::number(lineOrEntry) + QLatin1Char('.') + QString::number(transaction);
    return QString::number(lineOrEntry);
}

bool esrTwinDaysAgree(const QString &paymentDay, const QString &processingDay,
                      const QString &otherPaymentDay, const QString &otherProcessingDay)
{
    int alike = 0;
    const QString *mine[] = {&paymentDay, &processingDay};
    const QString *theirs[] = {&otherPaymentDay, &otherProcessingDay};
    for (int i = 0; i < 2; ++i) {
        if (mine[i]->isEmpty() || theirs[i]->isEmpty())
            continue;
        if (*mine[i] != *theirs[i])
            return false;
        ++alike;
    }
    return alike > 0;
}

QString EsrRecord::bankReference() const
{
    if (bankReferenceLength < 0)
        return bankReferenceSource;
    return QStringView(bankReferenceSource)
        .mid(bankReferenceFrom, bankReferenceLength)
        .trimmed()
        .toString();
}

QString EsrRecord::microfilm() const
{
    if (microfilmFrom < 0)
        return QString();
    return QStringView(bankReferenceSource)
        .mid(microfilmFrom, microfilmLength)
        .trimmed()
        .toString();
}

QString EsrFile::totalMismatch() const
{
    if (!hasTotal) {
        // Every record file ends with its 999 total; records without one are a cut file.
        if (format == RecordFile && readCount > 0)
            return QStringLiteral("Die Datei hat keinen lesbaren Totalrecord (999), gelesen wurden "
                                  "CHF %1 (%2 Zahlungen).")
                .arg(EsrAmounts::text(readRappen))
                .arg(readCount);
        return QString();
    }
    if (totalRappen == readRappen && (totalCount < 0 || totalCount == readCount))
        return QString();
    return QStringLiteral("Die Datei nennt ein Total von CHF %1 (%2 Zahlungen), gelesen wurden CHF "
                          "%3 (%4 Zahlungen).")
        .arg(EsrAmounts::text(totalRappen))
        .arg(totalCount < 0 ? QStringLiteral("?") : QString::number(totalCount))
        .arg(EsrAmounts::text(readRappen))
        .arg(readCount);
}

EsrFile readEsrFile(const QString &path, const EsrLayout &layout)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        EsrFile file;
        file.error = QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path);
        return file;
    }
    // Never more than a payment file can be: a large text left in the folder is not read whole.
    const QByteArray data = f.read(kEsrMaxFileBytes + 1);
    if (data.size() > kEsrMaxFileBytes) {
        EsrFile file;
        file.error = esrFileTooLarge(path);
        return file;
    }
    return parseEsrData(data, layout);
}

QString esrFileTooLarge(const QString &name)
{
    return QStringLiteral("Die Datei %1 ist grösser als %2 MB und damit keine Zahlungsdatei; es "
                          "wurde nichts verbucht.")
        .arg(name)
        .arg(kEsrMaxFileBytes / (1024 * 1024));
}

EsrFile parseEsrData(const QByteArray &data, const EsrLayout &layout, bool withDigest)
{
    EsrFile file;
    if (data.size() > kEsrMaxFileBytes) {
        file.error = esrFileTooLarge(QStringLiteral("(eingelesene Daten)"));
        return file;
    }
    if (withDigest)
        file.digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    // A file saved by an editor may start with a byte order mark, or be UTF-16 throughout: it is
    // decoded before anything is looked for. Without a mark the bytes are Latin-1 and are looked
    // at as they are.
    if (QTextCodec *unicode = QTextCodec::codecForUtfText(data, nullptr)) {
        QString text = unicode->toUnicode(data);
        if (text.contains(QLatin1String("camt.054"), Qt::CaseInsensitive)) {
            // The XML reader decodes the bytes itself; a marker in front does not belong to the
            // XML.
            QByteArray bytes = data;
            if (bytes.startsWith(kEsrFileMarker))
                bytes.remove(0, int(sizeof(kEsrFileMarker)) - 1);
            file.format = EsrFile::Camt054;
            readCamtFile(bytes, &file);
        } else {
            if (text.startsWith(QLatin1String(kEsrFileMarker))) {
                file.searchBillNumber = true;
                text.remove(0, int(sizeof(kEsrFileMarker)) - 1);
            }
            file.format = EsrFile::RecordFile;
            readRecordFile(text, layout, &file);
        }
        return file;
    }
    QByteArray bytes = data;
    if (bytes.startsWith(kEsrFileMarker)) {
        file.searchBillNumber = true;
        bytes.remove(0, int(sizeof(kEsrFileMarker)) - 1);
    }
    // "camt.054" in any case: found by its ".", which a record file does not have, and the front
    // of each ".054" compared.
    bool camt = false;
    const std::string_view all(bytes.constData(), size_t(bytes.size()));
    for (size_t at = all.find(".054", 4); at != std::string_view::npos && !camt;
         at = all.find(".054", at + 1))
        camt = qstrnicmp(all.data() + at - 4, "camt", 4) == 0;
    if (camt) {
        // The marker has no meaning in a camt file.
        file.searchBillNumber = false;
        file.format = EsrFile::Camt054;
        readCamtFile(bytes, &file);
    } else {
        file.format = EsrFile::RecordFile;
        // Latin-1 up to a zero byte, if any, as fromLatin1(QByteArray) reads it; memchr finds
        // that byte faster than its loop.
        const void *zero = std::memchr(bytes.constData(), 0, size_t(bytes.size()));
        const int length
            = zero ? int(static_cast<const char *>(zero) - bytes.constData()) : bytes.size();
        readRecordFile(QString::fromLatin1(bytes.constData(), length), layout, &file);
    }
    return file;
}

bool esrPaymentNumberGiven(bool camt, const QStringRef &n)
{
    if (n.isEmpty())
        return false;
    if (camt) {
        // The banks' transaction references carry digits; a word ("NONREF", "NOTPROVIDED") or
        // one character repeated ("0", "000000") stands for none.
        bool digit = false, repeated = true;
        for (const QChar c : n) {
            digit = digit || c.isDigit();
            repeated = repeated && c == n.at(0);
        }
        return digit && !repeated;
    }
    if (n.size() != 9)
        return false;
    for (const QChar c : n) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // One digit repeated in front of the last ("999999995", "000000000") stands for none.
    for (int i = 1; i < 8; ++i) {
        if (n.at(i) != n.at(0))
            return true;
    }
    return false;
}

QString esrNotificationId(const QString &id)
{
    const QString n = id.trimmed();
    return n.compare(QLatin1String("NOTPROVIDED"), Qt::CaseInsensitive) == 0 ? QString() : n;
}

QString esrPaymentNumber(bool camt, const QString &number)
{
    const QString n = number.trimmed();
    return esrPaymentNumberGiven(camt, QStringRef(&n)) ? n : QString();
}

namespace EsrAmounts {

QString text(qint64 rappen)
{
    const qint64 magnitude = rappen < 0 ? -rappen : rappen;
    return (rappen < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100)
           + QLatin1Char('.')
           + QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
}

QString normalised(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char('\''));
    t.remove(QChar(0x2019));
    return t;
}

qint64 parse(const QString &input, bool *ok)
{
    static const QRegularExpression form(QStringLiteral("^([-+]?)(\\d*)(?:[.,](\\d{0,2}))?$"));
    // Thousands marks stand only between groups of three digits of the francs: "1'23.05" is a
    // mistyped amount, never 123.05.
    static const QRegularExpression grouped(
        QStringLiteral("^[-+]?\\d{1,3}(?:['\\x{2019}]\\d{3})+(?:[.,]\\d{0,2})?$"));
    const QString trimmed = input.trimmed();
    const bool marked
        = trimmed.contains(QLatin1Char('\'')) || trimmed.contains(QChar(0x2019));
    const QRegularExpressionMatch m = form.match(normalised(input));
    const bool good = m.hasMatch() && !(m.captured(2).isEmpty() && m.captured(3).isEmpty())
                      && m.captured(2).size() < 16
                      && (!marked || grouped.match(trimmed).hasMatch());
    if (ok)
        *ok = good;
    if (!good)
        return 0;
    const qint64 francs = m.captured(2).toLongLong();
    const qint64 cents = m.captured(3).leftJustified(2, QLatin1Char('0')).toLongLong();
    const qint64 v = francs * 100 + cents;
    return m.captured(1) == QLatin1String("-") ? -v : v;
}

} // namespace EsrAmounts
