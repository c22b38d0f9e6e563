/*
 * Implements the AES block cipher and the ECB, CBC, CFB, OFB and counter modes on top of it.
 * Tables built at compile time merge the substitution and column mixing of a round into lookups.
 * Key expansion fills a context with round keys and stores the number of rounds times 16 in
 * info[0]; the block functions refuse a context without a valid value there, so expansion comes
 * first. CFB, OFB and counter mode keep their place within a block in info[2], which lets data
 * arrive in pieces until aesModeReset.
 */
#include "aes.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace P5 {

namespace {

// The lookup tables are computed by the compiler from the field arithmetic of FIPS-197, so the
// library carries them as constant data and aesInit has nothing to do.
constexpr uint8_t xtime(uint8_t x)
{
    // Doubling in GF(2^8): when bit 7 is shifted out, 0x1b, the low byte of the AES polynomial
    // 0x11b, is folded back in. 0x57 gives 0xae and 0x80 gives 0x1b.
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

constexpr uint8_t gmul(uint8_t a, uint8_t b)
{
    // Adds up the doublings of a that belong to the set bits of b, with XOR as the addition.
    // gmul(0x57, 3) takes 0x57, then 0xae, and returns 0xf9.
    uint8_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

constexpr uint8_t ginv(uint8_t a)
{
    // Zero has no inverse; AES maps it to itself.
    if (a == 0)
        return 0;
    // Trying out the candidates is affordable because the tables are computed at compile time. For
    // a = 2 the search ends at 0x8d.
    for (int b = 1; b < 256; ++b)
        if (gmul(a, static_cast<uint8_t>(b)) == 1)
            return static_cast<uint8_t>(b);
    return 0;
}

constexpr uint8_t rotl8(uint8_t x, int s)
{
    return static_cast<uint8_t>((x << s) | (x >> (8 - s)));
}

constexpr std::array<uint8_t, 256> makeSbox()
{
    std::array<uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i) {
        const uint8_t b = ginv(static_cast<uint8_t>(i));
        // The affine step of the S-box. For i = 1 the inverse is 1, the rotations give 0x1f in
        // total, and 0x1f ^ 0x63 = 0x7c; i = 0 leaves 0x63.
        s[i] = static_cast<uint8_t>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
    }
    return s;
}

constexpr std::array<uint8_t, 256> kSbox = makeSbox();

constexpr std::array<uint8_t, 256> makeInvSbox()
{
    std::array<uint8_t, 256> s{};
    // The S-box is a permutation, so each entry of the inverse is written exactly once.
    for (int i = 0; i < 256; ++i)
        s[kSbox[i]] = static_cast<uint8_t>(i);
    return s;
}

constexpr std::array<uint8_t, 256> kInvSbox = makeInvSbox();

constexpr uint32_t word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return uint32_t(b0) | (uint32_t(b1) << 8) | (uint32_t(b2) << 16) | (uint32_t(b3) << 24);
}

constexpr uint32_t rotl32(uint32_t x, int s)
{
    // Shifting a 32-bit value by 32 is undefined, and rotatedTable does ask for a rotation by 0.
    return s == 0 ? x : ((x << s) | (x >> (32 - s)));
}

using Table = std::array<std::array<uint32_t, 256>, 4>;

// Words hold state columns little-endian: byte 0 of a column is its lowest byte. Table r holds
// column(i) rotated by r bytes, so one lookup per state row gives a whole round column.
template <typename Column>
constexpr Table rotatedTable(Column column)
{
    Table t{};
    for (int i = 0; i < 256; ++i) {
        const uint32_t w = column(static_cast<uint8_t>(i));
        for (int r = 0; r < 4; ++r)
            t[r][i] = rotl32(w, 8 * r);
    }
    return t;
}

constexpr uint32_t mixColumn(uint8_t s)
{
    // The first column of the MixColumns matrix, top row first: 2, 1, 1, 3. The other columns are
    // rotations of it, which is why rotatedTable can serve all rows. s = 0x63 gives 0xa56363c6.
    return word(gmul(s, 2), s, s, gmul(s, 3));
}

constexpr uint32_t invMixColumn(uint8_t s)
{
    return word(gmul(s, 14), gmul(s, 9), gmul(s, 13), gmul(s, 11));
}

constexpr Table kFwd = rotatedTable([](uint8_t i) { return mixColumn(kSbox[i]); });
// The last round has no column mixing, so just the substituted byte is placed in its row.
constexpr Table kFwdLast = rotatedTable([](uint8_t i) { return word(kSbox[i], 0, 0, 0); });
constexpr Table kInv = rotatedTable([](uint8_t i) { return invMixColumn(kInvSbox[i]); });
constexpr Table kInvLast = rotatedTable([](uint8_t i) { return word(kInvSbox[i], 0, 0, 0); });
// InvMixColumns of a round-key word, for the equivalent inverse cipher.
constexpr Table kInvMix = rotatedTable(invMixColumn);

inline uint32_t load32(const unsigned char *p)
{
    return word(p[0], p[1], p[2], p[3]);
}

inline void store32(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint8_t byteOf(uint32_t w, int n)
{
    return uint8_t(w >> (8 * n));
}

int keyBytes(int keyLength)
{
    // Accepts the length in bytes or in bits, as the two sets of numbers do not overlap. 0 tells
    // the callers to refuse the key.
    switch (keyLength) {
    case 16: case 128: return 16;
    case 24: case 192: return 24;
    case 32: case 256: return 32;
    default: return 0;
    }
}

uint32_t subWord(uint32_t w)
{
    return word(kSbox[byteOf(w, 0)], kSbox[byteOf(w, 1)], kSbox[byteOf(w, 2)], kSbox[byteOf(w, 3)]);
}

// FIPS-197 key expansion into ks; returns the number of rounds.
int expandKey(const unsigned char *key, int nk, uint32_t *ks)
{
    // nk counts 32-bit words: 4, 6 or 8 give 10, 12 or 14 rounds and 44, 52 or 60 words, so ks
    // must have room for 60.
    const int rounds = nk + 6;
    const int total = 4 * (rounds + 1);
    for (int i = 0; i < nk; ++i)
        ks[i] = load32(key + 4 * i);
    uint8_t rcon = 1;
    for (int i = nk; i < total; ++i) {
        uint32_t t = ks[i - 1];
        if (i % nk == 0) {
            t = subWord(rotl32(t, 24)) ^ rcon; // RotWord moves byte 1 into position 0
            // Doubling runs 1, 2, 4 up to 0x80 and then 0x1b, 0x36, enough for the ten steps of a
            // 128-bit key. XORing rcon into the word hits byte 0, the lowest one.
            rcon = xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            // Reached by 256-bit keys only: one more substitution halfway through each group of
            // eight words.
            t = subWord(t);
        }
        ks[i] = ks[i - nk] ^ t;
    }
    return rounds;
}

bool validRounds(uint8_t info0)
{
    // These are 10, 12 and 14 rounds times 16. A zeroed context that was not expanded holds 0 and
    // is refused.
    return info0 == 160 || info0 == 192 || info0 == 224;
}

// Row r of output column c is read from state column c + shift[r] (mod 4).
constexpr int kShiftRows[4] = {0, 1, 2, 3};
constexpr int kInvShiftRows[4] = {0, 3, 2, 1};

// The rounds of either direction: middle for all but the last round, last for the last one.
void runRounds(const unsigned char *in, unsigned char *out, const uint32_t *k, int rounds,
               const Table &middle, const Table &last, const int (&shift)[4])
{
    // The whole block is read into s before anything is written to out, so in and out may be the
    // same block.
    uint32_t s[4], t[4];
    for (int c = 0; c < 4; ++c)
        s[c] = load32(in + 4 * c) ^ k[c];
    for (int r = 1; r <= rounds; ++r) {
        const Table &T = r < rounds ? middle : last;
        // The first four words went into the initial XOR; each round uses the next four.
        k += 4;
        for (int c = 0; c < 4; ++c) {
            // The round key and four lookups make up the column. Going forward, c = 3 and row = 2
            // read s[(3 + 2) & 3], which is s[1].
            t[c] = k[c];
            for (int row = 0; row < 4; ++row)
                t[c] ^= T[row][byteOf(s[(c + shift[row]) & 3], row)];
        }
        // s has to stay unchanged until all four columns are done, since each of them reads from
        // all four.
        std::memcpy(s, t, sizeof s);
    }
    for (int c = 0; c < 4; ++c)
        store32(out + 4 * c, s[c]);
}

template <typename Context>
using BlockFunction = int (*)(const unsigned char *, unsigned char *, const Context *);

template <typename Context>
int ecbBlocks(const unsigned char *in, unsigned char *out, int length, const Context *ctx,
              BlockFunction<Context> block)
{
    // There is no padding: the caller brings whole blocks. A length of 0 succeeds without ctx
    // being looked at.
    if (length < 0 || length % 16)
        return 1;
    for (int i = 0; i < length; i += 16)
        if (block(in + i, out + i, ctx))
            return 1;
    return 0;
}

// CFB and OFB: the feedback block iv is encrypted in place whenever a fresh key-stream block is
// due; step(i, b) then handles byte i against iv[b].
template <typename Step>
int feedbackBytes(int length, unsigned char iv[16], AesEncryptContext *ctx, Step step)
{
    if (length < 0 || !ctx)
        return 1;
    // The position in the current block, where 0 means that a fresh one is due. From a reset
    // context, 20 bytes encrypt iv at i = 0 and i = 16 and leave 4, so the next call continues at
    // iv[4] if it gets the same iv and ctx.
    int b = ctx->info[2];
    for (int i = 0; i < length; ++i) {
        if (b == 0 && aesEncryptBlock(iv, iv, ctx))
            return 1;
        step(i, b);
        b = (b + 1) & 15;
    }
    ctx->info[2] = uint8_t(b);
    return 0;
}

} // namespace

int aesInit()
{
    return 0;
}

int aesExpandEncryptKey(const unsigned char *key, int keyLength, AesEncryptContext *ctx)
{
    const int nk = keyBytes(keyLength) / 4;
    if (nk == 0 || !key || !ctx)
        return 1;
    // This also clears info[2], so a newly expanded key starts at a block boundary.
    std::memset(ctx, 0, sizeof *ctx);
    ctx->info[0] = uint8_t(expandKey(key, nk, ctx->ks) * 16);
    return 0;
}

int aesExpandDecryptKey(const unsigned char *key, int keyLength, AesDecryptContext *ctx)
{
    const int nk = keyBytes(keyLength) / 4;
    if (nk == 0 || !key || !ctx)
        return 1;
    // 60 words suffice for the longest key: 4 * (14 + 1).
    uint32_t ek[60];
    const int rounds = expandKey(key, nk, ek);
    std::memset(ctx, 0, sizeof *ctx);
    // Round keys in reverse order; the middle ones pass through InvMixColumns.
    for (int r = 0; r <= rounds; ++r) {
        for (int c = 0; c < 4; ++c) {
            // With 10 rounds, r = 0 takes words 40 to 43 and r = 10 takes words 0 to 3. Those two
            // keys stay unmixed, as they belong to the initial XOR and to the last round, which
            // does no column mixing.
            uint32_t w = ek[4 * (rounds - r) + c];
            if (r > 0 && r < rounds)
                w = kInvMix[0][byteOf(w, 0)] ^ kInvMix[1][byteOf(w, 1)] ^ kInvMix[2][byteOf(w, 2)]
                    ^ kInvMix[3][byteOf(w, 3)];
            ctx->ks[4 * r + c] = w;
        }
    }
    ctx->info[0] = uint8_t(rounds * 16);
    std::memset(ek, 0, sizeof ek);
    return 0;
}

int aesEncryptBlock(const unsigned char *in, unsigned char *out, const AesEncryptContext *ctx)
{
    if (!ctx || !validRounds(ctx->info[0]))
        return 1;
    runRounds(in, out, ctx->ks, ctx->info[0] / 16, kFwd, kFwdLast, kShiftRows);
    return 0;
}

int aesDecryptBlock(const unsigned char *in, unsigned char *out, const AesDecryptContext *ctx)
{
    if (!ctx || !validRounds(ctx->info[0]))
        return 1;
    runRounds(in, out, ctx->ks, ctx->info[0] / 16, kInv, kInvLast, kInvShiftRows);
    return 0;
}

int aesEcbEncrypt(const unsigned char *in, unsigned char *out, int length, const AesEncryptContext *ctx)
{
    return ecbBlocks(in, out, length, ctx, aesEncryptBlock);
}

int aesEcbDecrypt(const unsigned char *in, unsigned char *out, int length, const AesDecryptContext *ctx)
{
    return ecbBlocks(in, out, length, ctx, aesDecryptBlock);
}

int aesCbcEncrypt(const unsigned char *in, unsigned char *out, int length, unsigned char iv[16],
                  const AesEncryptContext *ctx)
{
    if (length < 0 || length % 16)
        return 1;
    for (int i = 0; i < length; i += 16) {
        // iv is the running chain value: it takes in the plaintext, is encrypted in place and
        // becomes the ciphertext block. After the call it holds the last one, so a further call
        // with it continues the chain.
        for (int j = 0; j < 16; ++j)
            iv[j] ^= in[i + j];
        if (aesEncryptBlock(iv, iv, ctx))
            return 1;
        std::memcpy(out + i, iv, 16);
    }
    return 0;
}

int aesCbcDecrypt(const unsigned char *in, unsigned char *out, int length, unsigned char iv[16],
                  const AesDecryptContext *ctx)
{
    if (length < 0 || length % 16)
        return 1;
    unsigned char cipher[16], plain[16];
    for (int i = 0; i < length; i += 16) {
        // Kept aside because, when in and out are the same buffer, the write below destroys the
        // ciphertext that the next block needs as its chain value.
        std::memcpy(cipher, in + i, 16);
        if (aesDecryptBlock(cipher, plain, ctx))
            return 1;
        for (int j = 0; j < 16; ++j)
            out[i + j] = plain[j] ^ iv[j];
        std::memcpy(iv, cipher, 16);
    }
    return 0;
}

int aesCfbEncrypt(const unsigned char *in, unsigned char *out, int length, unsigned char iv[16],
                  AesEncryptContext *ctx)
{
    return feedbackBytes(length, iv, ctx, [&](int i, int b) {
        // iv[b] turns from key stream into ciphertext here, which is what the next block
        // encryption has to be fed with.
        iv[b] ^= in[i];
        out[i] = iv[b];
    });
}

int aesCfbDecrypt(const unsigned char *in, unsigned char *out, int length, unsigned char iv[16],
                  AesEncryptContext *ctx)
{
    // CFB runs the cipher forward for decryption too, hence the encryption context. The input byte
    // is saved first so that in and out may be the same buffer.
    return feedbackBytes(length, iv, ctx, [&](int i, int b) {
        const unsigned char c = in[i];
        out[i] = iv[b] ^ c;
        iv[b] = c;
    });
}

int aesOfbCrypt(const unsigned char *in, unsigned char *out, int length, unsigned char iv[16],
                AesEncryptContext *ctx)
{
    // The data never enters iv, so the same call encrypts and decrypts.
    return feedbackBytes(length, iv, ctx, [&](int i, int b) { out[i] = in[i] ^ iv[b]; });
}

int aesCtrCrypt(const unsigned char *in, unsigned char *out, int length, unsigned char counter[16],
                AesCounterIncrement increment, AesEncryptContext *ctx)
{
    if (length < 0 || !ctx || !increment)
        return 1;
    int b = ctx->info[2];
    unsigned char stream[16];
    // A block left partly used by the previous call is made again: the counter only moves on
    // once a key-stream block is used up.
    if (b != 0 && aesEncryptBlock(counter, stream, ctx))
        return 1;
    for (int i = 0; i < length; ++i) {
        if (b == 0 && aesEncryptBlock(counter, stream, ctx))
            return 1;
        out[i] = in[i] ^ stream[b];
        if (++b == 16) {
            // Done right after the 16th byte. From a reset context, 20 bytes advance the counter
            // once and leave b = 4; the next call then rebuilds the stream from that counter and
            // goes on at byte 4.
            increment(counter);
            b = 0;
        }
    }
    ctx->info[2] = uint8_t(b);
    return 0;
}

int aesModeReset(AesEncryptContext *ctx)
{
    // Only the position is reset. The round keys stay, and a new iv or counter is up to the
    // caller.
    if (ctx)
        ctx->info[2] = 0;
    return 0;
}

namespace {

// Bytes from p to the next n-byte boundary, and p moved up to it.
inline std::size_t alignmentOffset(const void *p, unsigned int n)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    // The outer remainder turns n into 0 for an address already aligned: with n = 16, address 35
    // gives 13 and address 32 gives 0.
    return (n - address % n) % n;
}

inline const unsigned char *alignUp(const unsigned char *p, unsigned int n)
{
    return p + alignmentOffset(p, n);
}

} // namespace

int aesAlignmentSelfTest(unsigned int n)
{
    if (n < 4 || n > 16)
        return 1;
    unsigned char buffer[64];
    // n consecutive addresses cover each remainder once. The highest position reached is 15 + 15 =
    // 30, well within the buffer.
    for (unsigned int i = 0; i < n; ++i) {
        const unsigned char *p = buffer + i;
        const unsigned char *q = alignUp(p, n);
        if (reinterpret_cast<std::uintptr_t>(q) % n != 0 || q < p || q - p >= static_cast<std::ptrdiff_t>(n))
            return 1;
    }
    return 0;
}

} // namespace P5
