// DATA::Sheet::sortColumn: the typed sort keys and the sort index of a column.
#include "sheet.h"

#include <QDate>
#include <QDebug>
#include <QRegularExpression>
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

// An amount as the sheet holds and shows it, read for sorting: blanks anywhere, a sign ("-",
// "+" or the minus sign "−"), thousands marks ("1'234.50", also "1’234.50"), a decimal point or
// comma, whole francs with a dash ("12.-", "12.--", "12.–"). Kept as digits, so that no amount
// is rounded: the whole part without leading zeros, the fraction without trailing zeros.
struct SortAmount
{
    bool number = false; // false: empty or no amount, sorted before every amount in row order
    bool negative = false;
    QString whole;
    QString fraction;
    int row = 0;
};

SortAmount sortReadAmount(const QString &cell, int row)
{
    SortAmount a;
    a.row = row;
    QString s;
    s.reserve(qMin(cell.size(), 200));
    for (const QChar c : cell.left(200)) {
        if (!c.isSpace() && c != QLatin1Char('\'') && c != QChar(0x2019))
            s += c;
    }
    if (s.isEmpty())
        return a;
    const QChar first = s.at(0);
    if (first == QLatin1Char('-') || first == QChar(0x2212) || first == QLatin1Char('+')) {
        a.negative = first != QLatin1Char('+');
        s.remove(0, 1);
    }
    static const QRegularExpression amount(
        QStringLiteral("^([0-9]*)(?:[.,]([0-9]*|[-\u2013\u2014]{1,2}))?$"));
    const QRegularExpressionMatch m = amount.match(s);
    if (!m.hasMatch())
        return a;
    a.whole = m.captured(1);
    a.fraction = m.captured(2);
    if (!a.fraction.isEmpty() && !a.fraction.at(0).isDigit()) {
        if (a.whole.isEmpty())
            return a; // ".-" alone is no amount
        a.fraction.clear();
    }
    if (a.whole.isEmpty() && a.fraction.isEmpty())
        return a;
    int zeros = 0;
    while (zeros < a.whole.size() && a.whole.at(zeros) == QLatin1Char('0'))
        ++zeros;
    a.whole.remove(0, zeros);
    while (a.fraction.endsWith(QLatin1Char('0')))
        a.fraction.chop(1);
    if (a.whole.isEmpty() && a.fraction.isEmpty())
        a.negative = false; // -0.00 is 0
    a.number = true;
    return a;
}

// Amounts by value, the smaller first; equal amounts and cells that are none keep their row
// order, cells that are none before every amount.
bool sortAmountLess(const SortAmount &a, const SortAmount &b)
{
    if (a.number != b.number)
        return !a.number;
    if (!a.number)
        return a.row < b.row;
    if (a.negative != b.negative)
        return a.negative;
    int magnitude = 0; // |a| compared with |b|
    if (a.whole.size() != b.whole.size())
        magnitude = a.whole.size() < b.whole.size() ? -1 : 1;
    else if (a.whole != b.whole)
        magnitude = a.whole < b.whole ? -1 : 1;
    else if (a.fraction != b.fraction)
        magnitude = a.fraction < b.fraction ? -1 : 1;
    if (magnitude == 0)
        return a.row < b.row;
    return a.negative ? magnitude > 0 : magnitude < 0;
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
        // Whole numbers and amounts by their value, never as texts: "20.00" before "100.00",
        // "-5.00" before "3.50", "1'234.50" after both.
        std::vector<SortAmount> keys;
        keys.reserve(n);
        for (int r = 0; r < n; ++r)
            keys.push_back(sortReadAmount(cellOf(r), r));
        std::sort(keys.begin(), keys.end(), sortAmountLess);
        for (const auto &k : keys)
            order.push_back(k.row);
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
