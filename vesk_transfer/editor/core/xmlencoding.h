// The encoding an XML text names in its declaration.
#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

namespace P5 {

// The codec of the encoding named in the XML declaration at the start of the text or bytes;
// null when there is no declaration, it names no encoding, or the encoding is unknown.
QTextCodec *declaredXmlCodec(const QString &text);
QTextCodec *declaredXmlCodec(const QByteArray &bytes);

// The text as the bytes of a file: encoded as its declaration says, UTF-8 otherwise, so that a
// parser reading the declaration decodes it back to the same text. A leading byte order mark is
// left out; a character the declared encoding lacks is written as a character reference in text
// and attribute values. Where XML allows no reference (a name, comment, processing instruction or
// the document type) the text cannot be written without loss: empty bytes, and error (when given)
// says why in German.
QByteArray xmlDocumentBytes(const QString &text, QString *error = nullptr);

} // namespace P5
