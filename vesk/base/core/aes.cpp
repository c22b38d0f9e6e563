// AES block cipher after FIPS-197 and the AES operation object.
#include "aes.h"

#include <cstdio>
#include <cstring>

namespace {

// A permutation of the byte values, which is what lets Tables derive the inverse by swapping index
// and value. A duplicated entry would leave a hole in inv and break decryption.
const unsigned char sbox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

// Inverse S-box and the GF(2^8) multiplications of (Inv)MixColumns, built once.
struct Tables {
    unsigned char inv[256];
    unsigned char mul[6][256]; // by 2, 3, 9, 11, 13, 14
    Tables()
    {
        for (int i = 0; i < 256; ++i)
            inv[sbox[i]] = static_cast<unsigned char>(i);
        const int factors[6] = {2, 3, 9, 11, 13, 14};
        for (int f = 0; f < 6; ++f) {
            for (int x = 0; x < 256; ++x) {
                int a = x, b = factors[f], p = 0;
                // Multiplies by shift and XOR: p collects a for each set bit of b while a doubles.
                // For x = 0x80 and factor 3, p becomes 0x80, a doubles to 0x100 and is reduced to
                // 0x1b, and p ends as 0x9b.
                while (b) {
                    if (b & 1)
                        p ^= a;
                    a <<= 1;
                    // Reduction by the AES polynomial brings a back into eight bits after each
                    // doubling; without it the products would leave the field and the two
                    // MixColumns directions would not undo each other.
                    if (a & 0x100)
                        a ^= 0x11b;
                    b >>= 1;
                }
                mul[f][x] = static_cast<unsigned char>(p);
            }
        }
    }
};

const Tables &tables()
{
    // Built on the first call and then shared read-only; the language guarantees that this
    // initialisation runs once even when several threads arrive together.
    static const Tables t;
    return t;
}

// Row numbers of Tables::mul, so their order must stay that of the factors array in the
// constructor.
enum { M2, M3, M9, M11, M13, M14 };

uint32_t subWord(uint32_t w)
{
    return (uint32_t(sbox[w >> 24]) << 24) | (uint32_t(sbox[(w >> 16) & 0xff]) << 16)
           | (uint32_t(sbox[(w >> 8) & 0xff]) << 8) | sbox[w & 0xff];
}

// The state is stored column by column: s[4 * c + r] is row r of column c, and the top byte of a
// key word belongs to row 0. XOR undoes itself, so both directions use this same function.
void addRoundKey(unsigned char *s, const uint32_t *k)
{
    for (int c = 0; c < 4; ++c) {
        s[4 * c] ^= k[c] >> 24;
        s[4 * c + 1] ^= (k[c] >> 16) & 0xff;
        s[4 * c + 2] ^= (k[c] >> 8) & 0xff;
        s[4 * c + 3] ^= k[c] & 0xff;
    }
}

} // namespace

bool aesExpandEncryptKey(const unsigned char *key, int keyLength, AesContext *ctx)
{
    ctx->blockSize = 16;
    if (keyLength != 16 && keyLength != 24 && keyLength != 32) {
        ctx->rounds = 0;
        return false;
    }
    const int nk = keyLength / 4;
    // Key words plus six gives the rounds: a 16-byte key has nk 4, 10 rounds and 44 words, a
    // 32-byte key nk 8, 14 rounds and 60 words, which fills roundKeys exactly.
    ctx->rounds = nk + 6;
    const int words = 4 * (ctx->rounds + 1);
    uint32_t *w = ctx->roundKeys;
    for (int i = 0; i < nk; ++i)
        w[i] = (uint32_t(key[4 * i]) << 24) | (uint32_t(key[4 * i + 1]) << 16)
               | (uint32_t(key[4 * i + 2]) << 8) | key[4 * i + 3];
    uint32_t rcon = 0x01;
    for (int i = nk; i < words; ++i) {
        uint32_t t = w[i - 1];
        if (i % nk == 0) {
            // At each start of a key-length group the previous word is rotated left by one byte
            // and substituted, and the round constant goes into its top byte.
            t = subWord((t << 8) | (t >> 24)) ^ (rcon << 24);
            // Doubling happens in the field, not as an integer: 0x80 is followed by 0x1b. A
            // 16-byte key needs that ninth constant, and the value stays a valid index into the
            // table.
            rcon = tables().mul[M2][rcon];
        } else if (nk > 6 && i % nk == 4) {
            // Only a 32-byte key has more than six words; it takes one extra substitution halfway
            // through each group of eight, without rotation or constant.
            t = subWord(t);
        }
        w[i] = w[i - nk] ^ t;
    }
    return true;
}

bool aesExpandDecryptKey(const unsigned char *key, int keyLength, AesContext *ctx)
{
    // The straightforward inverse cipher walks the encryption round keys backwards.
    return aesExpandEncryptKey(key, keyLength, ctx);
}

// Needs a ctx whose expansion returned true: with rounds 0 the loop is skipped and only the first
// key addition takes place.
void aesEncryptBlock(const unsigned char *in, unsigned char *out, const AesContext *ctx)
{
    const Tables &t = tables();
    unsigned char s[16];
    // Working on a copy and writing out only at the end is what allows in and out to be the same
    // buffer.
    std::memcpy(s, in, 16);
    addRoundKey(s, ctx->roundKeys);
    for (int round = 1; round <= ctx->rounds; ++round) {
        unsigned char u[16];
        // SubBytes and ShiftRows together: row r of column c comes from column c + r.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                u[4 * c + r] = sbox[s[4 * ((c + r) & 3) + r]];
        // The last round has no MixColumns; decryption relies on this by starting with the key
        // addition and the inverse shift and substitution alone.
        if (round != ctx->rounds) {
            for (int c = 0; c < 4; ++c) {
                const unsigned char *a = u + 4 * c;
                // Each output byte mixes all four bytes of its column, so the results go from u to
                // s; writing in place would feed changed bytes into the next rows.
                s[4 * c] = t.mul[M2][a[0]] ^ t.mul[M3][a[1]] ^ a[2] ^ a[3];
                s[4 * c + 1] = a[0] ^ t.mul[M2][a[1]] ^ t.mul[M3][a[2]] ^ a[3];
                s[4 * c + 2] = a[0] ^ a[1] ^ t.mul[M2][a[2]] ^ t.mul[M3][a[3]];
                s[4 * c + 3] = t.mul[M3][a[0]] ^ a[1] ^ a[2] ^ t.mul[M2][a[3]];
            }
        } else {
            std::memcpy(s, u, 16);
        }
        addRoundKey(s, ctx->roundKeys + 4 * round);
    }
    std::memcpy(out, s, 16);
}

void aesDecryptBlock(const unsigned char *in, unsigned char *out, const AesContext *ctx)
{
    const Tables &t = tables();
    unsigned char s[16];
    std::memcpy(s, in, 16);
    // Undoes the last key addition first: with 10 rounds that is words 40 to 43, after which the
    // loop walks down to words 0 to 3.
    addRoundKey(s, ctx->roundKeys + 4 * ctx->rounds);
    for (int round = ctx->rounds - 1; round >= 0; --round) {
        unsigned char u[16];
        // InvShiftRows and InvSubBytes: row r of column c goes back to column c + r.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                u[4 * ((c + r) & 3) + r] = t.inv[s[4 * c + r]];
        // The key is added before the columns are unmixed because the schedule holds plain
        // encryption keys. Swapping the two steps would require round keys that had been unmixed
        // as well.
        addRoundKey(u, ctx->roundKeys + 4 * round);
        // Key 0 was added before any mixing in encryption, so nothing is left to unmix after it.
        if (round != 0) {
            for (int c = 0; c < 4; ++c) {
                const unsigned char *a = u + 4 * c;
                s[4 * c] = t.mul[M14][a[0]] ^ t.mul[M11][a[1]] ^ t.mul[M13][a[2]] ^ t.mul[M9][a[3]];
                s[4 * c + 1] = t.mul[M9][a[0]] ^ t.mul[M14][a[1]] ^ t.mul[M11][a[2]] ^ t.mul[M13][a[3]];
                s[4 * c + 2] = t.mul[M13][a[0]] ^ t.mul[M9][a[1]] ^ t.mul[M14][a[2]] ^ t.mul[M11][a[3]];
                s[4 * c + 3] = t.mul[M11][a[0]] ^ t.mul[M13][a[1]] ^ t.mul[M9][a[2]] ^ t.mul[M14][a[3]];
            }
        } else {
            std::memcpy(s, u, 16);
        }
    }
    std::memcpy(out, s, 16);
}

AES::AES(QObject *parent)
    : QObject(parent)
{
}

bool AES::checkKeyLength(int length)
{
    if (length == 16 || length == 24 || length == 32)
        return true;
    std::fputs(length > 32 ? "The key value is too long\n" : "The key length must be 16, 24 or 32 Bytes\n",
               stdout);
    // Flushed at once so that the message appears even when standard output is buffered, as it is
    // when redirected to a file.
    std::fflush(stdout);
    return false;
}

bool AES::isCancelled() const
{
    return m_cancelled;
}

void AES::cancel()
{
    // Only raises the flag; running work must poll isCancelled() to stop. Nothing here lowers it
    // again, so a reused object would start out cancelled.
    m_cancelled = true;
}

#include "moc_aes.cpp"
