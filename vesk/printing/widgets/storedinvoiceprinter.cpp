#include "storedinvoiceprinter.h"

#include "fileprint.h"
#include "ppdfview.h"
#include "printsupport.h"

#include <QDir>
#include <QFileInfo>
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

QString FileSeries::printJob(QPrinter &printer, const QByteArray &pdf, const QString &title)
{
    if (!m_chosen.contains(&printer))
        m_chosen.insert(&printer, printer.outputFileName());
    const QString chosen = m_chosen.value(&printer);
    if (chosen.isEmpty())
        return StoredInvoicePrinter::printJob(printer, pdf, title);
    const QFileInfo info(chosen);
    const QString number = QStringLiteral("_%1").arg(++m_jobs, 3, 10, QLatin1Char('0'));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString own = info.dir().filePath(info.completeBaseName() + number + suffix);
    Platform::FilePrint::setPdfTarget(printer, own);
    const QString error = StoredInvoicePrinter::printJob(printer, pdf, title);
    if (error.isEmpty())
        m_written << own;
    return error;
}

} // namespace StoredInvoicePrinter
