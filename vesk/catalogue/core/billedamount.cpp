// The amount a service position bills.
#include "billedamount.h"

#include "positionrow.h"
#include "scalefactor.h"
#include "serviceposition.h"

// Thin adapters that pass texts, rates and the fields of a ServicePosition to the Platform
// functions, which hold the actual rules.
double scaleFactorOf(const QString &text)
{
    return Platform::scaleFactor(text);
}

Platform::PositionNumbers positionNumbersOf(const ServicePosition &p)
{
    // Values are matched by position, not by name, so their order matters.
    return {p.liste,  p.anzahl, p.preis, p.tpal,  p.tptl, p.tpw,
            p.tpw_tl, p.is_al,  p.is_tl, p.total, p.mwst};
}

BilledAmount billedAmountOf(const ServicePosition &p)
{
    return Platform::positionAmount(positionNumbersOf(p));
}

QString vatRateText(double rate)
{
    return Platform::vatRateText(rate);
}
