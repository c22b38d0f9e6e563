// The invoice numbers of the series dialog: "1-5,7,23,34-36".
#pragma once

#include <QList>
#include <QString>

namespace InvoiceNumbers {

// Whether the text (white space already removed or not) matches the number syntax as a whole:
// numbers or ranges "a-b", separated by commas, blanks allowed around hyphens and commas.
bool matchesSyntax(const QString &text);

struct Expansion
{
    QList<qint64> numbers; // in order of first appearance, each once
    QString error;         // German sentence when a range was refused
};

// Expands the text after removing every white-space character. A range takes the number before
// its first hyphen and the one after its last, swapped when the second is smaller. A range
// reaching beyond `highest` (the highest invoice number stored) is refused as a whole with a
// message, so that a typing slip like "1-999999999" does not make a list of a billion numbers;
// single numbers are taken as typed.
Expansion expand(const QString &text, qint64 highest);

} // namespace InvoiceNumbers
