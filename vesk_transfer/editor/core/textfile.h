// Text files of the editor, read and written whole in the encoding they have.
#pragma once

#include "textcoding.h"

#include <QString>

namespace P5 {

struct TextFileRead {
    bool ok = false;
    QString text;
    bool utf8 = true;              // read as UTF-8
    bool bom = false;              // began with a byte-order mark (not in the text)
    TextCoding::Encoding encoding; // the encoding it was read in, to be written back in
    QString error; // why the file could not be read or is not opened (German or the system's)
};

// Reads the file. The encoding is the one the file has: a byte-order mark (UTF-8, UTF-16,
// UTF-32) or the encoding named in an XML declaration decide; otherwise bytes that are valid
// UTF-8 are read as UTF-8 and all others in the 8-bit code page (Platform::ansiCodec). A file
// that is plain ASCII is read as preferUtf8 says. Line ends stay. A file whose text would not be
// whole in the editor is refused (ok false, error says why): bytes that are no character of its
// encoding, or a NUL character (binary data, UTF-16 without a mark), at which the editor's text
// would end, so that a save would cut the file off there.
TextFileRead readTextFile(const QString &fileName, bool preferUtf8);

// The encoding a text is saved in when its sheet was read in the given one: an encoding a
// byte-order mark announced stays; otherwise an encoding that the text's XML declaration names
// (as an XML reader will decode the file); otherwise the given one.
TextCoding::Encoding savingEncoding(const QString &text, const TextCoding::Encoding &read);

// Writes the text as UTF-8 (with a byte-order mark when bom is set) or in the 8-bit code page,
// through a temporary file that replaces the file only when everything was written. A text with a
// character the code page lacks is not written in it: false, and error names the character. On
// failure the file is unchanged and error holds the reason.
bool writeTextFile(const QString &fileName, const QString &text, bool utf8, bool bom,
                   QString *error);
// The same in any encoding: a character the encoding lacks is refused the same way.
bool writeTextFile(const QString &fileName, const QString &text,
                   const TextCoding::Encoding &encoding, QString *error);

// The bytes the text becomes in that encoding.
QByteArray encodeText(const QString &text, bool utf8, bool bom);

} // namespace P5
