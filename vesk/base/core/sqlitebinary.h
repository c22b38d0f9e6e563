// Zero-free, apostrophe-free text encoding of binary data (the stored invoice PDFs). The format
// is shared with the transfer program, which decodes what this program writes, and vice versa.
#pragma once

#include <QByteArray>
#include <QString>

// Encodes n bytes into out, appends a zero byte and returns the length without it. out must hold
// at least 2 + (257 * n) / 254 bytes. An empty input gives "x".
int sqliteEncodeBinary(const unsigned char *in, int n, unsigned char *out);
// Decodes the zero-terminated text in into out (at least strlen(in) bytes) and returns the number
// of bytes written, or -1 for a malformed escape.
int sqliteDecodeBinary(const unsigned char *in, unsigned char *out);

// The encoded bytes read as ISO 8859-1.
QString sqliteEncodeBinary(const QByteArray &data);
// text taken as ISO 8859-1 bytes, decoded up to its first zero character; an empty array when
// the text is malformed (ok, when given, tells the two empty results apart).
QByteArray sqliteDecodeBinary(const QString &text, bool *ok = nullptr);
