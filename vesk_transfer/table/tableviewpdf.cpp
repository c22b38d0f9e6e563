// PDF export of P5::TableView: the table on A4 pages, portrait or landscape by its width.
#include "tableview.h"
#include "atomicwriter.h"

#include "message.h"
#include "pdfkitdocument.h"
#include "tablemodel.h"

#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>

namespace P5 {

namespace {

// The defaults are for portrait; generatePDFtoTempFile replaces them for landscape. Heights count
// upwards on the page, so bottom is the limit towards which y falls.
struct PageGeometry {
    bool landscape = false;
    double titleX = 297;
    double bottom = 35;
    double numberX = 560;
    double numberY = 35;
};

// The bytes replace the file atomically; false when the file cannot be replaced.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    return Platform::writeFileAtomically(path, bytes);
}

} // namespace

// Measures the columns, picks the orientation, writes title and rows, adds the page numbers and
// saves the result. Returns the absolute path of the file, or an empty string after a message to
// the user. Without a model the PDF still gets one page with the title.
QString TableView::generatePDFtoTempFile()
{
    // Override cursors are stacked, so this needs exactly one restore. A return added before
    // restoreOverrideCursor would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    const QString title = windowTitle() + QStringLiteral(" (") + date + QLatin1Char(')');
    const int rows = m_model ? m_model->visibleRowCount() : 0;
    const int cols = m_model ? m_model->visibleColumnCount() : 0;
    const QFontMetrics fm(font());
    const int ls = fm.lineSpacing();
    // pointSize is -1 for a font set in pixels; then the fractional size is tried, and 10 is used
    // if that is missing too.
    int fontSize = font().pointSize();
    if (fontSize <= 0)
        fontSize = qMax(1, qRound(font().pointSizeF() > 0 ? font().pointSizeF() : 10.0));
    const int textOffset = (ls - fontSize) / 2 + 1;

    // Column widths from the widest cell text; a column hidden or drawn with width 0 is left out.
    QVector<int> widths(cols, 0);
    QVector<int> aligns(cols, 0);
    int total = 0;
    for (int c = 0; c < cols; ++c) {
        // m_colWidths may be shorter than the number of columns; a column without an entry counts
        // as drawn. A column whose cells are all empty keeps width 0 and is skipped in the title
        // row and the rows as well.
        const int drawn = c < m_colWidths.size() ? m_colWidths.at(c) : -1;
        if (!isColumnHidden(c) && drawn != 0)
            for (int r = 0; r < rows; ++r)
                widths[c] = qMax(widths.at(c), fm.horizontalAdvance(cellText(r, c)));
        total += widths.at(c);
        const int h = m_headerH.value(c);
        aligns[c] = h == 4 ? 1 : h == 3 ? 2 : 0;
    }

    PageGeometry g;
    int x0;
    if (cols == 0) {
        x0 = 307;
    } else if (total <= 551) {
        // Centres the table: a total of 400 gives (575 - 400) / 2 + 20 = 107.
        x0 = (575 - total) / 2 + 20;
    } else if (total <= 555) {
        x0 = 20;
    } else if (total <= 798) {
        g.landscape = true;
        x0 = (822 - total) / 2 + 20;
    } else {
        g.landscape = true;
        x0 = 20;
    }
    if (g.landscape) {
        g.titleX = 421;
        g.bottom = 282;
        g.numberX = 807;
        g.numberY = 282;
    }

    PdfKit::Limits limits;
    limits.pages = 350;
    limits.fonts = 10;
    limits.objects = rows * cols * 4;
    PdfKit::Document doc(limits);
    doc.setCompression(true);
    doc.setDefaultUnit(1.0);
    doc.init();

    const QString helvetica = QStringLiteral("Helvetica");
    const QString winAnsi = QStringLiteral("WinAnsiEncoding");
    const QString a4 = QStringLiteral("0 0 595 842");
    auto startPage = [&](int pageNo) {
        doc.pageInit(pageNo, g.landscape ? 1 : 0, a4, a4);
        if (g.landscape) {
            doc.rotate(-90);
            // After this shift the landscape page reaches from 247 to 842 in height. Both
            // orientations can thus start at 812 from the top, and the limit of 282 is 35 above
            // the lower edge, as in portrait.
            doc.translate(-842, -247);
        }
    };
    // The title boxes reach from y upwards, while the data rows are drawn from y downwards. The
    // first row therefore joins them at the same y without a step in between.
    auto titleRow = [&](double y) {
        double x = x0;
        for (int c = 0; c < cols; ++c) {
            const int w = widths.at(c);
            if (w <= 0)
                continue;
            doc.setLineWidth(0);
            doc.setRgbFill(0.8, 0.8, 1.0);
            doc.rect(x, y, w, ls);
            doc.fill();
            doc.setGrayStroke(0);
            // Filling uses up a PDF path, so the rectangle is set again for the outline.
            doc.rect(x, y, w, ls);
            doc.stroke();
            doc.beginText();
            doc.setGray(0);
            doc.setFont(helvetica, winAnsi, fontSize);
            doc.textAligned(x + 2, y + textOffset, 0, 0, m_headerTitles.value(c));
            doc.endText();
            x += w;
        }
    };

    int pages = 1;
    startPage(1);
    doc.beginText();
    doc.setGray(0);
    doc.setFont(helvetica, winAnsi, fontSize);
    doc.textAligned(g.titleX, 812, 0, 1, title);
    doc.endText();
    double y = 812 - 2 * ls;
    titleRow(y);

    const int h0 = qMax(ls, 4);
    for (int r = 0; r < rows; ++r) {
        // The real height of a row is known only after its text is set, so the check uses the
        // least height. With a line height of 16 and a limit of 35, a y of 50 leaves 34 and starts
        // a new page.
        if (y - h0 < g.bottom) {
            ++pages;
            startPage(pages);
            // Later pages carry no document title, so their column titles sit one line higher than
            // on the first page.
            y = 812 - ls;
            titleRow(y);
        }
        int h = h0;
        double x = x0;
        for (int c = 0; c < cols; ++c) {
            const int w = widths.at(c);
            if (w <= 0)
                continue;
            doc.setLineWidth(0);
            if (r % 2 == 0)
                doc.setRgbFill(250 / 255.0, 250 / 255.0, 220 / 255.0);
            else
                doc.setRgbFill(205 / 255.0, 200 / 255.0, 200 / 255.0);
            doc.rect(x, y, w, -h);
            doc.fill();
            doc.setGrayStroke(0);
            doc.rect(x, y, w, -h);
            doc.stroke();
            doc.beginText();
            doc.setGray(0);
            doc.setFont(helvetica, winAnsi, fontSize);
            const double used = doc.textBox(x + 2, y - h - textOffset, w - 4, h, 0, fontSize,
                                            aligns.at(c), 0, 1.0, false,
                                            cellText(r, c) + QStringLiteral("\n\n"));
            // The largest height returned by textBox decides where the next row starts, but it is
            // at least h0.
            h = qMax(h, qRound(used));
            doc.endText();
            x += w;
        }
        y -= h;
    }

    // The total is known only now, so each page is opened again for its number.
    for (int p = 1; p <= pages; ++p) {
        doc.setCurrentPage(p);
        doc.beginText();
        doc.setGray(0);
        doc.setFont(helvetica, winAnsi, 8);
        doc.textAligned(g.numberX, g.numberY, 0, 2,
                        QString::number(p) + QLatin1Char('/') + QString::number(pages));
        doc.endText();
    }
    doc.finalizeAll();
    const QByteArray pdf = doc.buffer();

    // A viewer may still hold the last export: then the next free name is taken.
    QString written;
    if (!pdf.isEmpty()) {
        for (int n = 0; n < 100 && written.isEmpty(); ++n) {
            const QString name = n == 0 ? QStringLiteral("temp.pdf")
                                        : QStringLiteral("temp-%1.pdf").arg(n);
            // temp.pdf may be replaced, but numbered files are left alone. If temp.pdf cannot be
            // written and temp-1.pdf exists, the export goes to temp-2.pdf. After temp-99.pdf the
            // search ends.
            if (n > 0 && QFileInfo::exists(name))
                continue;
            if (writeFile(name, pdf))
                written = QFileInfo(name).absoluteFilePath();
        }
    }
    QApplication::restoreOverrideCursor();

    // Also reached when the document gave no bytes, as no file is tried then. The folder is
    // escaped in the message because characters such as < in its name would be read as markup.
    if (written.isEmpty()) {
        qDebug().noquote() << QStringLiteral("<font color=#aa0000>Error</font>: PDF file not written in: <font color=#000088>")
                                  + QDir::currentPath() + QStringLiteral("</font>");
        auto *notice = new Message(nullptr);
        notice->setAttribute(Qt::WA_DeleteOnClose); // nobody else keeps it
        notice->parseTags(QStringLiteral("<warn><title:PDF-Export>Die PDF-Datei konnte nicht geschrieben werden.<br>Ordner: ")
                          + QDir::currentPath().toHtmlEscaped()
                          + QStringLiteral("<br>Bitte Schreibrechte und freien Speicherplatz prüfen."));
        notice->showMessage();
    }
    return written;
}

} // namespace P5
