/*
 * Diverts a printer's file output into a temporary file and writes its bytes to the real target
 * only once they look like a whole PDF. The constructor swaps the output name, the caller paints,
 * finish() reads and checks the result, and the destructor hands the old name back. An empty
 * m_target marks a printer without an output file, which these steps leave alone.
 */
#include "fileprint.h"

#include "atomicwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

namespace Platform {

FilePrint::FilePrint(QPrinter &printer) : m_printer(printer)
{
    redirect(printer);
}

void FilePrint::setPdfTarget(QPrinter &printer, const QString &target)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(target);
}

FilePrint::~FilePrint()
{
    // This runs before m_dir is destroyed and its folder removed.
    if (toFile())
        m_printer.setOutputFileName(m_target);
}

void FilePrint::redirect(QPrinter &printer)
{
    m_target = printer.outputFileName();
    if (m_target.isEmpty())
        return;
    m_dir.reset(new QTemporaryDir);
    m_temp = m_dir->isValid() ? m_dir->filePath(QStringLiteral("druck.pdf")) : QString();
    // Without a temporary folder nothing is written, and finish() says so.
    printer.setOutputFileName(m_temp.isEmpty() ? m_dir->path() + QStringLiteral("/-") : m_temp);
}

bool FilePrint::finish(QString *error)
{
    if (!toFile())
        return true;
    QByteArray bytes;
    QFile printed(m_temp);
    // With no temporary path or a failed open, bytes stays empty and fails the check below.
    if (!m_temp.isEmpty() && printed.open(QIODevice::ReadOnly))
        bytes = printed.readAll();
    printed.close();
    // A whole PDF ends with its end-of-file mark (and at most a line end).
    const bool whole = bytes.startsWith("%PDF-") && bytes.right(16).contains("%%EOF");
    if (!whole) {
        if (error)
            *error = QStringLiteral("Die Datei ") + m_target
                     + QStringLiteral(" konnte nicht geschrieben werden: der Druck in eine Datei ist "
                                      "nicht vollständig gelungen. Die bisherige Datei bleibt unverändert.");
        return false;
    }
    return writeFileAtomically(m_target, bytes, error);
}

} // namespace Platform
