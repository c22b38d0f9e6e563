// Page box, unit and font names shared by the PDF pages of the invoice writer.
#pragma once

#include <QString>

namespace PdfPageNames {

// The media box of an A4 page in points.
inline const QString kA4 = QStringLiteral("0 0 595 842");
// Points per millimetre.
constexpr double kMillimetre = 2.8346457;
inline const QString kHelvetica = QStringLiteral("Helvetica");
inline const QString kHelveticaBold = QStringLiteral("Helvetica-Bold");
// The stand-in for OCR-B when its font files are missing: monospaced like it.
inline const QString kCourier = QStringLiteral("Courier");
inline const QString kOcrb = QStringLiteral("ocrb");
inline const QString kWinAnsi = QStringLiteral("WinAnsiEncoding");

} // namespace PdfPageNames
