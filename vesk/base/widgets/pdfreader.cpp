#include "pdfreader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibrary>

namespace {

PdfReaderOpenFunction loadReader()
{
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libvesk_pdfreader.so"));
    if (!library.load()) {
        qDebug().noquote() << "PDF-Leser nicht geladen:" << library.errorString();
        return nullptr;
    }
    const auto interfaceNumber = reinterpret_cast<PdfReaderInterfaceFunction>(
        library.resolve(VESK_PDFREADER_INTERFACE_SYMBOL));
    if (!interfaceNumber || interfaceNumber() != kPdfReaderInterface) {
        qDebug().noquote() << "PDF-Leser passt nicht zum Programm:" << library.fileName();
        return nullptr;
    }
    return reinterpret_cast<PdfReaderOpenFunction>(library.resolve(VESK_PDFREADER_OPEN_SYMBOL));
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
