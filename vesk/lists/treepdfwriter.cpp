// TreePdfWriter: the A4 PDF list of a tree's columns and rows.
#include "treepdfwriter.h"

#include "listexport.h"
#include "pdfkitdocument.h"

#include <QVector>

namespace {

// Collects rows and lays them out as a table on A4 pages, measured in points. pdf() first measures
// titles and cells for the column widths, shrinks these if the page is too narrow, and then draws
// row by row, opening a new page with title, page number and column heads when the space runs out.
// Measuring and drawing share one document whose current font decides the text widths, so the font
// has to be set before each of the two. Nothing is changed in the writer itself, so pdf() can be
// called again after more rows were added.
const QString kA4 = QStringLiteral("0 0 595 842");
// Must agree with the page box above, as positions are computed from these numbers.
constexpr double kPageWidth = 595, kPageHeight = 842;
constexpr double kMargin = 40, kBottom = 45;
constexpr double kFontSize = 9, kLineHeight = 12, kIndent = 10, kPadding = 6;

// The text, or its longest prefix with "..." that fits into width; a number stays whole.
QString fitted(const PdfKit::Document &pdf, const QString &text, double width)
{
    // The widths were measured with the same font; the margin absorbs rounding of the sums.
    if (pdf.stringWidth(text) <= width + 0.01 || ListExport::isWholeNumber(text))
        return text;
    const QString mark = QStringLiteral("...");
    QString cut = text;
    // Shortens by one character at a time, measuring with the mark included. If not even one
    // character fits beside the mark, the cell stays empty rather than showing bare dots.
    while (!cut.isEmpty() && pdf.stringWidth(cut + mark) > width)
        cut.chop(1);
    return cut.isEmpty() ? QString() : cut + mark;
}

} // namespace

TreePdfWriter::TreePdfWriter(const QString &title, const QStringList &columnTitles,
                             const QList<Qt::Alignment> &alignments)
    : m_title(title)
    , m_columnTitles(columnTitles)
    , m_alignments(alignments)
{
}

void TreePdfWriter::addRow(int depth, const QStringList &texts)
{
    // Rows are drawn in the order they are added. One with fewer texts than columns leaves the
    // rest blank; surplus texts are ignored.
    m_rows.append(Row{depth, texts});
}

QByteArray TreePdfWriter::pdf() const
{
    const PdfKit::TextFaces faces = PdfKit::textFaces();
    PdfKit::Document pdf;
    pdf.setCompression(true);
    pdf.init();
    int page = 1;
    pdf.pageInit(page, 0, kA4, kA4);

    const int columns = m_columnTitles.size();
    QVector<double> widths(columns, 0.0);
    // Titles are measured in bold and cells in the regular face, as they are drawn later; only the
    // first column carries the indent of the row's depth.
    pdf.setFont(faces.bold, faces.encoding, kFontSize);
    for (int c = 0; c < columns; ++c)
        widths[c] = pdf.stringWidth(m_columnTitles.at(c));
    pdf.setFont(faces.regular, faces.encoding, kFontSize);
    for (const Row &row : m_rows) {
        for (int c = 0; c < columns && c < row.texts.size(); ++c) {
            const double indent = c == 0 ? row.depth * kIndent : 0;
            widths[c] = qMax(widths[c], indent + pdf.stringWidth(row.texts.at(c)));
        }
    }
    // Columns holding numbers keep their width; when the page is too narrow the others shrink in
    // proportion to make room (all of them only when the numbers alone are too wide).
    QVector<bool> numeric(columns, false);
    for (const Row &row : m_rows) {
        // One whole number among the cells is enough to mark the column; its title is not looked
        // at.
        for (int c = 0; c < columns && c < row.texts.size(); ++c)
            numeric[c] = numeric[c] || ListExport::isWholeNumber(row.texts.at(c));
    }
    double total = 0, fixed = 0;
    for (int c = 0; c < columns; ++c) {
        widths[c] += kPadding;
        total += widths[c];
        if (numeric[c])
            fixed += widths[c];
    }
    const double available = kPageWidth - 2 * kMargin;
    if (total > available) {
        // Example: 515 points are available, the columns need 615 and the numeric ones 115 of
        // that. The factor is (515 - 115) / (615 - 115) = 0.8, so the others shrink from 500 to
        // 400 and the sum is 515 again.
        const bool keepNumbers = fixed < available && total > fixed;
        const double factor = keepNumbers ? (available - fixed) / (total - fixed) : available / total;
        for (int c = 0; c < columns; ++c) {
            if (!(keepNumbers && numeric[c]))
                widths[c] *= factor;
        }
    }

    auto alignmentOf = [this](int c) {
        return c < m_alignments.size() ? m_alignments.at(c) : Qt::Alignment(Qt::AlignLeft);
    };
    double y = 0;
    // Right-aligned and centred texts are placed by the kit's aligned-text modes (2, 1).
    auto drawCell = [&](double left, double baseline, int c, double indent, const QString &text) {
        // The padding is the gap to the next column. In a shrunken column a deep indent can use up
        // the width; the text is then left out, but a whole number is drawn even so.
        const double width = widths[c] - kPadding - indent;
        if (width <= 0 && !ListExport::isWholeNumber(text))
            return;
        const QString shown = fitted(pdf, text, width);
        const Qt::Alignment a = alignmentOf(c);
        if (a & Qt::AlignRight)
            pdf.textAligned(left + indent + width, baseline, 0, 2, shown);
        else if (a & Qt::AlignHCenter)
            pdf.textAligned(left + indent + width / 2, baseline, 0, 1, shown);
        else
            pdf.text(left + indent, baseline, 0, shown);
    };
    // Draws the page's frame and leaves a text object open in the regular font, with y at the
    // first row; the row loop depends on all three. The text object is closed for the rule in
    // between, since PDF allows no path painting inside one.
    auto startPage = [&]() {
        pdf.beginText();
        pdf.setFont(faces.bold, faces.encoding, 12);
        pdf.text(kMargin, kPageHeight - kMargin - 12, 0, m_title);
        pdf.setFont(faces.regular, faces.encoding, 8);
        pdf.textAligned(kPageWidth / 2, 25, 0, 1, QStringLiteral("Seite %1").arg(page));
        y = kPageHeight - kMargin - 36;
        pdf.setFont(faces.bold, faces.encoding, kFontSize);
        double left = kMargin;
        for (int c = 0; c < columns; ++c) {
            drawCell(left, y, c, 0, m_columnTitles.at(c));
            left += widths[c];
        }
        pdf.endText();
        pdf.setGrayFill(0);
        pdf.rect(kMargin, y - 3, available, 0.5);
        pdf.fill();
        y -= kLineHeight + 2;
        pdf.beginText();
        pdf.setFont(faces.regular, faces.encoding, kFontSize);
    };

    startPage();
    for (const Row &row : m_rows) {
        // Checked before drawing, so a new page starts only when a row needs it. The first row is
        // at 842 - 40 - 36 - 14 = 752 and the last that fits at 56, which makes 59 rows a page.
        if (y < kBottom) {
            pdf.endText();
            pdf.pageInit(++page, 0, kA4, kA4);
            startPage();
        }
        double left = kMargin;
        for (int c = 0; c < columns; ++c) {
            if (c < row.texts.size())
                drawCell(left, y, c, c == 0 ? row.depth * kIndent : 0, row.texts.at(c));
            // Moves on for a missing cell too, so that the columns stay aligned.
            left += widths[c];
        }
        y -= kLineHeight;
    }
    pdf.endText();
    pdf.finalizeAll();
    return pdf.buffer();
}
