// Text output on PDF documents and the preparation of the OCR-B font files.
#include "pdftext.h"

#include "pdfkitdocument.h"
#include "practiceglobals.h"
#include "programfolder.h"

#include <QDir>
#include <QFileInfo>

void pdfText(PdfKit::Document &doc, double x, double y, double angle, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    doc.text(x, y, angle, text);
}

void pdfTextAligned(PdfKit::Document &doc, double x, double y, double angle, int mode,
                    const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    doc.textAligned(x, y, angle, mode, text);
}

namespace {

bool looksLikeOcrb(const QString &fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName().toUpper();
    return base.contains(QLatin1String("OCRB")) || base.contains(QLatin1String("OCR-B"));
}

// Gives the first recognised file with this ending the expected name, unless one has it already.
// Font packages ship "OCRB.PFB", "OCR-B.pfm" and the like; the PDF kit looks for the exact
// lower-case names, and Linux file names are case-sensitive.
void renameFontFile(const QDir &folder, const QString &ending)
{
    const QString target = QStringLiteral("ocrb") + ending;
    if (QFileInfo(folder.filePath(target)).isFile())
        return;
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (!name.endsWith(ending, Qt::CaseInsensitive) || !looksLikeOcrb(name))
            continue;
        if (QFile::rename(folder.filePath(name), folder.filePath(target)))
            return;
    }
}

} // namespace

void setupOcrbFont()
{
    ocrbFontAvailable = false;
    const QDir folder(programFolder() + QStringLiteral("ocrb/"));
    if (!folder.exists())
        return;
    renameFontFile(folder, QStringLiteral(".pfb"));
    renameFontFile(folder, QStringLiteral(".pfm"));
    ocrbFontAvailable = QFileInfo(folder.filePath(QStringLiteral("ocrb.pfb"))).isFile()
                        && QFileInfo(folder.filePath(QStringLiteral("ocrb.pfm"))).isFile();
}
