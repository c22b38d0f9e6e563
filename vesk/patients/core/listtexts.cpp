// The text and HTML forms of a list export and the web phone-directory addresses.
#include "listtexts.h"

#include "platformnames.h"

#include <QLocale>

namespace ListTexts {

namespace {

// HTML-escaped, and every character past Latin-1 as a numeric reference, so that the Latin-1
// file Word reads keeps it.
QString listTextsHtmlCell(const QString &text)
{
    const QString escaped = text.toHtmlEscaped();
    QString out;
    out.reserve(escaped.size());
    for (int i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c.unicode() <= 0xFF) {
            out += c;
            continue;
        }
        uint code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < escaped.size() && escaped.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, escaped.at(++i));
        out += QStringLiteral("&#") + QString::number(code) + QLatin1Char(';');
    }
    return out;
}

// A cell of the text form on one line: line breaks and tabs would start another row or column
// in Excel, so they become blanks (a CR LF pair one blank).
QString oneLineCell(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &c : out) {
        const ushort u = c.unicode();
        if (u == '\n' || u == '\r' || u == '\t' || u == '\v' || u == '\f' || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return out;
}

// Cuts the white space at the end of the text, as trimmed() cuts it there, without copying what
// stays: every character is cut at most once over a whole export.
void chopTrailingSpace(QString &out)
{
    int end = out.size();
    while (end > 0 && out.at(end - 1).isSpace())
        --end;
    out.truncate(end);
}

} // namespace

QString titleLine(const QString &caption, const QDate &today)
{
    return caption + QStringLiteral(" vom ")
           + QLocale(QLocale::German, QLocale::Switzerland).toString(today, QStringLiteral("d. MMMM yyyy"));
}

QString text(const Snapshot &list, const QDate &today)
{
    QString out = oneLineCell(titleLine(list.caption, today)) + QStringLiteral("\n\n");
    for (const QString &title : list.titles)
        out += oneLineCell(title) + QLatin1Char('\t');
    // The whole text so far is stripped before each line feed: this drops the trailing TAB and
    // trailing empty cells, and a row of empty cells together with the line feed before it. The
    // start is stripped once here; afterwards only the end can change.
    out = out.trimmed() + QLatin1Char('\n');
    for (const QStringList &row : list.rows) {
        for (const QString &cell : row) {
            out += oneLineCell(cell);
            out += QLatin1Char('\t');
        }
        chopTrailingSpace(out);
        out += QLatin1Char('\n');
    }
    return out;
}

QString html(const Snapshot &list, const QDate &today)
{
    QString out = QStringLiteral("<html><body><p><b>")
                  + listTextsHtmlCell(titleLine(list.caption, today))
                  + QStringLiteral("</b></p><table border=1><tr>");
    for (const QString &title : list.titles)
        out += QStringLiteral("<td bgcolor=#AAAAAA><b>") + listTextsHtmlCell(title)
               + QStringLiteral("</b></td>");
    out += QStringLiteral("</tr>");
    for (int r = 0; r < list.rows.size(); ++r) {
        out += r % 2 == 0 ? QStringLiteral("<tr bgcolor=#FFFFFF>") : QStringLiteral("<tr bgcolor=#E8E8E8>");
        for (const QString &cell : list.rows.at(r))
            out += QStringLiteral("<td>") + listTextsHtmlCell(cell) + QStringLiteral("</td>");
        out += QStringLiteral("</tr>");
    }
    return out + QStringLiteral("</table></body></html>");
}

QByteArray excelBytes(const QString &text)
{
    QByteArray out("\xff\xfe", 2);
    out.reserve(2 + 2 * text.size());
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QString personSearch(const QString &firstName, const QString &name, const QString &postalCode,
                     const QString &place)
{
    QString query = QStringLiteral("/de/q?what=") + firstName + QLatin1Char('+') + name;
    if (postalCode.size() > 1)
        query += QStringLiteral("&where=") + postalCode;
    else if (place.size() > 1)
        query += QStringLiteral("&where=") + place;
    return query;
}

QString placeSearch(const QString &postalCode, const QString &place, const QString &street)
{
    QString query = QStringLiteral("/de/q?where=");
    if (postalCode.size() > 1)
        query += postalCode;
    else if (place.size() > 1)
        query += place;
    if (street.size() > 3)
        query += QLatin1Char('+') + street;
    return query;
}

} // namespace ListTexts
