// The position row and the small text rules the lookups share.
#include "positionrow.h"

#include "numbers.h"
#include "positionamount.h"

// Builds blank rows whose items the lookups can then assign by index, and turns written prices and
// VAT rates into uniform text or amounts.
PositionRow emptyPositionRow()
{
    PositionRow row;
    row.reserve(PositionItem::Count);
    for (int i = 0; i < PositionItem::Count; ++i)
        row.append(QString());
    return row;
}

QString normalizePrice(const QString &price)
{
    QString p = price;
    p.replace(QLatin1Char(','), QLatin1Char('.'));
    const int point = p.indexOf(QLatin1Char('.'));
    if (point < 0) {
        p += QStringLiteral(".00");
    } else {
        const int decimals = p.size() - point - 1;
        if (decimals == 0)
            p += QStringLiteral("00");
        else if (decimals == 1)
            p += QLatin1Char('0');
        else if (decimals > 2)
            p.truncate(point + 3);
    }
    // Empty input arrives here as ".00" and so does a lone "."; ".5" has become ".50" and keeps
    // its missing leading zero.
    if (p == QLatin1String(".00"))
        p = QStringLiteral("0.00");
    return p;
}

double amountOf(const QString &text)
{
    return Platform::decimalNumber(text);
}

bool isEmptyOrZero(const QString &text)
{
    // Text that is no number reads 0 and therefore counts as zero too.
    return text.trimmed().isEmpty() || amountOf(text) == 0.0;
}

QString totalWithVat(double baseAmount, const QString &vatRate)
{
    // The VAT as every output bills a position computed from its numbers (Platform::vatOf).
    const double t = Platform::roundedToRappen(baseAmount);
    // 10.004 at 8.1 percent: t is 10.00, the VAT 0.81, the result "10.81".
    return QString::number(Platform::roundedToRappen(t + Platform::vatOf(t, amountOf(vatRate))),
                           'f', 2);
}
