// The amounts of an invoice recomputed from its service positions, the page plan of its documents
// and the texts of its position table.
#pragma once

#include "serviceposition.h"

#include <QList>
#include <QString>
#include <QVector>

// Sums of one invoice in francs. Each position bills its billedAmount: its stored total, VAT
// included at its own rate (computed from its numbers only when it has no total), TARMED split
// into AL and TL before VAT. The list sums carry the VAT of their positions; TARMED's VAT is
// kept apart in tarmedVat. Positions marked "#" count only in npfl and in the running subtotals.
struct InvoiceAmounts
{
    double tarmedAl = 0, tarmedTl = 0, tarmedVat = 0;
    double tpSumAl = 0, tpSumTl = 0;
    double other = 0, medi = 0, migel = 0, labor = 0, physio = 0;
    double pfl = 0, npfl = 0;
    double vat = 0;
    double total = 0, due = 0;

    // Per position, in order: the tax-point values in force (an empty tpw or tptl keeps the
    // value of the position before, starting at 1.0 and 0), the position's amount, and the
    // running sum of all amounts up to and including it.
    QVector<double> tpw, tptl, amount, running;

    // The billed amounts by VAT rate: rate 0 first, then from the highest rate down. amount is
    // VAT included, vat the VAT in it.
    struct VatLine
    {
        double rate = 0, amount = 0, vat = 0;
    };
    QVector<VatLine> vatLines;
    // True when a position carries a VAT rate other than 0.
    bool carriesVat() const;

    // roundTo5CentsText of total; of due, except that a due of exactly 0 shows the total.
    QString totalText() const;
    QString dueText() const;
};

// anzahlung: the amount already paid ("" counts as 0).
InvoiceAmounts computeInvoiceAmounts(const QList<ServicePosition> &positions,
                                     const QString &anzahlung);

// Pages of one document for n positions: 1 up to 11, 2 up to 38, then one more per 27.
int invoicePageCount(int positionCount);
// The positions printed on page (0-based): their first index and their count. A one-page
// invoice prints all; otherwise page 1 takes 15, every further page 27, the last what is left.
void invoicePageRange(int positionCount, int page, int *first, int *count);

// A tax-point value as printed: three decimals with one trailing "0" dropped (0.9 -> "0.90",
// 0.895 -> "0.895", 1 -> "1.00").
QString taxPointValueText(double value);

// A decimal text (point or comma) as a number; "" and other text count as 0.
double amountValue(const QString &text);
