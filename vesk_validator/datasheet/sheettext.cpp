// DATA::sheetSaveText: the saved text of a sheet, built in one pass over its cells.
#include "sheettext.h"

#include "sheet.h"

#include "platformnames.h"

#include <QTextCodec>

#include <algorithm>

namespace DATA {

namespace {

// The largest buffer the code page writer grows to.
const qint64 kSheettextMaxBytes = qint64(1) << 30;

bool sheettextIsSpace(QChar c)
{
    return c.isSpace();
}

bool sheettextBlank(const QString &cell)
{
    return std::all_of(cell.cbegin(), cell.cend(), sheettextIsSpace);
}

// The first `columns` cells of both lists are equal, missing cells counting as empty.
bool sheettextSameCells(const QStringList &a, const QStringList &b, int columns)
{
    for (int c = 0; c < columns; ++c) {
        const QString left = c < a.size() ? a.at(c) : QString();
        const QString right = c < b.size() ? b.at(c) : QString();
        if (left != right)
            return false;
    }
    return true;
}

// The first `columns` cells are all empty once trimmed (missing cells are empty).
bool sheettextBlankCells(const QStringList &cells, int columns)
{
    const int present = qMin(int(cells.size()), columns);
    for (int c = 0; c < present; ++c) {
        if (!sheettextBlank(cells.at(c)))
            return false;
    }
    return true;
}

// About the length of the saved text, from the first rows, so that the buffer seldom grows.
qint64 sheettextExpectedSize(const Sheet &sheet)
{
    const int rows = sheet.rowCount();
    const int columns = sheet.columnCount();
    const int sampled = qMin(rows, 32);
    qint64 length = 0;
    for (int r = 0; r < sampled; ++r) {
        const QStringList cells = sheet.row(r);
        length += columns + 1; // the tabs and the line end
        for (int c = 0; c < qMin(int(cells.size()), columns); ++c)
            length += cells.at(c).size();
    }
    return sampled > 0 ? length * rows / sampled * 9 / 8 + 64 : 64;
}

// The byte of a character above U+00FF in the 8-bit code page (€, –, ’ and the like); -1 when
// the page lacks it.
int sheettextAnsiByte(ushort code)
{
    const QChar c(code);
    QTextCodec::ConverterState state;
    const QByteArray byte = Platform::ansiCodec()->fromUnicode(&c, 1, &state);
    return state.invalidChars == 0 && byte.size() == 1 ? uchar(byte.at(0)) : -1;
}

bool sheettextIsBreak(ushort code)
{
    return code == '\t' || code == '\n' || code == '\r';
}

// The cells a row is saved with: at least `columns`, and further cells up to its last one that
// is not blank (the file held them, and the view does not show them to be missed).
int sheettextCellsToWrite(const QStringList &cells, int columns)
{
    int last = cells.size() - 1;
    while (last >= columns && sheettextBlank(cells.at(last)))
        --last;
    return qMax(columns, last + 1);
}

// The cell holds "#(", a formula's reference: one look at each character, without the set-up
// of a text search, which costs more than the short cells of a sheet take to walk.
bool sheettextHoldsReference(const QString &cell)
{
    const QChar *at = cell.constData();
    const QChar *const last = at + cell.size() - 1;
    for (; at < last; ++at) {
        if (at->unicode() == '#' && at[1].unicode() == '(')
            return true;
    }
    return false;
}

int sheettextLeadingTabs(const QStringList &cells)
{
    if (cells.isEmpty())
        return 0;
    const QString &first = cells.first();
    int n = 0;
    while (n < first.size() && first.at(n) == QLatin1Char('\t'))
        ++n;
    return n;
}

// Writes the lines of the sheet into `out`, which takes cell texts, tabs and line ends, each
// returning false to stop the writing. False when `out` stopped it.
template <class Out>
bool sheettextWrite(const Sheet &sheet, const QStringList &titles, bool padRows, bool withLevels,
                    Out &out)
{
    const int columns = sheet.columnCount();
    const int rows = sheet.rowCount();
    if (rows < 1 || columns < 1)
        return true;
    bool firstLine = true;
    // `count` cells (missing ones empty), the first after `levelTabs` tabs.
    const auto writeLine = [&](const QStringList &cells, int count, int levelTabs) {
        if (!firstLine && !out.lineEnd())
            return false;
        firstLine = false;
        for (int t = 0; t < levelTabs; ++t) {
            if (!out.tab())
                return false;
        }
        const int present = qMin(int(cells.size()), count);
        for (int c = 0; c < present; ++c) {
            if (c > 0 && !out.tab())
                return false;
            // A cell is written as it stands (" 007" stays " 007"); only the leading tabs of the
            // first cell, its tree level, are not part of its text.
            const QString &cell = cells.at(c);
            const QChar *begin = cell.constData();
            const QChar *end = begin + cell.size();
            if (c == 0) {
                while (begin < end && *begin == QLatin1Char('\t'))
                    ++begin;
            }
            if (!out.cell(begin, int(end - begin)))
                return false;
        }
        for (int c = qMax(present, 1); c < count; ++c) {
            if (!out.tab())
                return false;
        }
        return true;
    };
    if (!titles.isEmpty() && !writeLine(titles, columns, 0))
        return false;
    const SheetData *store = sheet.sheetData();
    // A sheet of titles over one blank row is what a file of just its title line loads as: it
    // is saved as that line.
    if (rows == 1 && !titles.isEmpty()) {
        const QStringList only = sheet.row(0);
        if (std::all_of(only.cbegin(), only.cend(), [](const QString &c) { return c.isEmpty(); }))
            return true;
    }
    // Read in place where the store allows it (a copy would write to every row's count).
    const auto cellsOf = [&](int r, QStringList &copy) -> const QStringList & {
        const QStringList *stored = store->block->storedRow(store->current, r);
        if (stored)
            return *stored;
        copy = sheet.row(r);
        return copy;
    };
    // The rows left out: the title line of a CSV file (it comes back as the first row) and,
    // without padRows, the blank rows.
    const auto leftOut = [&](int r, const QStringList &cells, int count) {
        if (r == sheet.titleLineRow() && !titles.isEmpty()
            && sheettextSameCells(titles, cells, columns))
            return true;
        return !padRows && count == columns && sheettextBlankCells(cells, columns);
    };
    // The file numbers its rows without them: the formulas' row references are written as the
    // saved file numbers its rows, so that they name the same rows when it is loaded again.
    // With padRows only the title line can be left out: the other rows are not read for it.
    const auto rowLeftOut = [&](int r) {
        if (padRows && r != sheet.titleLineRow())
            return false;
        QStringList copy;
        const QStringList &cells = cellsOf(r, copy);
        return leftOut(r, cells, sheettextCellsToWrite(cells, columns));
    };
    QVector<int> keptBefore;
    bool anyLeftOut = false;
    if (padRows) {
        const int titleRow = sheet.titleLineRow();
        anyLeftOut = titleRow >= 0 && titleRow < rows && rowLeftOut(titleRow);
    } else {
        for (int r = 0; r < rows && !anyLeftOut; ++r)
            anyLeftOut = rowLeftOut(r);
    }
    if (anyLeftOut) {
        keptBefore.reserve(rows + 1);
        keptBefore.append(0);
        for (int r = 0; r < rows; ++r)
            keptBefore.append(keptBefore.last() + (rowLeftOut(r) ? 0 : 1));
    }
    for (int r = 0; r < rows; ++r) {
        QStringList copy;
        const QStringList &cells = cellsOf(r, copy);
        const int count = sheettextCellsToWrite(cells, columns);
        if (!keptBefore.isEmpty() && keptBefore.at(r + 1) == keptBefore.at(r))
            continue;
        const int levelTabs = withLevels ? sheettextLeadingTabs(cells) : 0;
        if (!keptBefore.isEmpty()
            && std::any_of(cells.cbegin(), cells.cend(),
                           [](const QString &c) { return sheettextHoldsReference(c); })) {
            QStringList renumbered = cells;
            for (QString &cell : renumbered)
                cell = referencesRenumbered(cell, keptBefore);
            if (!writeLine(renumbered, count, levelTabs))
                return false;
            continue;
        }
        // A tree row keeps its level as leading tabs, so the file loads back as the same tree.
        if (!writeLine(cells, count, levelTabs))
            return false;
    }
    return true;
}

class SheettextUnicodeOut
{
public:
    QString text;

    // A tab or line break inside a cell (a pasted text, rows handed over by a caller) would split
    // the row on loading: each becomes a blank, a CR LF pair one blank.
    bool cell(const QChar *begin, int length)
    {
        const QChar *end = begin + length;
        const QChar *brk
            = std::find_if(begin, end, [](QChar c) { return sheettextIsBreak(c.unicode()); });
        text.append(begin, int(brk - begin));
        for (const QChar *p = brk; p < end; ++p) {
            if (!sheettextIsBreak(p->unicode())) {
                text += *p;
                continue;
            }
            text += QLatin1Char(' ');
            if (*p == QLatin1Char('\r') && p + 1 < end && p[1] == QLatin1Char('\n'))
                ++p;
        }
        return true;
    }
    bool tab()
    {
        text += QLatin1Char('\t');
        return true;
    }
    bool lineEnd()
    {
        text += QLatin1String("\r\n");
        return true;
    }
};

// Bytes written straight into a buffer that grows by doubling.
class SheettextAnsiOut
{
public:
    explicit SheettextAnsiOut(int expected) : buffer(qMax(expected, 64), Qt::Uninitialized) {}

    // Breaks inside the cell as in SheettextUnicodeOut::cell.
    bool cell(const QChar *begin, int length)
    {
        char *out = room(length);
        if (!out)
            return false;
        int written = 0;
        for (int i = 0; i < length; ++i) {
            const ushort code = begin[i].unicode();
            // One comparison for the usual printable characters up to U+00FF, which are their
            // own byte in the code page.
            if (ushort(code - 0x20) > 0xFF - 0x20) {
                if (code > 0xFF) {
                    const int byte = sheettextAnsiByte(code);
                    if (byte < 0)
                        return false;
                    out[written++] = char(byte);
                    continue;
                }
                if (sheettextIsBreak(code)) {
                    out[written++] = ' ';
                    if (code == '\r' && i + 1 < length && begin[i + 1] == QLatin1Char('\n'))
                        ++i;
                    continue;
                }
            }
            out[written++] = char(code);
        }
        used += written;
        return true;
    }
    bool tab()
    {
        char *out = room(1);
        if (!out)
            return false;
        *out = '\t';
        ++used;
        return true;
    }
    bool lineEnd()
    {
        char *out = room(2);
        if (!out)
            return false;
        out[0] = '\r';
        out[1] = '\n';
        used += 2;
        return true;
    }
    QByteArray take()
    {
        buffer.truncate(used);
        return std::move(buffer);
    }

private:
    // Null when the bytes would not fit into one array; the caller's own encoding then takes
    // over.
    char *room(int length)
    {
        if (buffer.size() - used < length) {
            const qint64 needed = qint64(used) + length;
            if (needed > kSheettextMaxBytes)
                return nullptr;
            buffer.resize(
                int(qBound<qint64>(needed, qint64(buffer.size()) * 2, kSheettextMaxBytes)));
        }
        return buffer.data() + used;
    }

    QByteArray buffer;
    int used = 0;
};

} // namespace

QString sheetSaveText(const Sheet &sheet, const QStringList &titles, bool padRows, bool withLevels)
{
    SheettextUnicodeOut out;
    sheettextWrite(sheet, titles, padRows, withLevels, out);
    return out.text;
}

bool sheetSaveAnsi(const Sheet &sheet, const QStringList &titles, bool padRows, bool withLevels,
                   QByteArray *bytes)
{
    SheettextAnsiOut out(int(qMin<qint64>(sheettextExpectedSize(sheet), qint64(1) << 26)));
    if (!sheettextWrite(sheet, titles, padRows, withLevels, out))
        return false;
    *bytes = out.take();
    return true;
}

} // namespace DATA
