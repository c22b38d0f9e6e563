// P5 AES block cipher: FIPS-197 vectors, key set-up rules and the SP 800-38A modes.
#include "aes.h"
#include "testregistry.h"

#include <QtTest>

#include <cstring>

namespace {

// The cipher is tested from the bottom up: single blocks with each key length, then calls that
// must be refused, then five modes over several blocks. A key is first expanded into an encrypt or
// a decrypt context, and the block and mode calls work from that. The chaining block belongs to
// the caller and is updated by the calls, while aesModeReset starts a new message on a context
// already used.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

const unsigned char *u(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

// data() detaches, so writing through the pointer leaves other arrays that shared the same bytes
// unchanged. The tests count on this when they copy a start block and pass the copy on.
unsigned char *u(QByteArray &a)
{
    return reinterpret_cast<unsigned char *>(a.data());
}

void incrementCounter(unsigned char block[16])
{
    // Big-endian: the last byte counts up, and a byte that wraps to 00 carries into the one before
    // it. The CTR start block ends in fe ff, so its first step gives ff 00. Sixteen bytes of ff
    // wrap to zero.
    for (int i = 15; i >= 0; --i)
        if (++block[i] != 0)
            break;
}

// SP 800-38A F.1-F.5, AES-128.
const char *kKey38a = "2b7e151628aed2a6abf7158809cf4f3c";
const char *kPlain38a = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

} // namespace

class TestAes : public QObject
{
    Q_OBJECT

private slots:
    void fipsVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("128") << hex("000102030405060708090a0b0c0d0e0f") << hex("69c4e0d86a7b0430d8cdb78070b4c55a");
        QTest::newRow("192") << hex("000102030405060708090a0b0c0d0e0f1011121314151617")
                             << hex("dda97ca4864cdfe06eaf70a0ec0d7191");
        QTest::newRow("256") << hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
                             << hex("8ea2b7ca516745bfeafc49904b496089");
    }

    void fipsVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, cipher);
        const QByteArray plain = hex("00112233445566778899aabbccddeeff");
        P5::AesEncryptContext e;
        P5::AesDecryptContext d;
        QCOMPARE(P5::aesInit(), 0);
        QCOMPARE(P5::aesExpandEncryptKey(u(key), key.size(), &e), 0);
        QCOMPARE(P5::aesExpandDecryptKey(u(key), key.size(), &d), 0);
        // Rounds times 16 bytes: a 16-byte key gives (4 + 6) * 16 = 160, 24 bytes give 192 and 32
        // give 224.
        QCOMPARE(int(e.info[0]), (key.size() / 4 + 6) * 16);

        QByteArray out(16, '\0');
        QCOMPARE(P5::aesEncryptBlock(u(plain), u(out), &e), 0);
        QCOMPARE(out.toHex(), cipher.toHex());
        QCOMPARE(P5::aesDecryptBlock(u(cipher), u(out), &d), 0);
        QCOMPARE(out.toHex(), plain.toHex());

        // In place, the same buffer for input and output.
        QByteArray buffer = plain;
        P5::aesEncryptBlock(u(buffer), u(buffer), &e);
        QCOMPARE(buffer.toHex(), cipher.toHex());
        P5::aesDecryptBlock(u(buffer), u(buffer), &d);
        QCOMPARE(buffer.toHex(), plain.toHex());

        // Lengths in bits give the same context.
        P5::AesEncryptContext bits;
        // 16, 24 and 32 bytes become 128, 192 and 256 bits. The two sets of numbers do not
        // overlap, so the length alone tells which unit is meant.
        QCOMPARE(P5::aesExpandEncryptKey(u(key), key.size() * 8, &bits), 0);
        QCOMPARE(std::memcmp(bits.ks, e.ks, sizeof e.ks) == 0 && std::memcmp(bits.info, e.info, 4) == 0, true);
    }

    void refusals()
    {
        const QByteArray key(32, 'k');
        P5::AesEncryptContext e;
        std::memset(&e, 0x5a, sizeof e);
        QCOMPARE(P5::aesExpandEncryptKey(u(key), 20, &e), 1);
        QCOMPARE(int(e.info[0]), 0x5a); // untouched

        P5::AesEncryptContext zero;
        // Zeroed contexts stand for contexts no key was expanded into; the block calls must report
        // that and leave the output bytes as they were.
        std::memset(&zero, 0, sizeof zero);
        P5::AesDecryptContext zeroD;
        std::memset(&zeroD, 0, sizeof zeroD);
        const QByteArray in(16, 'a');
        QByteArray out(16, 'o');
        QCOMPARE(P5::aesEncryptBlock(u(in), u(out), &zero), 1);
        QCOMPARE(P5::aesDecryptBlock(u(in), u(out), &zeroD), 1);
        QCOMPARE(out, QByteArray(16, 'o'));

        P5::aesExpandEncryptKey(u(key), 32, &e);
        unsigned char iv[16] = {};
        QByteArray data(17, 'x');
        QByteArray result(17, '\0');
        QCOMPARE(P5::aesCbcEncrypt(u(data), u(result), 17, iv, &e), 1);
        QCOMPARE(P5::aesEcbEncrypt(u(data), u(result), 17, &e), 1);

        QCOMPARE(P5::aesAlignmentSelfTest(3), 1);
        QCOMPARE(P5::aesAlignmentSelfTest(17), 1);
        for (unsigned int n = 4; n <= 16; ++n)
            QCOMPARE(P5::aesAlignmentSelfTest(n), 0);
    }

    void modesAgainstSp80038a_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("ECB") << "ECB" << QByteArray()
                             << hex("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
                                    "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4");
        QTest::newRow("CBC") << "CBC" << hex("000102030405060708090a0b0c0d0e0f")
                             << hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
        QTest::newRow("CFB") << "CFB" << hex("000102030405060708090a0b0c0d0e0f")
                             << hex("3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
                                    "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6");
        // The first 16 bytes equal those of CFB, since both modes start by encrypting the start
        // block and XORing it with the text. From the second block on they differ: CFB feeds back
        // the ciphertext, OFB the key stream.
        QTest::newRow("OFB") << "OFB" << hex("000102030405060708090a0b0c0d0e0f")
                             << hex("3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
                                    "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e");
        QTest::newRow("CTR") << "CTR" << hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff")
                             << hex("874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
                                    "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee");
    }

    // Each mode runs the 64-byte message in two calls of 10 and 54 bytes (ECB and CBC in whole
    // blocks), so every check covers the continuation across calls.
    void modesAgainstSp80038a()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, cipher);
        const QByteArray key = hex(kKey38a);
        const QByteArray plain = hex(kPlain38a);
        P5::AesEncryptContext e;
        P5::AesDecryptContext d;
        P5::aesExpandEncryptKey(u(key), 16, &e);
        P5::aesExpandDecryptKey(u(key), 16, &d);
        // With 10 the second call starts inside a block, with six bytes of its key stream still
        // unused. ECB and CBC take whole blocks, hence 16 and 48.
        const int split = (mode == QLatin1String("ECB") || mode == QLatin1String("CBC")) ? 16 : 10;

        auto run = [&](const QByteArray &in, bool encrypt) {
            QByteArray out(in.size(), '\0');
            QByteArray block = start;
            P5::aesModeReset(&e);
            for (int pass = 0; pass < 2; ++pass) {
                const int offset = pass == 0 ? 0 : split;
                const int length = pass == 0 ? split : in.size() - split;
                const unsigned char *i = u(in) + offset;
                unsigned char *o = u(out) + offset;
                int rc = -1;
                // ECB and CBC decrypt with d. The other three need just the forward cipher, so
                // they get e in both directions, and for OFB and CTR one function does both.
                if (mode == QLatin1String("ECB"))
                    rc = encrypt ? P5::aesEcbEncrypt(i, o, length, &e) : P5::aesEcbDecrypt(i, o, length, &d);
                else if (mode == QLatin1String("CBC"))
                    rc = encrypt ? P5::aesCbcEncrypt(i, o, length, u(block), &e)
                                 : P5::aesCbcDecrypt(i, o, length, u(block), &d);
                else if (mode == QLatin1String("CFB"))
                    rc = encrypt ? P5::aesCfbEncrypt(i, o, length, u(block), &e)
                                 : P5::aesCfbDecrypt(i, o, length, u(block), &e);
                else if (mode == QLatin1String("OFB"))
                    rc = P5::aesOfbCrypt(i, o, length, u(block), &e);
                else
                    rc = P5::aesCtrCrypt(i, o, length, u(block), incrementCounter, &e);
                // QCOMPARE cannot stand here, as its plain return does not fit a lambda with a
                // result. The word differs from the 64 expected bytes, so the comparison outside
                // fails.
                if (rc != 0)
                    return QByteArray("failed");
            }
            return out;
        };
        QCOMPARE(run(plain, true).toHex(), cipher.toHex());
        // Decrypts the published ciphertext, not the result above, so an error made in both
        // directions cannot cancel out.
        QCOMPARE(run(cipher, false).toHex(), plain.toHex());
    }

    void cfbSplitCalls()
    {
        const QByteArray key = hex(kKey38a);
        const QByteArray plain = hex(kPlain38a).left(32);
        P5::AesEncryptContext e;
        P5::aesExpandEncryptKey(u(key), 16, &e);
        QByteArray whole(32, '\0'), parts(32, '\0');
        QByteArray iv1 = hex("000102030405060708090a0b0c0d0e0f"), iv2 = iv1;
        P5::aesCfbEncrypt(u(plain), u(whole), 32, u(iv1), &e);
        // Both passes use e, so the position left by the first is cleared; the expanded key stays
        // usable.
        P5::aesModeReset(&e);
        P5::aesCfbEncrypt(u(plain), u(parts), 10, u(iv2), &e);
        // The last 6 bytes of the first block and the 16 of the second: 10 + 22 = 32. The result
        // matches when the position and the feedback in iv2 carry over between the calls.
        P5::aesCfbEncrypt(u(plain) + 10, u(parts) + 10, 22, u(iv2), &e);
        QCOMPARE(parts.toHex(), whole.toHex());
    }
};

VESK_TEST(TestAes)
#include "tst_aes.moc"
