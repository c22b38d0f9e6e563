// Exports a table of 1,000 rows and 7 columns to PDF through P5::TableView, and draws the same
// table (same pages, cells, fills, borders, texts and page numbers) straight with libharu;
// prints the times and their ratio.
#include "tabledata.h"
#include "tableview.h"

#include <hpdf.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// kCols has to match the number of texts in a row and of titles, because the drawing loops use it
// to index both.
const int kRows = 1000;
const int kCols = 7;
const int kRuns = 5;

// Values come from the row number alone, so each start exports the same table. Row 1 has the
// number 100001, the date 02.02.2011 and the amount 79.19. Every third row, beginning with row 0,
// is "bezahlt".
QList<QStringList> makeRows()
{
    QList<QStringList> rows;
    for (int r = 0; r < kRows; ++r)
        rows.append({QString::number(100000 + r), QStringLiteral("Muster %1").arg(r % 97),
                     QStringLiteral("Vorname %1").arg(r % 31),
                     QStringLiteral("%1.%2.20%3").arg(1 + r % 28, 2, 10, QLatin1Char('0'))
                         .arg(1 + r % 12, 2, 10, QLatin1Char('0')).arg(10 + r % 15),
                     QString::number((r * 7919) % 100000 / 100.0, 'f', 2),
                     QStringLiteral("Krankenkasse %1").arg(r % 13),
                     r % 3 ? QStringLiteral("offen") : QStringLiteral("bezahlt")});
    return rows;
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// libharu passes on the pointer given to HPDF_New(), here the address of the variable with the
// document handle. Resetting the error lets the calls after it go on working.
void ignoreErrors(HPDF_STATUS, HPDF_STATUS, void *data)
{
    HPDF_ResetError(*static_cast<HPDF_Doc *>(data));
}

// The same layout as the export: widths from the widest text, rows of the line spacing.
void bareLibharu(const QList<QStringList> &rows, const QStringList &titles, const QFont &font,
                 const QString &file)
{
    // The metrics come from the font of the view, so the column widths are worked out from the
    // same font. A font sized in pixels reports a point size of -1 and is drawn with 10.
    const QFontMetrics fm(font);
    const int ls = fm.lineSpacing();
    const int size = font.pointSize() > 0 ? font.pointSize() : 10;
    QVector<int> widths(kCols, 0);
    int total = 0;
    // Only the cell texts are measured here; the titles do not widen a column.
    for (int c = 0; c < kCols; ++c) {
        for (const QStringList &row : rows)
            widths[c] = qMax(widths.at(c), fm.horizontalAdvance(row.at(c)));
        total += widths.at(c);
    }
    // Up to a total of 555 the table goes on an upright A4 page, above that on a landscape one.
    const bool landscape = total > 555;
    const double pageW = landscape ? 842 : 595, pageH = landscape ? 595 : 842;
    // Narrow tables share the free space on both sides: a total of 451 starts at (575 - 451) / 2 +
    // 20 = 82. From 552 to 555 upright, and above 798 in landscape, the table simply starts at 20.
    const double x0 = total <= 551 ? (575 - total) / 2 + 20 : total <= 555 ? 20
                      : total <= 798 ? (822 - total) / 2 + 20 : 20;

    // The variable must exist before the document does, since its address goes to the error
    // handler.
    HPDF_Doc pdf = nullptr;
    pdf = HPDF_New(ignoreErrors, &pdf);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Font helvetica = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
    QList<HPDF_Page> pages;
    // The pages are remembered because their numbers can be written only when the total is known.
    // The handles belong to the document and end with it.
    auto newPage = [&]() {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, HPDF_REAL(pageW));
        HPDF_Page_SetHeight(page, HPDF_REAL(pageH));
        pages.append(page);
        return page;
    };
    auto text = [&](HPDF_Page page, double x, double y, const QString &t) {
        HPDF_Page_BeginText(page);
        HPDF_Page_SetGrayFill(page, 0);
        HPDF_Page_SetFontAndSize(page, helvetica, HPDF_REAL(size));
        // Latin-1 gives one byte per character, as the single-byte font encoding expects. The
        // temporary byte array lives until the call has returned.
        HPDF_Page_TextOut(page, HPDF_REAL(x), HPDF_REAL(y), t.toLatin1().constData());
        HPDF_Page_EndText(page);
    };
    // The rectangle is set twice because filling uses up the current path, which leaves nothing
    // for the stroke. The height may be negative, and the cell then extends downwards from y.
    auto cell = [&](HPDF_Page page, double x, double y, double w, double h, double r, double g,
                    double b) {
        HPDF_Page_SetLineWidth(page, 0);
        HPDF_Page_SetRGBFill(page, HPDF_REAL(r), HPDF_REAL(g), HPDF_REAL(b));
        HPDF_Page_Rectangle(page, HPDF_REAL(x), HPDF_REAL(y), HPDF_REAL(w), HPDF_REAL(h));
        HPDF_Page_Fill(page);
        HPDF_Page_SetGrayStroke(page, 0);
        HPDF_Page_Rectangle(page, HPDF_REAL(x), HPDF_REAL(y), HPDF_REAL(w), HPDF_REAL(h));
        HPDF_Page_Stroke(page);
    };
    // For the titles y is the lower edge of the row, while data rows hang below their y. The first
    // data row can therefore start at the same y without a gap or an overlap.
    auto titleRow = [&](HPDF_Page page, double y) {
        double x = x0;
        for (int c = 0; c < kCols; ++c) {
            cell(page, x, y, widths.at(c), ls, 0.8, 0.8, 1.0);
            text(page, x + 2, y + 3, titles.at(c));
            x += widths.at(c);
        }
    };
    HPDF_Page page = newPage();
    text(page, pageW / 2 - 40, pageH - 30, QStringLiteral("Rechnungen (13.12.2026)"));
    // PDF heights count from the bottom, so moving down means subtracting. The first page leaves
    // one line more than the later ones, for the heading.
    double y = pageH - 30 - 2 * ls;
    titleRow(page, y);
    for (int r = 0; r < kRows; ++r) {
        // A row may come down to 35 but not below. With a line spacing of 15, a row at y = 50
        // still fits, and one at 49 goes to a new page with its own title row.
        if (y - ls < 35) {
            page = newPage();
            y = pageH - 30 - ls;
            titleRow(page, y);
        }
        double x = x0;
        for (int c = 0; c < kCols; ++c) {
            if (r % 2 == 0)
                cell(page, x, y, widths.at(c), -ls, 250 / 255.0, 250 / 255.0, 220 / 255.0);
            else
                cell(page, x, y, widths.at(c), -ls, 205 / 255.0, 200 / 255.0, 200 / 255.0);
            text(page, x + 2, y - ls + 3, rows.at(r).at(c));
            x += widths.at(c);
        }
        y -= ls;
    }
    // No colour is set here, because the last cell text on each page left the fill colour black.
    for (int p = 0; p < pages.size(); ++p) {
        HPDF_Page_BeginText(pages.at(p));
        HPDF_Page_SetFontAndSize(pages.at(p), helvetica, 8);
        HPDF_Page_TextOut(pages.at(p), HPDF_REAL(pageW - 60), 35,
                          QStringLiteral("%1/%2").arg(p + 1).arg(pages.size()).toLatin1().constData());
        HPDF_Page_EndText(pages.at(p));
    }
    HPDF_SaveToFile(pdf, QFile::encodeName(file).constData());
    // This also frees the pages, so the document has to be saved first.
    HPDF_Free(pdf);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    // Files written under a relative name now land in the temporary folder, which is removed at
    // the end of the program.
    QDir::setCurrent(dir.path());
    const QList<QStringList> rows = makeRows();
    const QStringList titles = {"Nummer", "Name", "Vorname", "Datum", "Betrag", "Kasse", "Status"};

    P5::TableData data;
    data.setRows(rows);
    P5::TableView view;
    view.setTableData(&data, false);
    view.adjustColumnWidths(titles, false);
    view.setWindowTitle(QStringLiteral("Rechnungen"));
    view.resize(1000, 700);
    // The view is rendered once without being shown, so that work needed only the first time falls
    // outside the timing.
    view.grab();

    QElapsedTimer timer;
    double own = 1e9, bare = 1e9;
    QString written;
    // Both ways take turns within a run, so a slow phase of the machine affects both. The shortest
    // time of each counts. The time for the bare drawing includes measuring the columns and saving
    // the file.
    for (int run = 0; run < kRuns; ++run) {
        timer.restart();
        written = view.generatePDFtoTempFile();
        own = qMin(own, ms(timer));
        timer.restart();
        bareLibharu(rows, titles, view.font(), dir.filePath(QStringLiteral("bare.pdf")));
        bare = qMin(bare, ms(timer));
    }
    // Without a file the time of the export means nothing, so the program ends with 1 before a
    // ratio is printed.
    if (written.isEmpty()) {
        out << "the export wrote no file\n";
        return 1;
    }
    auto line = [&out](const QString &what, double value) {
        out << qSetFieldWidth(52) << Qt::left << what << qSetFieldWidth(10) << Qt::right
            << QString::number(value, 'f', 2) << qSetFieldWidth(0) << "\n";
    };
    // The size is that of the last export, rounded down to whole KiB.
    out << "\nPDF export of " << kRows << " rows, " << kCols << " columns ("
        << QFileInfo(written).size() / 1024 << " KiB)\n";
    out << qSetFieldWidth(52) << Qt::left << "operation" << qSetFieldWidth(10) << Qt::right << "ms"
        << qSetFieldWidth(0) << "\n";
    line(QStringLiteral("P5::TableView::generatePDFtoTempFile"), own);
    line(QStringLiteral("bare libharu, same table"), bare);
    // An export of 60 ms against 40 ms gives 1.50. Missing the goal does not change the exit code.
    out << "\nPDF export: TableView / libharu = " << QString::number(own / bare, 'f', 2)
        << " (goal: at most 2)\n";
    out.flush();
    return 0;
}
