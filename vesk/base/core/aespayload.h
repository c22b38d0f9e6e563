// The encrypted payload: one stretch of data encrypted under a fresh IV, always exactly 16 bytes
// longer than its plaintext (AES in CBC mode with ciphertext stealing, variant CS3).
#pragma once

#include "aes.h"

#include <QByteArray>

// Encrypts plain with the encryption schedule ctx under a fresh IV from randomByte.
QByteArray aesEncryptPayload(const QByteArray &plain, const AesContext &ctx);
// The same under the given 16-byte IV (tests and callers that draw their own IV).
QByteArray aesEncryptPayload(const QByteArray &plain, const AesContext &ctx, const unsigned char *iv);
// Decrypts a payload with the decryption schedule ctx. A payload shorter than 16 bytes gives an
// empty array and ok false.
QByteArray aesDecryptPayload(const QByteArray &payload, const AesContext &ctx, bool *ok = nullptr);
