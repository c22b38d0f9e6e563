// The documents a list writes of itself.
#include "listexport.h"

#include "pdatalistmodel.h"
#include "pdfkitdocument.h"

#include "basetext.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <functional>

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

const double kMargin = 36;
const double kPadding = 3;
const double kFontSize = 8;

// The longest prefix of text (with "..." when cut) that fits into width at the current font; a
// number, amount or date stays whole, a cut one would read as another.
QString fitted(const PdfKit::Document &doc, const QString &text, double width)
{
    if (doc.stringWidth(text) <= width + 0.01 || isWholeNumber(text))
        return text;
    QString cut = text;
    while (!cut.isEmpty() && doc.stringWidth(cut + QStringLiteral("...")) > width)
        cut.chop(1);
    return cut.isEmpty() ? QString() : cut + QStringLiteral("...");
}

// The text broken into lines no wider than width: at its own line breaks, between words, and
// inside a word only where the word alone is wider. A number, amount or date is never broken
// (its column is made wide enough for it). Every line holds at least one character.
QStringList wrapped(const PdfKit::Document &doc, const QString &text, double width)
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        const QString trimmed = paragraph.trimmed();
        if (doc.stringWidth(trimmed) <= width + 0.01 || isWholeNumber(trimmed)) {
            lines.append(trimmed);
            continue;
        }
        QString line;
        for (QString word : trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (doc.stringWidth(joined) <= width + 0.01) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            line.clear();
            while (doc.stringWidth(word) > width + 0.01 && word.size() > 1 && !isWholeNumber(word)) {
                int n = 1;
                while (n < word.size() && doc.stringWidth(word.left(n + 1)) <= width + 0.01)
                    ++n;
                lines.append(word.left(n));
                word = word.mid(n);
            }
            line = word;
        }
        lines.append(line);
    }
    return lines;
}

// The width of the widest line of text at the current font.
double widestLine(const PdfKit::Document &doc, const QString &text)
{
    double w = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        w = qMax(w, doc.stringWidth(line.trimmed()));
    return w;
}

// The narrowest a column may become: its widest number (never broken) and, with letters empty,
// its widest word; with letters given, the characters of its other texts are only collected there
// (a word is broken between letters only where the words do not fit) and measured once each.
double narrowest(const PdfKit::Document &doc, const QString &text, QSet<QChar> *letters)
{
    double w = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (isWholeNumber(trimmed)) {
            w = qMax(w, doc.stringWidth(trimmed));
            continue;
        }
        if (!letters) {
            for (const QString &word : trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                w = qMax(w, doc.stringWidth(word));
            continue;
        }
        for (const QChar c : trimmed)
            letters->insert(c);
    }
    return w;
}

// The widest of the characters at the current font.
double widestLetter(const PdfKit::Document &doc, const QSet<QChar> &letters)
{
    double w = 0;
    for (const QChar c : letters)
        w = qMax(w, doc.stringWidth(QString(c)));
    return w;
}

} // namespace

bool isWholeNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[-+\\x{2212}]?[0-9][0-9'\\x{2019} .,:/%-]*$"));
    // A list of numbers ("2024-0012, 2024-0057") or a long run of them is text that may wrap
    // between its numbers; a reference in groups of five is the longest single number a list holds.
    const QString trimmed = text.trimmed();
    if (trimmed.size() > 40 || trimmed.contains(QLatin1String(", ")))
        return false;
    return number.match(trimmed).hasMatch();
}

QByteArray pdf(const PDataListModel &model, const QString &title)
{
    const QList<int> cols = model.visibleDataCols();
    const QList<int> rows = model.visibleRows();

    const PdfKit::TextFaces fonts = PdfKit::textFaces();
    PdfKit::Document doc;
    doc.setCompression(true);
    doc.init();

    // Each column's natural width (its widest line, title in bold) and the narrowest it may
    // become (its widest number, which is never broken), measured at 8 pt; widths scale with
    // the font size.
    const int n = cols.size();
    QVector<double> natural(n, 0.0), byWord(n, 0.0), byLetter(n, 0.0);
    for (int i = 0; i < n; ++i) {
        const QString heading = model.column(cols.at(i)).title;
        doc.setFont(fonts.bold, fonts.encoding, kFontSize);
        natural[i] = widestLine(doc, heading);
        byWord[i] = narrowest(doc, heading, nullptr);
        doc.setFont(fonts.regular, fonts.encoding, kFontSize);
        for (int r : rows) {
            const QString cell = model.cellText(r, cols.at(i));
            natural[i] = qMax(natural[i], widestLine(doc, cell));
            byWord[i] = qMax(byWord[i], narrowest(doc, cell, nullptr));
        }
        natural[i] += 2 * kPadding;
        byWord[i] += 2 * kPadding;
    }
    double naturalTotal = 0, byWordTotal = 0;
    for (int i = 0; i < n; ++i) {
        naturalTotal += natural.at(i);
        byWordTotal += byWord.at(i);
    }

    // A list too wide for the upright page is laid out across; one still too wide gets a smaller
    // font, down to 6 pt, and then its texts wrap; only when its numbers alone do not fit does
    // the font shrink further. No column is ever left out.
    const bool across = naturalTotal > 595 - 2 * kMargin;
    const double pageWidth = across ? 842 : 595;
    const double pageHeight = across ? 595 : 842;
    const QString box = across ? QStringLiteral("0 0 842 595") : QStringLiteral("0 0 595 842");
    const double available = pageWidth - 2 * kMargin;
    double scale = 1;
    if (naturalTotal > available)
        scale = qMax(6.0 / kFontSize, available / naturalTotal);
    // Words stay whole while they fit; otherwise they may break between letters.
    const bool wholeWords = byWordTotal * scale <= available;
    double byLetterTotal = 0;
    if (!wholeWords) {
        for (int i = 0; i < n; ++i) {
            QSet<QChar> titleLetters, cellLetters;
            const QString heading = model.column(cols.at(i)).title;
            doc.setFont(fonts.bold, fonts.encoding, kFontSize);
            byLetter[i] = narrowest(doc, heading, &titleLetters);
            byLetter[i] = qMax(byLetter.at(i), widestLetter(doc, titleLetters));
            doc.setFont(fonts.regular, fonts.encoding, kFontSize);
            for (int r : rows)
                byLetter[i] = qMax(byLetter.at(i), narrowest(doc, model.cellText(r, cols.at(i)), &cellLetters));
            byLetter[i] = qMax(byLetter.at(i), widestLetter(doc, cellLetters)) + 2 * kPadding;
            byLetterTotal += byLetter.at(i);
        }
    }
    const QVector<double> &least = wholeWords ? byWord : byLetter;
    const double leastTotal = wholeWords ? byWordTotal : byLetterTotal;
    if (leastTotal * scale > available)
        scale = available / leastTotal;
    const double fontSize = kFontSize * scale;
    QVector<double> widths(n, 0.0);
    if (naturalTotal * scale <= available) {
        for (int i = 0; i < n; ++i)
            widths[i] = natural.at(i) * scale;
    } else {
        // Every column keeps its narrowest width; the rest of the page is shared in proportion
        // to what each column would need beyond it.
        const double spare = available - leastTotal * scale;
        const double wanted = (naturalTotal - leastTotal) * scale;
        for (int i = 0; i < n; ++i) {
            const double extra = (natural.at(i) - least.at(i)) * scale;
            widths[i] = least.at(i) * scale + (wanted > 0 ? spare * extra / wanted : 0);
        }
    }
    // The padding was measured at 8 pt and scales with the widths.
    const double padding = kPadding * scale;
    const double lineHeight = fontSize * 1.3;
    const double rowGap = fontSize * 0.3;

    int page = 1;
    doc.pageInit(page, 0, box, box);
    double y = pageHeight - kMargin;

    // Draws one cell's lines (already wrapped) from the baseline y downwards.
    auto drawLine = [&](double x, double baseline, int i, const QString &line) {
        const QString shown = fitted(doc, line, widths.at(i) - 2 * padding);
        const Qt::Alignment a = alignFromQt3(model.column(cols.at(i)).cellAlign);
        if (a & Qt::AlignRight)
            doc.textAligned(x + widths.at(i) - padding, baseline, 0, 2, shown);
        else if (a & Qt::AlignHCenter)
            doc.textAligned(x + widths.at(i) / 2, baseline, 0, 1, shown);
        else
            doc.text(x + padding, baseline, 0, shown);
    };
    // A row of cells, each wrapped within its column; a row taller than the rest of the page
    // goes on on the next page below the repeated titles.
    std::function<void()> drawTitles;
    auto drawRow = [&](const QStringList &cells, bool titles) {
        QVector<QStringList> lines(n);
        int height = 1;
        for (int i = 0; i < n; ++i) {
            lines[i] = wrapped(doc, cells.at(i), widths.at(i) - 2 * padding);
            height = qMax(height, lines.at(i).size());
        }
        for (int k = 0; k < height; ++k) {
            if (!titles && y < kMargin) {
                doc.endText();
                doc.pageInit(++page, 0, box, box);
                y = pageHeight - kMargin;
                doc.beginText();
                drawTitles();
            }
            double x = kMargin;
            for (int i = 0; i < n; ++i) {
                if (k < lines.at(i).size())
                    drawLine(x, y, i, lines.at(i).at(k));
                x += widths.at(i);
            }
            y -= lineHeight;
        }
        y -= rowGap;
    };
    QStringList headings;
    for (int dc : cols)
        headings.append(model.column(dc).title);
    drawTitles = [&]() {
        doc.setFont(fonts.bold, fonts.encoding, fontSize);
        drawRow(headings, true);
        doc.endText();
        doc.setLineWidth(0.5);
        doc.rect(kMargin, y + rowGap + lineHeight - fontSize * 0.35, available, 0.01);
        doc.stroke();
        y -= rowGap;
        doc.beginText();
        doc.setFont(fonts.regular, fonts.encoding, fontSize);
    };

    doc.beginText();
    doc.setFont(fonts.bold, fonts.encoding, 12);
    doc.text(kMargin, y, 0, title);
    y -= 24;
    drawTitles();
    for (int r : rows) {
        QStringList cells;
        for (int dc : cols)
            cells.append(model.cellText(r, dc));
        drawRow(cells, false);
    }
    doc.endText();
    doc.finalizeAll();
    return doc.buffer();
}

} // namespace ListExport
