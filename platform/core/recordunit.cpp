// The unit and amount an XML record of a priced position writes.
#include "recordunit.h"

#include "positionamount.h"

#include <cmath>

namespace Platform {

namespace {

double blankCountsOne(const QString &text)
{
    return text.trimmed().isEmpty() ? 1.0 : decimalNumber(text);
}

} // namespace

RecordUnit recordUnit(const QString &storedUnit, double total, const QString &quantity,
                      const QString &unitFactor, const QString &externalFactor, double vatRate)
{
    RecordUnit r;
    // + 0.0: a credit rounded to nothing is written 0.00, never -0.00.
    r.amount = QString::number(roundedToRappen(total) + 0.0, 'f', 2);
    r.unit = storedUnit;
    if (vatRate == 0.0)
        return r;
    const double count = std::fabs(decimalNumber(quantity) * blankCountsOne(unitFactor) * blankCountsOne(externalFactor));
    if (count <= 0.0)
        return r;
    const double wanted = roundedToRappen(std::fabs(total));
    const double unit = wanted / count;
    QString text;
    for (int decimals = 2; decimals <= 6; ++decimals) {
        text = QString::number(unit, 'f', decimals);
        if (roundedToRappen(text.toDouble() * count) == wanted)
            break;
    }
    // Decimals beyond the Rappen only as far as they are needed: 1.081, not 1.081000.
    while (text.size() - text.indexOf(QLatin1Char('.')) > 3 && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    r.unit = text;
    return r;
}

} // namespace Platform
