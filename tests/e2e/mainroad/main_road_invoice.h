// The main road's invoice steps: the invoice made from the service window, and its documents saved
// as files and printed through the print seam's test mode.
#pragma once

#include <QString>

namespace MainRoadInvoice {

// The fixture's slip settings (ESR participant, customer number) as the main window reads them,
// then the service window of patient 1, case 1, "Rech. stellen" with all rows marked and the
// options dialog accepted as preset (Tiers garant). Checks the stored invoice: the positions, the
// invoice row, the coding line and the documents agree on the fixture's amount. Empty when all
// went well, otherwise what failed.
QString createFromServiceWindow(const QString &folder);

// The three documents with payment slip of invoice 1 saved into out/pdf and printed into
// out/print (print seam in test mode). Empty when all went well.
QString saveAndPrint(const QString &folder, const QString &out);

} // namespace MainRoadInvoice
