// AES block cipher against the FIPS-197 vectors, the key-length check and the encrypted payload.
#include "aes.h"
#include "aespayload.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// What a call writes to file descriptor 1, captured through a temporary file.
template<typename F>
QByteArray captureStdout(F call)
{
    QTemporaryFile tmp;
    if (!tmp.open())
        return QByteArray("<no temp file>");
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(tmp.handle(), 1);
    call();
    std::fflush(stdout);
    dup2(saved, 1);
    ::close(saved);
    tmp.seek(0);
    return tmp.readAll();
}

AesContext encryptKey(const QByteArray &key)
{
    AesContext ctx;
    aesExpandEncryptKey(bytes(key), key.size(), &ctx);
    return ctx;
}

AesContext decryptKey(const QByteArray &key)
{
    AesContext ctx;
    aesExpandDecryptKey(bytes(key), key.size(), &ctx);
    return ctx;
}

} // namespace

class TestAes : public QObject
{
    Q_OBJECT
private slots:
    void fipsVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("cipher");
        QTest::addColumn<int>("rounds");
        QTest::newRow("AES-128") << hex("000102030405060708090a0b0c0d0e0f")
                                 << hex("69c4e0d86a7b0430d8cdb78070b4c55a") << 10;
        QTest::newRow("AES-192") << hex("000102030405060708090a0b0c0d0e0f1011121314151617")
                                 << hex("dda97ca4864cdfe06eaf70a0ec0d7191") << 12;
        QTest::newRow("AES-256")
            << hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
            << hex("8ea2b7ca516745bfeafc49904b496089") << 14;
    }
    void fipsVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, cipher);
        QFETCH(int, rounds);
        const QByteArray plain = hex("00112233445566778899aabbccddeeff");

        const AesContext enc = encryptKey(key);
        QCOMPARE(enc.rounds, rounds);
        unsigned char out[16];
        aesEncryptBlock(bytes(plain), out, &enc);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 16).toHex(), cipher.toHex());

        const AesContext dec = decryptKey(key);
        aesDecryptBlock(out, out, &dec); // in place
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 16).toHex(), plain.toHex());
    }

    void checkKeyLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("output");
        const QByteArray wrong("The key length must be 16, 24 or 32 Bytes\n");
        const QByteArray tooLong("The key value is too long\n");
        QTest::newRow("16") << 16 << true << QByteArray();
        QTest::newRow("24") << 24 << true << QByteArray();
        QTest::newRow("32") << 32 << true << QByteArray();
        QTest::newRow("0") << 0 << false << wrong;
        QTest::newRow("15") << 15 << false << wrong;
        QTest::newRow("31") << 31 << false << wrong;
        QTest::newRow("33") << 33 << false << tooLong;
        QTest::newRow("37") << 37 << false << tooLong;
    }
    void checkKeyLength()
    {
        QFETCH(int, length);
        QFETCH(bool, ok);
        QFETCH(QByteArray, output);
        bool result = !ok;
        QCOMPARE(captureStdout([&] { result = AES::checkKeyLength(length); }), output);
        QCOMPARE(result, ok);

        AesContext ctx;
        const QByteArray key(length, 'k');
        QCOMPARE(aesExpandEncryptKey(bytes(key), length, &ctx), ok);
    }

    void objectAndCancel()
    {
        AES aes;
        QCOMPARE(aes.metaObject()->className(), "AES");
        QVERIFY(!aes.isCancelled());
        QVERIFY(QMetaObject::invokeMethod(&aes, "cancel"));
        QVERIFY(aes.isCancelled());
    }

    // Lengths and layout of the payload: P + 16 bytes, short data behind a shortened IV, the
    // IV in front of longer data, the stolen block for a partial last block.
    void payloadRoundTrip_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 1000})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void payloadRoundTrip()
    {
        QFETCH(int, size);
        const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
        QByteArray plain(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            plain[i] = char(i * 7 + 3);
        const QByteArray iv = hex("000102030405060708090a0b0c0d0e0f");

        const QByteArray payload = aesEncryptPayload(plain, encryptKey(key), bytes(iv));
        QCOMPARE(payload.size(), size + 16);
        QCOMPARE(payload.left(qMin(size, 16)), iv.left(qMin(size, 16)));
        bool ok = false;
        QCOMPARE(aesDecryptPayload(payload, decryptKey(key), &ok), plain);
        QVERIFY(ok);
    }

    // Known answers of NIST SP 800-38A F.2.5 (CBC-AES256): whole blocks are plain CBC, and with
    // a partial last block the last two ciphertext blocks trade places (CS3) and the stolen one
    // is cut to the tail's length.
    void payloadMatchesCbcAndStealing()
    {
        const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
        const QByteArray iv = hex("000102030405060708090a0b0c0d0e0f");
        const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
        const QByteArray c1 = hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6");
        const QByteArray c2 = hex("9cfc4e967edb808d679f777bc6702c7d");

        QCOMPARE(aesEncryptPayload(plain, encryptKey(key), bytes(iv)).toHex(), QByteArray(iv + c1 + c2).toHex());

        // 20 bytes: the tail of 4 bytes padded with zeros XOR c1 is encrypted into the place of
        // c1, and the first 4 bytes of c1 follow.
        const QByteArray plain20 = plain.left(20);
        QByteArray tail = plain20.mid(16) + QByteArray(12, '\0');
        for (int i = 0; i < 16; ++i)
            tail[i] = char(tail[i] ^ c1[i]);
        unsigned char last[16];
        const AesContext enc = encryptKey(key);
        aesEncryptBlock(bytes(tail), last, &enc);
        const QByteArray expected = QByteArray(iv + QByteArray(reinterpret_cast<char *>(last), 16) + c1.left(4));
        QCOMPARE(aesEncryptPayload(plain20, enc, bytes(iv)).toHex(), expected.toHex());
    }

    // 1 to 16 bytes: the first P bytes of the IV, then E((the bytes padded with zeros) XOR IV);
    // the answer was made with an independent AES implementation.
    void shortPayloadKnownAnswer()
    {
        const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
        const QByteArray iv = hex("000102030405060708090a0b0c0d0e0f");
        const QByteArray known = hex("000102030405ae64ff3c7f72ba14ab0c5268da6986bc");
        QCOMPARE(aesEncryptPayload("Praxis", encryptKey(key), bytes(iv)).toHex(), known.toHex());
        bool ok = false;
        QCOMPARE(aesDecryptPayload(known, decryptKey(key), &ok), QByteArray("Praxis"));
        QVERIFY(ok);
    }

    void payloadFreshIvAndTooShort()
    {
        const AesContext enc = encryptKey(QByteArray(32, 'a'));
        const QByteArray plain("Gleicher Text");
        QVERIFY(aesEncryptPayload(plain, enc) != aesEncryptPayload(plain, enc));

        bool ok = true;
        QCOMPARE(aesDecryptPayload(QByteArray(15, 'x'), decryptKey(QByteArray(32, 'a')), &ok),
                 QByteArray());
        QVERIFY(!ok);
    }
};

VESK_TEST(TestAes)
#include "tst_aes.moc"
