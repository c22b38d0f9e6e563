// ESR record files for the bookkeeping.
#include "esrrows.h"

#include <QFile>

namespace {

// "yymmdd" of the 21st century; invalid for anything else. By hand: thousands of records.
QDate esrDate(QStringView yymmdd)
{
    if (yymmdd.size() != 6)
        return QDate();
    // "240131" gives 24, 1 and 31, hence 31 January 2024. Impossible days such as "240231" pass
    // the digit test, but QDate makes them an invalid date.
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const int a = yymmdd.at(2 * i).unicode() - '0', b = yymmdd.at(2 * i + 1).unicode() - '0';
        if (a < 0 || a > 9 || b < 0 || b > 9)
            return QDate();
        v[i] = a * 10 + b;
    }
    return QDate(2000 + v[0], v[1], v[2]);
}

// The digits as a number; 0 for a field with anything else (as an unreadable amount was read).
qint64 esrNumber(QStringView digits)
{
    // Leading zeros do no harm: "0000012350" gives 12350. An empty field gives 0 as well.
    qint64 v = 0;
    for (QChar c : digits) {
        const int d = c.unicode() - '0';
        if (d < 0 || d > 9)
            return 0;
        v = v * 10 + d;
    }
    return v;
}

} // namespace

namespace Bookkeeping {

EsrFile readEsrRecords(const QString &path, const EsrPositions &p)
{
    EsrFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // Set before parsing, so that a file which opened but holds no credit records can be told from
    // one that could not be opened.
    result.readable = true;
    result.records = esrRecordsOfBytes(file.readAll(), p);
    return result;
}

QVector<EsrRecord> esrRecordsOfBytes(const QByteArray &bytes, const EsrPositions &p)
{
    QVector<EsrRecord> records;
    // 128 bytes per line is only an estimate to save reallocations; the vector grows if there are
    // more records.
    records.reserve(bytes.size() / 128 + 1);
    const QString text = QString::fromLocal8Bit(bytes);
    // Zero-based position of the last character of the transaction type: start 0 and length 3 give
    // 2. That one character decides whether a line is a credit, so creditCode must be exactly one
    // character; otherwise no record is returned.
    const int typeAt = p.transactionType.start + p.transactionType.length - 1;
    if (typeAt < 0 || p.creditCode.size() != 1)
        return records;
    const QChar credit = p.creditCode.at(0);
    int from = 0;
    while (from < text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), from);
        // The last line may lack its line feed; it then ends with the text.
        if (end < 0)
            end = text.size();
        int length = end - from;
        if (length > 0 && text.at(end - 1) == QLatin1Char('\r'))
            --length;
        // Only a view into text, without a copy. Whatever is kept in a record must be turned into
        // a QString or a value.
        const QStringView line = QStringView(text).mid(from, length);
        from = end + 1;
        // The length is compared first, because reading the character of a shorter line would be
        // out of range.
        if (line.size() <= typeAt || line.at(typeAt) != credit)
            continue;
        auto field = [&line](int start, int n) {
            // Cuts the field to what the line has. Beyond its end the view is empty, which later
            // yields 0 for a number and an invalid date for a date.
            return start >= 0 && start < line.size()
                       ? line.mid(start, qMin(n, int(line.size()) - start))
                       : QStringView();
        };
        EsrRecord r;
        // Code and participant are the same in most records of a file: their texts are shared.
        const QStringView code = field(p.transactionType.start, p.transactionType.length);
        const QStringView participant = field(3, 9);
        r.code = !records.isEmpty() && records.constLast().code == code ? records.constLast().code
                                                                        : code.toString();
        r.participant = !records.isEmpty() && records.constLast().participant == participant
                            ? records.constLast().participant
                            : participant.toString();
        r.reference = field(p.reference.start, p.reference.length).toString();
        // esrNumber returns 0 as soon as it meets a blank, so padding around the amount has to go
        // first.
        r.amountRappen = esrNumber(field(p.amount.start, p.amount.length).trimmed());
        const int d = p.creditDate.start, n = p.creditDate.length;
        r.creditDate = esrDate(field(d, n));
        // The three dates stand side by side, six characters each: payment, processing, credit.
        // With the credit date at 71 the others start at 65 and 59. Below 12 there is no room for
        // both, and they keep their initial values.
        if (d >= 12) {
            r.processingDate = esrDate(field(d - 6, n));
            r.paymentDate = esrDate(field(d - 12, n));
        }
        // The fee is read at fixed positions 97 to 99, not from the configured ones; a line ending
        // earlier gives 0.
        r.feeRappen = int(esrNumber(field(97, 3)));
        records.append(r);
    }
    return records;
}

} // namespace Bookkeeping
