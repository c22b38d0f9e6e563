// Writing and reading the presence list file of the day clinic.
#include "presencelist.h"

#include <QHash>
#include <QTextCodec>

namespace {

// Writes the two-character forms that presenceListUnescaped turns back. The backslash has to be
// escaped as well: a value holding a backslash followed by "t" would otherwise be read back as a
// tab. Values with none of the four characters are returned as they are.
QString presenceListEscaped(const QString &value)
{
    if (!value.contains(QLatin1Char('\t')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\\')))
        return value;
    QString out;
    out.reserve(value.size() + 4);
    for (const QChar c : value) {
        if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    return out;
}

// The reverse of presenceListEscaped; a backslash before any other character stays as it is.
QString presenceListUnescaped(const QString &field)
{
    if (!field.contains(QLatin1Char('\\')))
        return field;
    QString out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // After the last character next is a null QChar, so a backslash at the very end matches
        // none of the pairs and is kept.
        const QChar next = i + 1 < field.size() ? field.at(i + 1) : QChar();
        if (c != QLatin1Char('\\')) {
            out += c;
        } else if (next == QLatin1Char('t')) {
            out += QLatin1Char('\t');
            ++i;
        } else if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
            ++i;
        } else if (next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
            ++i;
        } else if (next == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            // Skips the second backslash of the pair, so that it cannot start another one: two
            // backslashes followed by "t" give one backslash and a "t", not a tab.
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The fields of a line: the text before each tab (the text after the last one is no field).
QStringList presenceListFields(const QString &line)
{
    // "a", tab, "b", tab splits into "a", "b" and an empty rest, which is dropped. A line without
    // a tab has no fields at all.
    QStringList fields = line.split(QLatin1Char('\t'));
    fields.removeLast();
    return fields;
}

} // namespace

namespace DayClinic {

// The titles decide the number of columns: a shorter row is filled up with empty values, and
// values beyond the last title are not written.
QString presenceListText(const QStringList &titles, const QList<QStringList> &rows)
{
    const QString tab = QStringLiteral("\t");
    const QString crlf = QStringLiteral("\r\n");
    QString out;
    for (const QString &title : titles)
        out += presenceListEscaped(title) + tab;
    out += crlf;
    for (const QStringList &row : rows) {
        for (int c = 0; c < titles.size(); ++c)
            out += presenceListEscaped(row.value(c)) + tab;
        out += crlf;
    }
    return out;
}

QByteArray presenceListBytes(const QString &text)
{
    QTextCodec *local = QTextCodec::codecForLocale();
    if (local->canEncode(text))
        return local->fromUnicode(text);
    return QByteArray("\xef\xbb\xbf") + text.toUtf8();
}

QString presenceListFromBytes(const QByteArray &bytes)
{
    // The byte order mark selects the UTF codec; without one the bytes are taken as the local
    // encoding, the counterpart of the choice in presenceListBytes.
    return QTextCodec::codecForUtfText(bytes, QTextCodec::codecForLocale())->toUnicode(bytes);
}

PresenceRows readPresenceList(const QString &text, const QStringList &titles)
{
    PresenceRows result;
    // Splitting at the line feed and then removing a carriage return at the end accepts lines
    // ending in LF alone as well as CR LF. Breaks inside values are still escaped here and cannot
    // split a row.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // Drops the empty rest after the last line end and blank lines; a row with empty values still
    // has its tabs and stays.
    lines.removeAll(QString());
    if (lines.isEmpty())
        return result;
    const QStringList fileTitles = presenceListFields(lines.first());
    // Each column of the file in the grid column of the same title; a title standing twice
    // ("WE") takes its occurrences in order.
    QList<int> columnOf;
    if (fileTitles == titles) {
        for (int c = 0; c < titles.size(); ++c)
            columnOf << c;
    } else {
        QHash<QString, int> seen;
        for (const QString &title : fileTitles) {
            const QString t = presenceListUnescaped(title).trimmed();
            // The number of equal titles met before in the file. For the second "WE" skip is 1:
            // the first "WE" of the grid only lowers it to 0, the next one is taken. One "WE" more
            // than the grid has finds no column and ends in the error below.
            int skip = seen[t]++;
            int found = -1;
            for (int c = 0; c < titles.size() && found < 0; ++c) {
                if (titles.at(c).trimmed() == t && skip-- == 0)
                    found = c;
            }
            if (found < 0) {
                result.error = QStringLiteral("die Spalte \"%1\" gehört nicht zu dieser Periode")
                                   .arg(title.trimmed());
                return result;
            }
            columnOf << found;
        }
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = presenceListFields(lines.at(i));
        if (fields.size() != fileTitles.size()) {
            result.error = QStringLiteral("Zeile %1 hat %2 statt %3 Spalten")
                               .arg(i + 1)
                               .arg(fields.size())
                               .arg(fileTitles.size());
            // The rows read so far are given up too, so that a caller gets the whole list or none
            // of it.
            result.rows.clear();
            return result;
        }
        // Starts with an empty value per grid column, so that a column the file leaves out stays
        // empty and the others keep their places.
        QStringList row;
        for (int c = 0; c < titles.size(); ++c)
            row << QString();
        for (int f = 0; f < fields.size(); ++f)
            row[columnOf.at(f)] = presenceListUnescaped(fields.at(f));
        // The second line is the grid's row 0 with its day names, written by the grid as well.
        if (i == 1 && row.value(0).trimmed().isEmpty())
            continue;
        result.rows << row;
    }
    return result;
}

} // namespace DayClinic
