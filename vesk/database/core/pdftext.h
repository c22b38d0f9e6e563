// Text output on the invoice writers' PDF documents, and the OCR-B font of the payment slip.
#pragma once

#include <QString>

namespace PdfKit {
class Document;
}

// Writes text with its left end and baseline at (x, y), in the document's unit (the writers use
// millimetres), turned by angle degrees. A text that is empty after trimming writes nothing, so
// the character cells of the payment slip stay empty for blanks. Call it inside a text object.
void pdfText(PdfKit::Document &doc, double x, double y, double angle, const QString &text);

// The same with an anchor: mode % 3 puts the left end (0), the middle (1) or the right end (2)
// on x; mode / 3 puts the baseline (0), half the cap height (1) or the top (2) on y.
void pdfTextAligned(PdfKit::Document &doc, double x, double y, double angle, int mode,
                    const QString &text);

// Prepares the OCR-B font of the payment slip in programFolder() + "ocrb/": font files ending in
// ".pfb" or ".pfm" (any case) whose name contains "OCRB" or "OCR-B" (any case) are renamed to
// "ocrb.pfb" and "ocrb.pfm"; an existing file of that name is kept. Then ocrbFontAvailable is on
// exactly when both files exist. Shows no message; runs once at start-up.
void setupOcrbFont();
