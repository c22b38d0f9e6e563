// Main window: the menu entries that take back the last invoices.
#include "mainwindow.h"

#include "regeneratebills.h"

void mainWindow::regenerateBills()
{
    regenerateBillsDialog();
}

void mainWindow::deleteBillDef()
{
    deleteLastBill();
}
