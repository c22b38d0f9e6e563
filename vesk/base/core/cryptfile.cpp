// Encrypted text files, the password file and the default login password.
#include "cryptfile.h"

#include "aes.h"
#include "aespayload.h"
#include "platformconfig.h"
#include "platformnames.h"
#include "psha1.h"
#include "savefile.h"

#include <QFile>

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

void writeCryptFile(const QString &text, const QString &fileName, const QString &passphrase)
{
    const QByteArray key = cryptKeyText(passphrase);
    AES aes;
    aesExpandEncryptKey(reinterpret_cast<const unsigned char *>(key.constData()), KeyLength,
                        aes.context());
    writeSecretFile(fileName, aesEncryptPayload(Platform::toAnsi(text), *aes.context()));
}

QString readCryptFile(const QString &fileName, const QString &passphrase)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray payload = f.readAll();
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
    unsigned char digest[20];
    PSha1().hash(password.toLatin1().constData(), digest, 1);
    int length = 0;
    while (length < 20 && digest[length] != 0)
        ++length;
    return QByteArray(reinterpret_cast<const char *>(digest), length);
}

void writePasswordHashFile(const QString &password, const QString &fileName)
{
    writeSecretFile(fileName, passwordDigestText(password));
}

bool checkPasswordHashFile(const QString &password, const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.readAll().left(20) == passwordDigestText(password);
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
