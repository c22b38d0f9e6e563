// DATA::Sheet::sortColumn: the typed sort keys and the sort index of a column.
#include "sheet.h"

#include <QDate>
#include <QDebug>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace DATA {

namespace {

const int kTextKeyLength = 400;

// A text key: the normalised text (at most 400 characters) and the row. The key of the rules is
// that text padded with blanks to 400 characters followed by the row, so two texts compare as if
// the shorter one went on with blanks; rows break ties.
struct SortTextKey
{
    QString text;
    int row;
};

bool sortTextKeyLess(const SortTextKey &a, const SortTextKey &b)
{
    const int la = a.text.size();
    const int lb = b.text.size();
    const int common = qMin(la, lb);
    const QChar *pa = a.text.constData();
    const QChar *pb = b.text.constData();
    for (int i = 0; i < common; ++i) {
        if (pa[i] != pb[i])
            return pa[i].unicode() < pb[i].unicode();
    }
    for (int i = common; i < la; ++i) {
        if (pa[i] != QLatin1Char(' '))
            return pa[i].unicode() < ' ';
    }
    for (int i = common; i < lb; ++i) {
        if (pb[i] != QLatin1Char(' '))
            return ' ' < pb[i].unicode();
    }
    return a.row < b.row;
}

bool sortIsPunctuation(QChar c)
{
    switch (c.unicode()) {
    case ',':
    case ';':
    case '.':
    case ':':
    case '-':
    case '(':
    case ')':
    case '/':
    case '\\':
    case '\'':
    case '"':
    case '+':
    case '?':
    case '!':
    case '[':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

bool sortIsPositiveNumberWord(const QString &word)
{
    if (word.isEmpty() || word.at(0) < QLatin1Char('1') || word.at(0) > QLatin1Char('9'))
        return false;
    for (QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Whole numbers only as far as they read as one (64 bits).
    bool ok = false;
    word.toLongLong(&ok);
    return ok;
}

QString sortNormalisedText(const QString &cell)
{
    QString s = cell.left(kTextKeyLength).toLower();
    for (QChar &c : s) {
        if (sortIsPunctuation(c))
            c = QLatin1Char(' ');
    }
    s = s.simplified();
    const QStringList words = s.split(QLatin1Char(' '));
    QString joined;
    joined.reserve(s.size() + 64);
    for (const QString &word : words) {
        if (sortIsPositiveNumberWord(word) && word.size() < 40)
            joined += QString(40 - word.size(), QLatin1Char('0'));
        joined += word;
        joined += QLatin1Char(' ');
    }
    for (QChar &c : joined) {
        switch (c.unicode()) {
        case 0xE4:
            c = QLatin1Char('a');
            break; // ä
        case 0xF6:
            c = QLatin1Char('o');
            break; // ö
        case 0xFC:
            c = QLatin1Char('u');
            break; // ü
        case 0xDF:
            c = QLatin1Char('s');
            break; // ß
        default:
            break;
        }
    }
    joined.truncate(kTextKeyLength);
    return joined;
}

QString sortRowPart(int row, int width)
{
    return QString::number(row).rightJustified(width, QLatin1Char(' '));
}

QString sortIntegerKey(const QString &cell, int row, int width)
{
    return cell.left(80).toLower().rightJustified(80, QLatin1Char('0')) + sortRowPart(row, width);
}

QString sortDecimalKey(const QString &cell, int row, int width)
{
    QString s = cell.left(80).toLower();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    // Numbers as written here: thousands marks ("1'234.50") go, whole francs ("12.-", "12.--")
    // lose their dash.
    s.remove(QLatin1Char('\''));
    s.remove(QChar(0x2019));
    while (s.endsWith(QLatin1String(".-")) || s.endsWith(QLatin1String(".--")))
        s.chop(1);
    if (!s.contains(QLatin1Char('.')))
        s += QLatin1Char('.');
    const int point = s.indexOf(QLatin1Char('.'));
    const int integerLength = point;
    const int fractionLength = s.size() - point;
    return QString(qMax(0, 40 - integerLength), QLatin1Char('0')) + s
           + QString(qMax(0, 40 - fractionLength), QLatin1Char('0')) + sortRowPart(row, width);
}

void sortWarnInvalidDate(const QString &text, bool &warned)
{
    if (warned)
        return;
    warned = true;
    qDebug().noquote() << QStringLiteral("Ungültiges Datum: ") + text
                              + QStringLiteral(" kann nicht sortiert werden !!!!!!!");
}

// The date part of a date or birthday key: yyyyMMdd (or MMdd) as a number; 99999999 for an empty
// cell, 0 for an invalid one. The row is kept beside it as an integer, not as a fraction.
qint64 sortDateValue(const QString &cell, bool birthday)
{
    QString s = cell.trimmed();
    bool warned = false;
    if (s.isEmpty())
        s = QStringLiteral("99999999");
    if (s.count(QLatin1Char('.')) == 2) {
        if (s.size() == 10 && s.at(2) == QLatin1Char('.') && s.at(5) == QLatin1Char('.')) {
            s = s.mid(6, 4) + s.mid(3, 2) + s.mid(0, 2);
        } else {
            const QStringList parts = s.split(QLatin1Char('.'));
            QString day = parts.at(0);
            QString month = parts.at(1);
            QString year = parts.at(2);
            const QString thisYear = QString::number(QDate::currentDate().year());
            if (year.size() == 3)
                year = thisYear.left(1) + year;
            else if (year.size() == 2)
                year = thisYear.left(2) + year;
            if (day.size() == 1)
                day.prepend(QLatin1Char('0'));
            if (month.size() == 1)
                month.prepend(QLatin1Char('0'));
            if (year.size() == 4 && month.size() == 2 && day.size() == 2) {
                s = year + month + day;
            } else {
                sortWarnInvalidDate(s, warned);
                s = QStringLiteral("00000000");
            }
        }
    }
    if (s.size() != 8 || s.contains(QLatin1Char('.'))) {
        sortWarnInvalidDate(s, warned);
        s = QStringLiteral("00000000");
    }
    const QString part = birthday ? s.right(4) : s;
    qint64 value = 0;
    for (QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0; // no number: sorts with the invalid dates, in row order
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

void Sheet::sortColumn(int column, int kind)
{
    if (!store || !store->block || !store->current || rowCount() < 2 || column < 0)
        return;
    while (sortIndexes.size() <= column)
        sortIndexes.append(new QList<int>);
    QList<int> &index = *sortIndexes[column];
    const int n = rowCount();
    RowBlock *block = store->block;
    const RowBlockView *view = store->current;
    auto cellOf = [&](int r) { return block->cell(view, r, column); };

    const QString first = cellOf(0).trimmed();
    bool allEqual = true;
    for (int r = 1; r < n && allEqual; ++r)
        allEqual = cellOf(r).trimmed() == first;
    if (allEqual) {
        index.clear();
        index.reserve(n);
        for (int r = 0; r < n; ++r)
            index.append(r);
        sortedColumns[column] = true;
        return;
    }

    const int width = QString::number(n).size();
    std::vector<int> order;
    order.reserve(n);
    if (kind == SortDate || kind == SortBirthday) {
        std::vector<std::pair<qint64, int>> keys;
        keys.reserve(n);
        for (int r = 0; r < n; ++r)
            keys.emplace_back(sortDateValue(cellOf(r), kind == SortBirthday), r);
        std::sort(keys.begin(), keys.end());
        for (const auto &k : keys)
            order.push_back(k.second);
    } else if (kind == SortInteger || kind == SortDecimal) {
        std::vector<std::pair<QString, int>> keys;
        keys.reserve(n);
        for (int r = 0; r < n; ++r) {
            keys.emplace_back(kind == SortInteger ? sortIntegerKey(cellOf(r), r, width)
                                                  : sortDecimalKey(cellOf(r), r, width),
                              r);
        }
        // The keys end with the row, so they are unique.
        std::sort(keys.begin(), keys.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &k : keys)
            order.push_back(k.second);
    } else {
        std::vector<SortTextKey> keys;
        keys.reserve(n);
        QTextDocument *document = kind == SortRichText ? new QTextDocument : nullptr;
        for (int r = 0; r < n; ++r) {
            QString text = cellOf(r);
            if (document) {
                document->setHtml(text);
                text = document->toPlainText();
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                text.replace(QChar::LineSeparator, QLatin1Char(' '));
                text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
            }
            keys.push_back(SortTextKey{sortNormalisedText(text), r});
        }
        delete document;
        std::sort(keys.begin(), keys.end(), sortTextKeyLess);
        for (const auto &k : keys)
            order.push_back(k.row);
    }
    index.clear();
    index.reserve(n);
    for (int r : order)
        index.append(r);
    sortedColumns[column] = true;
}

} // namespace DATA
