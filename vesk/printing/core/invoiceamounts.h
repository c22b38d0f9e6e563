// The amounts of an invoice recomputed from its service positions, the page plan of its documents
// and the texts of its position table.
#pragma once

#include "invoiceparts.h"
#include "serviceposition.h"

#include <QList>
#include <QString>
#include <QVector>

// The amounts of one invoice in francs, as the document prints them and the invoice row stores
// them: the parts come from the one summation of an invoice (Platform::invoiceParts), so that they
// agree with the XML requests to the Rappen. The parts by kind count every position of their kind,
// marked "#" or not; pfl and npfl split the same positions by their mark
// (Platform::isObligatoryService). The list sums carry the VAT of their positions; TARMED's VAT is
// kept apart in tarmedVat. Only the total and due texts are rounded to 5 Rappen.
struct InvoiceAmounts
{
    Platform::InvoiceParts parts;
    double tarmedAl = 0, tarmedTl = 0, tarmedVat = 0;
    double tpSumAl = 0, tpSumTl = 0;
    double other = 0, medi = 0, migel = 0, labor = 0, physio = 0;
    double pfl = 0, npfl = 0;
    double vat = 0;
    double total = 0, due = 0;

    // Per position, in order: the position's amount and the running sum of all amounts up to and
    // including it.
    QVector<double> amount, running;

    using VatLine = Platform::InvoiceParts::VatLine;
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
