// The practice program's encrypted files (db_con, backauto) and their payload: any bytes as a
// file under any password, and any bytes encrypted and decrypted again.
#include "fuzztarget.h"

#include "aes.h"
#include "aespayload.h"
#include "cryptfile.h"

namespace {
namespace cryptfile {

// The first byte gives the password's length (up to 63), the next bytes the password, the rest
// is the payload.
void split(const QByteArray &data, QString *password, QByteArray *payload)
{
    // The cast keeps bytes above 0x7F from counting as negative. A first byte of 200 gives 200 %
    // 64 = 8; in an input of 5 bytes that is capped at 4, and the payload is empty. Empty input is
    // handled apart, as the cap would be -1.
    const int length = data.isEmpty() ? 0 : qMin(static_cast<unsigned char>(data.at(0)) % 64,
                                                 data.size() - 1);
    *password = QString::fromLatin1(data.mid(1, length));
    *payload = data.mid(1 + length);
}

// Uses the payload in two roles: first as encrypted data, from a file and in memory, then as
// plaintext for a round trip with the same key.
void run(const QByteArray &data)
{
    QString password;
    QByteArray payload;
    split(data, &password, &payload);

    const QString path = Fuzz::writeScratchFile(QStringLiteral("db_con"), payload);
    const QString text = readCryptFile(path, password);
    // A payload of 40 bytes must give 24 characters, one of 16 or fewer an empty text.
    Fuzz::check(text.size() == qMax(0, payload.size() - 16), "16 bytes longer than the text");

    const QByteArray key = cryptKeyText(password);
    // Has to come before the key expansions, which are told 32 bytes whatever the key's real size.
    Fuzz::check(key.size() >= 32, "the key text holds a whole key");
    AES decrypt;
    aesExpandDecryptKey(reinterpret_cast<const unsigned char *>(key.constData()), 32,
                        decrypt.context());
    bool ok = true;
    const QByteArray plain = aesDecryptPayload(payload, *decrypt.context(), &ok);
    // ok depends on the length alone, so a wrong password does not clear it.
    Fuzz::check(ok == (payload.size() >= 16), "only a payload under 16 bytes is refused");

    AES encrypt;
    aesExpandEncryptKey(reinterpret_cast<const unsigned char *>(key.constData()), 32,
                        encrypt.context());
    // Cut or padded with zeros to exactly 16 bytes: a 3-byte payload gives its 3 bytes and 13
    // zeros.
    const QByteArray iv = payload.leftJustified(16, '\0', true);
    const QByteArray again = aesEncryptPayload(
        payload, *encrypt.context(), reinterpret_cast<const unsigned char *>(iv.constData()));
    Fuzz::check(again.size() == payload.size() + 16, "16 bytes longer than the plaintext");
    // No IV is passed here, so it has to come from the 16 extra bytes. ok is read after the call
    // on its left has set it.
    Fuzz::check(aesDecryptPayload(again, *decrypt.context(), &ok) == payload && ok,
                "what is encrypted decrypts again");
    Fuzz::check(plain.size() == qMax(0, payload.size() - 16), "decrypted size");
}

QList<QByteArray> seeds()
{
    const QString password = QStringLiteral("tramolix");
    const QByteArray key = cryptKeyText(password);
    AES encrypt;
    aesExpandEncryptKey(reinterpret_cast<const unsigned char *>(key.constData()), 32,
                        encrypt.context());
    const unsigned char iv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    QList<QByteArray> list;
    // Lengths around the 16-byte block: none, part of one, exactly one, and 46 bytes.
    for (const char *text : {"", "SQLite", "host=localhost\nuser=praxis\npassword=geheim\n",
                             "exactly 16 bytes", "a text of more than two blocks, not whole ones"}) {
        const QByteArray payload = aesEncryptPayload(QByteArray(text), *encrypt.context(), iv);
        // Same layout as split() reads. The length byte gives back the password's length only up
        // to 63.
        list << char(password.size()) + password.toLatin1() + payload;
    }
    // The first has no password and 15 bytes, one too few to decrypt; the second has a 3-letter
    // password and 17 bytes, which leave one character.
    list << QByteArray(1, '\0') + QByteArray(15, 'a') << QByteArray("\x03" "abc" "0123456789abcdef0");
    return list;
}

} // namespace cryptfile
} // namespace

VESK_FUZZ_TARGET(cryptfile, cryptfile::run, cryptfile::seeds)
