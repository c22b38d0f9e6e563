// Encrypted text files, the password file and the default login password.
#include "cryptfile.h"

#include "aes.h"
#include "aespayload.h"
#include "platformconfig.h"
#include "platformnames.h"
#include "psha1.h"
#include "savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

const char keyPaddingConstant[] = "wuivwzncswdgarcvvsjsqvvcqhgklcotgjhum";
static_assert(sizeof(keyPaddingConstant) == 38, "the padding constant has 37 letters");

namespace {

constexpr int KeyLength = 32;

} // namespace

QByteArray cryptKeyText(const QString &passphrase)
{
    // Keys and digests keep the bytes they were first made from: Latin-1, a character outside it
    // counting as "?". Another code page would make files and passwords of earlier versions that
    // hold €, ‰ or typographic quotes unreadable.
    const QByteArray pass = passphrase.toLatin1();
    const QByteArray padding(keyPaddingConstant);
    return pass + padding.mid(pass.size());
}

bool writeCryptFile(const QString &text, const QString &fileName, const QString &passphrase,
                    QString *error)
{
    const QByteArray key = cryptKeyText(passphrase);
    AES aes;
    aesExpandEncryptKey(reinterpret_cast<const unsigned char *>(key.constData()), KeyLength,
                        aes.context());
    return writeSecretFile(fileName, aesEncryptPayload(Platform::toAnsi(text), *aes.context()), error);
}

QString readCryptFile(const QString &fileName, const QString &passphrase, QString *error)
{
    if (error)
        error->clear();
    if (!QFileInfo::exists(fileName))
        return QString();
    QByteArray payload;
    if (!readWholeFile(fileName, &payload, error))
        return QString();
    return decryptCryptText(payload, passphrase);
}

QString decryptCryptText(const QByteArray &payload, const QString &passphrase)
{
    if (payload.isEmpty())
        return QString();
    const QByteArray key = cryptKeyText(passphrase);
    AES aes;
    aesExpandDecryptKey(reinterpret_cast<const unsigned char *>(key.constData()), KeyLength,
                        aes.context());
    return Platform::fromAnsi(aesDecryptPayload(payload, *aes.context()));
}

QByteArray passwordDigestText(const QString &password)
{
    unsigned char digest[PasswordDigestLength];
    PSha1().hash(password.toLatin1().constData(), digest, 1);
    return QByteArray(reinterpret_cast<const char *>(digest), PasswordDigestLength);
}

bool writePasswordHashFile(const QString &password, const QString &fileName)
{
    return writeSecretFile(fileName, passwordDigestText(password));
}

namespace {

// The stored password file, or a null array when it cannot be read.
QByteArray readPasswordHashFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray content = f.readAll();
    return content.isNull() ? QByteArray("") : content;
}

QString connectionFileBeside(const QString &passwordFile)
{
    return QFileInfo(passwordFile).absolutePath() + QStringLiteral("/db_con");
}

// Whether the connection file beside the password file reads under the password: six lines,
// the first a driver name of letters and digits. Under another password its bytes are noise, which
// practically never has that form. False when there is no such file: a cut digest alone would
// let about one password in 256 through.
bool connectionFileReads(const QString &password, const QString &passwordFile)
{
    const QString connection = connectionFileBeside(passwordFile);
    if (QFileInfo(connection).size() == 0)
        return false;
    const QString text = readCryptFile(connection, password);
    static const QRegularExpression driver(QStringLiteral("^[A-Za-z0-9]*$"));
    return text.count(QLatin1Char('\n')) >= 5 && driver.match(text.section(QLatin1Char('\n'), 0, 0)).hasMatch();
}

bool storedDigestMatches(const QByteArray &stored, const QByteArray &digest, const QString &password,
                         const QString &fileName)
{
    if (stored.size() >= PasswordDigestLength)
        return stored.left(PasswordDigestLength) == digest;
    // Earlier versions stored the digest only up to its first zero byte: such a file matches
    // the digests that have their first zero byte right after the stored bytes. That alone lets
    // about one other password in 256 through a file cut to nothing, so the password must also
    // open the connection file encrypted under it.
    return digest.startsWith(stored) && digest.at(stored.size()) == '\0'
           && connectionFileReads(password, fileName);
}

} // namespace

bool checkPasswordHashFile(const QString &password, const QString &fileName)
{
    const QByteArray stored = readPasswordHashFile(fileName);
    return !stored.isNull() && storedDigestMatches(stored, passwordDigestText(password), password, fileName);
}

bool passwordHashFileUnverifiable(const QString &fileName)
{
    const QByteArray stored = readPasswordHashFile(fileName);
    return !stored.isNull() && stored.size() < PasswordDigestLength
           && QFileInfo(connectionFileBeside(fileName)).size() == 0;
}

bool renewPasswordHashFile(const QString &password, const QString &fileName)
{
    const QByteArray stored = readPasswordHashFile(fileName);
    if (stored.isNull() || stored.size() >= PasswordDigestLength)
        return false;
    const QByteArray digest = passwordDigestText(password);
    if (!storedDigestMatches(stored, digest, password, fileName))
        return false;
    return writeSecretFile(fileName, digest);
}

QString defaultLoginPassword()
{
    // The login takes the typed password without its blanks and refuses one under 8 characters:
    // a configured value it could never accept would lock everybody out, so the built-in value
    // stands in for it.
    const QString configured
        = Platform::setting(QStringLiteral("Login"), QStringLiteral("DefaultPassword"),
                            "VESK_DEFAULT_PASSWORD")
              .trimmed();
    if (configured.size() >= 8)
        return configured;
    return Platform::builtInSetting(QStringLiteral("Login"), QStringLiteral("DefaultPassword"));
}
