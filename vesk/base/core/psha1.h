// SHA-1 digest (RFC 3174) as the password file and the encrypted containers use it.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Incremental SHA-1. hash() is the form the callers use: it feeds a zero-terminated 8-bit text
// `repeat` times, writes the 20 digest bytes and resets the object for the next use.
class PSha1
{
public:
    PSha1();

    void hash(const char *text, unsigned char *digest20, int repeat = 1);

    void reset();
    void addData(const unsigned char *data, size_t length);
    void addData(const QByteArray &data);
    // Writes the 20 digest bytes and resets.
    void result(unsigned char *digest20);

private:
    void processBlock();

    uint32_t m_h[5];
    uint64_t m_lengthBits = 0;
    unsigned char m_block[64];
    int m_blockUsed = 0;
};
