// ESR record files for the bookkeeping.
#include "esrrows.h"

#include <QFile>

namespace {

QDate esrDate(const QString &yymmdd)
{
    return QDate::fromString(QStringLiteral("20") + yymmdd, QStringLiteral("yyyyMMdd"));
}

} // namespace

namespace Bookkeeping {

EsrFile readEsrRecords(const QString &path, const EsrPositions &p)
{
    EsrFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result.readable = true;
    const QString text = QString::fromLocal8Bit(file.readAll());
    const int typeAt = p.transactionType.start + p.transactionType.length - 1;
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || typeAt < 0 || line.mid(typeAt, 1) != p.creditCode)
            continue;
        EsrRecord r;
        r.code = line.mid(p.transactionType.start, p.transactionType.length);
        r.participant = line.mid(3, 9);
        r.reference = line.mid(p.reference.start, p.reference.length);
        r.amountRappen = line.mid(p.amount.start, p.amount.length).trimmed().toLongLong();
        const int d = p.creditDate.start, n = p.creditDate.length;
        r.creditDate = esrDate(line.mid(d, n));
        if (d >= 12) {
            r.processingDate = esrDate(line.mid(d - 6, n));
            r.paymentDate = esrDate(line.mid(d - 12, n));
        }
        r.feeRappen = line.mid(97, 3).toInt();
        result.records.append(r);
    }
    return result;
}

} // namespace Bookkeeping
