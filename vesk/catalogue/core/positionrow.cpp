// The position row and the small text rules the lookups share.
#include "positionrow.h"
#include "keptvatrate.h"

#include "numbers.h"
#include "positionamount.h"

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
    return text.trimmed().isEmpty() || amountOf(text) == 0.0;
}

QString totalWithVat(double baseAmount, const QString &vatRate)
{
    // The VAT as every output bills a position computed from its numbers (Platform::vatOf).
    const double t = Platform::roundedToRappen(baseAmount);
    return QString::number(Platform::roundedToRappen(t + Platform::vatOf(t, amountOf(vatRate))),
                           'f', 2);
}

PositionRow withKeptVatRate(PositionRow row, const QString &keptRate)
{
    if (row.size() < PositionItem::Count || keptRate.trimmed().isEmpty()
        || row.at(PositionItem::Total).trimmed().isEmpty())
        return row;
    const double from = amountOf(row.at(PositionItem::Vat));
    const double to = amountOf(keptRate);
    if (from != to) {
        // The amount before VAT the lookup priced (its total less its VAT, exact to the Rappen
        // since the VAT only ever adds whole Rappen), with the kept rate on top.
        const double total = Platform::roundedToRappen(amountOf(row.at(PositionItem::Total)));
        const double net = from == 0.0 ? total : Platform::roundedToRappen(total / (1.0 + from / 100.0));
        row[PositionItem::Total] = totalWithVat(net, keptRate);
    }
    row[PositionItem::Vat] = keptRate;
    return row;
}
