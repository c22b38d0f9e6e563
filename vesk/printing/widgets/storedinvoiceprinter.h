// Printing stored invoice documents without a print dialog: the printers as the invoice windows
// set them up, and one job per document through the printing seam.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class QPrinter;

namespace StoredInvoicePrinter {

// High resolution is the caller's (QPrinter(QPrinter::HighResolution)); this sets full page,
// portrait, greyscale, no page-range choice, and the printer by name (empty: the default).
void setUp(QPrinter &printer, const QString &printerName = QString());

// Prints every page of the PDF as one job titled `title` (the printer's document name), rendered
// grey. Returns "" when the job was printed, else the German reason ("Start zum Drucken
// verfehlte." when there is no printer to print on).
QString printJob(QPrinter &printer, const QByteArray &pdf, const QString &title);

// The jobs of a series on printers that may write a file (the print dialog's "print to file"):
// there every job would replace the file of the one before, so each job gets a file of its own
// next to the chosen one, numbered in the order of the series ("serie.pdf" gives "serie_001.pdf",
// "serie_002.pdf", ...). The numbers continue after the highest one already in the folder for
// that name (an earlier series to the same name keeps its files), and a name that is taken is
// passed over: no file is ever replaced. A printer is taken as writing a file when it names one
// at its first job of the series; printers that print on paper are left as they are.
class FileSeries
{
public:
    // printJob() above, on the job's own file when the printer writes one.
    QString printJob(QPrinter &printer, const QByteArray &pdf, const QString &title);
    // The files the series wrote whole, in order.
    QStringList written() const { return m_written; }

private:
    QHash<const QPrinter *, QString> m_chosen;
    QStringList m_written;
    // Per chosen file, the number of its last job.
    QHash<QString, int> m_next;
};

} // namespace StoredInvoicePrinter
