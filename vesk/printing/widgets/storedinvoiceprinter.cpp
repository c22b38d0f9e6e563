#include "storedinvoiceprinter.h"

#include "fileprint.h"
#include "ownerfiles.h"
#include "ppdfview.h"
#include "printsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>

namespace StoredInvoicePrinter {

namespace {

// The highest n of the entries "<base>_<n><suffix>" in the folder (files, links, anything of
// such a name), 0 when there is none.
int highestNumber(const QDir &dir, const QString &base, const QString &suffix)
{
    const QRegularExpression numbered(QLatin1Char('^') + QRegularExpression::escape(base)
                                      + QStringLiteral("_(\\d+)") + QRegularExpression::escape(suffix)
                                      + QLatin1Char('$'));
    int highest = 0;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                            | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = numbered.match(name);
        bool ok = false;
        const int n = m.hasMatch() ? m.captured(1).toInt(&ok) : 0;
        if (ok && n > highest)
            highest = n;
    }
    return highest;
}

// Whether anything (a file, a folder, a link even to nowhere) has the name.
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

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
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QDir dir = info.dir();
    // A series continues after the files an earlier one left under the name: none is replaced.
    auto next = m_next.find(chosen);
    if (next == m_next.end())
        next = m_next.insert(chosen, highestNumber(dir, info.completeBaseName(), suffix));
    // Each name is claimed by creating it, empty, where none is: another workstation printing a
    // series under the same name into the same folder takes the next one instead of replacing it.
    QString own;
    for (;;) {
        own = dir.filePath(info.completeBaseName()
                           + QStringLiteral("_%1").arg(++next.value(), 3, 10, QLatin1Char('0')) + suffix);
        if (taken(own))
            continue;
        QFile claim(own);
        if (Platform::openOwnerOnly(claim, QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (taken(own))
            continue; // claimed meanwhile
        return QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2")
            .arg(QDir::toNativeSeparators(own), claim.errorString());
    }
    Platform::FilePrint::setPdfTarget(printer, own);
    const QString error = StoredInvoicePrinter::printJob(printer, pdf, title);
    if (error.isEmpty())
        m_written << own;
    else if (QFileInfo(own).size() == 0)
        QFile::remove(own); // the claim, not a document
    return error;
}

} // namespace StoredInvoicePrinter
