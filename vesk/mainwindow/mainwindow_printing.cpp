// Menu slots of invoice printing: the search-and-print window, the series of stored invoices by
// number, the payment-slip layout window and the reminder on paper.
#include "mainwindow.h"

#include "billnumbersprintdialog.h"
#include "billopt.h"
#include "billprint.h"
#include "invoiceviewer.h"
#include "pinvoiceresponsewindow.h"
#include "reminders.h"

#include <QPointer>

namespace {

// The responses window shows an invoice in the program's one search-and-print window. Set when
// this file is linked into the program, before any window exists.
[[maybe_unused]] const bool responsesShowInvoices = [] {
    PInvoiceResponse_Window::setInvoiceViewer(
        [](const QString &number, const QString &) { showInvoiceInBillPrint(number); });
    return true;
}();

} // namespace

void mainWindow::billSearchPrint()
{
    openBillPrint();
}

void mainWindow::billPrintShow()
{
    if (billPrintInstance())
        billPrintInstance()->show();
}

void mainWindow::setBillNull()
{
    billPrintInstance() = nullptr;
}

void mainWindow::ZEbillRemind(const QString &number, const QString &level)
{
    const int reminderNumber = level.trimmed().isEmpty() ? 1 : level.trimmed().toInt();
    // The writer shows the reminder in the viewer window.
    installInvoiceViewer();
    // The level the list showed: the reminder refuses when it is stored otherwise by now.
    makeReminders(number.trimmed(), reminderNumber, level);
}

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
    // One window for the slip options, living until the program ends (closing only hides it):
    // a second window would write its older settings over the first one's. Shown again, it
    // reads billopt anew.
    static QPointer<billOpt> window;
    if (window) {
        window->reopen();
        return;
    }
    window = new billOpt(nullptr, "");
    connect(window, &billOpt::broken, this, &mainWindow::doNotQuit);
}
