// Main road step: the invoice paid through the payments window's ESR import.
#pragma once

#include <QString>

// Writes OUT/invoice.txt for invoice `number`, has the payment files made (by the program named
// in VESK_E2E_PAYMENT_WRITER, else one ESR record file paying in full) in OUT/payments/, imports
// them all through the payments window and saves, imports them a second time (which must book
// nothing) and saves again. Empty when the invoice is paid afterwards, otherwise what failed.
QString runPaymentsStep(const QString &folder, const QString &outDir, const QString &number);
