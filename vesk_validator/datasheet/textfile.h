// DATA::readTextFile: a whole text file, decoded by its byte-order mark.
#pragma once

#include "textcoding.h"

#include <QString>

namespace DATA {

// The largest file the data sheet reads (256 MB): its cells take many times the file's size in
// memory, and a larger file would end the program for want of it. A larger one is refused before
// any of it is read.
constexpr qint64 kTextFileMaxBytes = qint64(256) * 1024 * 1024;
// The most lines the data sheet reads: each row takes memory of its own whatever its length (a
// file of short lines within the byte bound would take gigabytes). A file with more is refused
// before it is decoded.
constexpr qint64 kTextFileMaxLines = 2000000;
// The most cells the data sheet reads, counted as the lines plus their tabs and semicolons (the
// separators of either kind of file): each cell takes memory of its own, and a file of a few long
// lines of empty cells within the byte bound would take gigabytes. A file with more is refused
// before it is decoded.
constexpr qint64 kTextFileMaxCells = 10000000;
// The German reason a file of `size` bytes is refused with, or empty when it may be read.
QString textFileTooLarge(qint64 size);

// The file's text without its byte-order mark, line ends as stored. A mark (UTF-8, UTF-16 or
// UTF-32, either order) decides the encoding; without one a file whose bytes beyond ASCII are
// valid UTF-8 is UTF-8, any other the 8-bit code page (Windows-1252, every byte one character);
// forceUtf8 takes UTF-8 for a file without a mark. A missing or unreadable file gives the empty
// text.
QString readTextFile(const QString &fileName, bool forceUtf8 = false);

// The same, for a caller that must not take a damaged text for the file: false with a German
// reason in *error when the file cannot be opened or its bytes are not wholly text in the chosen
// encoding (cut off inside a character, bytes foreign to the encoding, a NUL character such as
// UTF-16 without a mark leaves). *text then holds what could be decoded, or nothing.
bool readTextFile(const QString &fileName, bool forceUtf8, QString *text, QString *error);
// The same, also handing out the encoding the file was read in (its mark included), which a save
// of the text writes again.
bool readTextFile(const QString &fileName, bool forceUtf8, QString *text, QString *error,
                  TextCoding::Encoding *encoding);

} // namespace DATA
