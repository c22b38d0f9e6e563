#include "pdfreader.h"

#include "programlibrary.h"

#include <QDebug>

namespace {

PdfReaderOpenFunction loadReader()
{
    const Platform::ProgramLibraryEntry library = Platform::loadProgramLibrary(
        QStringLiteral("libvesk_pdfreader.so"), VESK_PDFREADER_INTERFACE_SYMBOL, kPdfReaderInterface,
        VESK_PDFREADER_OPEN_SYMBOL, QStringLiteral("PDF-Leser nicht geladen: "),
        QStringLiteral("PDF-Leser passt nicht zum Programm: "));
    if (!library.entry)
        qDebug().noquote() << library.error;
    return reinterpret_cast<PdfReaderOpenFunction>(library.entry);
}

} // namespace

std::unique_ptr<PdfReaderDocument> openPdfDocument(const QByteArray &data, const QByteArray &ownerPassword,
                                                   const QByteArray &userPassword)
{
    // The library stays loaded for the rest of the run.
    static const PdfReaderOpenFunction open = loadReader();
    if (!open || data.isEmpty())
        return nullptr;
    return std::unique_ptr<PdfReaderDocument>(open(data, ownerPassword, userPassword));
}
