// The transfer program's AES layer: encrypted files and byte arrays under hex keys and passwords.
#include "fuzztarget.h"

#include "aescrypt.h"

#include <QDataStream>

namespace {
namespace transfercrypt {

// The first byte gives the key text's length (up to 79), the next bytes the key text (a hex key
// or a password), the rest is the encrypted data.
void split(const QByteArray &data, QByteArray *keyText, QByteArray *payload)
{
    const int length = data.isEmpty() ? 0 : qMin(static_cast<unsigned char>(data.at(0)) % 80,
                                                 data.size() - 1);
    *keyText = data.mid(1, length);
    *payload = data.mid(1 + length);
}

void run(const QByteArray &data)
{
    QByteArray keyText;
    QByteArray payload;
    split(data, &keyText, &payload);
    const QString password = QString::fromLatin1(keyText);

    // keyText is zero-terminated (a copy from mid()); a zero byte inside it ends the key early.
    QByteArray streamed;
    QDataStream stream(&streamed, QIODevice::WriteOnly);
    const int rc = P5::decryptDataToStream(payload, &stream, keyText.constData());
    Fuzz::check(rc <= 0, "result codes are 0 or negative");
    if (rc == 0)
        Fuzz::check(streamed.size() == payload.size() - 16, "16 bytes longer than the plaintext");

    const QString path = Fuzz::writeScratchFile(QStringLiteral("crypt.bin"), payload);
    QString text;
    const int fileRc = P5::decryptFileToString(text, path, keyText.constData());
    Fuzz::check(fileRc == rc, "file and stream agree");
    const QString fromPassword = P5::decryptFileToText(path, password);
    const QByteArray bytes = P5::decryptBytes(payload, password);
    Fuzz::check(fromPassword == QString::fromLatin1(bytes.constData(), bytes.size()),
                "file and bytes agree");

    const QByteArray again = P5::encryptBytes(payload, password);
    if (!again.isEmpty()) {
        Fuzz::check(again.size() == payload.size() + 16, "16 bytes longer than the plaintext");
        Fuzz::check(P5::decryptBytes(again, password) == payload, "what is encrypted decrypts");
    }
}

QList<QByteArray> seeds()
{
    QList<QByteArray> list;
    const QByteArray hexKey("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");
    for (const QByteArray &plain : {QByteArray(), QByteArray("tarif"),
                                    QByteArray("exactly 16 bytes"),
                                    QByteArray("[Database]\r\nPassword=geheim\r\nUser=SYSDBA\r\n")}) {
        QByteArray cipher;
        QDataStream stream(&cipher, QIODevice::WriteOnly);
        P5::encryptDataToStream(plain, &stream, hexKey.constData());
        list << char(hexKey.size()) + hexKey + cipher;
        list << QByteArray("\x08") + "tramolix" + P5::encryptBytes(plain, QStringLiteral("tramolix"));
    }
    list << QByteArray("\x20") + QByteArray("0123456789abcdefg123456789abcdef") + QByteArray(20, 'x');
    list << QByteArray("\x21") + QByteArray(33, 'a') + QByteArray(40, 'x');
    list << QByteArray("\x10") + QByteArray("00112233445566778") + QByteArray(15, 'x');
    return list;
}

} // namespace transfercrypt
} // namespace

VESK_FUZZ_TARGET(transfercrypt, transfercrypt::run, transfercrypt::seeds)
