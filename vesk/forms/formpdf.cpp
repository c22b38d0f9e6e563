// The PDF of a form: label and value cells in columns, group headings, title and page numbers.
#include "formpdf.h"

#include "pdfkitdocument.h"

#include <QStringList>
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
            // The value is wrapped into its cell; the cell grows by a row for each further text
            // line. A value taller than the room left goes on in the next column, a value taller
            // than a whole column is split over columns.
            // A value going on from the previous column keeps the lines it was wrapped into there.
            // A label wider than its cell is wrapped the same way; the value's cell then grows
            // to the label's lines.
            if (m_continued == 0) {
                m_valueLines = wrapped(line.value, m_valueWidth);
                m_labelLines = wrapped(line.label, m_labelWidth);
                while (m_valueLines.size() < m_labelLines.size())
                    m_valueLines << QString();
            }
            const QStringList &valueLines = m_valueLines;
            const int room = qMax(1, int((y - m_limit) / m_row) + 1);
            const int left = valueLines.size() - m_continued;
            if (left > room && !atTop && m_continued == 0) {
                newColumn(i, x, y, atTop);
                continue;
            }
            const int count = qMin(left, room);
            const double bottom = y - (count - 1) * m_row;
            box(x, bottom, m_labelWidth + 4, count * m_row, 0.9, 0.9, 1.0);
            for (int k = 0; k < count && k < m_labelLines.size(); ++k)
                text(m_faces.regular, x + m_labelWidth + 2, y - k * m_row + m_row / 2, kRightMiddle,
                     orBlank(m_labelLines.at(k)));
            box(x + m_labelWidth + 4, bottom, m_valueWidth + 4, count * m_row, 1.0, 1.0, 1.0);
            for (int k = 0; k < count; ++k)
                text(m_faces.regular, x + m_labelWidth + 6, y - k * m_row + m_row / 2, kLeftMiddle,
                     orBlank(valueLines.at(m_continued + k)));
            atTop = false;
            y -= count * m_row;
            if (count < left) {
                m_continued += count;
                newColumn(i, x, y, atTop);
                continue;
            }
            m_continued = 0;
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

    // The widths of the next column: the widest texts among the lines it can hold, the value
    // cells at most as wide as the page leaves beside the labels.
    void measure(int from)
    {
        m_labelWidth = 50;
        m_valueWidth = 50;
        const int end = qMin(int(m_lines.size()), from + m_measured);
        for (int j = from; j < end; ++j) {
            const FormOutputLine &line = m_lines.at(j);
            m_pdf.setFont(m_faces.regular, m_faces.encoding, 10);
            m_labelWidth = qMax(m_labelWidth, m_pdf.stringWidth(line.label));
            for (const QString &paragraph : paragraphs(line.value))
                m_valueWidth = qMax(m_valueWidth, m_pdf.stringWidth(paragraph));
            m_pdf.setFont(m_faces.bold, m_faces.encoding, 10);
            m_valueWidth = qMax(m_valueWidth, m_pdf.stringWidth(line.group));
        }
        m_labelWidth = qMin(m_labelWidth, (kRightLimit - kLeft) / 2);
        m_valueWidth = qMin(m_valueWidth, kRightLimit - kLeft - m_labelWidth - 8);
        m_pdf.setFont(m_faces.regular, m_faces.encoding, 10);
    }

    // The value's paragraphs: split at its line breaks, tabs as blanks.
    static QStringList paragraphs(const QString &value)
    {
        QString text = value;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        return text.split(QLatin1Char('\n'));
    }

    // The value's text lines in the regular face within width: its line breaks kept, the
    // paragraphs broken between words, a word wider than the cell between its letters.
    QStringList wrapped(const QString &value, double width)
    {
        m_pdf.setFont(m_faces.regular, m_faces.encoding, 10);
        QStringList lines;
        for (const QString &paragraph : paragraphs(value)) {
            QString current;
            const QStringList words = paragraph.split(QLatin1Char(' '));
            for (int w = 0; w < words.size(); ++w) {
                const QString candidate = w == 0 ? words.at(w) : current + QLatin1Char(' ') + words.at(w);
                if (m_pdf.stringWidth(candidate) <= width + 0.01) {
                    current = candidate;
                    continue;
                }
                if (w > 0 && !current.isEmpty())
                    lines << current;
                current = words.at(w);
                while (current.size() > 1 && m_pdf.stringWidth(current) > width + 0.01) {
                    int n = current.size() - 1;
                    while (n > 1 && m_pdf.stringWidth(current.left(n)) > width + 0.01)
                        --n;
                    lines << current.left(n);
                    current = current.mid(n);
                }
            }
            lines << current;
        }
        return lines;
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
    QStringList m_valueLines; // the current value's text lines
    QStringList m_labelLines; // the current label's text lines
    int m_continued = 0;      // how many of them earlier columns hold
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
