// Table text helpers: line splitting, the amount form of a cell, the 8-bit text files of tables.
#pragma once

#include "textcoding.h"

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

// A table text file as read: its text and the encoding it is written back in.
struct TextFile
{
    bool ok = false;
    QString text;
    TextCoding::Encoding encoding; // the 8-bit code page, or what a byte-order mark names
    QString error;                 // why the file was not read (German, or the system's text)
};

// The whole file: after a byte-order mark (UTF-8, UTF-16, UTF-32) in that encoding with its
// mark, otherwise in the 8-bit code page (Windows-1252). A file that does not decode whole is
// not read (ok false, error says why): one cut off inside its last character, one with bytes
// that are no character of its encoding, one with a NUL (UTF-16 without a mark, binary data),
// whose rows would be cut there. Its rows would come back changed or shortened and a save
// would write them so.
TextFile readFile(const QString &fileName);

// The text of readFile; empty when the file is missing, unreadable or not read.
QString readTextFile(const QString &fileName);

// The one writer of table text files: the text in the file's encoding, through a temporary file
// that replaces the file only when all was written. A text with a character the 8-bit code page
// lacks is not cut down to it: the file is written as UTF-8 with a byte-order mark instead
// (which readFile recognises), *encoding becomes that, and *notice (when given) tells the user;
// otherwise *notice is left empty. False, with the reason in *error, when the file cannot be
// written; it is then unchanged.
bool writeFile(const QString &fileName, const QString &text, TextCoding::Encoding *encoding,
               QString *error, QString *notice = nullptr);

} // namespace TableText
} // namespace P5
