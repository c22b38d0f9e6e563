// Invoice amounts, page plan and table texts.
#include "invoiceamounts.h"

#include "billedamount.h"
#include "numbers.h"
#include "positionrow.h"

QString InvoiceAmounts::totalText() const
{
    return roundTo5CentsText(total);
}

QString InvoiceAmounts::dueText() const
{
    // A fully paid invoice owes nothing: its slip must not ask for the total a second time
    // (the payment may match the rounded total, a Rappen more than the positions add up to).
    const QString text = roundTo5CentsText(due);
    // A due that rounds to zero from below arrives as "-0.00"; every other text passes unchanged,
    // so a larger overpayment is not hidden.
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

// Parses with the same amountOf that computeInvoiceAmounts applies to anzahlung, so both read a
// text alike.
double amountValue(const QString &text)
{
    return amountOf(text);
}

InvoiceAmounts computeInvoiceAmounts(const QList<ServicePosition> &positions,
                                     const QString &anzahlung)
{
    QVector<Platform::InvoicePosition> numbers;
    numbers.reserve(positions.size());
    // Keeps the order of positions, since amount and running are matched to them by index.
    for (const ServicePosition &p : positions)
        numbers.append({positionNumbersOf(p), p.pflicht});
    InvoiceAmounts a;
    a.parts = Platform::invoiceParts(numbers);
    const Platform::InvoiceParts &s = a.parts;
    a.tarmedAl = s.tarmedAl;
    a.tarmedTl = s.tarmedTl;
    a.tarmedVat = s.tarmedVat;
    a.tpSumAl = s.pointsAl;
    a.tpSumTl = s.pointsTl;
    a.other = s.other;
    a.medi = s.drug;
    a.migel = s.migel;
    a.labor = s.lab;
    a.physio = s.physio;
    a.pfl = s.obligations;
    a.npfl = s.nonObligations;
    a.vat = s.vat;
    a.total = s.total;
    // Subtracts from the unrounded total, so due can fall below zero: 100.03 less a payment of
    // 100.05 leaves -0.02.
    a.due = s.total - amountOf(anzahlung);
    a.vatLines = s.vatLines;
    a.running = s.running;
    for (const Platform::PositionAmount &billed : s.amounts)
        a.amount.append(billed.total);
    return a;
}

bool InvoiceAmounts::carriesVat() const
{
    return parts.carriesVat();
}

int invoicePageCount(int positionCount)
{
    // The limits 11 and 38 stay four below what invoicePageRange can place (15 and 42), so the
    // last page never fills up.
    if (positionCount <= 11)
        return 1;
    if (positionCount <= 38)
        return 2;
    const int rest = positionCount - 38;
    // Rounds the rest up to whole pages: 65 positions give 3 pages, 66 give 4.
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
        // Clamping leaves an empty last page when earlier ones hold everything: with 40 positions,
        // page index 2 starts at 40 instead of 42 and counts 0.
        start = qMin(start, positionCount);
        size = qMax(0, qMin(size, positionCount - start));
    }
    *first = start;
    *count = size;
}

QString taxPointValueText(double value)
{
    QString text = QString::number(value, 'f', 3);
    // Drops one zero at most, so two decimals always remain.
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}
