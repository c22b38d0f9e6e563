// Lists of numbers as the user types them: "1-5,7,23,34-36" (invoice and patient numbers).
#pragma once

#include <QList>
#include <QString>

namespace NumberList {

// The syntax: comma-separated numbers or ranges "a-b", blanks allowed around "-" and ",". Also the
// pattern of the line edits' validators, which accept what may still become a list.
QString pattern();
// Whether text, with all white space removed, is a number list as a whole.
bool isValid(const QString &text);

struct Range
{
    qint64 low = 0;
    qint64 high = 0;
};
// The items of a list in input order; a range a-b with a > b is taken from b to a. An item that is
// no number or range is left out.
QList<Range> parse(const QString &text);
// The distinct numbers of a list in order of first appearance (ranges expanded in full).
QList<qint64> expand(const QString &text);

} // namespace NumberList
