/*
 * Routes print dialogs, printer choice and job preparation through one replaceable object, and can
 * turn jobs into numbered PDF files. A window gets the object from instance(), selects a printer,
 * runs the dialog and calls prepare() before painting. The names kept by selectPrinter() are read
 * back through printerName(), which prepare() uses for the job description. Without a test folder,
 * prepare() leaves the printer as it is.
 */
#include "printsupport.h"
#include "atomicwriter.h"

#include "ownerfiles.h"
#include "platformconfig.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace Platform {

namespace {

PrintSupport *g_support = nullptr;

// The next job number of the folder: one above the highest "<nnn>.pdf" or "<nnn>.json" in it,
// so jobs of several printer objects and several runs never overwrite each other.
int nextJobNumber(const QDir &dir)
{
    // Both ends are anchored, so a name such as "12a.pdf" or "x12.pdf" does not count.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(pdf|json)$"));
    int highest = 0;
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = re.match(name);
        if (m.hasMatch())
            highest = qMax(highest, m.captured(1).toInt());
    }
    // With 007.pdf and 012.json present the result is 13; an empty folder gives 1.
    return highest + 1;
}

} // namespace

QString PrintSupport::testFolder()
{
    return setting(QStringLiteral("Print"), QStringLiteral("ToPdfDir"), "VESK_PRINT_TO_PDF_DIR")
        .trimmed();
}

bool PrintSupport::autoAccept()
{
    return settingInt(QStringLiteral("Print"), QStringLiteral("AutoAccept"),
                      "VESK_PRINT_AUTO_ACCEPT", 0) != 0;
}

bool PrintSupport::execDialog(QPrintDialog &dialog)
{
    if (autoAccept())
        return true;
    return dialog.exec() == QDialog::Accepted;
}

void PrintSupport::selectPrinter(QPrinter &printer, const QString &name)
{
    // An empty name is stored too: it replaces an earlier choice for this printer object, so
    // printerName() falls back to the printer's own name.
    m_names.insert(&printer, name.trimmed());
    if (!name.trimmed().isEmpty())
        printer.setPrinterName(name.trimmed());
}

QString PrintSupport::printerName(const QPrinter &printer) const
{
    const QString chosen = m_names.value(&printer);
    return chosen.isEmpty() ? printer.printerName() : chosen;
}

void PrintSupport::prepare(QPrinter &printer)
{
    const QString folder = testFolder();
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    Platform::makeOwnerOnlyPath(dir.filePath(QStringLiteral(".")));
    // Three digits are a minimum width: 7 becomes "007", while 1000 stays "1000". The PDF and its
    // description share this number.
    const QString number = QStringLiteral("%1").arg(nextJobNumber(dir), 3, 10, QLatin1Char('0'));
    const QString pdfName = number + QStringLiteral(".pdf");

    // Taken before the switch to the PDF writer, which knows no printers.
    QJsonObject job;
    job.insert(QStringLiteral("title"), printer.docName());
    job.insert(QStringLiteral("printer"), printerName(printer));
    job.insert(QStringLiteral("paperSource"), int(printer.paperSource()));
    job.insert(QStringLiteral("colorMode"), printer.colorMode() == QPrinter::GrayScale
                                                ? QStringLiteral("grey")
                                                : QStringLiteral("colour"));
    job.insert(QStringLiteral("copies"), printer.copyCount());
    job.insert(QStringLiteral("file"), pdfName);

    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(pdfName));

    // The job's description beside the PDF; a print goes on without it, logged.
    QString error;
    // Written before anything is painted, so the description can exist without a finished PDF.
    if (!Platform::writeFileAtomically(dir.filePath(number + QStringLiteral(".json")),
                                       QJsonDocument(job).toJson(), &error))
        qWarning().noquote() << error;
}

PrintSupport &PrintSupport::instance()
{
    static PrintSupport real;
    // An installed replacement wins; setInstance(nullptr) makes the built-in object answer again.
    return g_support ? *g_support : real;
}

void PrintSupport::setInstance(PrintSupport *support)
{
    g_support = support;
}

} // namespace Platform
