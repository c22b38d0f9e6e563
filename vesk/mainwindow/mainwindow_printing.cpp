// Menu slots of invoice printing: the series of stored invoices by number.
#include "mainwindow.h"

#include "billnumbersprintdialog.h"

void mainWindow::printBillsNr()
{
    billNumbersPrintDialog(false, QString());
}

void mainWindow::exportBillsNr()
{
    billNumbersPrintDialog(true, QString());
}
