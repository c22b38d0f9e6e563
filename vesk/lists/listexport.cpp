// The documents a list writes of itself.
#include "listexport.h"

#include "pdatalistmodel.h"
#include "pdfkitdocument.h"

#include "basetext.h"

#include <QLocale>
#include <QVector>

namespace ListExport {

QString spreadsheetHtml(const PDataListModel &model, const QString &caption, const QDate &today)
{
    const QString date = QLocale(QLocale::German, QLocale::Switzerland).toString(today, QStringLiteral("d. MMMM yyyy"));
    QString table = model.htmlTable(QStringLiteral("border=1"));
    // The header already opens the table; keep only what follows the table tag.
    table = table.mid(table.indexOf(QLatin1Char('>')) + 1);
    return QStringLiteral("<html><body><p><b>") + caption.toHtmlEscaped() + QStringLiteral(" vom ")
           + date + QStringLiteral("</b></p><table border=1>") + table + QStringLiteral("</body></html>");
}

QString printHtml(const PDataListModel &model, const QString &title)
{
    return QStringLiteral("<html><body><p><b>") + title.toHtmlEscaped() + QStringLiteral("</b></p>")
           + model.htmlTable(QStringLiteral("border=1 cellspacing=0 cellpadding=2"))
           + QStringLiteral("</body></html>");
}

namespace {

const double kPageWidth = 595;
const double kPageHeight = 842;
const double kMargin = 36;
const double kPadding = 3;

// The longest prefix of text (with "..." when cut) that fits into width at the current font.
QString fitted(const PdfKit::Document &doc, const QString &text, double width)
{
    if (doc.stringWidth(text) <= width)
        return text;
    QString cut = text;
    while (!cut.isEmpty() && doc.stringWidth(cut + QStringLiteral("...")) > width)
        cut.chop(1);
    return cut.isEmpty() ? QString() : cut + QStringLiteral("...");
}

} // namespace

QByteArray pdf(const PDataListModel &model, const QString &title)
{
    const QList<int> cols = model.visibleDataCols();
    const QList<int> rows = model.visibleRows();

    const PdfKit::TextFaces fonts = PdfKit::textFaces();
    PdfKit::Document doc;
    doc.setCompression(true);
    doc.init();
    const QString box = QStringLiteral("0 0 595 842");
    int page = 1;
    doc.pageInit(page, 0, box, box);

    // Column widths from the longest text of each column at 8 pt, shrunk together to the page.
    double fontSize = 8;
    doc.beginText();
    doc.setFont(fonts.regular, fonts.encoding, fontSize);
    QVector<double> widths;
    double total = 0;
    for (int dc : cols) {
        double w = doc.stringWidth(model.column(dc).title);
        for (int r : rows) {
            const QString cell = model.cellText(r, dc).section(QLatin1Char('\n'), 0, 0);
            w = qMax(w, doc.stringWidth(cell));
        }
        w += 2 * kPadding;
        widths.append(w);
        total += w;
    }
    const double available = kPageWidth - 2 * kMargin;
    if (total > available) {
        fontSize = qMax(5.0, fontSize * available / total);
        for (double &w : widths)
            w = w * available / total;
    }
    const double lineHeight = fontSize * 1.5;

    double y = kPageHeight - kMargin;
    auto drawTitles = [&]() {
        doc.setFont(fonts.bold, fonts.encoding, fontSize);
        double x = kMargin;
        for (int i = 0; i < cols.size(); ++i) {
            doc.text(x + kPadding, y, 0, fitted(doc, model.column(cols.at(i)).title, widths.at(i) - 2 * kPadding));
            x += widths.at(i);
        }
        doc.endText();
        doc.setLineWidth(0.5);
        doc.rect(kMargin, y - fontSize * 0.5, x - kMargin, 0.01);
        doc.stroke();
        doc.beginText();
        doc.setFont(fonts.regular, fonts.encoding, fontSize);
        y -= lineHeight;
    };

    doc.setFont(fonts.bold, fonts.encoding, 12);
    doc.text(kMargin, y, 0, title);
    y -= 24;
    drawTitles();
    for (int r : rows) {
        if (y < kMargin) {
            doc.endText();
            doc.pageInit(++page, 0, box, box);
            y = kPageHeight - kMargin;
            doc.beginText();
            drawTitles();
        }
        double x = kMargin;
        for (int i = 0; i < cols.size(); ++i) {
            const int dc = cols.at(i);
            const QString cell = fitted(doc, model.cellText(r, dc).section(QLatin1Char('\n'), 0, 0),
                                        widths.at(i) - 2 * kPadding);
            const Qt::Alignment a = alignFromQt3(model.column(dc).cellAlign);
            if (a & Qt::AlignRight)
                doc.textAligned(x + widths.at(i) - kPadding, y, 0, 2, cell);
            else if (a & Qt::AlignHCenter)
                doc.textAligned(x + widths.at(i) / 2, y, 0, 1, cell);
            else
                doc.text(x + kPadding, y, 0, cell);
            x += widths.at(i);
        }
        y -= lineHeight;
    }
    doc.endText();
    doc.finalizeAll();
    return doc.buffer();
}

} // namespace ListExport
