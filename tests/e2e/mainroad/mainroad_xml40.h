// Main road step: the stored invoice written as an XML 4.0 request by the batch (TEST role, for
// MediData), checked against the schema and copied into OUT/xml40/.
#pragma once

#include <QString>

// programFolder is OUT/programfolder/ with the practice database that holds the invoice; the
// file goes to programFolder's medidata/XMLinvoices/created as the batch names it and a copy to
// the folder xml40 beside the program folder. "" on success, else what failed.
QString runXml40Step(const QString &programFolder, int invoiceNumber);
