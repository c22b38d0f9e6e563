// The PDF of a form: label and value cells in columns, group headings, title and page numbers.
#include "formpdf.h"

#include "pdfkitdocument.h"

#include <QtGlobal>

namespace FormPdf {

namespace {

const QString kBox = QStringLiteral("0 0 595 842");
constexpr double kPageHeight = 842;
constexpr double kRightLimit = 585; // page width 595 less the form's two margins of 5
constexpr double kLeft = 20;
constexpr int kLeftMiddle = 3;      // text modes of textAligned: x mode + 3 * y mode
constexpr int kRightMiddle = 5;
constexpr int kRightBaseline = 2;

QString orBlank(const QString &text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

class Writer
{
public:
    Writer(const QList<FormOutputLine> &lines, const QString &title, double rowHeight)
        : m_lines(lines)
        , m_title(title)
        , m_row(rowHeight)
        , m_limit(title.isEmpty() ? 50 : 50 + 2 * rowHeight)
        , m_top(kPageHeight - m_limit)
        , m_measured(qMax(1, int((822 - m_limit) / rowHeight)))
        , m_pdf(PdfKit::Limits{350, 10, 0, 0, 3 * int(lines.size())})
    {
    }

    QByteArray write(int *pages)
    {
        m_pdf.setCompression(true);
        m_pdf.setDefaultUnit(1.0);
        m_pdf.init();
        m_pdf.pageInit(m_page, 0, kBox, kBox);
        writeTitle();
        measure(0);
        double x = kLeft;
        double y = m_top;
        bool atTop = true;
        QString previousGroup;
        int i = 0;
        while (i < m_lines.size()) {
            const FormOutputLine &line = m_lines.at(i);
            if (line.group != previousGroup || atTop) {
                if (!atTop)
                    y -= m_row;
                if (!atTop && y - m_row < m_limit) {
                    newColumn(i, x, y, atTop);
                    continue;
                }
                previousGroup = line.group;
                box(x, y, m_labelWidth + m_valueWidth + 8, m_row, 0.9, 0.9, 1.0);
                text(m_faces.bold, x + m_labelWidth + 6, y + m_row / 2, kLeftMiddle,
                     orBlank(line.group));
                y -= m_row;
            }
            box(x, y, m_labelWidth + 4, m_row, 0.9, 0.9, 1.0);
            text(m_faces.regular, x + m_labelWidth + 2, y + m_row / 2, kRightMiddle, orBlank(line.label));
            box(x + m_labelWidth + 4, y, m_valueWidth + 4, m_row, 1.0, 1.0, 1.0);
            text(m_faces.regular, x + m_labelWidth + 6, y + m_row / 2, kLeftMiddle, orBlank(line.value));
            atTop = false;
            y -= m_row;
            ++i;
            // No column (and no page) is begun for nothing after the last line.
            if (y < m_limit && i < m_lines.size())
                newColumn(i, x, y, atTop);
        }
        const QString count = QString::number(m_page);
        for (int p = 1; p <= m_page; ++p) {
            m_pdf.setCurrentPage(p);
            m_pdf.beginText();
            m_pdf.setGray(0);
            m_pdf.setFont(m_faces.regular, m_faces.encoding, 8);
            m_pdf.textAligned(555, 35, 0, kRightBaseline, QString::number(p) + QLatin1Char('/') + count);
            m_pdf.endText();
        }
        m_pdf.finalizeAll();
        if (pages)
            *pages = m_page;
        return m_pdf.buffer();
    }

private:
    void writeTitle()
    {
        if (m_title.isEmpty())
            return;
        m_pdf.beginText();
        m_pdf.setGray(0);
        m_pdf.setFont(m_faces.regular, m_faces.encoding, 10);
        m_pdf.textAligned(22, 792, 0, kLeftMiddle, m_title);
        m_pdf.endText();
    }

    // The widths of the next column: the widest texts among the lines it can hold.
    void measure(int from)
    {
        m_labelWidth = 50;
        m_valueWidth = 50;
        const int end = qMin(int(m_lines.size()), from + m_measured);
        for (int j = from; j < end; ++j) {
            const FormOutputLine &line = m_lines.at(j);
            m_pdf.setFont(m_faces.regular, m_faces.encoding, 10);
            m_labelWidth = qMax(m_labelWidth, m_pdf.stringWidth(line.label));
            m_valueWidth = qMax(m_valueWidth, m_pdf.stringWidth(line.value));
            m_pdf.setFont(m_faces.bold, m_faces.encoding, 10);
            m_valueWidth = qMax(m_valueWidth, m_pdf.stringWidth(line.group));
        }
    }

    void newColumn(int from, double &x, double &y, bool &atTop)
    {
        x += m_labelWidth + m_valueWidth + 20;
        y = m_top;
        atTop = true;
        measure(from);
        if (x + m_labelWidth + m_valueWidth + 8 > kRightLimit) {
            ++m_page;
            m_pdf.pageInit(m_page, 0, kBox, kBox);
            x = kLeft;
            writeTitle();
        }
    }

    void box(double x, double y, double w, double h, double r, double g, double b)
    {
        m_pdf.setLineWidth(0);
        m_pdf.setRgbFill(r, g, b);
        m_pdf.rect(x, y, w, h);
        m_pdf.fill();
        m_pdf.setGrayStroke(0);
        m_pdf.rect(x, y, w, h);
        m_pdf.stroke();
    }

    void text(const QString &font, double x, double y, int mode, const QString &value)
    {
        m_pdf.beginText();
        m_pdf.setGray(0);
        m_pdf.setFont(font, m_faces.encoding, 10);
        m_pdf.textAligned(x, y, 0, mode, value);
        m_pdf.endText();
    }

    const QList<FormOutputLine> &m_lines;
    const QString m_title;
    const PdfKit::TextFaces m_faces = PdfKit::textFaces();
    const double m_row;
    const double m_limit;
    const double m_top;
    const int m_measured;
    PdfKit::Document m_pdf;
    double m_labelWidth = 50;
    double m_valueWidth = 50;
    int m_page = 1;
};

} // namespace

QByteArray write(const QList<FormOutputLine> &lines, const QString &title, double rowHeight,
                 int *pages)
{
    if (rowHeight <= 0)
        rowHeight = 12;
    Writer writer(lines, title, rowHeight);
    return writer.write(pages);
}

} // namespace FormPdf
