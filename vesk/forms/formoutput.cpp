// What a form hands out when it is printed or exported: printed rows, page breaks, HTML texts.
#include "formoutput.h"

namespace FormOutput {

namespace {

// Form values go into rich text; a "<" in a name must show as such and not start a tag.
QString html(const QString &text)
{
    return text.toHtmlEscaped();
}

// Opens the page and the outer table and stops inside its first row, so the caller has to go on
// with a cell. titleTag is put in as it stands, once to open and once to close, and must be a bare
// tag name; the title itself is escaped.
QString tableOpening(const QString &title, const QString &titleTag)
{
    if (title.isEmpty())
        return QStringLiteral("<html><body><center><table border=0 cellspacing=0><tr>");
    return QStringLiteral("<html><body><p><center><") + titleTag + QLatin1Char('>') + html(title)
           + QStringLiteral("</") + titleTag
           + QStringLiteral("><br>&nbsp;</p><center><table border=0 cellspacing=0><tr>");
}

} // namespace

QList<FormPrintRow> printRows(const QList<FormOutputLine> &lines, bool withoutContent,
                              bool skipEmpty)
{
    QList<FormPrintRow> rows;
    QString previousGroup;
    for (const FormOutputLine &line : lines) {
        // previousGroup starts empty, so leading lines without a group get no heading. Only
        // neighbours are compared: the groups A, B, A give three headings.
        if (line.group != previousGroup)
            rows.append({FormPrintRow::Heading, line.group, QString()});
        previousGroup = line.group;
        // The heading was added before this test, so a group whose lines are all skipped leaves a
        // bare heading for the loop below to drop. The test reads the real value even when
        // withoutContent blanks it in print.
        if (skipEmpty && line.value.trimmed().isEmpty())
            continue;
        rows.append({FormPrintRow::Line, withoutContent ? QString() : line.value,
                     line.label + QStringLiteral(": ")});
    }
    // i stays put after a removal, because the row that moved up may itself stand before another
    // heading: headings A, B, C and a line shrink to C and the line.
    for (int i = 0; i + 1 < rows.size();) {
        if (rows.at(i).kind == FormPrintRow::Heading && rows.at(i + 1).kind == FormPrintRow::Heading)
            rows.removeAt(i);
        else
            ++i;
    }
    if (rows.size() > 1 && rows.last().kind == FormPrintRow::Heading)
        rows.removeLast();
    return rows;
}

int rowsPerPage(int pageHeight, int dpi, bool hasTitle)
{
    // Both sizes are cut to whole pixels. At 300 dpi and a height of 3508 the margin is 236 and
    // the row 66; (3508 - 472) / 66 = 46, less one gives 45, with a title 42.
    const int margin = int(dpi * 20 / 25.4);
    const int rowHeight = int(dpi * 5.6 / 25.4);
    // Below 5 dpi a row is cut to 0 pixels, which must not reach the division.
    if (rowHeight <= 0)
        return 0;
    int perPage = (pageHeight - 2 * margin) / rowHeight - 1;
    if (hasTitle)
        perPage -= 3;
    return perPage;
}

int paginate(QList<FormPrintRow> &rows, int perPage)
{
    if (perPage <= 0)
        return 0;
    // With one row per page every inserted row would itself end a page again.
    if (perPage >= 2) {
        QString currentHeading;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).kind == FormPrintRow::Heading)
                currentHeading = rows.at(i).value;
            if ((i + 1) % perPage != 0)
                continue;
            if (rows.at(i).kind == FormPrintRow::Heading) {
                // The blank row takes the last place of the page and pushes the heading to i + 1,
                // the first row of the next page. A heading without text stays where it is.
                if (!rows.at(i).value.isEmpty())
                    rows.insert(i, {FormPrintRow::Line, QString(), QString()});
            } else if (!currentHeading.isEmpty() && i + 1 < rows.size()
                       && rows.at(i + 1).kind == FormPrintRow::Line) {
                rows.insert(i + 1, {FormPrintRow::Heading, currentHeading, QString()});
            }
        }
    }
    return (rows.size() + perPage - 1) / perPage;
}

QString pageHtml(const QString &title, const QList<FormPrintRow> &rows, int from, int to)
{
    QString text = tableOpening(title, QStringLiteral("h3"));
    text += QStringLiteral("<td><table border=1 cellspacing=0>");
    // The check against rows.size() allows a full page's range for a last page that is only partly
    // filled.
    for (int i = from; i < to && i < rows.size(); ++i) {
        const FormPrintRow &row = rows.at(i);
        if (row.kind == FormPrintRow::Heading) {
            text += i == from ? QStringLiteral("<tr bgcolor=#DDDDDD><td></td><td>")
                              : QStringLiteral("<tr bgcolor=#DDDDDD><td bgcolor=#DDDDDD></td>"
                                               "<td bgcolor=#DDDDDD>");
            text += html(row.value) + QStringLiteral("</td></tr>");
        } else {
            // printRows has already put the colon into the label; htmlTable reads the plain lines
            // and adds its own.
            text += QStringLiteral("<tr><td align=right>") + html(row.label)
                    + QStringLiteral("</td><td>") + html(row.value) + QStringLiteral("</td></tr>");
        }
    }
    text += QStringLiteral("</table></td></tr></table></body></html>");
    return text;
}

QString htmlTable(const QString &title, const QList<FormOutputLine> &lines)
{
    QString text = tableOpening(title, QStringLiteral("b"));
    text += QStringLiteral("<td><table border=1 cellspacing=3>");
    QString previousGroup;
    for (int i = 0; i < lines.size(); ++i) {
        const FormOutputLine &line = lines.at(i);
        if (line.group != previousGroup) {
            if (i > 0)
                text += QStringLiteral("<tr><td colspan=2>&nbsp;</td></tr>");
            text += QStringLiteral("<tr bgcolor=#DDDDDD><td></td><td>&nbsp;") + html(line.group)
                    + QStringLiteral("</td></tr>");
        }
        previousGroup = line.group;
        text += QStringLiteral("<tr><td align=right>") + html(line.label)
                + QStringLiteral(":&nbsp;</td><td>&nbsp;") + html(line.value)
                + QStringLiteral("</td></tr>");
    }
    // The inner table stays open, as the programs reading the file have always been given it.
    text += QStringLiteral("</tr></table></body></html>");
    return text;
}

} // namespace FormOutput
