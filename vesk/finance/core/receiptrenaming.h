// Renaming scanned settlement receipts after the settlement they belong to, so that the
// bookkeeping finds them: <payer><yyyyMMdd>_<total>.pdf in the receipts' folder.
#pragma once

#include "financeimport.h"

namespace Bookkeeping {

// Pairs the settlements of the settlement files (files from the last name to the first, blocks
// top to bottom) that have no receipt yet with the PDF receipts in name order that carry no
// settlement's name yet, and renames each receipt to its settlement's receipt name. A receipt
// that carries a settlement's name (or the shape of one) keeps it; when the two counts differ,
// nothing is renamed. A receipt whose text can be read must show the settlement's total, and
// where it shows dates the settlement's date among them: when it does not, the pairing is out of
// step, the pair is named and nothing further is renamed. The order never decides between
// settlements of one total: a receipt that shows nothing telling its settlement from another of
// the same total (a plain scan, or a receipt showing the total only), where no other receipt
// takes that one beyond doubt, keeps its name and is named as not to be assigned with certainty;
// a receipt that is the only one left for its settlement is renamed. Files that are no PDF take
// no share in the pairing. Returns the report as rich text (lines ending "<br>"); both folders
// must be given.
QString renameReceipts(const QString &settlementFolder, const QString &receiptFolder,
                       const PdfTextFunction &pdfText);

// The receipts that are paired, in the order they are paired.
QStringList receiptFiles(const QString &receiptFolder);

} // namespace Bookkeeping
