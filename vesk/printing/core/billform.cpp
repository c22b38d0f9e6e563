// Payment-slip drawing primitives.
#include "billform.h"

#include "pdfkitdocument.h"
#include "pdfpagenames.h"
#include "pdftext.h"
#include "practiceglobals.h"

namespace {

using PdfPageNames::kCourier;
using PdfPageNames::kOcrb;
using PdfPageNames::kWinAnsi;
// Writes slip texts one character at a time at a fixed pitch and draws small filled squares. The
// font choice is fixed at construction and shared by both text methods; one counts cells from the
// left, the other from the right edge. Each method sets the gray level it needs before drawing.
constexpr float kSquareSide = 0.8819444f;

} // namespace

billForm::billForm(bool ocrbOn)
    : QObject(nullptr)
    , m_ocrbOn(ocrbOn)
{
}

// Reads the program's switch once; a later change of it does not reach this object.
billForm::billForm()
    : billForm(ocrbFontAvailable)
{
}

void billForm::drawSpacedText(PdfKit::Document &doc, QString text, float size, float x, float y,
                              float pitch) const
{
    doc.setGray(0.0);
    doc.setFont(m_ocrbOn ? kOcrb : kCourier, kWinAnsi, size);
    for (int i = 0; i < text.size(); ++i) {
        // The cell positions are computed in float, as the slip forms were measured with.
        const float cx = x + float(i) * pitch;
        pdfText(doc, cx, y, 0.0, text.mid(i, 1));
    }
}

void billForm::drawSpacedTextRight(PdfKit::Document &doc, QString text, float size, float xRight,
                                   float y, float pitch) const
{
    doc.setGray(0.0);
    doc.beginText();
    doc.setFont(m_ocrbOn ? kOcrb : kCourier, kWinAnsi, size);
    for (int k = 0; k < text.size(); ++k) {
        // Runs from the last character backwards: "123" with xRight 100 and pitch 2.5 puts "3" at
        // 100, "2" at 97.5 and "1" at 95.
        const float cx = xRight - float(k) * pitch;
        pdfTextAligned(doc, cx, y, 0.0, 2, text.mid(text.size() - 1 - k, 1));
    }
    doc.endText();
}

void billForm::drawFilledSquare(PdfKit::Document &doc, float x, float y) const
{
    doc.setLineWidth(1.0);
    doc.setGray(0.0);
    doc.rect(x, y, kSquareSide, kSquareSide);
    doc.fill();
}

void billForm::drawMarkSquare(PdfKit::Document &doc, float x, float y) const
{
    drawFilledSquare(doc, x, y);
}

#include "moc_billform.cpp"
