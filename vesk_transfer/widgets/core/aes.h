// AES block cipher (FIPS-197) with the SP 800-38A modes of operation, as the transfer program's
// base library carries it. Kept apart from vesk's AES: the contexts, return codes and key-length
// forms differ.
#pragma once

#include <cstdint>

namespace P5 {

// Key schedule of one direction, owned by the caller (usually on the stack). info[0] is the
// number of rounds × 16 (160, 192 or 224), info[1] the hardware flag (always 0 here), info[2]
// the position inside the current key-stream block of CFB, OFB and CTR, info[3] spare.
struct AesEncryptContext {
    uint32_t ks[60];
    uint8_t info[4];
};
struct AesDecryptContext {
    uint32_t ks[60];
    uint8_t info[4];
};

using AesCounterIncrement = void (*)(unsigned char counterBlock[16]);

// Every operation returns 0 on success and 1 on failure.
int aesInit();
// keyLength is 16, 24 or 32 (bytes) or 128, 192 or 256 (bits); any other leaves ctx untouched.
int aesExpandEncryptKey(const unsigned char *key, int keyLength, AesEncryptContext *ctx);
int aesExpandDecryptKey(const unsigned char *key, int keyLength, AesDecryptContext *ctx);
// One block; in and out may be the same buffer. 1 (out untouched) for a context without a key.
int aesEncryptBlock(const unsigned char *in, unsigned char *out, const AesEncryptContext *ctx);
int aesDecryptBlock(const unsigned char *in, unsigned char *out, const AesDecryptContext *ctx);

// Modes. ECB and CBC need a length that is a multiple of 16. The chaining, feedback and counter
// blocks are updated so that consecutive calls continue one message.
int aesEcbEncrypt(const unsigned char *in, unsigned char *out, int length, const AesEncryptContext *ctx);
int aesEcbDecrypt(const unsigned char *in, unsigned char *out, int length, const AesDecryptContext *ctx);
int aesCbcEncrypt(const unsigned char *in, unsigned char *out, int length, unsigned char iv[16],
                  const AesEncryptContext *ctx);
int aesCbcDecrypt(const unsigned char *in, unsigned char *out, int length, unsigned char iv[16],
                  const AesDecryptContext *ctx);
int aesCfbEncrypt(const unsigned char *in, unsigned char *out, int length, unsigned char iv[16],
                  AesEncryptContext *ctx);
int aesCfbDecrypt(const unsigned char *in, unsigned char *out, int length, unsigned char iv[16],
                  AesEncryptContext *ctx);
int aesOfbCrypt(const unsigned char *in, unsigned char *out, int length, unsigned char iv[16],
                AesEncryptContext *ctx);
int aesCtrCrypt(const unsigned char *in, unsigned char *out, int length, unsigned char counter[16],
                AesCounterIncrement increment, AesEncryptContext *ctx);
// The next CFB, OFB or CTR call starts a fresh block.
int aesModeReset(AesEncryptContext *ctx);
// Checks the pointer-alignment helpers for n = 4 to 16.
int aesAlignmentSelfTest(unsigned int n);

} // namespace P5
