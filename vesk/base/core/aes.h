// AES block cipher (FIPS-197, 128/192/256-bit keys) and the AES object of the encryption
// operations.
#pragma once

#include <QObject>

#include <cstdint>

// Expanded key of one direction: round keys for up to 14 rounds, the round count, block size 16.
struct AesContext {
    uint32_t roundKeys[60] = {};
    int rounds = 0;
    int blockSize = 16;
};

// Round keys for a 16-, 24- or 32-byte key (10, 12 or 14 rounds). Return false, leaving ctx
// unusable (rounds 0), for any other length.
bool aesExpandEncryptKey(const unsigned char *key, int keyLength, AesContext *ctx);
bool aesExpandDecryptKey(const unsigned char *key, int keyLength, AesContext *ctx);
// One 16-byte block; in and out may be the same buffer.
void aesEncryptBlock(const unsigned char *in, unsigned char *out, const AesContext *ctx);
void aesDecryptBlock(const unsigned char *in, unsigned char *out, const AesContext *ctx);

// Holds the expanded key of one operation and its cancel flag. Callers create one object per
// operation, run it, then ask isCancelled(). The encrypted file and folder containers are further
// operations of this class, kept in files of their own.
class AES : public QObject
{
    Q_OBJECT
public:
    explicit AES(QObject *parent = nullptr);

    // True for exactly 16, 24 or 32; otherwise writes "The key value is too long" (above 32) or
    // "The key length must be 16, 24 or 32 Bytes" to standard output and returns false.
    static bool checkKeyLength(int length);

    bool isCancelled() const;

    AesContext *context() { return &m_ctx; }
    const AesContext *context() const { return &m_ctx; }

public slots:
    void cancel();

private:
    AesContext m_ctx;
    bool m_cancelled = false;
};
