// Main window: the menu entries that take back the last invoices.
#include "mainwindow.h"

#include "billprint.h"
#include "invoicerun.h"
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
    regenerateBillsDialog();
}

void mainWindow::deleteBillDef()
{
    deleteLastBill();
}
