// The parts of one invoice, added up once from its positions: the one summation the document, the
// invoice row, the XML 4.0 balance and the 4.40 body take their figures from.
#pragma once

#include "positionamount.h"

#include <QVector>

namespace Platform {

// One position as the summation reads it: its stored numbers and its obligation mark (pflicht).
struct InvoicePosition
{
    PositionNumbers numbers;
    QString pflicht;
};

// The parts of an invoice, each the exact sum (to the Rappen, never rounded to 5 Rappen) of the
// amounts its positions bill (positionAmount). A part by kind counts every position of its kind,
// obligatory or not; obligations and nonObligations split the same positions by their mark
// (isObligatoryService). Only the amount asked for is rounded to 5 Rappen, by the writer that
// asks it (the document's due amount, the coding line).
struct InvoiceParts
{
    // Per position, in the order given: what it bills, whether it counts as obligatory, and the
    // sum of the totals up to and including it (the document's running subtotal).
    QVector<PositionAmount> amounts;
    QVector<bool> obligatory;
    QVector<double> running;

    double tarmed = 0;                 // TARMED positions, VAT included
    double tarmedAl = 0, tarmedTl = 0; // their medical and technical parts before VAT
    double tarmedVat = 0;              // their VAT
    // Their tax points (scale factor x points x count), summed and then rounded once to the
    // hundredth, half up on the decimal the sum stands for: a half count of 29.73 points is 14.87
    // (the binary 14.864999... of the product is no tie below it).
    double pointsAl = 0, pointsTl = 0;
    double drug = 0, lab = 0, migel = 0, physio = 0, other = 0; // VAT included
    double obligations = 0, nonObligations = 0;                 // VAT included
    double vat = 0;
    double total = 0; // every position, VAT included: the sum of the parts by kind

    // The amounts billed by VAT rate: rate 0 first, then from the highest rate down. amount is VAT
    // included, vat the VAT in it.
    struct VatLine
    {
        double rate = 0, amount = 0, vat = 0;
    };
    QVector<VatLine> vatLines;
    // True when a position bills at a VAT rate other than 0.
    bool carriesVat() const;
    // The sum of the VAT lines' amounts (the invoice's total before its rounding to 5 Rappen).
    double vatLinesTotal() const;
    // The VAT lines as every output writes them (the document's VAT table, the XML 4.0 balance's
    // vat_rate lines, the 4.40 vat block), with or without VAT alike: vatLines, each the exact sum
    // of its positions at that rate with their VAT (a VAT-free invoice of 16.56 + 4.70 has one
    // line at rate 0 of 21.26, not the total 21.25 rounded to 5 Rappen), and when no position
    // bills anything one line at rate 0 of 0.00, since the form and both schemas want one.
    QVector<VatLine> writtenVatLines() const;
};

// A tax-point sum (InvoiceParts::pointsAl, pointsTl) as every output writes it: the document, the
// invoice row and the XML 4.0 balance, two decimals.
QString pointsText(double points);

// Adds up the positions' parts. Positions of a list that bills nothing (positionBills) add
// nothing and get an empty amount.
InvoiceParts invoiceParts(const QVector<InvoicePosition> &positions);

// Whether two lists hold the same positions, priced alike row by row (kind, obligation and every
// number invoiceParts reads): then their parts are the same.
bool samePricedPositions(const QVector<InvoicePosition> &a, const QVector<InvoicePosition> &b);

} // namespace Platform
