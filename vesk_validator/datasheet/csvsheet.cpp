// DATA::CsvSheet: semicolon CSV split into sheet lines in one pass, each cell made once.
#include "csvsheet.h"

#include <QSet>

#include <QDate>

#include <algorithm>
#include <cstring>
#include <vector>

namespace DATA {

namespace {

// The title line is sought among this many lines.
const int kCsvTitleSearchLines = 20;

bool csvsheetAllSpace(const QChar *begin, int length)
{
    return std::all_of(begin, begin + length, [](QChar c) { return c.isSpace(); });
}

// A real date yyyy-MM-dd: digits, dashes in their places and a day the calendar has (a code
// such as "AB12-CD-EF" is no date).
bool csvsheetIsDate(const QChar *begin, int length)
{
    if (length != 10 || begin[4] != QLatin1Char('-') || begin[7] != QLatin1Char('-'))
        return false;
    int number[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int sizes[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (int i = starts[part]; i < starts[part] + sizes[part]; ++i) {
            const ushort code = begin[i].unicode();
            if (code < '0' || code > '9')
                return false;
            number[part] = number[part] * 10 + (code - '0');
        }
    }
    return QDate::isValid(number[0], number[1], number[2]);
}

// The cell as the sheet shows it: yyyy-MM-dd turned into dd.MM.yyyy.
QString csvsheetCell(const QChar *begin, int length)
{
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

// Equal cells of a column share one text (a CSV file repeats its dates, places and names over
// and over): a small cache per column, keyed by a hash of the cell's text, keeps the texts made
// last for that key, two to a key so that a few hundred dates do not push each other out. A
// cell whose text equals one of them takes it over; any other costs a comparison. A column
// whose first cells nearly all differ (amounts, numbers) stops looking: its cells are made each
// on its own.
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
        Column &entries = columns[column];
        if (!entries.sharing) {
            target = csvsheetCell(begin, length);
            return;
        }
        if (entries.table.empty())
            entries.table.resize(kSlots);
        Slot *const pair = &entries.table[(hash ^ (hash >> 13)) & (kSlots - 2)];
        if (!pair[0].gives(begin, length, hash)) {
            // The one looked at last comes first.
            std::swap(pair[0], pair[1]);
            if (!pair[0].gives(begin, length, hash)) {
                pair[0].hash = hash;
                pair[0].fromDate = csvsheetIsDate(begin, length);
                pair[0].text = csvsheetCell(begin, length);
                ++entries.misses;
            }
        }
        target = pair[0].text;
        if (++entries.looks == kTrialCells && entries.misses > kTrialCells / 8 * 7) {
            entries.sharing = false;
            entries.table = std::vector<Slot>();
        }
    }

private:
    static const int kColumns = 64;
    // An even number: the two texts of a key stand side by side.
    static const uint kSlots = 4096;
    // The cells after which a column with misses for more than seven in eight stops looking.
    static const int kTrialCells = 4096;
    struct Slot
    {
        uint hash = 0;
        // The text was made from a date yyyy-MM-dd (its cell reads dd.MM.yyyy).
        bool fromDate = false;
        QString text;

        // csvsheetCell(begin, length) == text, without making the cell: a cell equal to the text
        // as it stands was no date (else it would read otherwise), and one that gives the date
        // has its digits where that date's source had them, so is a date as real as it.
        bool gives(const QChar *begin, int length, uint cellHash) const
        {
            if (hash != cellHash || text.isNull())
                return false;
            const QChar *t = text.constData();
            if (fromDate) {
                return length == 10 && begin[4] == QLatin1Char('-')
                       && begin[7] == QLatin1Char('-') && t[0] == begin[8] && t[1] == begin[9]
                       && t[3] == begin[5] && t[4] == begin[6]
                       && std::memcmp(t + 6, begin, 4 * sizeof(QChar)) == 0;
            }
            return text.size() == length
                   && std::memcmp(t, begin, size_t(length) * sizeof(QChar)) == 0;
        }
    };
    struct Column
    {
        std::vector<Slot> table;
        int looks = 0;
        int misses = 0;
        bool sharing = true;
    };
    std::vector<Column> columns;
};

bool csvsheetIsEmptyLine(const QStringList &cells)
{
    return cells.size() == 1 && cells.first().isEmpty();
}

// The same hash the plain cells get while they are scanned, so that equal texts meet in the cache
// however they were quoted.
uint csvsheetHash(const QChar *begin, int length)
{
    uint hash = 0;
    for (int i = 0; i < length; ++i)
        hash = hash * 31 + begin[i].unicode();
    return hash;
}

bool csvsheetEndsCell(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
           || c == QLatin1Char('\r');
}

// Where a quoted cell opened at some place closes, found without walking the text again for
// every cell that opens with a quote: the text's double quotes in order, and for each the quote
// that closes a cell whose first inner quote it is ("" pairs standing for one quote skipped), or
// -1 when none does up to the end of the text.
class CsvsheetQuotes
{
public:
    CsvsheetQuotes(const QChar *data, int size) : m_data(data), m_size(size) {}

    // Whether a quote opened right before `innerStart` is closed somewhere in the text.
    bool closes(int innerStart)
    {
        if (!m_built)
            build();
        const auto it = std::lower_bound(m_quotes.begin(), m_quotes.end(), innerStart);
        return it != m_quotes.end() && m_closing[size_t(it - m_quotes.begin())] >= 0;
    }

private:
    void build()
    {
        m_built = true;
        for (int i = 0; i < m_size; ++i) {
            if (m_data[i] == QLatin1Char('"'))
                m_quotes.push_back(i);
        }
        const size_t n = m_quotes.size();
        m_closing.assign(n, -1);
        for (size_t k = n; k-- > 0;) {
            const bool pair = k + 1 < n && m_quotes[k + 1] == m_quotes[k] + 1;
            if (!pair)
                m_closing[k] = int(k);
            else if (k + 2 < n)
                m_closing[k] = m_closing[k + 2];
        }
    }

    const QChar *m_data;
    int m_size;
    bool m_built = false;
    std::vector<int> m_quotes;
    std::vector<int> m_closing;
};

// A quoted cell that runs over more line ends than this, or over a line end and holds
// separators (the fields of records of their own), has text after its closing quote, or stands
// alone in its record (in a file of one column every record would be swallowed alike), is taken
// for a stray quote that may have swallowed records rather than one cell: it is asked about.
const int kCsvQuotedCellLineEnds = 20;
const int kCsvQuotedCellSeparatorLines = 1;

// How the quoted cells that run over many lines are read and what was found of them.
struct CsvsheetLongQuotes
{
    bool asText = false;     // such a quote is an ordinary character of its cell
    int firstLine = 0;       // the text line (from 1) of the first such quote, 0 when none
    int firstLineEnds = 0;   // the line ends inside that cell
    int lineEndsInCells = 0; // line ends inside the quoted cells read so far
    // The quoted cells over line ends of the record being read: their text line and line ends.
    QList<QPair<int, int>> recordSpans;
    // Lines whose opening quote is an ordinary character (with asText: the wide records).
    QSet<int> asTextLines;
};

// The cell that starts with the double quote at data[at]. False when that quote is not closed
// before the end of the text, or when it closes only after many lines and `longQuotes.asText`
// holds: it is then an ordinary character of the cell. A quoted cell runs
// over line ends as one cell (a line end in it becomes a blank, CR LF one blank), so a record
// with a quoted line break stays one record. Otherwise the text between the
// quotes ("" inside standing for one quote, a tab for a blank, since it would split the cell in
// the sheet) and what follows the closing quote up to the next separator, and `at` on that
// separator or line end. The text lies in `data` itself where it can, else it is put together in
// `scratch`.
bool csvsheetQuotedCell(const QChar *data, int size, int &at, const QChar *&begin, int &length,
                        std::vector<QChar> &scratch, CsvsheetQuotes &quotes, bool lineFeeds,
                        CsvsheetLongQuotes &longQuotes, int line, bool firstCell)
{
    if (longQuotes.asText && longQuotes.asTextLines.contains(line))
        return false;
    const QChar quote(QLatin1Char('"'));
    const int innerStart = at + 1;
    bool overLineEnd = false;
    int lineEnds = 0;
    int separatorLines = 0;
    bool separatorOnLine = false;
    // A separator on a line of a cell over line ends: it may hold the fields of other records.
    const auto noteSeparator = [&]() {
        if (!separatorOnLine) {
            separatorOnLine = true;
            ++separatorLines;
        }
    };
    bool copied = false;
    const auto copyInner = [&](int innerEnd) {
        if (!copied)
            scratch.assign(data + innerStart, data + innerEnd);
        copied = true;
    };
    int j = innerStart;
    for (;; ++j) {
        if (j >= size)
            return false;
        const QChar c = data[j];
        if (c == quote) {
            if (j + 1 >= size || data[j + 1] != quote)
                break;
            copyInner(j);
            scratch.push_back(quote);
            ++j;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // Only a cell that runs over a line end asks whether any quote closes it at all, so
            // that cells opened by a quote that never closes do not each walk the rest of the
            // text. A line end is a blank (CR LF one); a lone carriage return in a text with
            // line feeds goes, as it does everywhere in such a text.
            if (!overLineEnd && !quotes.closes(j))
                return false;
            overLineEnd = true;
            copyInner(j);
            if (c == QLatin1Char('\r') && j + 1 < size && data[j + 1] == QLatin1Char('\n'))
                ++j;
            else if (c == QLatin1Char('\r') && lineFeeds)
                continue;
            ++lineEnds;
            separatorOnLine = false;
            scratch.push_back(QLatin1Char(' '));
        } else if (c == QLatin1Char('\t')) {
            copyInner(j);
            scratch.push_back(QLatin1Char(' '));
            noteSeparator();
        } else {
            if (copied)
                scratch.push_back(c);
            if (c == QLatin1Char(';'))
                noteSeparator();
        }
    }
    // j is on the closing quote.
    int restEnd = j + 1;
    while (restEnd < size && !csvsheetEndsCell(data[restEnd]))
        ++restEnd;
    const bool aloneInRecord = firstCell
                               && (restEnd >= size || data[restEnd] == QLatin1Char('\n')
                                   || data[restEnd] == QLatin1Char('\r'));
    if (lineEnds > kCsvQuotedCellLineEnds
        || (lineEnds > 0
            && (separatorLines >= kCsvQuotedCellSeparatorLines || restEnd > j + 1
                || aloneInRecord))) {
        if (longQuotes.asText)
            return false;
        if (longQuotes.firstLine == 0) {
            longQuotes.firstLine = line;
            longQuotes.firstLineEnds = lineEnds;
        }
    }
    longQuotes.lineEndsInCells += lineEnds;
    if (lineEnds > 0)
        longQuotes.recordSpans.append({line, lineEnds});
    if (restEnd > j + 1) {
        copyInner(j);
        scratch.insert(scratch.end(), data + j + 1, data + restEnd);
    }
    if (copied) {
        begin = scratch.data();
        length = int(scratch.size());
    } else {
        begin = data + innerStart;
        length = j - innerStart;
    }
    at = restEnd;
    return true;
}

// The lines and cells of the text into `csv` (fresh). False, leaving `csv` half filled, at a
// carriage return that is not followed by a line feed in a text with line feeds.
bool csvsheetSplit(const QChar *data, int size, bool lineFeeds, bool keepEmptyLines,
                   bool longQuotesAsText, CsvSheet &csv, const QList<int> &asTextLines = {})
{
    csv.withEmptyLines = keepEmptyLines;
    enum : uchar { CellText, Separator, LineEnd };
    uchar kinds[128] = {};
    kinds[uchar(';')] = Separator;
    kinds[uchar('\t')] = Separator;
    kinds[uchar('\n')] = LineEnd;
    kinds[uchar('\r')] = LineEnd;
    const QChar quote(QLatin1Char('"'));

    QList<QStringList> firstLinesAsRead;
    QList<int> firstLineWidths; // filled cells of the lines, 0 for an empty one
    int titleLine = 0;
    int mostCells = -1;
    int cellsOfLastLine = 1;
    int widest = 0;
    bool sawEmptyLine = false;
    std::vector<QChar> scratch; // a quoted cell that does not stand in the text as it is
    CsvsheetQuotes quotes(data, size);
    CsvsheetCellCache cache;
    CsvsheetLongQuotes longQuotes;
    longQuotes.asText = longQuotesAsText;
    longQuotes.asTextLines = QSet<int>(asTextLines.cbegin(), asTextLines.cend());
    // Records holding a quoted cell over line ends: their filled cells, the cell's line and
    // line ends.
    QList<std::pair<int, QPair<int, int>>> spanningRecords;
    int at = 0;
    for (int lineIndex = 0;; ++lineIndex) {
        const bool keepAsRead = lineIndex < kCsvTitleSearchLines;
        QStringList cells;
        cells.reserve(cellsOfLastLine);
        QStringList asRead;
        bool separator = false;
        longQuotes.recordSpans.clear();
        do {
            const QChar *begin = nullptr;
            int length = 0;
            uint hash = 0;
            if (at < size && data[at] == quote
                && csvsheetQuotedCell(data, size, at, begin, length, scratch, quotes, lineFeeds,
                                      longQuotes, lineIndex + longQuotes.lineEndsInCells + 1,
                                      cells.isEmpty())) {
                hash = csvsheetHash(begin, length);
            } else {
                const int cellStart = at;
                for (; at < size; ++at) {
                    const ushort code = data[at].unicode();
                    if (code < 128 && kinds[code] != CellText)
                        break;
                    hash = hash * 31 + code;
                }
                begin = data + cellStart;
                length = at - cellStart;
            }
            // The cell goes into the list as a null text first and then takes its own: QList
            // has no moving append, and copies would cost each text two changes of its count.
            cells.append(QString());
            QString &cell = cells.last();
            cache.fill(cell, cells.size() - 1, begin, length, hash);
            if (csv.blank && !csvsheetAllSpace(cell.constData(), cell.size()))
                csv.blank = false;
            if (keepAsRead)
                asRead.append(QString(begin, length));
            // `at` is on the separator, the line end or the end of the text.
            separator
                = at < size && (data[at] == QLatin1Char(';') || data[at] == QLatin1Char('\t'));
            if (at < size && data[at] == QLatin1Char('\r')) {
                if (at + 1 < size && data[at + 1] == QLatin1Char('\n'))
                    ++at;
                else if (lineFeeds)
                    return false;
            }
            ++at;
        } while (separator);
        cellsOfLastLine = cells.size();
        if (!longQuotes.recordSpans.isEmpty()) {
            int filled = cells.size();
            while (filled > 0 && cells.at(filled - 1).isEmpty())
                --filled;
            spanningRecords.append({filled, longQuotes.recordSpans.first()});
        }
        if (lineIndex <= kCsvTitleSearchLines) {
            int filled = cells.size();
            while (filled > 0 && cells.at(filled - 1).isEmpty())
                --filled;
            firstLineWidths.append(filled);
        }
        if (keepAsRead) {
            // Empty cells at the end of a line ("...;Miete;") do not make it the title line.
            int filled = cells.size();
            while (filled > 1 && cells.at(filled - 1).isEmpty())
                --filled;
            if (filled > mostCells) {
                mostCells = filled;
                titleLine = lineIndex;
            }
            firstLinesAsRead.append(asRead);
        }
        widest = qMax(widest, int(cells.size()));
        if (!keepEmptyLines && csvsheetIsEmptyLine(cells))
            sawEmptyLine = true;
        csv.lines.append(QStringList());
        csv.lines.last().swap(cells);
        if (at > size)
            break;
    }
    // Empty lines are dropped, but in a file of one column an empty line between rows is a row
    // whose one cell is empty (as in a text file, and the sheet saves it as just that).
    if (sawEmptyLine) {
        if (widest > 1) {
            csv.lines.erase(std::remove_if(csv.lines.begin(), csv.lines.end(), csvsheetIsEmptyLine),
                            csv.lines.end());
        } else {
            while (!csv.lines.isEmpty() && csvsheetIsEmptyLine(csv.lines.last()))
                csv.lines.removeLast();
            while (!csv.lines.isEmpty() && csvsheetIsEmptyLine(csv.lines.first()))
                csv.lines.removeFirst();
        }
    }
    // A wider line further down is the title line only when lines as wide follow it (the lines
    // above it are a preamble, such as an account line); a data line with a cell more than the
    // first line's (its next line, if any, no wider than the first) leaves the first line the
    // title line.
    if (titleLine > 0) {
        int next = titleLine + 1;
        while (next < firstLineWidths.size() && firstLineWidths.at(next) == 0)
            ++next;
        if (next >= firstLineWidths.size() || firstLineWidths.at(next) <= firstLineWidths.at(0))
            titleLine = 0;
    }
    // The title cells are those of a line before their dates are rewritten: as blank as it.
    csv.titleCells = firstLinesAsRead.at(titleLine);
    // A quoted cell over a line end whose record came out wider than the title line merged
    // records (a stray quote): it is asked about like a long one.
    const int titleWidth = firstLineWidths.value(titleLine);
    for (const auto &record : qAsConst(spanningRecords)) {
        if (titleWidth <= 0 || record.first <= titleWidth)
            continue;
        csv.wideQuoteLines.append(record.second.first);
        if (longQuotes.firstLine == 0 && !longQuotes.asText) {
            longQuotes.firstLine = record.second.first;
            longQuotes.firstLineEnds = record.second.second;
        }
    }
    csv.longQuoteLine = longQuotes.firstLine;
    csv.longQuoteLineEnds = longQuotes.firstLineEnds;
    return true;
}

} // namespace

CsvSheet readCsvSheet(const QString &text, bool keepEmptyLines, bool longQuotesAsText)
{
    // With line feeds in the text every carriage return goes, inside a line too; without them a
    // carriage return ends the line. A carriage return right before a line feed (the common
    // case) only ends its line, so the text is copied without them only for a lone one.
    const bool lineFeeds = text.contains(QLatin1Char('\n'));
    QString withoutReturns;
    auto split = [&](bool asText, const QList<int> &asTextLines) {
        CsvSheet csv;
        if (csvsheetSplit(text.constData(), text.size(), lineFeeds, keepEmptyLines, asText, csv,
                          asTextLines))
            return csv;
        if (withoutReturns.isNull()) {
            withoutReturns = text;
            withoutReturns.remove(QLatin1Char('\r'));
        }
        csv = CsvSheet();
        csvsheetSplit(withoutReturns.constData(), withoutReturns.size(), true, keepEmptyLines,
                      asText, csv, asTextLines);
        return csv;
    };
    if (!longQuotesAsText)
        return split(false, {});
    // Read as text: the quotes of the records that came out too wide are known only once the
    // whole text was read as usual.
    const QList<int> wide = split(false, {}).wideQuoteLines;
    return split(true, wide);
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

bool takeCsvTable(CsvSheet &csv, QStringList *titles, QList<QStringList> *rows,
                  bool *titleLineIsFirstRow)
{
    if (titleLineIsFirstRow)
        *titleLineIsFirstRow = false;
    if (csv.blank) {
        csv.lines.clear();
        return false;
    }
    QList<QStringList> lines = std::move(csv.lines);
    if (csv.withEmptyLines)
        lines.erase(std::remove_if(lines.begin(), lines.end(), csvsheetIsEmptyLine), lines.end());
    if (!csvsheetIsEmptyLine(csv.titleCells)) {
        *titles = csv.titleCells;
        if (titleLineIsFirstRow)
            *titleLineIsFirstRow = !lines.isEmpty() && lines.first() == *titles;
    } else {
        // Not blank: some line holds more than white space. The title line leaves the lines:
        // a following line equal to it is data.
        *titles = lines.takeFirst();
    }
    *rows = std::move(lines);
    return true;
}

} // namespace DATA
