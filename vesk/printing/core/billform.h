// The drawing primitives of the ESR payment slip: texts at a fixed character pitch and the small
// filled squares of the invoice form.
#pragma once

#include <QObject>
#include <QString>

namespace PdfKit {
class Document;
}

// Draws on a page the caller has begun, in the document's unit (millimetres from the lower left
// corner). Keeps no state between calls: callers make a temporary object for a call or a group of
// calls. With OCR-B output on the texts are set in the font "ocrb" at the size given; with it off
// they are set in Courier at that size, so the slip stays readable by eye (not by the bank's
// reader). Blank characters are not written, so their cells stay empty and the following
// characters keep their cells.
class billForm : public QObject
{
    Q_OBJECT
public:
    // ocrbOn: whether OCR-B output is on (the program's switch, ocrbFontAvailable).
    explicit billForm(bool ocrbOn);
    billForm();

    // Character i with its left end at x + i * pitch on the baseline y. Call inside a text object.
    void drawSpacedText(PdfKit::Document &doc, QString text, float size, float x, float y,
                        float pitch) const;
    // The last character's right end at xRight, the one before it at xRight - pitch, and so on.
    // Call outside a text object: it begins and ends its own.
    void drawSpacedTextRight(PdfKit::Document &doc, QString text, float size, float xRight,
                             float y, float pitch) const;
    // A black square of side 2.5 points (0.8819444 mm) with its lower left corner at (x, y).
    // Call outside a text object; leaves line width 1 and black in force.
    void drawFilledSquare(PdfKit::Document &doc, float x, float y) const;
    // The mark squares of the invoice form: the same square.
    void drawMarkSquare(PdfKit::Document &doc, float x, float y) const;

private:
    bool m_ocrbOn;
};
