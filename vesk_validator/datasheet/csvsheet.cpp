// DATA::CsvSheet: semicolon CSV split into sheet lines in one pass, each cell made once.
#include "csvsheet.h"

#include <algorithm>
#include <vector>

namespace DATA {

namespace {

// The title line is sought among this many lines.
const int kCsvTitleSearchLines = 20;

bool csvsheetAllSpace(const QChar *begin, int length)
{
    return std::all_of(begin, begin + length, [](QChar c) { return c.isSpace(); });
}

// The cell without one enclosing pair of double quotes; a lone double quote becomes empty.
void csvsheetUnquote(const QChar *&begin, int &length)
{
    const QChar quote(QLatin1Char('"'));
    if (length >= 2 && begin[0] == quote && begin[length - 1] == quote) {
        ++begin;
        length -= 2;
    } else if (length == 1 && begin[0] == quote) {
        length = 0;
    }
}

// yyyy-MM-dd, as far as the dashes tell.
bool csvsheetIsDate(const QChar *begin, int length)
{
    return length == 10 && begin[4] == QLatin1Char('-') && begin[7] == QLatin1Char('-');
}

// The cell as the sheet shows it: unquoted, then yyyy-MM-dd turned into dd.MM.yyyy.
QString csvsheetCell(const QChar *begin, int length)
{
    csvsheetUnquote(begin, length);
    if (csvsheetIsDate(begin, length)) {
        QString date(10, Qt::Uninitialized);
        QChar *out = date.data();
        out[0] = begin[8];
        out[1] = begin[9];
        out[2] = QLatin1Char('.');
        out[3] = begin[5];
        out[4] = begin[6];
        out[5] = QLatin1Char('.');
        std::copy(begin, begin + 4, out + 6);
        return date;
    }
    return QString(begin, length);
}

// csvsheetCell(begin, length) == text, without making the cell.
bool csvsheetGives(const QChar *begin, int length, const QString &text)
{
    csvsheetUnquote(begin, length);
    const QChar *t = text.constData();
    if (csvsheetIsDate(begin, length)) {
        return text.size() == 10 && t[0] == begin[8] && t[1] == begin[9] && t[2] == QLatin1Char('.')
               && t[3] == begin[5] && t[4] == begin[6] && t[5] == QLatin1Char('.')
               && std::equal(begin, begin + 4, t + 6);
    }
    return text.size() == length && std::equal(begin, begin + length, t);
}

// Equal cells of a column share one text (a CSV file repeats its dates, places and names over
// and over): a small direct-mapped cache per column, keyed by a hash of the cell as read, keeps
// the text made last for that key. A cell whose text equals it takes it over; any other costs
// one comparison.
class CsvsheetCellCache
{
public:
    // `target` (a cell just appended, still null) receives the cell's text.
    void fill(QString &target, int column, const QChar *begin, int length, uint hash)
    {
        if (length == 0 || column >= kColumns) {
            target = csvsheetCell(begin, length);
            return;
        }
        if (column >= int(columns.size()))
            columns.resize(column + 1);
        std::vector<Slot> &entries = columns[column];
        if (entries.empty())
            entries.resize(kSlots);
        Slot &slot = entries[(hash ^ (hash >> 13)) & (kSlots - 1)];
        if (slot.hash != hash || !csvsheetGives(begin, length, slot.text)) {
            slot.hash = hash;
            slot.text = csvsheetCell(begin, length);
        }
        target = slot.text;
    }

private:
    static const int kColumns = 64;
    static const uint kSlots = 1024;
    struct Slot
    {
        uint hash = 0;
        QString text;
    };
    std::vector<std::vector<Slot>> columns;
};

bool csvsheetIsEmptyLine(const QStringList &cells)
{
    return cells.size() == 1 && cells.first().isEmpty();
}

} // namespace

CsvSheet readCsvSheet(const QString &text, bool keepEmptyLines)
{
    CsvSheet csv;
    csv.withEmptyLines = keepEmptyLines;
    const QChar *const data = text.constData();
    const int size = text.size();
    // With line feeds in the text every carriage return goes, inside a line too; without them a
    // carriage return ends the line.
    const bool lineFeeds = text.contains(QLatin1Char('\n'));
    enum : uchar { CellText, Separator, LineEnd, Dropped };
    uchar kinds[128] = {};
    kinds[uchar(';')] = Separator;
    kinds[uchar('\t')] = Separator;
    kinds[uchar(lineFeeds ? '\n' : '\r')] = LineEnd;
    if (lineFeeds)
        kinds[uchar('\r')] = Dropped;

    QList<QStringList> firstLinesAsRead;
    int titleLine = 0;
    int mostCells = -1;
    int cellsOfLastLine = 1;
    QString filtered; // a cell with carriage returns in it, without them
    CsvsheetCellCache cache;
    int at = 0;
    for (int lineIndex = 0;; ++lineIndex) {
        const bool keepAsRead = lineIndex < kCsvTitleSearchLines;
        QStringList cells;
        cells.reserve(cellsOfLastLine);
        QStringList asRead;
        uchar kind = CellText;
        do {
            const int cellStart = at;
            bool hasDropped = false;
            uint hash = 0;
            kind = CellText;
            for (; at < size; ++at) {
                const ushort code = data[at].unicode();
                if (code < 128 && kinds[code] != CellText) {
                    kind = kinds[code];
                    if (kind != Dropped)
                        break;
                    hasDropped = true;
                }
                hash = hash * 31 + code;
            }
            const QChar *begin = data + cellStart;
            int length = at - cellStart;
            if (hasDropped) {
                // Mostly the CR of a CR LF line end: it only shortens the cell.
                while (length > 0 && begin[length - 1] == QLatin1Char('\r'))
                    --length;
                hasDropped = std::find(begin, begin + length, QLatin1Char('\r')) != begin + length;
            }
            // The cell goes into the list as a null text first and then takes its own: QList
            // has no moving append, and copies would cost each text two changes of its count.
            cells.append(QString());
            QString &cell = cells.last();
            if (hasDropped) {
                filtered = QString(begin, length);
                filtered.remove(QLatin1Char('\r'));
                begin = filtered.constData();
                length = filtered.size();
            }
            cache.fill(cell, cells.size() - 1, begin, length, hash);
            if (csv.blank && !csvsheetAllSpace(cell.constData(), cell.size()))
                csv.blank = false;
            if (keepAsRead)
                asRead.append(QString(begin, length));
            ++at; // past the separator or line end (or the end of the text)
        } while (kind == Separator);
        cellsOfLastLine = cells.size();
        if (keepAsRead) {
            if (cells.size() > mostCells) {
                mostCells = cells.size();
                titleLine = lineIndex;
            }
            firstLinesAsRead.append(asRead);
        }
        if (keepEmptyLines || !csvsheetIsEmptyLine(cells)) {
            csv.lines.append(QStringList());
            csv.lines.last().swap(cells);
        }
        if (at > size)
            break;
    }
    csv.titleCells = firstLinesAsRead.at(titleLine);
    if (csv.blank) {
        for (const QString &cell : qAsConst(csv.titleCells)) {
            if (!csvsheetAllSpace(cell.constData(), cell.size())) {
                csv.blank = false;
                break;
            }
        }
    }
    return csv;
}

QString csvSheetText(const CsvSheet &csv)
{
    QString text = csv.titleCells.join(QLatin1Char('\t'));
    for (const QStringList &cells : csv.lines) {
        text += QLatin1Char('\n');
        text += cells.join(QLatin1Char('\t'));
    }
    return text;
}

bool takeCsvTable(CsvSheet &csv, QStringList *titles, QList<QStringList> *rows)
{
    if (csv.blank) {
        csv.lines.clear();
        return false;
    }
    QList<QStringList> lines = std::move(csv.lines);
    if (csv.withEmptyLines)
        lines.erase(std::remove_if(lines.begin(), lines.end(), csvsheetIsEmptyLine), lines.end());
    if (!csvsheetIsEmptyLine(csv.titleCells)) {
        *titles = csv.titleCells;
    } else {
        // Not blank: some line holds more than white space.
        *titles = lines.takeFirst();
    }
    *rows = std::move(lines);
    return true;
}

} // namespace DATA
