// The zero-free binary encoding of stored PDFs.
#include "sqlitebinary.h"

#include <vector>

int sqliteEncodeBinary(const unsigned char *in, int n, unsigned char *out)
{
    if (n <= 0) {
        out[0] = 'x';
        out[1] = 0;
        return 1;
    }
    int count[256] = {};
    for (int i = 0; i < n; ++i)
        ++count[in[i]];

    // The offset e is chosen so that as few bytes as possible need an escape: those that would
    // become 0 (end of text), 1 (escape byte) or 39 (apostrophe) after subtracting e.
    int best = n;
    int e = 0;
    for (int i = 1; i < 256; ++i) {
        if (i == '\'')
            continue;
        const int sum = count[i] + count[(i + 1) & 0xff] + count[(i + '\'') & 0xff];
        if (sum < best) {
            best = sum;
            e = i;
            if (best == 0)
                break;
        }
    }

    int j = 0;
    out[j++] = static_cast<unsigned char>(e);
    for (int i = 0; i < n; ++i) {
        const int c = (in[i] - e) & 0xff;
        if (c == 0 || c == 1) {
            out[j++] = 1;
            out[j++] = static_cast<unsigned char>(c + 1);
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

int sqliteDecodeBinary(const unsigned char *in, unsigned char *out)
{
    const int e = *in++;
    if (e == 0)
        return 0;
    int i = 0;
    int c;
    while ((c = *in++) != 0) {
        if (c == 1) {
            switch (*in++) {
            case 1: c = 0; break;
            case 2: c = 1; break;
            case 3: c = '\''; break;
            default: return -1;
            }
        }
        out[i++] = static_cast<unsigned char>(c + e);
    }
    return i;
}

QString sqliteEncodeBinary(const QByteArray &data)
{
    std::vector<unsigned char> out(2 + (257 * static_cast<size_t>(data.size())) / 254);
    const int len = sqliteEncodeBinary(reinterpret_cast<const unsigned char *>(data.constData()),
                                       data.size(), out.data());
    return QString::fromLatin1(reinterpret_cast<const char *>(out.data()), len);
}

QByteArray sqliteDecodeBinary(const QString &text, bool *ok)
{
    // toLatin1() is zero-terminated, so the decoder stops at the end or at an embedded zero.
    const QByteArray in = text.toLatin1();
    QByteArray out(qMax(in.size(), 1), Qt::Uninitialized);
    const int len = sqliteDecodeBinary(reinterpret_cast<const unsigned char *>(in.constData()),
                                       reinterpret_cast<unsigned char *>(out.data()));
    if (ok)
        *ok = len >= 0;
    if (len < 0)
        return QByteArray();
    out.truncate(len);
    return out;
}
