// The PDF reader behind PPdfView. It lives in a library of its own, libvesk_pdfreader.so beside
// the program, which is loaded at the first PDF: the reader brings some 25 system libraries
// (fonts, images, cryptography) that would otherwise be loaded at every start of the program.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <memory>

// One open document. Pages are counted from 0; a page that cannot be read gives an invalid size,
// no text, no hits and a null image.
class PdfReaderDocument
{
public:
    virtual ~PdfReaderDocument() = default;
    virtual int pageCount() const = 0;
    // In points.
    virtual QSizeF pageSize(int index) const = 0;
    virtual QString text(int index) const = 0;
    // The places of the text on the page (case ignored), in points.
    virtual QList<QRectF> search(int index, const QString &text) const = 0;
    // The whole page at dpi; when cancel is given and turns true, drawing stops within a few
    // drawing operations and the result is a null image.
    virtual QImage render(int index, double dpi, const std::atomic<bool> *cancel = nullptr) const = 0;
    // The part of the page rendered at dpi, in the pixels of the whole page at that resolution:
    // only the part is drawn and held in memory. When cancel is given and turns true, drawing stops
    // within a few drawing operations and the result is a null image.
    virtual QImage renderPart(int index, double dpi, const QRect &part,
                              const std::atomic<bool> *cancel = nullptr) const = 0;
};

// The entry points of the library: its interface number must equal kPdfReaderInterface; open
// gives null for data that is no PDF, a locked PDF (wrong passwords) or one without pages.
constexpr int kPdfReaderInterface = 4;
using PdfReaderOpenFunction = PdfReaderDocument *(*)(const QByteArray &data, const QByteArray &ownerPassword,
                                                     const QByteArray &userPassword);
#define VESK_PDFREADER_INTERFACE_SYMBOL "vesk_pdfreader_interface"
#define VESK_PDFREADER_OPEN_SYMBOL "vesk_pdfreader_open"

// The largest PDF the programs open: stored invoices and bank advices are far smaller.
constexpr qint64 kMaxPdfBytes = 64 * 1024 * 1024;
// Why data is not handed to the reader at all, in German: larger than kMaxPdfBytes, no "%PDF-"
// header in its first 1024 bytes, object numbers (or a /Size) far beyond what its bytes can
// hold, encrypted with a password other than the empty one or those given; "" when it goes to the
// reader.
// When `cancel` is given and turns true the check stops at once and says so.
QString pdfDataRefusal(const QByteArray &data, const QByteArray &ownerPassword = QByteArray(),
                       const QByteArray &userPassword = QByteArray(),
                       const std::atomic<bool> *cancel = nullptr);

// Opens data through the library; null as above, for data pdfDataRefusal() refuses, and when the
// library cannot be loaded (a debug line says why). Passwords of PDF 1.x are byte strings.
// Both take their time with a large or crafted file: they run on a render thread, never on the
// window's; `cancel` stops the check.
std::unique_ptr<PdfReaderDocument> openPdfDocument(const QByteArray &data, const QByteArray &ownerPassword,
                                                   const QByteArray &userPassword,
                                                   const std::atomic<bool> *cancel = nullptr);
