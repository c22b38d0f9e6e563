// Direct printing of one stored invoice without a print dialog (the print buttons of the invoice
// search and print window), and the payment-slip paper settings dialog behind
// "Drucker/-fach für EZ".
#pragma once

#include "recorddeletions.h"

#include <QString>

class QWidget;

// Prints the documents named in the button caption ("Orig+ / Kopie+ / EZ") of invoice `number`,
// each as a job of its own on the default printer; the payment slip goes to the slip printer and
// tray of [ESR_Druck] when a tray is set, or the user is asked to insert the slip sheet first
// (EinlegenMeldung, more than one document). The invoice is marked as printed after each job
// that printed; jobs that failed are named in a notice and leave the mark as it was. `listed` is
// the deletions stamp taken before the window read the number: a number freed since (undone or
// deleted, and perhaps taken by the next invoice) is refused by name, nothing is printed or
// marked.
void printInvoiceDocuments(const QString &number, const QString &caption,
                           const RecordDeletions::Stamp &listed);

// The dialog "ESR-Papier bedrucken": nothing special, ask to insert the sheet, or a separate
// printer and tray chosen in the print dialog; writes [ESR_Druck] of vesk.ini.
void optionPrintEZ(QWidget *parent);
