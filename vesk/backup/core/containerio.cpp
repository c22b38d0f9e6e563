// Element encoding, check value and the streamed encrypted payload of the containers.
#include "containerio.h"

#include "aes.h"
#include "psha1.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cstring>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <vector>

namespace Container {

namespace {

// Bytes handed to the cipher per read; a multiple of 16.
constexpr qint64 PayloadChunk = 1 << 16;

void xorInto16(unsigned char *a, const unsigned char *b)
{
    for (int i = 0; i < 16; ++i)
        a[i] ^= b[i];
}

// QIODevice::read() may deliver fewer bytes than asked for, so the loop goes on until `size` is
// reached. End of data (0) and a read error (-1) both give false. A size of 0 succeeds without
// touching the device.
bool readExactly(QIODevice &in, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = in.read(data + done, size - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A short write counts as a failure as well: the device has to take all bytes in one call. A size
// of 0 succeeds, which encryptPayload() needs when it holds back a whole chunk of 16 bytes.
bool writeAll(QIODevice &out, const char *data, qint64 size)
{
    return out.write(data, size) == size;
}

// Four 32-bit words from the system generator fill the 16 bytes. Their byte order on the machine
// does not matter, because the IV is stored in the payload as bytes.
void drawIv(unsigned char *iv)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words, 4);
    std::memcpy(iv, words, 16);
}

const unsigned char *u(const char *p)
{
    return reinterpret_cast<const unsigned char *>(p);
}

// The chained blocks of a payload: AES-CBC over whole blocks, the chaining value carried from
// call to call. Through the processor's AES instructions when the job has its raw key, else
// through the AES object's own block cipher.
class CbcRun
{
public:
    CbcRun(const Job &job, const unsigned char *iv, bool encrypt)
        : m_ctx(job.aes.context()), m_encrypt(encrypt)
    {
        std::memcpy(m_prev, iv, 16);
        // Without a raw key m_evp stays null and run() takes the block loop, which relies on the
        // schedule already expanded in the AES object.
        if (job.key.isEmpty())
            return;
        const EVP_CIPHER *cipher = job.key.size() == 32   ? EVP_aes_256_cbc()
                                   : job.key.size() == 24 ? EVP_aes_192_cbc()
                                                          : EVP_aes_128_cbc();
        m_evp = EVP_CIPHER_CTX_new();
        const auto *key = reinterpret_cast<const unsigned char *>(job.key.constData());
        const int ok = encrypt ? EVP_EncryptInit_ex(m_evp, cipher, nullptr, key, iv)
                               : EVP_DecryptInit_ex(m_evp, cipher, nullptr, key, iv);
        // A cipher that cannot be set up is no error here: the null m_evp sends run() to the AES
        // object's block cipher, which yields the same bytes.
        if (ok != 1) {
            EVP_CIPHER_CTX_free(m_evp);
            m_evp = nullptr;
            return;
        }
        // With padding on, OpenSSL would hold back the last block of a decryption until a final
        // call. run() has to return as many bytes as it was given, and the payload code handles
        // the partial block itself.
        EVP_CIPHER_CTX_set_padding(m_evp, 0);
    }
    ~CbcRun()
    {
        if (m_evp)
            EVP_CIPHER_CTX_free(m_evp);
    }
    // The object owns m_evp; a copy would free the same context twice.
    CbcRun(const CbcRun &) = delete;
    CbcRun &operator=(const CbcRun &) = delete;

    // n bytes (a multiple of 16) in place; afterwards prev() is the last ciphertext block.
    void run(unsigned char *data, qint64 n)
    {
        // Decryption overwrites the buffer, so the last ciphertext block is saved first; it is the
        // chaining value for whatever follows.
        unsigned char lastCipher[16];
        if (!m_encrypt && n >= 16)
            std::memcpy(lastCipher, data + n - 16, 16);
        if (m_evp) {
            int outLength = 0;
            if (m_encrypt)
                EVP_EncryptUpdate(m_evp, data, &outLength, data, int(n));
            else
                EVP_DecryptUpdate(m_evp, data, &outLength, data, int(n));
        } else {
            unsigned char cipher[16];
            for (qint64 i = 0; i < n; i += 16) {
                if (m_encrypt) {
                    xorInto16(data + i, m_prev);
                    aesEncryptBlock(data + i, data + i, m_ctx);
                    std::memcpy(m_prev, data + i, 16);
                } else {
                    // The ciphertext block is needed twice: as input now and as the chaining value
                    // of the next block, after its place in the buffer has been overwritten.
                    std::memcpy(cipher, data + i, 16);
                    aesDecryptBlock(data + i, data + i, m_ctx);
                    xorInto16(data + i, m_prev);
                    std::memcpy(m_prev, cipher, 16);
                }
            }
        }
        // OpenSSL keeps its chaining value inside the context, so m_prev is brought up to date
        // here for prev(). In encryption the last ciphertext block is simply the end of the
        // buffer.
        if (n >= 16)
            std::memcpy(m_prev, m_encrypt ? data + n - 16 : lastCipher, 16);
    }
    const unsigned char *prev() const { return m_prev; }

private:
    // Points into the job's AES object, which therefore has to outlive this one and keep its
    // schedule while it runs.
    const AesContext *m_ctx;
    bool m_encrypt;
    EVP_CIPHER_CTX *m_evp = nullptr;
    // Holds the IV until the first run(), so prev() is also right when a payload has no block to
    // run through.
    unsigned char m_prev[16];
};

} // namespace

QString textWrongKeyLength()
{
    return QStringLiteral("Die Schlüssellänge ist nicht korrekt");
}
QString textNoFile()
{
    return QStringLiteral("Es ist keine Datei!");
}
QString textCannotOpen()
{
    return QStringLiteral("Die Datei lässt sich nicht öffnen");
}
QString textCannotRead()
{
    return QStringLiteral("Die Datei lässt sich nicht lesen");
}
QString textWrongPassword()
{
    return QStringLiteral("Falsches Passwort");
}
QString textDamaged()
{
    return QStringLiteral("Die Datei ist unvollständig oder beschädigt!");
}
QString textUnexpectedStructure()
{
    return QStringLiteral("Die Verschlüsselungsstruktur ist unerwartet!");
}
QString textCannotWrite(const QString &path)
{
    return QStringLiteral("Die Datei\n\n%1\n\nkonnte nicht geschrieben werden!").arg(path);
}

// The hash gets no length, only the zero-terminated bytes. A digest starting 7f 12 00 gives a
// value of two bytes; one without a zero byte gives all 20. openContainer() cuts the stored value
// by the same rule before comparing.
QByteArray checkValue(const QByteArray &keyText)
{
    unsigned char digest[20];
    PSha1().hash(keyText.constData(), digest, 1);
    int length = 0;
    while (length < 20 && digest[length] != 0)
        ++length;
    return QByteArray(reinterpret_cast<const char *>(digest), length);
}

Progress::~Progress() = default;

// Highest byte first, whatever the machine's byte order: 258 becomes 00 00 01 02. The shifts work
// on the unsigned value, so negative numbers keep their two's complement bits.
void ElementWriter::writeInt(qint32 value)
{
    const quint32 v = quint32(value);
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    writeRaw(b, 4);
}

void ElementWriter::writeInt64(qint64 value)
{
    writeInt(qint32(quint64(value) >> 32));
    writeInt(qint32(quint64(value) & 0xffffffffu));
}

// The count includes the terminator: "ab" is stored as 00 00 00 03 61 62 00, and an empty text
// still has the count 1.
void ElementWriter::writeZeroText(const QByteArray &text)
{
    writeInt(text.size() + 1);
    writeRaw(text.constData(), text.size());
    writeRaw("", 1);
}

void ElementWriter::writeCountedText(const QByteArray &text)
{
    writeInt(text.size());
    writeRaw(text);
}

// After the first failure nothing more reaches the device, so a caller can write a series of
// elements and ask ok() once at the end.
void ElementWriter::writeRaw(const char *data, qint64 size)
{
    if (m_ok && size > 0 && !writeAll(m_device, data, size))
        m_ok = false;
}

// A failed read gives 0, which is also a valid number; only ok() tells them apart.
qint32 ElementReader::readInt()
{
    unsigned char b[4];
    if (!readRaw(reinterpret_cast<char *>(b), 4))
        return 0;
    return qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]));
}

qint64 ElementReader::readInt64()
{
    // The casts to quint32 prevent sign extension: a low half of 80000000 would otherwise fill the
    // upper 32 bits with ones.
    const quint64 high = quint32(readInt());
    const quint64 low = quint32(readInt());
    return qint64(high << 32 | low);
}

QByteArray ElementReader::readZeroText(int maxBytes)
{
    // A counted text whose last byte, counted with it, is a zero.
    QByteArray text = readCountedText(maxBytes);
    // A count of 0 fails too, since even an empty text is written with its terminator. Zero bytes
    // inside the text are kept.
    if (!m_ok || text.isEmpty() || text.back() != '\0') {
        m_ok = false;
        return QByteArray();
    }
    text.chop(1);
    return text;
}

QByteArray ElementReader::readCountedText(int maxBytes)
{
    const qint32 n = readInt();
    // The count comes from the file, so it is checked before memory is reserved for it; a damaged
    // length cannot ask for more than maxBytes.
    if (!m_ok || n < 0 || n > maxBytes) {
        m_ok = false;
        return QByteArray();
    }
    QByteArray text(n, Qt::Uninitialized);
    if (!readRaw(text.data(), n))
        return QByteArray();
    return text;
}

bool ElementReader::readRaw(char *data, qint64 size)
{
    if (!m_ok)
        return false;
    if (!readExactly(m_device, data, size))
        m_ok = false;
    return m_ok;
}

bool Job::cancelled() const
{
    return aes.isCancelled();
}

void Job::advance(qint64 bytes) const
{
    if (progress)
        progress->advance(bytes);
}

// Sets the schedule and job.key together, because CbcRun uses the key while the single-block steps
// use the schedule. An early false leaves both as they were; a failed expansion empties the key.
// `encrypt` must match the payload function called next.
bool expandKey(const Job &job, const QByteArray &keyText, int keyLength, bool encrypt)
{
    if (!AES::checkKeyLength(keyLength) || keyText.size() < keyLength)
        return false;
    const auto *key = u(keyText.constData());
    const bool expanded = encrypt ? aesExpandEncryptKey(key, keyLength, job.aes.context())
                                  : aesExpandDecryptKey(key, keyLength, job.aes.context());
    job.key = expanded ? keyText.left(keyLength) : QByteArray();
    return expanded;
}

bool encryptPayload(const Job &job, QIODevice &in, qint64 size, QIODevice &out)
{
    const AesContext *ctx = job.aes.context();
    unsigned char iv[16];
    drawIv(iv);
    // Up to 16 bytes there is no earlier block to steal from, so the IV is shortened instead: only
    // its first `size` bytes are stored, then one cipher block. 5 bytes give 5 + 16 = 21. The
    // reader can do without the rest of the IV, as it only covers the zero fill.
    if (size <= 16) {
        unsigned char block[16] = {};
        if (size > 0 && !readExactly(in, reinterpret_cast<char *>(block), size))
            return false;
        xorInto16(block, iv);
        unsigned char outBlock[16];
        aesEncryptBlock(size == 0 ? iv : block, outBlock, ctx);
        const bool written = writeAll(out, reinterpret_cast<const char *>(iv), size)
                             && writeAll(out, reinterpret_cast<const char *>(outBlock), 16);
        job.advance(size);
        return written;
    }
    if (!writeAll(out, reinterpret_cast<const char *>(iv), 16))
        return false;
    CbcRun cbc(job, iv, true);
    // For 40 bytes, full is 32 and tail is 8: the IV, the first cipher block, the block made from
    // the tail and 8 stolen bytes add up to 16 + 16 + 16 + 8 = 56.
    const qint64 full = size / 16 * 16;
    const int tail = int(size % 16);
    std::vector<char> buffer(static_cast<size_t>(PayloadChunk));
    qint64 done = 0;
    while (done < full) {
        const qint64 n = qMin(PayloadChunk, full - done);
        if (!readExactly(in, buffer.data(), n))
            return false;
        cbc.run(reinterpret_cast<unsigned char *>(buffer.data()), n);
        done += n;
        // With a partial last block the last full ciphertext block is stolen: held back here.
        const qint64 give = (done == full && tail > 0) ? n - 16 : n;
        if (!writeAll(out, buffer.data(), give))
            return false;
        job.advance(n);
        // A cancel leaves the blocks written so far in `out`; the caller has to discard them.
        if (job.cancelled())
            return false;
    }
    if (tail > 0) {
        unsigned char prev[16];
        std::memcpy(prev, cbc.prev(), 16);
        unsigned char block[16] = {};
        if (!readExactly(in, reinterpret_cast<char *>(block), tail))
            return false;
        // The tail, filled up with zeros, is chained to the held-back block. Its cipher block goes
        // out first, then only `tail` bytes of the held-back one: decryptPayload() recovers the
        // others from the zero fill.
        xorInto16(block, prev);
        aesEncryptBlock(block, block, ctx);
        if (!writeAll(out, reinterpret_cast<const char *>(block), 16)
            || !writeAll(out, reinterpret_cast<const char *>(prev), tail))
            return false;
        job.advance(tail);
    }
    return true;
}

bool encryptPayload(const Job &job, const QByteArray &plain, QIODevice &out)
{
    QBuffer in;
    in.setData(plain);
    // The data must be set before opening, as QBuffer refuses setData() while open.
    in.open(QIODevice::ReadOnly);
    return encryptPayload(job, in, plain.size(), out);
}

bool decryptPayload(const Job &job, QIODevice &in, qint64 length, QIODevice &out)
{
    const AesContext *ctx = job.aes.context();
    if (length < 16)
        return false;
    // The counterpart of the short form: the cipher block is the last 16 bytes, and the length -
    // 16 bytes before it are the start of the IV. A length of 16 yields an empty plaintext.
    if (length <= 32) {
        unsigned char data[32];
        if (!readExactly(in, reinterpret_cast<char *>(data), length))
            return false;
        unsigned char x[16];
        aesDecryptBlock(data + length - 16, x, ctx);
        for (int i = 0; i < length - 16; ++i)
            x[i] ^= data[i];
        job.advance(length);
        return writeAll(out, reinterpret_cast<const char *>(x), length - 16);
    }
    unsigned char iv[16];
    if (!readExactly(in, reinterpret_cast<char *>(iv), 16))
        return false;
    CbcRun cbc(job, iv, false);
    const qint64 rest = length - 16;
    const int tail = int(rest % 16);
    // With a tail, the last full block cannot be chained yet, because part of it is missing. For a
    // length of 56, rest is 40 and tail 8, so 16 bytes run here and 24 remain.
    const qint64 plainRun = tail > 0 ? rest - 16 - tail : rest;
    std::vector<char> buffer(static_cast<size_t>(PayloadChunk));
    qint64 done = 0;
    while (done < plainRun) {
        const qint64 n = qMin(PayloadChunk, plainRun - done);
        if (!readExactly(in, buffer.data(), n))
            return false;
        cbc.run(reinterpret_cast<unsigned char *>(buffer.data()), n);
        if (!writeAll(out, buffer.data(), n))
            return false;
        done += n;
        job.advance(n);
        if (job.cancelled())
            return false;
    }
    unsigned char prev[16];
    std::memcpy(prev, cbc.prev(), 16);
    if (tail > 0) {
        // The stolen block B, then the first `tail` bytes D of the real last full block.
        unsigned char last[32];
        if (!readExactly(in, reinterpret_cast<char *>(last), 16 + tail))
            return false;
        unsigned char x[16];
        aesDecryptBlock(last, x, ctx);
        unsigned char c[16];
        std::memcpy(c, last + 16, size_t(tail));
        // Where the plaintext was filled with zeros, decrypting B gives the bytes of the held-back
        // block unchanged. Behind D they complete that block, which can then be decrypted and
        // chained to prev.
        std::memcpy(c + tail, x + tail, size_t(16 - tail));
        unsigned char y[32];
        aesDecryptBlock(c, y, ctx);
        xorInto16(y, prev);
        for (int i = 0; i < tail; ++i)
            y[16 + i] = x[i] ^ last[16 + i];
        job.advance(16 + tail);
        if (!writeAll(out, reinterpret_cast<const char *>(y), 16 + tail))
            return false;
    }
    return true;
}

// `reader` must already be built on `file`, since the elements are read through it once the file
// is open. `forReading` only selects the message for a failed open. The file stays open when a
// later check fails.
QString openContainer(QFile &file, ElementReader &reader, const QString &path, const char *marker,
                      const QString &wrongMarker, const QByteArray &keyText, bool forReading)
{
    if (!QFileInfo(path).isFile())
        return textNoFile();
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return forReading ? textCannotRead() : textCannotOpen();
    // ok() is asked as well because a failed read returns an empty text, which would equal an
    // empty marker. A file cut within the marker therefore counts as a wrong marker, not as
    // damaged.
    if (reader.readZeroText(64) != QByteArray(marker) || !reader.ok())
        return wrongMarker;
    QByteArray stored = reader.readZeroText(64);
    if (!reader.ok())
        return textDamaged();
    const int zero = stored.indexOf('\0');
    if (zero >= 0)
        stored.truncate(zero);
    if (stored.left(20) != checkValue(keyText))
        return textWrongPassword();
    return QString();
}

// Only passes on the path and the access mode; the caller has to open() before using device(), and
// commit() to put the file in place.
AtomicFile::AtomicFile(const QString &path)
    : m_writer(path, Platform::AtomicWriter::Access::Secret)
{
}

} // namespace Container
