#include "storedinvoiceprinter.h"

#include "ppdfview.h"
#include "printsupport.h"

#include <QPrinter>

namespace StoredInvoicePrinter {

void setUp(QPrinter &printer, const QString &printerName)
{
    Platform::PrintSupport::instance().selectPrinter(printer, printerName);
    printer.setFullPage(true);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setColorMode(QPrinter::GrayScale);
    printer.setPrintRange(QPrinter::AllPages);
}

QString printJob(QPrinter &printer, const QByteArray &pdf, const QString &title)
{
    printer.setDocName(title);
    Platform::PrintSupport::instance().prepare(printer);
    // A hidden view without parent serves as the print engine for this one job.
    PPdfView engine;
    return engine.printData(pdf.constData(), uint(pdf.size()), &printer, -1, nullptr, false);
}

} // namespace StoredInvoicePrinter
