// Text files of the editor, read and written whole in the encoding they have.
#pragma once

#include <QString>

namespace P5 {

struct TextFileRead {
    bool ok = false;
    QString text;
    bool utf8 = true;  // read as UTF-8 (else as the 8-bit code page, Windows-1252)
    bool bom = false;  // began with a UTF-8 byte-order mark (not part of the text)
    QString error;     // the system's text when the file could not be read
};

// Reads the file. The encoding is the one the file has: a UTF-8 byte-order mark or the encoding
// named in an XML declaration decide; otherwise bytes that are valid UTF-8 are read as UTF-8 and
// all others in the 8-bit code page (Platform::ansiCodec). A file that is plain ASCII is read as
// preferUtf8 says. Line ends stay.
TextFileRead readTextFile(const QString &fileName, bool preferUtf8);

// Writes the text as UTF-8 (with a byte-order mark when bom is set) or in the 8-bit code page,
// through a temporary file that replaces the file only when everything was written. A text with a
// character the code page lacks is not written in it: false, and error names the character. On
// failure the file is unchanged and error holds the reason.
bool writeTextFile(const QString &fileName, const QString &text, bool utf8, bool bom,
                   QString *error);

// The bytes the text becomes in that encoding.
QByteArray encodeText(const QString &text, bool utf8, bool bom);

} // namespace P5
