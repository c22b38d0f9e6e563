// Conversions between statement or result texts and bytes by the encoding names the callers pass.
#pragma once

#include <QByteArray>
#include <QString>

namespace P5 {
namespace TextEncoding {

// True when the lower-cased name contains "utf-8" or "utf8".
bool namesUtf8(const QString &encodingName);
// UTF-8 or ISO 8859-1 bytes of text; characters outside ISO 8859-1 become question marks.
QByteArray encode(const QString &text, bool utf8);
QString decode(const char *data, int size, bool utf8);
// The bytes up to the first zero byte.
QByteArray upToZero(const char *data, int size);

} // namespace TextEncoding
} // namespace P5
