// Invoice amounts, page plan and table texts.
#include "invoiceamounts.h"

#include "billedamount.h"
#include "numbers.h"
#include "positionrow.h"

#include <algorithm>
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
        const BilledAmount billed = billedAmountOf(p);
        if (p.liste == QLatin1String("TarM")) {
            if (mandatory) {
                a.tarmedAl += billed.al;
                a.tarmedTl += billed.tl;
                a.tarmedVat += billed.vat;
                a.tpSumAl += scaleFactorOf(p.is_al) * tpal * count;
                a.tpSumTl += scaleFactorOf(p.is_tl) * tptl * count;
            }
        } else if (mandatory) {
            if (p.liste == QLatin1String("Talt"))
                a.other += billed.total;
            else if (p.liste == QLatin1String("Medi"))
                a.medi += billed.total;
            else if (p.liste == QLatin1String("MiGe"))
                a.migel += billed.total;
            else if (p.liste == QLatin1String("Lab"))
                a.labor += billed.total;
            else if (p.liste == QLatin1String("Phy"))
                a.physio += billed.total;
        }
        const double amount = billed.total;
        (mandatory ? a.pfl : a.npfl) += amount;
        running += amount;
        const double rate = billed.rate;
        if (billed.total != 0.0 || billed.vat != 0.0) {
            int k = 0;
            while (k < a.vatLines.size() && a.vatLines.at(k).rate != rate)
                ++k;
            if (k == a.vatLines.size())
                a.vatLines.append({rate, 0.0, 0.0});
            a.vatLines[k].amount += billed.total;
            a.vatLines[k].vat += billed.vat;
        }
        a.vat += billed.vat;
        a.tpw.append(tpw);
        a.tptl.append(tptl);
        a.amount.append(amount);
        a.running.append(running);
    }
    // Rate 0 first, then the rates from the highest down.
    std::sort(a.vatLines.begin(), a.vatLines.end(),
              [](const InvoiceAmounts::VatLine &x, const InvoiceAmounts::VatLine &y) {
                  return (x.rate == 0.0) != (y.rate == 0.0) ? x.rate == 0.0 : x.rate > y.rate;
              });
    a.total = a.npfl + a.other + a.medi + a.migel + a.labor + a.physio + a.tarmedTl + a.tarmedAl
              + a.tarmedVat;
    a.due = a.total - amountOf(anzahlung);
    return a;
}

bool InvoiceAmounts::carriesVat() const
{
    for (const VatLine &line : vatLines) {
        if (line.rate != 0.0)
            return true;
    }
    return false;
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
