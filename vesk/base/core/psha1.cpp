// SHA-1 after RFC 3174.
#include "psha1.h"

#include <cstring>

namespace {

// Computes SHA-1 over data fed in pieces of any length. addData() gathers bytes in a 64-byte block
// and processBlock() mixes each full one into the five words of m_h; result() pads what is left,
// writes the digest and resets. Between calls m_blockUsed stays within 0 to 63, so result() has
// room for its 0x80 byte.
inline uint32_t rotl(uint32_t x, int n)
{
    // n must lie within 1 and 31: shifting a 32-bit value by 32 is undefined.
    return (x << n) | (x >> (32 - n));
}

} // namespace

PSha1::PSha1()
{
    reset();
}

void PSha1::reset()
{
    m_h[0] = 0x67452301;
    m_h[1] = 0xEFCDAB89;
    m_h[2] = 0x98BADCFE;
    m_h[3] = 0x10325476;
    m_h[4] = 0xC3D2E1F0;
    m_lengthBits = 0;
    m_blockUsed = 0;
}

void PSha1::hash(const char *text, unsigned char *digest20, int repeat)
{
    reset();
    const size_t length = std::strlen(text);
    // The repeats form one message: "ab" with repeat 2 gives the digest of "abab", and repeat 0
    // that of the empty text.
    for (int i = 0; i < repeat; ++i)
        addData(reinterpret_cast<const unsigned char *>(text), length);
    result(digest20);
}

void PSha1::addData(const unsigned char *data, size_t length)
{
    m_lengthBits += uint64_t(length) * 8;
    while (length > 0) {
        const size_t n = qMin(length, size_t(64 - m_blockUsed));
        std::memcpy(m_block + m_blockUsed, data, n);
        m_blockUsed += int(n);
        data += n;
        length -= n;
        if (m_blockUsed == 64)
            processBlock();
    }
}

void PSha1::addData(const QByteArray &data)
{
    addData(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
}

void PSha1::result(unsigned char *digest20)
{
    const uint64_t bits = m_lengthBits;
    m_block[m_blockUsed++] = 0x80;
    // The length takes bytes 56 to 63. With 60 bytes pending, 0x80 makes 61, so this block is
    // filled with zeros and the length goes into another; 55 pending make exactly 56 and one block
    // is enough.
    if (m_blockUsed > 56) {
        std::memset(m_block + m_blockUsed, 0, size_t(64 - m_blockUsed));
        m_blockUsed = 64;
        processBlock();
    }
    std::memset(m_block + m_blockUsed, 0, size_t(56 - m_blockUsed));
    for (int i = 0; i < 8; ++i)
        m_block[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    m_blockUsed = 64;
    processBlock();
    // High byte first on any machine: i = 5 takes bits 16 to 23 of m_h[1].
    for (int i = 0; i < 20; ++i)
        digest20[i] = static_cast<unsigned char>(m_h[i / 4] >> (24 - 8 * (i % 4)));
    reset();
}

void PSha1::processBlock()
{
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = (uint32_t(m_block[4 * t]) << 24) | (uint32_t(m_block[4 * t + 1]) << 16)
               | (uint32_t(m_block[4 * t + 2]) << 8) | m_block[4 * t + 3];
    for (int t = 16; t < 80; ++t)
        w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t temp = rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = temp;
    }
    m_h[0] += a;
    m_h[1] += b;
    m_h[2] += c;
    m_h[3] += d;
    m_h[4] += e;
    m_blockUsed = 0;
}
