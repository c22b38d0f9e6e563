// Small PDFs made in the test: pages with known text and a red block, and readers for the result.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QStringList>

namespace TestPdf {

// One A4 page per text, each with a coloured block in its upper left corner (red, green, blue,
// then again red: printed pages are images, so the block tells which page was printed); a page
// whose text starts with "quer" is landscape.
QByteArray make(const QStringList &pageTexts);
// The three-page document most tests use: "Alpha eins", "Beta zwei", "Gamma drei".
QByteArray threePages();

int pageCount(const QString &pdfFile);
QString text(const QString &pdfFile, int page); // 1-based
QImage render(const QString &pdfFile, int page, double dpi = 36);
QColor blockColourOf(int pageIndex); // 0-based
// 1, 2 or 3 for the block colours of pages 1 to 3; 0 for anything else (grey, white).
int pageOfColour(const QColor &c);
// The colour in the middle of the red block of a page rendered at dpi.
QColor blockColour(const QImage &page, double dpi = 36);

} // namespace TestPdf
