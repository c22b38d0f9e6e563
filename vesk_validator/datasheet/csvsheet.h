// DATA::CsvSheet: a semicolon CSV text as the lines and cells of a data sheet.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace DATA {

// A semicolon CSV text, split in one pass. Semicolons and tabs separate cells. Lines end at line
// feeds, and every carriage return is dropped; a text without line feeds ends its lines at
// carriage returns. Every line is kept, empty ones too. A cell that starts with a double quote
// runs to the closing quote, also over line ends (one record, as RFC 4180 reads it), "" inside
// standing for one quote and a tab or line end (CR LF) for a blank, semicolons inside kept; what
// follows the closing quote up to the next separator is added as it stands. A quote not closed
// before the end of the text is an ordinary character. A quoted cell that runs over more than
// 20 line ends, or holds separators on one of its further lines, may well open with a stray
// quote that swallows records: it is noted (longQuoteLine), and when the text is read
// with longQuotesAsText its opening quote is an ordinary character instead. Then a cell that is
// a real date yyyy-MM-dd becomes dd.MM.yyyy.
struct CsvSheet
{
    // The line with the most cells among the first twenty (the first of equals), its quotes
    // resolved but its dates as read. It heads the sheet as its titles and comes back among the
    // lines as a data row.
    QStringList titleCells;
    // Every line of the text with its cells rewritten; without the empty ones (one empty cell)
    // unless withEmptyLines.
    QList<QStringList> lines;
    bool withEmptyLines = true;
    // Titles and cells hold nothing but white space.
    bool blank = true;
    // The text line (from 1) where the first quoted cell running over many lines opens, 0 when
    // there is none (or longQuotesAsText read it as text), and the line ends inside that cell.
    int longQuoteLine = 0;
    int longQuoteLineEnds = 0;
    // The text lines where a quoted cell over line ends opens in a record that came out wider
    // than the title line (a stray quote that merged records): asked about as a long one.
    QList<int> wideQuoteLines;
};

// keepEmptyLines false leaves the empty lines out, which a flat sheet drops anyway.
CsvSheet readCsvSheet(const QString &text, bool keepEmptyLines = true,
                      bool longQuotesAsText = false);

// The sheet text (line 1 titles, TAB between cells, LF between lines) of a CSV sheet read with
// its empty lines: the title line, then every line.
QString csvSheetText(const CsvSheet &csv);

// The titles and data rows a flat sheet takes from a CSV sheet: its non-empty lines (a line is
// empty when it is one empty cell), the title line first. Leaves `csv` without lines. False for
// a blank sheet. *titleLineIsFirstRow (when given) tells whether the first row is the title
// line itself (the saver leaves it out then) rather than a data row equal to the titles.
bool takeCsvTable(CsvSheet &csv, QStringList *titles, QList<QStringList> *rows,
                  bool *titleLineIsFirstRow = nullptr);

} // namespace DATA
