// The main road's invoice steps: the invoice made from the service window, and its documents saved
// as files and printed through the print seam's test mode.
#pragma once

#include <QString>
#include <QStringList>

namespace MainRoadInvoice {

// What the fixture's invoice bills at the VAT rates set: the three positions' totals (the
// tariff's value, AL and TL each to the Rappen, VAT on top), their sum and the amount due
// (rounded to 5 Rappen), each with two decimals.
struct Amounts
{
    QStringList totals;
    QString total, due;
};
// At the program's billing values ("MwSt für AL/TL", "MwSt für Medikamente").
Amounts expectedAmounts();

// The fixture's slip settings (ESR participant, customer number) as the main window reads them,
// then the service window of patient 1, case 1, "Rech. stellen" with all rows marked and the
// options dialog accepted as preset (Tiers garant). Checks the stored invoice: the positions, the
// invoice row, the coding line and the documents agree on the fixture's amount. Empty when all
// went well, otherwise what failed.
QString createFromServiceWindow(const QString &folder, const Amounts &amounts);

// The three documents with payment slip of invoice 1 saved into out/pdf and printed into
// out/print (print seam in test mode). Empty when all went well.
QString saveAndPrint(const QString &folder, const QString &out, const Amounts &amounts);

} // namespace MainRoadInvoice
