// The series dialogs of the billing menu: the invoices of a period, and those not yet sent,
// printed or saved as PDF files through the series printer.
#pragma once

// "Rechnungen einer Zeitperiode drucken" / "... als PDF-Dateien ablegen".
void billPeriodPrintDialog(bool saveAsFiles);
// "Nicht verschickte Rechnungen drucken" / "... als PDF-Dateien ablegen".
void billNotSentPrintDialog(bool saveAsFiles);
