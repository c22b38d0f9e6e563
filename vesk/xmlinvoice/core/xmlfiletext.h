// XML files read as text in the encoding they have and written back in the same one, so that
// opening and saving a file in the validator window loses nothing.
#pragma once

#include "textcoding.h"

#include <QString>

struct XmlFileText
{
    bool ok = false;
    QString text;
    TextCoding::Encoding encoding; // the encoding it was read in
    QString error;                 // German, or the system's reason
};

// Reads an XML file: a byte-order mark decides its encoding, otherwise the encoding its XML
// declaration names, otherwise UTF-8 (as for any XML reader). A file whose bytes are no text of
// that encoding is refused (ok false, error names the place) rather than shown with replacement
// characters that a save would write over the original.
XmlFileText readXmlFileText(const QString &fileName);

// The encoding an XML declaration at the start of the bytes (or text) names, when it is one this
// program writes as ASCII, so that the declaration read byte by byte names it truly; false when
// there is none or the name is unknown.
bool declaredXmlEncoding(const QString &head, TextCoding::Encoding *encoding);

// The encoding a text read in `read` is saved in: a byte-order mark stays; otherwise the encoding
// its declaration names now (an XML reader decodes the file by it); otherwise the one it was read
// in.
TextCoding::Encoding xmlSavingEncoding(const QString &text, const TextCoding::Encoding &read);

// The text as the bytes of its file in that encoding. False, with a German message naming the
// character, when the encoding cannot hold one of its characters.
bool xmlFileBytes(const QString &text, const TextCoding::Encoding &encoding, QByteArray *bytes,
                  QString *error);
