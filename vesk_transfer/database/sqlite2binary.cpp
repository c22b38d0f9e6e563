// SQLite 2.8's binary encoding: an offset byte, then every byte shifted by it, with 0, 1 and the
// apostrophe escaped, so the text holds neither a zero byte nor an apostrophe.
#include "sqlite2binary.h"

#include <cstring>

namespace P5 {

int encodeSqliteBinary(const unsigned char *in, int n, unsigned char *out)
{
    if (n <= 0) {
        out[0] = 'x';
        out[1] = 0;
        return 1;
    }
    int count[256] = {};
    for (int i = 0; i < n; ++i)
        ++count[in[i]];
    // The offset whose shifted values need the fewest escapes; ties keep the smaller candidate.
    int best = n;
    int e = 0;
    for (int i = 1; i < 256; ++i) {
        if (i == '\'')
            continue;
        const int sum = count[i] + count[(i + 1) & 0xff] + count[(i + '\'') & 0xff];
        if (sum < best) {
            best = sum;
            e = i;
            if (sum == 0)
                break;
        }
    }
    // Every candidate ties at n only when no candidate is below the input length; the first one
    // is then as good as any.
    if (e == 0)
        e = 1;
    int j = 0;
    out[j++] = static_cast<unsigned char>(e);
    for (int i = 0; i < n; ++i) {
        const int c = (in[i] - e) & 0xff;
        if (c == 0) {
            out[j++] = 1;
            out[j++] = 1;
        } else if (c == 1) {
            out[j++] = 1;
            out[j++] = 2;
        } else if (c == '\'') {
            out[j++] = 1;
            out[j++] = 3;
        } else {
            out[j++] = static_cast<unsigned char>(c);
        }
    }
    out[j] = 0;
    return j;
}

unsigned char *encodeSqliteBinaryArray(const QByteArray &data)
{
    const int n = data.size();
    auto *out = new unsigned char[(257 * static_cast<qint64>(n)) / 254 + 2];
    encodeSqliteBinary(reinterpret_cast<const unsigned char *>(data.constData()), n, out);
    return out;
}

QString encodeSqliteBinaryText(const QByteArray &data)
{
    const int n = data.size();
    QByteArray out(static_cast<int>((257 * static_cast<qint64>(n)) / 254 + 2), '\0');
    const int len = encodeSqliteBinary(reinterpret_cast<const unsigned char *>(data.constData()),
                                       n, reinterpret_cast<unsigned char *>(out.data()));
    return QString::fromLatin1(out.constData(), len);
}

int decodeSqliteBinary(const unsigned char *in, unsigned char *out)
{
    const int e = in[0];
    if (e == 0)
        return 0;
    int i = 1;
    int j = 0;
    int c;
    while ((c = in[i]) != 0) {
        if (c == 1) {
            ++i;
            c = in[i];
            if (c == 1)
                c = 0;
            else if (c == 2)
                c = 1;
            else if (c == 3)
                c = '\'';
            else
                return -1;
        }
        out[j++] = static_cast<unsigned char>((c + e) & 0xff);
        ++i;
    }
    return j;
}

QByteArray decodeSqliteBinaryArray(const char *in)
{
    const size_t len = std::strlen(in);
    QByteArray out(static_cast<int>(len), '\0');
    const int n = decodeSqliteBinary(reinterpret_cast<const unsigned char *>(in),
                                     reinterpret_cast<unsigned char *>(out.data()));
    if (n < 0)
        return QByteArray();
    out.truncate(n);
    return out;
}

QByteArray decodeSqliteBinaryText(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    return decodeSqliteBinaryArray(bytes.constData());
}

} // namespace P5
