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
// its first hyphen and the one after its last, swapped when the second is smaller, and stands for
// the stored invoice numbers inside it only (`stored`: every stored number, ascending, each once),
// so that a slip like "2026001-20260100" lists the invoices there are, not eighteen million
// numbers. A range reaching beyond the highest stored number is refused as a whole with a message
// (it is a typing slip); single numbers are taken as typed.
Expansion expand(const QString &text, const QList<qint64> &stored);

} // namespace InvoiceNumbers
