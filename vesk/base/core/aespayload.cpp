// Encrypted payload: IV + AES-CBC with ciphertext stealing (CS3).
#include "aespayload.h"

#include "randombyte.h"

#include <cstring>

namespace {

void xorBlock(unsigned char *a, const unsigned char *b, int n = 16)
{
    for (int i = 0; i < n; ++i)
        a[i] ^= b[i];
}

} // namespace

QByteArray aesEncryptPayload(const QByteArray &plain, const AesContext &ctx)
{
    unsigned char iv[16];
    randomByte(iv, 16);
    return aesEncryptPayload(plain, ctx, iv);
}

QByteArray aesEncryptPayload(const QByteArray &plain, const AesContext &ctx, const unsigned char *iv)
{
    const int p = plain.size();
    const auto *in = reinterpret_cast<const unsigned char *>(plain.constData());
    QByteArray out(p + 16, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());

    if (p == 0) {
        aesEncryptBlock(iv, o, &ctx);
        return out;
    }
    if (p <= 16) {
        // Short data: a shortened IV, then one block of the zero-padded data XOR the whole IV.
        unsigned char block[16] = {};
        std::memcpy(block, in, size_t(p));
        xorBlock(block, iv);
        std::memcpy(o, iv, size_t(p));
        aesEncryptBlock(block, o + p, &ctx);
        return out;
    }

    std::memcpy(o, iv, 16);
    const unsigned char *prev = o;
    int pos = 0;
    unsigned char *dst = o + 16;
    while (p - pos >= 16) {
        unsigned char block[16];
        std::memcpy(block, in + pos, 16);
        xorBlock(block, prev);
        aesEncryptBlock(block, dst, &ctx);
        prev = dst;
        dst += 16;
        pos += 16;
    }
    const int m = p - pos;
    if (m > 0) {
        // The last full ciphertext block C is stolen: E((tail padded) XOR C) takes its place and
        // the first m bytes of C follow.
        unsigned char c[16];
        std::memcpy(c, prev, 16);
        unsigned char block[16] = {};
        std::memcpy(block, in + pos, size_t(m));
        xorBlock(block, c);
        aesEncryptBlock(block, dst - 16, &ctx);
        std::memcpy(dst, c, size_t(m));
    }
    return out;
}

QByteArray aesDecryptPayload(const QByteArray &payload, const AesContext &ctx, bool *ok)
{
    const int l = payload.size();
    if (ok)
        *ok = l >= 16;
    if (l < 16)
        return QByteArray();
    const auto *in = reinterpret_cast<const unsigned char *>(payload.constData());
    QByteArray out(l - 16, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());

    if (l <= 32) {
        unsigned char x[16];
        aesDecryptBlock(in + l - 16, x, &ctx);
        for (int i = 0; i < l - 16; ++i)
            o[i] = x[i] ^ in[i];
        return out;
    }

    const unsigned char *prev = in;
    int pos = 16;
    while (pos < l) {
        const unsigned char *b = in + pos;
        unsigned char x[16];
        aesDecryptBlock(b, x, &ctx);
        pos += 16;
        const int m = l - pos;
        if (m > 0 && m < 16) {
            // b is the stolen block; the m bytes after it start the real previous block.
            const unsigned char *d = in + pos;
            unsigned char c[16];
            std::memcpy(c, d, size_t(m));
            std::memcpy(c + m, x + m, size_t(16 - m));
            unsigned char y[16];
            aesDecryptBlock(c, y, &ctx);
            xorBlock(y, prev);
            std::memcpy(o, y, 16);
            for (int i = 0; i < m; ++i)
                o[16 + i] = x[i] ^ d[i];
            return out;
        }
        xorBlock(x, prev);
        std::memcpy(o, x, 16);
        o += 16;
        prev = b;
    }
    return out;
}
