// The zero-free binary encoding of stored PDFs.
#include "sqlitebinary.h"
#include "testregistry.h"

#include <QtTest>

class TestSqliteBinary : public QObject
{
    Q_OBJECT
private slots:
    void knownEncodings_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("empty") << QByteArray() << QByteArray("x");
        // Candidate 1 is hit by 0x01, candidate 2 by nothing: offset 2, every byte written plainly.
        QTest::newRow("offset 2") << QByteArray::fromHex("000127") << QByteArray::fromHex("02feff25");
        // No byte hits candidate 1 (1, 2 or 40): the search stops at once.
        // No byte hits candidate 1 (bytes 1, 2 or 40): the search stops at once.
        QTest::newRow("offset 1") << QByteArray("AB") << QByteArray::fromHex("014041");
    }
    void knownEncodings()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, encoded);
        const QString text = sqliteEncodeBinary(input);
        QCOMPARE(text.toLatin1().toHex(), encoded.toHex());
        bool ok = false;
        QCOMPARE(sqliteDecodeBinary(text, &ok), input);
        QVERIFY(ok);
    }

    // The offset is the smallest candidate (1..255 without 39) with the fewest input bytes equal
    // to e, e + 1 or e + 39; escapes 01 01, 01 02, 01 03 stand for 0, 1 and 39 after the offset.
    void tieBreaks_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("offset");
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += char(b);
        // Every candidate sums 3; a later one replaces the best only when strictly smaller.
        QTest::newRow("all equal: first candidate") << all << 1;
        // Candidates 1..80 are hit by themselves; 81 (81, 82, 120) is the first without a hit.
        QByteArray low;
        for (int b = 1; b <= 80; ++b)
            low += char(b);
        QTest::newRow("first zero sum") << low << 81;
        // Without 39, 40, 41, 78, 79 both 39 and 40 sum 0; the apostrophe is never an offset.
        QByteArray skip39;
        for (int b = 0; b < 256; ++b)
            if (b != 39 && b != 40 && b != 41 && b != 78 && b != 79)
                skip39 += QByteArray(2, char(b));
        QTest::newRow("39 skipped") << skip39 << 40;
        // Every byte twice but 5, 6, 44 and 200, 201, 239 once: 5 and 200 share the lowest sum.
        QByteArray equal;
        for (int b = 0; b < 256; ++b) {
            equal += char(b);
            if (b != 5 && b != 6 && b != 44 && b != 200 && b != 201 && b != 239)
                equal += char(b);
        }
        QTest::newRow("lowest sum twice: smaller wins") << equal << 5;
    }
    void tieBreaks()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, offset);
        const QByteArray encoded = sqliteEncodeBinary(input).toLatin1();
        QCOMPARE(int(uchar(encoded.at(0))), offset);
        QVERIFY(!encoded.contains('\0'));
        QVERIFY(!encoded.contains('\''));
        QVERIFY(encoded.size() <= 1 + (257 * input.size()) / 254);
        QCOMPARE(sqliteDecodeBinary(QString::fromLatin1(encoded)), input);
    }

    void roundTripEveryByteAndPdfLikeData()
    {
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            const QString text = sqliteEncodeBinary(one);
            QVERIFY(!text.contains(QChar(0)) && !text.contains(QLatin1Char('\'')));
            QCOMPARE(sqliteDecodeBinary(text), one);
        }
        QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj << /Length 5 >> stream\n");
        for (int i = 0; i < 5000; ++i)
            pdf += char((i * 131) ^ (i >> 3));
        QByteArray same(3000, '\0');
        for (const QByteArray &data : {pdf, same}) {
            const QString text = sqliteEncodeBinary(data);
            QVERIFY(!text.contains(QChar(0)) && !text.contains(QLatin1Char('\'')));
            QCOMPARE(sqliteDecodeBinary(text), data);
        }
    }

    void malformed()
    {
        bool ok = true;
        QCOMPARE(sqliteDecodeBinary(QString::fromLatin1("\x05""ab\x01\x04""c"), &ok), QByteArray());
        QVERIFY(!ok);
        // An escape byte at the very end is malformed as well.
        QCOMPARE(sqliteDecodeBinary(QString::fromLatin1("\x05""ab\x01"), &ok), QByteArray());
        QVERIFY(!ok);
        QCOMPARE(sqliteDecodeBinary(QString(), &ok), QByteArray());
        QVERIFY(ok);
        QCOMPARE(sqliteDecodeBinary(QStringLiteral("x"), &ok), QByteArray());
        QVERIFY(ok);
    }
};

VESK_TEST(TestSqliteBinary)
#include "tst_sqlitebinary.moc"
