// AES encryption of files, texts and byte arrays with a hexadecimal key or a password, and the
// password digest file, as the transfer program's base library offers them.
#pragma once

#include <QByteArray>
#include <QString>

class QDataStream;

namespace P5 {

// The encrypted format: a 16-byte initialisation vector, then CBC ciphertext with ciphertext
// stealing (CBC-CS2 of SP 800-38A Addendum); the result is exactly 16 bytes longer than the
// plaintext. There is no integrity check: a wrong key gives wrong plaintext of the right length.
//
// Result codes of the hex-key operations; with each negative code a fixed English message goes
// to standard output (never a key or a password):
//   0 success, -2 no key or not hexadecimal, -3 key too long, -4 wrong number of digits,
//   -5 input file (or stream) cannot be opened, -6 output file cannot be opened,
//   -7 encrypted input shorter than 16 bytes, -8 writing failed.
// A hex key has 32, 48 or 64 hexadecimal digits (either case).
// Encrypted files and the password file are written whole (the old file stays on failure) and
// are readable by their owner only (0600).
int encryptDataToFile(const char *data, qint64 length, const QString &fileName, const char *hexKey);
// Appends the decrypted bytes to text, each byte as the Latin-1 character of its code.
int decryptFileToString(QString &text, const QString &fileName, const char *hexKey);
// Raw bytes into the stream, no framing.
int encryptDataToStream(const QByteArray &data, QDataStream *stream, const char *hexKey);
int decryptDataToStream(const QByteArray &data, QDataStream *stream, const char *hexKey);

// Password forms: the key is keyFromPassword(password). Failures show only as the printed
// message and an empty result.
void encryptTextToFile(const QString &text, const QString &fileName, const QString &password);
// Empty, without a message, for a missing or empty file.
QString decryptFileToText(const QString &fileName, const QString &password);
QByteArray encryptBytes(const QByteArray &data, const QString &password);
QByteArray decryptBytes(const QByteArray &data, const QString &password);

// The password's Latin-1 bytes as lower-case hex digits, filled up to 64 digits from the key
// constant ([Crypt] KeyConstant of platform.ini, VESK_KEY_CONSTANT). More than 32 characters
// give more than 64 digits, which the key parser refuses.
QByteArray keyFromPassword(const QString &password);

// Password digest file: the Base64 text (28 characters) of the SHA-1 of the UTF-8 password.
QString passwordDigest(const QString &password);
bool passwordMatchesDigest(const QString &password, const QByteArray &stored);
bool writePasswordFile(const QString &password, const QString &fileName);
bool checkPasswordFile(const QString &password, const QString &fileName);

// The process-wide generator of the initialisation vectors (multiply-with-carry, fixed seeds, so
// every run produces the same sequence).
void fillRandomBytes(unsigned char *buffer, int count);

} // namespace P5
