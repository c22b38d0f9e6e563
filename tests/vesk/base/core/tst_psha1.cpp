// SHA-1 against the FIPS 180 examples.
#include "psha1.h"
#include "testregistry.h"

#include <QtTest>

// Runs PSha1::hash() over known texts and compares the 20 raw digest bytes, as lower-case hex,
// with published values. The repeat count makes hash() digest the text that many times in a row as
// one message, so long inputs need no large buffer. No length is passed, which is why the end of
// the text has a test of its own.
class TestPSha1 : public QObject
{
    Q_OBJECT
private slots:
    void vectors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("abc") << QByteArray("abc") << 1
                             << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
        // 56 bytes leave no room in a 64-byte block for the padding byte and the 8-byte length (56
        // + 1 + 8 = 65), so a second block is needed.
        QTest::newRow("448 bits")
            << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq") << 1
            << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
        QTest::newRow("million a") << QByteArray("a") << 1000000
                                   << QByteArray("34aa973cd4c4daa4f61eeb2bdbad27316534016f");
        // 80 repeats of 8 bytes end exactly on a block boundary.
        QTest::newRow("RFC 3174 test 4")
            << QByteArray("01234567") << 80 << QByteArray("dea356a2cddd90c7a7ecedc5ebb563934f460452");
        // No text bytes at all: the digest comes from a single block of padding.
        QTest::newRow("empty") << QByteArray("") << 1
                               << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    }
    void vectors()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, repeat);
        QFETCH(QByteArray, digest);
        PSha1 sha;
        unsigned char out[20];
        sha.hash(text.constData(), out, repeat);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 20).toHex(), digest);
        // hash() resets the object, so a second use gives the same digest.
        sha.hash(text.constData(), out, repeat);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 20).toHex(), digest);
    }

    void textEndsAtZeroByte()
    {
        unsigned char a[20], b[20];
        // The literal holds seven characters, but only the three before the zero byte may count.
        PSha1().hash("abc\0def", a, 1);
        PSha1().hash("abc", b, 1);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(a), 20), QByteArray(reinterpret_cast<char *>(b), 20));
    }
};

VESK_TEST(TestPSha1)
#include "tst_psha1.moc"
