// Conversions between texts and bytes for the database drivers.
#include "textencoding.h"

#include <cstring>

namespace P5 {
namespace TextEncoding {

bool namesUtf8(const QString &encodingName)
{
    const QString lower = encodingName.toLower();
    return lower.contains(QLatin1String("utf-8")) || lower.contains(QLatin1String("utf8"));
}

QByteArray encode(const QString &text, bool utf8)
{
    if (utf8)
        return text.toUtf8();
    // toLatin1() already turns characters beyond U+00FF into '?'.
    return text.toLatin1();
}

QString decode(const char *data, int size, bool utf8)
{
    if (!data || size <= 0)
        return QString();
    return utf8 ? QString::fromUtf8(data, size) : QString::fromLatin1(data, size);
}

QByteArray upToZero(const char *data, int size)
{
    if (!data || size <= 0)
        return QByteArray();
    const void *zero = std::memchr(data, 0, static_cast<size_t>(size));
    const int len = zero ? static_cast<int>(static_cast<const char *>(zero) - data) : size;
    return QByteArray(data, len);
}

} // namespace TextEncoding
} // namespace P5
