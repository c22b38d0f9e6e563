// The main road's step "generalInvoiceRequest 4.40 written by the transfer program".
#pragma once

#include <QString>

// Writes the invoice of the program folder's practice database (praxis.db) as a
// generalInvoiceRequest 4.40 file through the transfer program's creation, with the create
// dialog's start values and the TEST role, and copies the file into outFolder (default: the
// folder "xml440" beside the program folder). Checks that the file passes the in-program schema
// check and that its amount due is the invoice's. Empty when all went well, else what failed.
QString writeXml440Step(const QString &programFolder, const QString &invoiceNumber,
                        const QString &outFolder = QString());
