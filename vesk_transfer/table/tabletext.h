// Table text helpers: line splitting, the amount form of a cell, the 8-bit text files of tables.
#pragma once

#include <QString>
#include <QStringList>

namespace P5 {
namespace TableText {

// Lines ended by CR LF, LF or CR. Without keepEmpty the empty lines are dropped.
QStringList splitLines(const QString &text, bool keepEmpty);

// The amount form of a cell: "'" removed, "," made ".", and two decimals where fewer are given
// ("12" -> "12.00", "1'234,5" -> "1234.50"); longer decimals, negative whole numbers and words
// stay as they are, and a blank cell is left unchanged.
QString amountForm(const QString &cell);

// The whole file as text: Latin-1, or Unicode when it starts with a byte-order mark. A missing or
// unreadable file gives the empty text.
QString readTextFile(const QString &fileName);

} // namespace TableText
} // namespace P5
