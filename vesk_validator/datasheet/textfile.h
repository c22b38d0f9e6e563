// DATA::readTextFile: a whole text file, decoded by its byte-order mark.
#pragma once

#include <QString>

namespace DATA {

// The file's text without its byte-order mark, line ends as stored. A mark (UTF-8, UTF-16 or
// UTF-32, either order) decides the encoding; without one the file is in the 8-bit code page
// (Windows-1252, every byte one character), or UTF-8 with forceUtf8. A missing or unreadable file
// gives the empty text.
QString readTextFile(const QString &fileName, bool forceUtf8 = false);

// The same, for a caller that must not take a damaged text for the file: false with a German
// reason in *error when the file cannot be opened or its bytes are not wholly text in the chosen
// encoding (cut off inside a character, bytes foreign to the encoding, a NUL character such as
// UTF-16 without a mark leaves). *text then holds what could be decoded, or nothing.
bool readTextFile(const QString &fileName, bool forceUtf8, QString *text, QString *error);

} // namespace DATA
