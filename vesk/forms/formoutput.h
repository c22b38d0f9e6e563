// What a form hands out when it is printed, exported to Word or Excel or shown as a PDF: the
// printed rows with their page breaks and the HTML texts of the pages and of the export table.
#pragma once

#include <QList>
#include <QString>

// One input line as every output reads it: group, label and value, all stripped, dates already
// shown as dd.MM.yyyy.
struct FormOutputLine
{
    QString group;
    QString label;
    QString value;
};

// One printed row: a group heading (kind 0, value = group text) or a line (kind 1).
struct FormPrintRow
{
    enum Kind { Heading = 0, Line = 1 };
    int kind = Line;
    QString value;
    QString label;
    bool operator==(const FormPrintRow &other) const
    {
        return kind == other.kind && value == other.value && label == other.label;
    }
};

namespace FormOutput {

// The rows of a printout: a heading wherever the group changes, then one row per line with the
// label followed by ": ". withoutContent prints empty values; skipEmpty leaves out lines whose
// value is empty. Headings directly followed by headings are dropped, and a heading at the end
// when more than one row exists.
QList<FormPrintRow> printRows(const QList<FormOutputLine> &lines, bool withoutContent,
                              bool skipEmpty);

// Rows per page for a page of pageHeight device pixels at dpi: the page less 20 mm above and
// below, in rows of 5.6 mm, less one, less three more for a title. 0 or less: nothing fits.
int rowsPerPage(int pageHeight, int dpi, bool hasTitle);

// Inserts the page-break rows for pages of perPage rows: a heading that would be the last row
// of a page moves to the next page behind an empty line row, and a group that goes on after a
// page end gets its heading repeated at the top of the next page. Returns the number of pages.
int paginate(QList<FormPrintRow> &rows, int perPage);

// The rich text of one printed page holding rows[from .. to - 1].
QString pageHtml(const QString &title, const QList<FormPrintRow> &rows, int from, int to);

// The HTML table handed to Word and Excel.
QString htmlTable(const QString &title, const QList<FormOutputLine> &lines);

} // namespace FormOutput
