// Main window: the menu entries that take back the last invoices.
#include "mainwindow.h"

#include "billprint.h"
#include "invoicerun.h"
#include "lewindow.h"
#include "regeneratebills.h"

namespace {

// A new invoice of the service window is shown in the program's one search-and-print window.
// Set when this file is linked into the program, before any window exists.
[[maybe_unused]] const bool newInvoicesShown = [] {
    InvoiceRun::setInvoiceShownHandler([](const QString &number) { showInvoiceInBillPrint(number); });
    return true;
}();

} // namespace

void mainWindow::regenerateBills()
{
    // The open service windows of the cases get their services back; a save of a stale grid
    // would otherwise drop them again.
    LEwindow::refreshCases(this, regenerateBillsDialog());
}

void mainWindow::deleteBillDef()
{
    deleteLastBill();
}
