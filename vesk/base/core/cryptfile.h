// Encrypted text files (db_con, backauto), the password file (pwd) and the key text they share.
#pragma once

#include <QByteArray>
#include <QString>

// 37 lower-case letters whose tail pads a password to its key text.
extern const char keyPaddingConstant[];

// The key text of a password: the password as Latin-1 followed by keyPaddingConstant from the
// position equal to the password's length on. The AES key is its first 32 bytes.
QByteArray cryptKeyText(const QString &passphrase);

// Writes text (Latin-1) encrypted under passphrase: a fresh 16-byte IV, then the CBC-encrypted
// text, 16 bytes longer than the text; the file is readable by its owner only (0600). A file
// that cannot be written stays as it was: false, and *error names it.
[[nodiscard]] bool writeCryptFile(const QString &text, const QString &fileName,
                                  const QString &passphrase, QString *error = nullptr);
// The decrypted text; "" when the file is missing or empty. The passphrase is not checked: a
// wrong one yields unreadable text. A file that is there but cannot be read (no permission, a read
// error of the medium) also yields "": a caller that writes the text back asks *error, which then
// names the file and the reason (and stays empty otherwise, also for a missing file).
QString readCryptFile(const QString &fileName, const QString &passphrase, QString *error = nullptr);
// The text of an encrypted file's content as read from it (IV and payload).
QString decryptCryptText(const QByteArray &payload, const QString &passphrase);

// The length of the stored password digest.
constexpr int PasswordDigestLength = 20;

// SHA-1 of the password's Latin-1 bytes: all 20 bytes, zero bytes included.
QByteArray passwordDigestText(const QString &password);
// Writes passwordDigestText(password) as the whole content (file mode 0600); false, with the file
// as it was, when it cannot be written.
[[nodiscard]] bool writePasswordHashFile(const QString &password, const QString &fileName);
// Whether the first 20 bytes of the file equal passwordDigestText(password). A file shorter than
// that is a digest of earlier versions, cut before its first zero byte: it matches a password
// whose digest starts with the stored bytes followed by a zero byte and that also decrypts the
// connection file db_con beside it into connection lines. Without a db_con (or with an empty one)
// a cut digest matches no password at all, see passwordHashFileUnverifiable(). False when the
// file cannot be read.
bool checkPasswordHashFile(const QString &password, const QString &fileName);
// Whether the file holds a cut digest of earlier versions with no db_con beside it to check a
// password against: no password opens it; the password file must be made anew.
bool passwordHashFileUnverifiable(const QString &fileName);
// Writes the whole digest of password over a cut digest of earlier versions that it matches;
// whether it was rewritten. Called after a successful login, so that the weaker comparison of the
// cut form is made at most once.
[[nodiscard]] bool renewPasswordHashFile(const QString &password, const QString &fileName);

// The default login password: the platform setting [Login] DefaultPassword (environment
// VESK_DEFAULT_PASSWORD) without its surrounding blanks; the built-in value when that is shorter
// than the 8 characters the login asks for.
QString defaultLoginPassword();
