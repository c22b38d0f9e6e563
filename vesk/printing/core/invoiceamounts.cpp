// Invoice amounts, page plan and table texts.
#include "invoiceamounts.h"

#include "numbers.h"
#include "positionrow.h"

#include <cmath>

QString InvoiceAmounts::totalText() const
{
    return roundTo5CentsText(total);
}

QString InvoiceAmounts::dueText() const
{
    // A fully paid invoice owes nothing: its slip must not ask for the total a second time
    // (the payment may match the rounded total, a Rappen more than the positions add up to).
    const QString text = roundTo5CentsText(due);
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

double amountValue(const QString &text)
{
    return amountOf(text);
}

namespace {

// A rounded amount with the VAT rate added the way the service rows do it.
double withVat(double base, const QString &vatRate)
{
    if (amountOf(vatRate) == 0.0)
        return roundToCents(base);
    return totalWithVat(base, vatRate).toDouble();
}

} // namespace

InvoiceAmounts computeInvoiceAmounts(const QList<ServicePosition> &positions,
                                     const QString &anzahlung)
{
    InvoiceAmounts a;
    double tpw = 1.0;
    double tptl = 0.0;
    double running = 0.0;
    for (const ServicePosition &p : positions) {
        if (!p.tpw.trimmed().isEmpty())
            tpw = amountOf(p.tpw);
        if (!p.tptl.trimmed().isEmpty())
            tptl = amountOf(p.tptl);
        const bool mandatory = p.pflicht != QLatin1String("#");
        const double count = amountOf(p.anzahl);
        const double tpal = amountOf(p.tpal);
        double amount = 0.0;
        if (p.liste == QLatin1String("TarM")) {
            const double isAl = amountOf(p.is_al);
            const double isTl = amountOf(p.is_tl);
            const double al = roundToCents(isAl * tpw * tpal * count);
            const double tl = roundToCents(isTl * tpw * tptl * count);
            amount = al + tl;
            if (mandatory) {
                a.tarmedAl += al;
                a.tarmedTl += tl;
                a.tpSumAl += isAl * tpal * count;
                a.tpSumTl += isTl * tptl * count;
            }
        } else if (p.liste == QLatin1String("Talt")) {
            const double z = p.preis.isEmpty() ? tpw * tpal * count : tpal * count;
            amount = roundToCents(z);
            if (mandatory)
                a.other += amount;
        } else if (p.liste == QLatin1String("Medi") || p.liste == QLatin1String("MiGe")) {
            amount = withVat(tpal * count, p.mwst);
            if (mandatory)
                (p.liste == QLatin1String("Medi") ? a.medi : a.migel) += amount;
        } else if (p.liste == QLatin1String("Lab") || p.liste == QLatin1String("Phy")) {
            amount = withVat(tpw * tpal * count, p.mwst);
            if (mandatory)
                (p.liste == QLatin1String("Lab") ? a.labor : a.physio) += amount;
        }
        (mandatory ? a.pfl : a.npfl) += amount;
        running += amount;
        a.tpw.append(tpw);
        a.tptl.append(tptl);
        a.amount.append(amount);
        a.running.append(running);
    }
    a.total = a.npfl + a.other + a.medi + a.migel + a.labor + a.physio + a.tarmedTl + a.tarmedAl;
    a.due = a.total - amountOf(anzahlung);
    return a;
}

int invoicePageCount(int positionCount)
{
    if (positionCount <= 11)
        return 1;
    if (positionCount <= 38)
        return 2;
    const int rest = positionCount - 38;
    return 2 + rest / 27 + (rest % 27 ? 1 : 0);
}

void invoicePageRange(int positionCount, int page, int *first, int *count)
{
    const int pages = invoicePageCount(positionCount);
    int start = 0;
    int size = 0;
    if (pages == 1) {
        size = page == 0 ? positionCount : 0;
    } else {
        start = page == 0 ? 0 : 15 + (page - 1) * 27;
        size = page == 0 ? 15 : 27;
        start = qMin(start, positionCount);
        size = qMax(0, qMin(size, positionCount - start));
    }
    *first = start;
    *count = size;
}

QString taxPointValueText(double value)
{
    QString text = QString::number(value, 'f', 3);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}
