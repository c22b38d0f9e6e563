// Menu slots of invoice printing: the series of stored invoices by number and the payment-slip
// layout window.
#include "mainwindow.h"

#include "billnumbersprintdialog.h"
#include "billopt.h"

void mainWindow::printBillsNr()
{
    billNumbersPrintDialog(false, QString());
}

void mainWindow::exportBillsNr()
{
    billNumbersPrintDialog(true, QString());
}

void mainWindow::optionPayment()
{
    // Lives until the program ends: closing only hides it.
    auto *window = new billOpt(nullptr, "");
    connect(window, &billOpt::broken, this, &mainWindow::doNotQuit);
}
