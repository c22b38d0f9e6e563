// mainWindow: the tools on stored invoices (check, correction forms, bulk change, number report,
// protocol viewer).
#include "mainwindow.h"

#include "bulkchangetool.h"
#include "numberreporttool.h"
#include "protocolviewertool.h"
#include "pworkspace.h"
#include "storedinvoicechecktool.h"
#include "storedinvoiceforms.h"

// Opens the tools for stored invoices, each slot handing over to a tool class that does the work.
// The three correction slots share StoredInvoiceForms and differ only in the member they pass:
// payer, therapist or patient. No state is kept here between calls.
void mainWindow::validateBillBasicData()
{
    StoredInvoiceCheckTool::run();
}

void mainWindow::changeBillBasicDataGarant()
{
    StoredInvoiceForms::open(this, workspace(), StoredInvoiceMembers::Member::Payer);
}

void mainWindow::changeBillBasicDataTherapeut()
{
    StoredInvoiceForms::open(this, workspace(), StoredInvoiceMembers::Member::Therapist);
}

void mainWindow::changeBillBasicDataKunde()
{
    StoredInvoiceForms::open(this, workspace(), StoredInvoiceMembers::Member::Patient);
}

void mainWindow::changeBillOld()
{
    BulkChangeTool::run(this);
}

void mainWindow::billNumbersPerYearLE()
{
    NumberReportTool::run();
}

void mainWindow::showCreateXMLProtocols()
{
    ProtocolViewerTool::run(this);
}
