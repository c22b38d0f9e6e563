// The amount a service position bills.
#include "billedamount.h"

#include "numbers.h"
#include "positionrow.h"

double scaleFactorOf(const QString &text)
{
    return text.trimmed().isEmpty() ? 1.0 : amountOf(text);
}

BilledAmount billedAmount(double al, double tl, const QString &storedTotal, const QString &vatRate)
{
    const double rate = amountOf(vatRate);
    BilledAmount a;
    if (!storedTotal.trimmed().isEmpty()) {
        a.total = roundToCents(amountOf(storedTotal));
        a.net = rate == 0.0 ? a.total : roundToCents(a.total / (1.0 + rate * 0.01));
        a.al = roundToCents(al);
        if (a.al > a.net && a.net >= 0)
            a.al = a.net;
    } else {
        a.al = roundToCents(al);
        a.net = a.al + roundToCents(tl);
        a.total = rate == 0.0 ? a.net : amountOf(totalWithVat(a.net, vatRate));
    }
    a.tl = roundToCents(a.net - a.al);
    a.vat = roundToCents(a.total - a.net);
    return a;
}

QString vatRateText(double rate)
{
    return QString::number(rate, 'g', 6);
}
