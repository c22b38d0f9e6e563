// SQLite 2.8's zero-free text encoding of binary data, in which the practice program stores its
// invoice PDFs (r_pdf_vesk). The same rule as the practice program's encoder, so data written by
// either decodes in the other.
#pragma once

#include <QByteArray>
#include <QString>

namespace P5 {

// Encodes n bytes into out, appends a zero byte and returns the length without it. out must hold
// at least 2 + (257 * n) / 254 bytes. An empty input gives "x" (length 1).
int encodeSqliteBinary(const unsigned char *in, int n, unsigned char *out);
// The whole array encoded into a new buffer of (257 * size) / 254 + 2 bytes; the caller owns it
// and frees it with delete[].
unsigned char *encodeSqliteBinaryArray(const QByteArray &data);
// The encoded bytes read as ISO 8859-1.
QString encodeSqliteBinaryText(const QByteArray &data);

// Decodes the zero-terminated text in into out and returns the number of bytes written (at most
// strlen(in) - 1), or -1 for a malformed escape.
int decodeSqliteBinary(const unsigned char *in, unsigned char *out);
// Decodes up to the first zero byte; empty on a malformed escape.
QByteArray decodeSqliteBinaryArray(const char *in);
// The text taken as ISO 8859-1 bytes, then decoded as above.
QByteArray decodeSqliteBinaryText(const QString &text);

} // namespace P5
