// Sort keys of table columns: texts with German umlauts folded, numbers, dates and birthdays.
#pragma once

#include <QString>

namespace P5 {
namespace SortKeys {

// Sort type codes of a table column; any other code sorts as text.
enum SortType { DateSort = 3, BirthdaySort = 4, WholeNumberSort = 5, DecimalSort = 6 };

bool comparesAsNumber(int sortType); // dates and birthdays

// Text sort: the first 200 characters, lower-cased, with ä, ö, ü and ß folded to a, o, u and s.
QString foldedText(const QString &text);
// Compares two folded texts as if both were padded with blanks to 200 characters.
int compareFolded(const QString &a, const QString &b);

// Key of the cell text of data row `row` for sort type `type`; `digits` is the number of decimal
// digits of the table's row count. Equal cell texts get keys in data row order.
QString textKey(int type, const QString &text, int row, int digits);
double numberKey(int type, const QString &text, int row, int digits, int currentYear);

// A date text brought to eight digits yyyyMMdd: "dd.MM.yyyy", "d.M.yy" (century of the current
// year) and eight digits are read; an empty text gives "99999999" (sorts last), anything else is
// reported on the debug channel and gives "00000000" (sorts first).
QString normalizedDate(const QString &text, int currentYear);

} // namespace SortKeys
} // namespace P5
