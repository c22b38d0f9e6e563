// The program-wide values that pricing reads.
#include "billingsettings.h"

#include "practiceglobals.h"

bool reductionFactorSwitch = false;

QString billingValue(BillingValue which)
{
    return billingValues.value(static_cast<int>(which));
}

namespace {

// The Swiss legal VAT rates by the day they came into force, in percent.
struct LegalRates
{
    const char *from; // yyyyMMdd
    double standard, reduced;
};
const LegalRates kLegalRates[] = {{"20110101", 8.0, 2.5}, {"20180101", 7.7, 2.5}, {"20240101", 8.1, 2.6}};

QString storedDate(const QString &date)
{
    const QString t = date.trimmed();
    if (t.size() == 10 && t.at(2) == QLatin1Char('.') && t.at(5) == QLatin1Char('.'))
        return t.mid(6, 4) + t.mid(3, 2) + t.left(2);
    return t;
}

} // namespace

QString vatRateAt(BillingValue which, const QString &serviceDate)
{
    const QString set = billingValue(which);
    const QString date = storedDate(serviceDate);
    bool ok = false;
    const double rate = QString(set).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || rate == 0.0 || date.size() != 8 || date < QLatin1String(kLegalRates[0].from))
        return set;
    const int periods = int(sizeof(kLegalRates) / sizeof(kLegalRates[0]));
    // The newest period whose legal rate the practice set: that rate is in force from its day on.
    for (int p = periods - 1; p >= 0; --p) {
        const bool standard = kLegalRates[p].standard == rate;
        if (!standard && kLegalRates[p].reduced != rate)
            continue;
        if (date >= QLatin1String(kLegalRates[p].from))
            return set;
        int then = p - 1;
        while (then > 0 && date < QLatin1String(kLegalRates[then].from))
            --then;
        const double old = standard ? kLegalRates[then].standard : kLegalRates[then].reduced;
        return old == rate ? set : QString::number(old, 'f', 3);
    }
    return set;
}
