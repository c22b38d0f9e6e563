// The list files of the bookkeeping window.
#include "listfile.h"

namespace {

// Turns booking rows into TAB-separated text and back. Both writers send each cell through the
// same cleaning and joining, so a TAB or line feed in a row's line is a separator, and the parser
// can split on them without any quoting. The price is that a line break within a cell does not
// survive: "Miete", line feed, "April" comes back as "Miete April". The parser judges by the first
// line whether titles are present, then evens out width, account order and amounts row by row.
QString listFileCell(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text.simplified();
}

QString listFileLine(const Bookkeeping::Row &row)
{
    QStringList cells;
    cells.reserve(row.size());
    for (const QString &c : row)
        cells.append(listFileCell(c));
    return cells.join(QLatin1Char('\t'));
}

} // namespace

namespace Bookkeeping {

QString listFileText(const QStringList &titles, const Rows &rows)
{
    QStringList lines;
    QStringList head;
    for (QString t : titles) {
        t.remove(QLatin1Char('\n'));
        t.remove(QLatin1Char('\r'));
        t.remove(QLatin1Char('\t'));
        head.append(t);
    }
    lines.append(head.join(QLatin1Char('\t')));
    for (const Row &row : rows)
        lines.append(listFileLine(row));
    return lines.join(QLatin1Char('\n'));
}

QString exportFileText(const Rows &rows, const QVector<bool> &hidden)
{
    QString text;
    for (int i = 0; i < rows.size(); ++i) {
        // value() gives false past the end of hidden, so a row without a flag of its own is
        // written.
        if (hidden.value(i))
            continue;
        text += listFileLine(rows.at(i));
        if (i < rows.size() - 1)
            text += QStringLiteral("\r\n");
    }
    return text;
}

bool parseListFile(const QString &text, int columns, Rows *rows)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Files of other programs may end their lines CR LF.
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A list file begins with the column titles; an export file (and the list of another
    // program) with its first booking, which must not be taken for titles.
    const QStringList head = lines.first().split(QLatin1Char('\t'));
    const bool titled = head.first().trimmed().compare(QLatin1String("Datum"), Qt::CaseInsensitive)
                            == 0
                        || head.value(1).trimmed().compare(QLatin1String("Text"),
                                                           Qt::CaseInsensitive)
                               == 0;
    // A titled text needs a line below the titles, an untitled one a first line that is not blank.
    // On false, *rows keeps what it held.
    if (titled ? lines.size() < 2 : lines.first().trimmed().isEmpty())
        return false;
    rows->clear();
    const bool swapped = titled && head.value(7).toLower().contains(QLatin1String("haben"))
                         && head.value(8).toLower().contains(QLatin1String("soll"));
    // Wide enough for both account fields even when the caller asks for fewer columns, since the
    // exchange below indexes them directly.
    const int width = qMax(columns, int(KontoHaben) + 1);
    for (int i = titled ? 1 : 0; i < lines.size(); ++i) {
        Row fields = padded(lines.at(i).split(QLatin1Char('\t')), width);
        if (swapped)
            fields.swapItemsAt(KontoSoll, KontoHaben);
        if (!withoutBlanks(fields.at(BetragAvis)).isEmpty()) {
            fields[Gutschrift].clear();
            fields[Lastschrift].clear();
        }
        rows->append(fields);
    }
    return true;
}

} // namespace Bookkeeping
