// The chunks every encrypted container shares: key text and password check value, the element
// encoding (big-endian integers, zero-terminated and counted texts), the encrypted payload
// streamed between devices, and the progress and cancel hooks of a container operation.
#pragma once

#include "atomicwriter.h"

#include <QByteArray>
#include <QString>

class AES;
class QFile;
class QIODevice;

namespace Container {

// Texts shown to the user.
QString textWrongKeyLength();      // "Die Schlüssellänge ist nicht korrekt"
QString textNoFile();              // "Es ist keine Datei!"
QString textCannotOpen();          // "Die Datei lässt sich nicht öffnen"
QString textCannotRead();          // "Die Datei lässt sich nicht lesen"
QString textWrongPassword();       // "Falsches Passwort"
QString textDamaged();             // "Die Datei ist unvollständig oder beschädigt!"
QString textUnexpectedStructure(); // "Die Verschlüsselungsstruktur ist unerwartet!"
QString textCannotWrite(const QString &path);

// The password check value: SHA-1 of the key text up to its first zero byte, cut before the
// first zero byte of the digest (0 to 20 bytes).
QByteArray checkValue(const QByteArray &keyText);

// The observer of a running operation: a progress window, or nothing in tests and batch runs.
// The operation reports its total once, then the bytes it processed; cancelling goes through the
// AES object's cancel().
class Progress
{
public:
    virtual ~Progress();
    virtual void begin(const QString &text, qint64 totalBytes) = 0;
    // The text of the data now being processed.
    virtual void setText(const QString &text) = 0;
    virtual void advance(qint64 bytes) = 0;
    virtual void end() = 0;
};

// Writes the elements of a container to a device and remembers the first failure.
class ElementWriter
{
public:
    explicit ElementWriter(QIODevice &device) : m_device(device) {}

    void writeInt(qint32 value);
    void writeInt64(qint64 value);
    // An integer n (bytes including the zero byte), the bytes, a zero byte.
    void writeZeroText(const QByteArray &text);
    // An integer n, the n bytes.
    void writeCountedText(const QByteArray &text);
    void writeRaw(const char *data, qint64 size);
    void writeRaw(const QByteArray &data) { writeRaw(data.constData(), data.size()); }

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

private:
    QIODevice &m_device;
    bool m_ok = true;
};

// Reads the elements of a container; every read checks that the bytes are there. After the
// first failure ok() stays false and further reads return empty values.
class ElementReader
{
public:
    explicit ElementReader(QIODevice &device) : m_device(device) {}

    qint32 readInt();
    qint64 readInt64();
    // A zero-terminated text of at most maxBytes bytes (terminator included); its bytes without
    // the zero byte. A longer length, a missing terminator or a cut file fails.
    QByteArray readZeroText(int maxBytes);
    // A counted text of at most maxBytes bytes.
    QByteArray readCountedText(int maxBytes);
    bool readRaw(char *data, qint64 size);

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }
    QIODevice &device() { return m_device; }

private:
    QIODevice &m_device;
    bool m_ok = true;
};

// A container operation's cipher state: the AES object (expanded key, cancel flag) and the
// progress observer, which may be null.
struct Job
{
    Job(AES &a, Progress *p = nullptr) : aes(a), progress(p) {}

    AES &aes;
    Progress *progress = nullptr;
    // The raw key that expandKey() put into the AES object; the payloads run through the
    // processor's AES instructions with it. Empty: the AES object's own block cipher.
    mutable QByteArray key;

    bool cancelled() const;
    void advance(qint64 bytes) const;
};

// Streams the encrypted payload of `size` bytes read from `in` into `out` (size + 16 bytes,
// fresh IV from the system's random source). The AES object must hold the encryption schedule.
// False when `in` delivers fewer bytes or `out` refuses them, or when cancelled (check
// job.cancelled()).
bool encryptPayload(const Job &job, QIODevice &in, qint64 size, QIODevice &out);
// The same for bytes in memory.
bool encryptPayload(const Job &job, const QByteArray &plain, QIODevice &out);
// Reads a payload of `length` bytes from `in` and writes the plaintext (length - 16 bytes) into
// `out`. The AES object must hold the decryption schedule. False for a length under 16, a cut
// source, a refusing target or a cancel.
bool decryptPayload(const Job &job, QIODevice &in, qint64 length, QIODevice &out);

// Expands the first `keyLength` bytes of the key text into the job's AES object and keeps them
// as the job's key; false (and nothing expanded) for a key text that is shorter or a length
// other than 16, 24 or 32.
bool expandKey(const Job &job, const QByteArray &keyText, int keyLength, bool encrypt);

// Opens the container at `path` for reading and checks its marker and password check value,
// leaving the reader after the check value. "" when both fit; otherwise, in this order,
// textNoFile(), the open failure (textCannotOpen() for a password check, textCannotRead() for a
// reader), `wrongMarker` or textWrongPassword().
QString openContainer(QFile &file, ElementReader &reader, const QString &path, const char *marker,
                      const QString &wrongMarker, const QByteArray &keyText, bool forReading);

// A file written whole or not at all (Platform::AtomicWriter): a temporary file beside `path`,
// mode 0600, renamed over `path` by commit() once every write, the sync and the close succeeded.
// Dropping it uncommitted removes the temporary file.
class AtomicFile
{
public:
    explicit AtomicFile(const QString &path);
    [[nodiscard]] bool open() { return m_writer.open(); }
    QIODevice &device() { return m_writer.device(); }
    [[nodiscard]] bool commit() { return m_writer.commit(); }
    QString errorString() const { return m_writer.errorString(); }

private:
    Platform::AtomicWriter m_writer;
};

} // namespace Container
