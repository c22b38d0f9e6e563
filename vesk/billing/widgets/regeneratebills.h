// Undoing the last invoices ("Letzte Rechnungen zurückgenerieren") and deleting the last invoice
// ("Letzte Rechnung löschen"), as the main window and the invoice generation window call them.
#pragma once

#include <QStringList>

// Runs the number dialog and the undo; returns "patient_case" per undone invoice (empty when
// nothing was undone). Opens and closes its own connections.
QStringList regenerateBillsDialog();

// Asks, then removes the archive rows of the last invoice without giving its services back.
void deleteLastBill();
