// Lists of numbers as the user types them.
#include "numberlist.h"

#include <QRegularExpression>
#include <QSet>

namespace NumberList {

QString pattern()
{
    static const QString item = QStringLiteral("\\d+(\\s*-\\s*\\d+)?");
    return item + QStringLiteral("(\\s*\\,\\s*") + item + QStringLiteral(")*");
}

bool isValid(const QString &text)
{
    // Anchored so that the whole text must match; pattern() alone would also find a valid piece
    // inside a wrong text.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(pattern()));
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    return re.match(t).hasMatch();
}

QList<Range> parse(const QString &text)
{
    QList<Range> ranges;
    for (const QString &item : text.split(QLatin1Char(','))) {
        Range r;
        bool ok1 = false, ok2 = false;
        if (item.contains(QLatin1Char('-'))) {
            const qint64 a = item.section(QLatin1Char('-'), 0, 0).trimmed().toLongLong(&ok1);
            const qint64 b = item.section(QLatin1Char('-'), -1).trimmed().toLongLong(&ok2);
            // The ends may come in either order: "9-5" gives 5 to 9. A leading minus leaves the
            // first part empty, so "-5" fails to convert.
            r.low = qMin(a, b);
            r.high = qMax(a, b);
        } else {
            r.low = r.high = item.trimmed().toLongLong(&ok1);
            ok2 = true;
        }
        // Items that do not convert are dropped silently: "1,x,3" gives two ranges. Use isValid()
        // to reject such input.
        if (ok1 && ok2)
            ranges << r;
    }
    return ranges;
}

QList<qint64> expand(const QString &text)
{
    QList<qint64> numbers;
    QSet<qint64> seen;
    for (const Range &r : parse(text)) {
        for (qint64 n = r.low; n <= r.high; ++n) {
            // Keeps the first occurrence and the typed order: "3,1-4" gives 3, 1, 2, 4.
            if (!seen.contains(n)) {
                seen.insert(n);
                numbers << n;
            }
        }
    }
    return numbers;
}

} // namespace NumberList
