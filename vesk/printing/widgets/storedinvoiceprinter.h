// Printing stored invoice documents without a print dialog: the printers as the invoice windows
// set them up, and one job per document through the printing seam.
#pragma once

#include <QByteArray>
#include <QString>

class QPrinter;

namespace StoredInvoicePrinter {

// High resolution is the caller's (QPrinter(QPrinter::HighResolution)); this sets full page,
// portrait, greyscale, no page-range choice, and the printer by name (empty: the default).
void setUp(QPrinter &printer, const QString &printerName = QString());

// Prints every page of the PDF as one job titled `title` (the printer's document name), rendered
// grey. Returns "" when the job was printed, else the German reason ("Start zum Drucken
// verfehlte." when there is no printer to print on).
QString printJob(QPrinter &printer, const QByteArray &pdf, const QString &title);

} // namespace StoredInvoicePrinter
