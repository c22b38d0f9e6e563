/*
 * Encrypts and decrypts whole messages in memory with AES, taking the key as hexadecimal text or
 * deriving that text from a password. The password functions build the text with keyFromPassword
 * and pass it to the hex-key functions, which parse it, run encryptWithKey or decryptWithKey, and
 * write the result only once it is complete. Encryption draws its vector from a static generator
 * shared by the process, so the order of calls decides which vector a message gets. The password
 * digest functions at the end stand apart from the cipher and use only a hash.
 */
#include "aescrypt.h"

#include "aes.h"
#include "platformconfig.h"
#include "atomicwriter.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace P5 {

namespace {

void say(const char *message)
{
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Passes the code through so that a caller can report and return in one statement. Codes -5 and -6
// print nothing here because their callers print the message themselves; with file false, -7 and
// -8 are returned silently.
int report(int code, bool file)
{
    switch (code) {
    case -2: say("key must be in hexadecimal notation"); break;
    case -3: say("The key value is too long"); break;
    case -4: say("The key length must be 32, 48 or 64 hexadecimal digits"); break;
    case -7: if (file) say("Error reading from input file"); break;
    case -8: if (file) say("Error writing to output file"); break;
    default: break;
    }
    return code;
}

struct Key {
    unsigned char bytes[32];
    int length = 0;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// On failure key.length stays 0 while key.bytes may be partly filled, so the key may be used only
// after a 0. The length test comes before the digit test: a 65th character gives -3 whatever it
// is, a bad character before it gives -2.
int parseHexKey(const char *text, Key &key)
{
    aesInit();
    int digits = 0;
    for (const char *p = text; *p; ++p) {
        if (digits == 64)
            return -3;
        char c = *p;
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        const int v = hexValue(c);
        if (v < 0)
            return -2;
        // The first digit of a pair assigns the byte, which clears the uninitialised storage, and
        // the second is merged in: "8F" gives 0x80, then 0x8F.
        if (digits % 2 == 0)
            key.bytes[digits / 2] = static_cast<unsigned char>(v << 4);
        else
            key.bytes[digits / 2] |= static_cast<unsigned char>(v);
        ++digits;
    }
    // Of the counts from 32 to 64 only 32, 48 and 64 are multiples of 16; 40 leaves 8 and is
    // refused, as is an empty text.
    if (digits < 32 || digits % 16 != 0)
        return -4;
    key.length = digits / 2;
    return 0;
}

// The key of a file call: 0, or the error code, already reported.
int fileKey(const char *hexKey, Key &key)
{
    if (!hexKey)
        return report(-2, true);
    return report(parseHexKey(hexKey, key), true);
}

// The key of a stream call, the stream checked between the two key checks.
int streamKey(const char *hexKey, QDataStream *stream, Key &key)
{
    if (!hexKey)
        return report(-2, false);
    if (!stream) {
        say("The stream could not be opened");
        return -5;
    }
    return report(parseHexKey(hexKey, key), false);
}

int writeToStream(QDataStream *stream, const QByteArray &bytes)
{
    if (stream->writeRawData(bytes.constData(), bytes.size()) != bytes.size())
        return -8;
    return 0;
}

// Zeroes a key schedule when it goes out of scope.
template <typename Context>
struct Wiped {
    Context ctx;
    ~Wiped() { std::memset(static_cast<void *>(&ctx), 0, sizeof ctx); }
};

// Works byte by byte at equal positions, so target may be the same buffer as a or b; the chaining
// code relies on this.
void xorInto(unsigned char *target, const unsigned char *a, const unsigned char *b, int n)
{
    for (int i = 0; i < n; ++i)
        target[i] = a[i] ^ b[i];
}

// Needs a key that parseHexKey accepted, because the result of the key expansion is not checked
// here.
QByteArray encryptWithKey(const QByteArray &plain, const Key &key)
{
    Wiped<AesEncryptContext> w;
    aesExpandEncryptKey(key.bytes, key.length, &w.ctx);
    const auto *p = reinterpret_cast<const unsigned char *>(plain.constData());
    const int length = plain.size();
    unsigned char iv[16];
    fillRandomBytes(iv, 16);

    QByteArray out(length + 16, '\0');
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (length < 16) {
        // Too short to steal from: the vector's tail and the masked plaintext make one block.
        unsigned char block[16];
        // With 5 bytes of plaintext the output is iv[0..5) followed by the encryption of iv[5..16)
        // and the 5 masked bytes, 21 bytes in all. Empty plaintext gives just the encrypted
        // vector.
        std::memcpy(o, iv, length);
        std::memcpy(block, iv + length, 16 - length);
        xorInto(block + 16 - length, p, iv, length);
        aesEncryptBlock(block, o + length, &w.ctx);
        return out;
    }
    std::memcpy(o, iv, 16);
    const int full = length / 16;
    const int rest = length % 16;
    unsigned char chain[16];
    std::memcpy(chain, iv, 16);
    for (int i = 0; i < full; ++i) {
        // chain holds the previous ciphertext block, at first the vector, and becomes the next one
        // in place.
        xorInto(chain, chain, p + 16 * i, 16);
        aesEncryptBlock(chain, chain, &w.ctx);
        std::memcpy(o + 16 + 16 * i, chain, 16);
    }
    if (rest > 0) {
        // chain is C_n: X = E((Q xor C_n[0..d)) | C_n[d..16)) takes its place, C_n[0..d) ends.
        unsigned char x[16];
        // Worked on in a copy because chain must still supply the tail below. For 20 bytes, full
        // is 1 and rest 4: X overwrites C_1 at offset 16 and the first 4 bytes of C_1 go to offset
        // 32, ending at 36.
        std::memcpy(x, chain, 16);
        xorInto(x, x, p + 16 * full, rest);
        aesEncryptBlock(x, x, &w.ctx);
        std::memcpy(o + 16 + 16 * (full - 1), x, 16);
        std::memcpy(o + 16 + 16 * full, chain, rest);
    }
    return out;
}

// -7 for input shorter than the vector.
int decryptWithKey(const QByteArray &cipher, const Key &key, QByteArray &plain)
{
    const int n = cipher.size();
    if (n < 16)
        return -7;
    Wiped<AesDecryptContext> w;
    aesExpandDecryptKey(key.bytes, key.length, &w.ctx);
    const auto *c = reinterpret_cast<const unsigned char *>(cipher.constData());
    plain = QByteArray(n - 16, '\0');
    auto *o = reinterpret_cast<unsigned char *>(plain.data());
    unsigned char y[16];
    if (n < 32) {
        const int length = n - 16;
        // For 21 bytes, length is 5: the block starts at offset 5, its last 5 decrypted bytes are
        // the masked plaintext, and c[0..5) is the mask. With 16 bytes the loop does not run and
        // the plaintext is empty.
        aesDecryptBlock(c + length, y, &w.ctx);
        for (int i = 0; i < length; ++i)
            o[i] = c[i] ^ y[16 - length + i];
        return 0;
    }
    const unsigned char *v = c;
    const unsigned char *body = c + 16;
    const int length = n - 16;
    const int full = length / 16;
    const int rest = length % 16;
    // With a tail, the last full block is X and not an ordinary CBC block, so the loop stops
    // before it. For 36 bytes of input, full is 1, the loop does nothing and previous remains the
    // vector.
    const int plainBlocks = rest > 0 ? full - 1 : full; // blocks decrypted as plain CBC
    const unsigned char *previous = v;
    for (int i = 0; i < plainBlocks; ++i) {
        aesDecryptBlock(body + 16 * i, y, &w.ctx);
        xorInto(o + 16 * i, y, previous, 16);
        previous = body + 16 * i;
    }
    if (rest > 0) {
        const unsigned char *x = body + 16 * (full - 1);
        const unsigned char *tail = body + 16 * full;
        aesDecryptBlock(x, y, &w.ctx);
        unsigned char cn[16];
        std::memcpy(cn, tail, rest);
        // Decrypting X yields the masked Q followed by the end of C_n that was not stored; joined
        // to the tail it restores C_n, which must be whole before it can be decrypted.
        std::memcpy(cn + rest, y + rest, 16 - rest);
        xorInto(o + 16 * full, y, tail, rest); // Q
        unsigned char pn[16];
        aesDecryptBlock(cn, pn, &w.ctx);
        xorInto(o + 16 * (full - 1), pn, previous, 16);
    }
    return 0;
}

// Read again for each key made from a password. Data encrypted under a padded password can be
// decrypted only while this setting keeps its value.
QByteArray keyConstant()
{
    return Platform::setting(QStringLiteral("Crypt"), QStringLiteral("KeyConstant"), "VESK_KEY_CONSTANT")
        .trimmed()
        .toLatin1();
}

// index is the next byte of output to hand out; 4 means the word is used up, so the first request
// computes one.
struct MwcState {
    bool unseeded = true;
    quint32 z = 0;
    quint32 w = 0;
    quint32 output = 0;
    int index = 4;
};

MwcState &generator()
{
    static MwcState state;
    return state;
}

} // namespace

// Hands out each 32-bit word from its lowest byte up and keeps unused bytes for the next call:
// after a request for 6 bytes, the next one goes on with the third byte of the second word.
void fillRandomBytes(unsigned char *buffer, int count)
{
    MwcState &s = generator();
    if (s.unseeded) {
        s.z = 362436069u;
        s.w = 521288629u;
        s.unseeded = false;
    }
    for (int i = 0; i < count; ++i) {
        if (s.index == 4) {
            // The low 16 bits are the current value and the high 16 bits the carry added to the
            // next product; the arithmetic wraps at 32 bits.
            s.z = 36969u * (s.z & 65535u) + (s.z >> 16);
            s.w = 18000u * (s.w & 65535u) + (s.w >> 16);
            s.output = (s.z << 16) + s.w;
            buffer[i] = static_cast<unsigned char>(s.output);
            s.index = 1;
        } else {
            buffer[i] = static_cast<unsigned char>(s.output >> (8 * s.index));
            ++s.index;
        }
    }
}

// The key is checked before the output is opened, so a bad key does not touch the file. The data
// is wrapped without a copy and must stay valid during the call, and length has to fit an int.
int encryptDataToFile(const char *data, qint64 length, const QString &fileName, const char *hexKey)
{
    Key key;
    if (const int rc = fileKey(hexKey, key))
        return rc;
    Platform::AtomicWriter out(fileName, Platform::AtomicWriter::Access::Secret);
    if (!out.open()) {
        say("The output file could not be opened");
        return -6;
    }
    const QByteArray cipher = encryptWithKey(QByteArray::fromRawData(data, int(length)), key);
    if (!out.write(cipher) || !out.commit())
        return report(-8, true);
    return 0;
}

int decryptFileToString(QString &text, const QString &fileName, const char *hexKey)
{
    Key key;
    if (const int rc = fileKey(hexKey, key))
        return rc;
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) {
        say("The input file could not be opened");
        return -5;
    }
    const QByteArray cipher = in.readAll();
    // readAll returns what it got before an error, so only this test tells a partial read from a
    // short file.
    if (in.error() != QFileDevice::NoError)
        return report(-7, true);
    QByteArray plain;
    if (const int rc = decryptWithKey(cipher, key, plain))
        return report(rc, true);
    // Reached only after decryption succeeded, so text is unchanged on every error.
    text += QString::fromLatin1(plain.constData(), plain.size());
    return 0;
}

int encryptDataToStream(const QByteArray &data, QDataStream *stream, const char *hexKey)
{
    Key key;
    if (const int rc = streamKey(hexKey, stream, key))
        return rc;
    return writeToStream(stream, encryptWithKey(data, key));
}

int decryptDataToStream(const QByteArray &data, QDataStream *stream, const char *hexKey)
{
    Key key;
    if (const int rc = streamKey(hexKey, stream, key))
        return rc;
    QByteArray plain;
    if (const int rc = decryptWithKey(data, key, plain))
        return report(rc, false);
    return writeToStream(stream, plain);
}

// "ab" gives "6162", followed by the constant from its fifth character on, so the password
// replaces the start of the constant. If the constant is too short or missing, the parser refuses
// the resulting length.
QByteArray keyFromPassword(const QString &password)
{
    QByteArray digits = password.toLatin1().toHex();
    const QByteArray constant = keyConstant();
    if (digits.size() < constant.size())
        digits += constant.mid(digits.size());
    return digits;
}

void encryptTextToFile(const QString &text, const QString &fileName, const QString &password)
{
    const QByteArray bytes = text.toLatin1();
    // The temporary key text lives until the end of this statement, which covers the whole call.
    // The result code is dropped.
    encryptDataToFile(bytes.constData(), bytes.size(), fileName, keyFromPassword(password).constData());
}

QString decryptFileToText(const QString &fileName, const QString &password)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.size() == 0)
        return QString();
    QString text;
    // A failure and a file holding an encrypted empty text both give an empty string, so callers
    // cannot tell them apart by the result.
    if (decryptFileToString(text, fileName, keyFromPassword(password).constData()) != 0)
        return QString();
    return text;
}

namespace {

using StreamCrypt = int (*)(const QByteArray &, QDataStream *, const char *);

// Lets both stream functions serve byte arrays: the stream writes straight into result, which is
// complete when crypt returns. On failure a new empty array is returned, not what may already have
// been written.
QByteArray cryptBytes(StreamCrypt crypt, const QByteArray &data, const QString &password)
{
    QByteArray result;
    QDataStream stream(&result, QIODevice::WriteOnly);
    if (crypt(data, &stream, keyFromPassword(password).constData()) != 0)
        return QByteArray();
    return result;
}

} // namespace

QByteArray encryptBytes(const QByteArray &data, const QString &password)
{
    return cryptBytes(encryptDataToStream, data, password);
}

QByteArray decryptBytes(const QByteArray &data, const QString &password)
{
    return cryptBytes(decryptDataToStream, data, password);
}

QString passwordDigest(const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toBase64());
}

// Compares only the first 28 characters, so a line break after the digest does no harm; shorter
// content, including an empty file, never matches.
bool passwordMatchesDigest(const QString &password, const QByteArray &stored)
{
    const QByteArray text(stored.constData()); // up to the first zero byte
    const QString digest = passwordDigest(password);
    if (text.size() < digest.size())
        return false;
    return QString::fromLatin1(text.left(digest.size())) == digest;
}

bool writePasswordFile(const QString &password, const QString &fileName)
{
    return Platform::writeFileAtomically(fileName, passwordDigest(password).toLatin1(), nullptr,
                                         Platform::AtomicWriter::Access::Secret);
}

// False for a file that cannot be opened as well as for a wrong password.
bool checkPasswordFile(const QString &password, const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return passwordMatchesDigest(password, f.readAll());
}

} // namespace P5
