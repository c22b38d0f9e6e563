// The text of a PostFinance PDF advice of a collective order: execution date, order ID, fees and
// one payment per "CHF " section of the payments table.
#pragma once

#include "bookkeepingrow.h"

namespace Bookkeeping {

struct PdfAdvice
{
    QString executionDate; // after "Ausführungsdatum:"
    QString orderId;       // after "Sammelauftrags-ID:"
    QString fees;          // after "Total Gebühren CHF"
    QString total;         // the amount after the "Total" that ends the payments table, "" if none
    // One row per payment: execution date, text, amount (no sign), empty x3, order ID, empty x2,
    // "Avis", fees, empty, fileName.
    Rows payments;
    // The payments whose section runs over more than 25 lines (a page break, an unusually long
    // text): kept, but worth a look.
    QList<int> longPayments;
};

// Reads the advice from the text of its pages. A label that is missing gives an empty value; a
// missing payments table gives no payments. Every "CHF " section of the table is a payment,
// however long its text.
PdfAdvice pdfAdviceFromText(const QString &text, const QString &fileName);

} // namespace Bookkeeping
