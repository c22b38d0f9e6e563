// Outside text files: the encoding found from the bytes, and the lines without line ends and
// blank lines.
#include "testregistry.h"
#include "textimport.h"

#include <QtTest>

Q_DECLARE_METATYPE(TextImport::Encoding)

class TestTextImport : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        using E = TextImport::Encoding;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextImport::Encoding>("encoding");
        QTest::newRow("empty") << QByteArray() << QString() << E::Utf8;
        QTest::newRow("ASCII") << QByteArray("Bern\r\n") << QString("Bern\r\n") << E::Utf8;
        QTest::newRow("UTF-8") << QByteArray("M\xc3\xbcller \xc5\x81ukasz \xf0\x9f\x98\x80")
                               << QString("Müller Łukasz 😀") << E::Utf8;
        QTest::newRow("UTF-8 mark")
            << QByteArray("\xef\xbb\xbf\xc3\xa4") << QString("ä") << E::Utf8Bom;
        QTest::newRow("UTF-16 LE")
            << QByteArray("\xff\xfe\x41\x01\x0a\x00", 6) << QString("Ł\n") << E::Utf16Le;
        QTest::newRow("UTF-16 BE")
            << QByteArray("\xfe\xff\x01\x59\x00\x0a", 6) << QString("ř\n") << E::Utf16Be;
        QTest::newRow("Latin-1") << QByteArray("M\xfcller Zo\xeb") << QString("Müller Zoë")
                                 << E::EightBit;
        QTest::newRow("Windows-1252")
            << QByteArray("\x80 \x96 \x93x\x94") << QString("€ – “x”") << E::EightBit;
        // Bytes Windows-1252 leaves unassigned keep their Latin-1 value: nothing is lost.
        QTest::newRow("unassigned") << QByteArray("\x81\x8d\x8f\x90\x9d")
                                    << QString("\u0081\u008d\u008f\u0090\u009d") << E::EightBit;
        // Not UTF-8, so the 8-bit page: an overlong form, a surrogate, a cut-off sequence, a lone
        // continuation byte, a code point past U+10FFFF.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QString("À¯") << E::EightBit;
        QTest::newRow("surrogate")
            << QByteArray("\xed\xa0\x80") << QString("í\u00a0€") << E::EightBit;
        QTest::newRow("cut off") << QByteArray("ab\xc3") << QString("abÃ") << E::EightBit;
        QTest::newRow("continuation")
            << QByteArray("\xa9 2024") << QString("© 2024") << E::EightBit;
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QString("ô\u0090€€") << E::EightBit;
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(TextImport::Encoding, encoding);
        const TextImport::Decoded d = TextImport::decode(bytes);
        QCOMPARE(d.text, text);
        QCOMPARE(d.encoding, encoding);
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("blank");
        QTest::newRow("LF") << "a\tb\nc\n" << QStringList{"a\tb", "c"} << 0;
        QTest::newRow("CR LF, last open") << "a\tBern\r\nc" << QStringList{"a\tBern", "c"} << 0;
        QTest::newRow("CR alone") << "a\rb\r" << QStringList{"a", "b"} << 0;
        QTest::newRow("blank and separator-only") << "\r\na\r\n\r\n \t\t \r\n\tb\n\n"
                                                  << QStringList{"a", "\tb"} << 4;
        QTest::newRow("LF CR is two ends") << "a\n\rb" << QStringList{"a", "b"} << 1;
        QTest::newRow("empty") << "" << QStringList{} << 0;
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(int, blank);
        int counted = -1;
        QCOMPARE(TextImport::lines(text, QLatin1Char('\t'), &counted), lines);
        QCOMPARE(counted, blank);
    }
};

VESK_TEST(TestTextImport)
#include "tst_textimport.moc"
