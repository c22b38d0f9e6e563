#include "pdfreader.h"

#include "pdfclaims.h"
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

QString pdfDataRefusal(const QByteArray &data, const QByteArray &ownerPassword,
                       const QByteArray &userPassword, const std::atomic<bool> *cancel)
{
    if (data.size() > kMaxPdfBytes)
        return QStringLiteral("Die Datei ist größer als %1 MB und wird nicht als PDF geöffnet.")
            .arg(kMaxPdfBytes / (1024 * 1024));
    // The header stands at the start, after at most some bytes a transfer put before it.
    if (!data.left(1024).contains("%PDF-"))
        return QStringLiteral("Die Datei ist kein PDF-Dokument (der Kopf \"%PDF-\" fehlt).");
    std::vector<std::string> passwords;
    for (const QByteArray &password : {ownerPassword, userPassword})
        if (!password.isEmpty())
            passwords.push_back(password.toStdString());
    switch (PdfClaims::refusal(data.constData(), data.size(), passwords, cancel)) {
    case PdfClaims::Refusal::ObjectsBeyondFile:
        return QStringLiteral("Die PDF-Datei ist beschädigt: sie nennt weit mehr Objekte, als sie "
                              "enthalten kann.");
    case PdfClaims::Refusal::TooManyObjects:
        return QStringLiteral("Die PDF-Datei nennt mehr als %1 Objekte; so grosse Dokumente werden "
                              "nicht geöffnet.")
            .arg(PdfClaims::kMaxObjects);
    case PdfClaims::Refusal::NeedsPassword:
        return QStringLiteral("Die PDF-Datei ist mit einem Kennwort verschlüsselt und kann hier "
                              "nicht geöffnet werden.");
    case PdfClaims::Refusal::TooTangled:
        return QStringLiteral("Die Seiten der PDF-Datei verweisen verschachtelt auf zu viele "
                              "gemeinsame Objekte, um ihren Aufwand abzuschätzen; sie wird nicht "
                              "geöffnet.");
    case PdfClaims::Refusal::Cancelled:
        return QStringLiteral("Das Öffnen der PDF-Datei wurde abgebrochen.");
    case PdfClaims::Refusal::UnpacksTooMuch:
        // The reader unpacks a page's content and images whole for every tile it draws.
        return QStringLiteral("Die PDF-Datei enthält einen gepackten Inhalt oder eine Seite von "
                              "mehr als %1 MB, gepackte Inhalte von zusammen mehr als %2 MB oder "
                              "ein Bild von mehr als %3 Millionen Bildpunkten; sie wird nicht "
                              "geöffnet.")
            .arg(PdfClaims::kMaxInflatedBytes / (1024 * 1024))
            .arg(PdfClaims::documentLimit(data.size()) / (1024 * 1024))
            .arg(PdfClaims::kMaxImagePixels / 1000000);
    case PdfClaims::Refusal::None:
        break;
    }
    return QString();
}

std::unique_ptr<PdfReaderDocument> openPdfDocument(const QByteArray &data, const QByteArray &ownerPassword,
                                                   const QByteArray &userPassword,
                                                   const std::atomic<bool> *cancel)
{
    // Junk costs the reader seconds (a message per byte), a few hundred bytes with a huge object
    // number most of a gigabyte: neither reaches it.
    if (data.isEmpty() || !pdfDataRefusal(data, ownerPassword, userPassword, cancel).isEmpty())
        return nullptr;
    // The library stays loaded for the rest of the run.
    static const PdfReaderOpenFunction open = loadReader();
    if (!open)
        return nullptr;
    return std::unique_ptr<PdfReaderDocument>(open(data, ownerPassword, userPassword));
}
