// The amounts of an invoice recomputed from its service positions, the page plan of its documents
// and the texts of its position table.
#pragma once

#include "serviceposition.h"

#include <QList>
#include <QString>
#include <QVector>

// Sums of one invoice in francs. Every position amount is rounded to the Rappen part by part
// (TARMED AL and TL each); medicament, MiGeL, laboratory and physiotherapy amounts carry the
// position's VAT rate the way the service rows compute their totals, so the sums agree with the
// rows as printed. Positions marked "#" count only in npfl and in the running subtotals.
struct InvoiceAmounts
{
    double tarmedAl = 0, tarmedTl = 0;
    double tpSumAl = 0, tpSumTl = 0;
    double other = 0, medi = 0, migel = 0, labor = 0, physio = 0;
    double pfl = 0, npfl = 0;
    double total = 0, due = 0;

    // Per position, in order: the tax-point values in force (an empty tpw or tptl keeps the
    // value of the position before, starting at 1.0 and 0), the position's amount, and the
    // running sum of all amounts up to and including it.
    QVector<double> tpw, tptl, amount, running;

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
