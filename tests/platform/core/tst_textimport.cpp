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
        // UTF-8 with bytes that are not: read as UTF-8, only the bad bytes marked.
        QTest::newRow("UTF-8 cut in its last character")
            << QByteArray("M\xc3\xbcller\nAb\xc3") << QString("Müller\nAb\ufffd") << E::Utf8Damaged;
        QTest::newRow("UTF-8 with one Windows-1252 byte")
            << QByteArray("M\xc3\xbcller\nN\xe4\x66\n")
            << QString("Müller\nN\ufffd"
                       "f\n")
            << E::Utf8Damaged;
        QTest::newRow("UTF-8 with a bad 4-byte lead")
            << QByteArray("\xf0\x9f\x98\x80 \xf4\x90 ") << QString("😀 \ufffd\ufffd ")
            << E::Utf8Damaged;
        QTest::newRow("UTF-8 mark, cut")
            << QByteArray("\xef\xbb\xbf\xc3\xa4\n\xc3") << QString("ä\n\ufffd") << E::Utf8Bom;
        // UTF-16 without mark, found by the zero high bytes; an odd last byte is marked.
        QTest::newRow("UTF-16 LE without mark") << QByteArray("n\0r\0\t\0M\0\xfc\0\x41\x01\n\0", 14)
                                                << QString("nr\tMüŁ\n") << E::Utf16Le;
        QTest::newRow("UTF-16 BE without mark, cut")
            << QByteArray("\0n\0r\0\t\0\xe4\0", 9) << QString("nr\tä\ufffd") << E::Utf16Be;
        // A lone NUL is no UTF-16: it stays, for the imports to refuse its line.
        QTest::newRow("NUL in UTF-8")
            << QByteArray("M\0ller\n", 7) << QString::fromUtf16(u"M\u0000ller\n", 7) << E::Utf8;
        QTest::newRow("NUL in 8-bit") << QByteArray("M\xfc\0ller", 7)
                                      << QString::fromUtf16(u"Mü\u0000ller", 7) << E::EightBit;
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

    // The numbers count every line of the file, blank ones and CR LF as one end included, so
    // that a message names the line an editor shows.
    void lineNumbersAndFaults()
    {
        QList<int> numbers;
        const QStringList found = TextImport::lines(QString::fromUtf16(u"h\r\n\r\na\n \t\nN\ufffd"
                                                                       "f\rM\u0000x",
                                                                       17),
                                                    QLatin1Char('\t'), nullptr, &numbers);
        QCOMPARE(found.size(), 4);
        QCOMPARE(numbers, (QList<int>{1, 3, 5, 6}));
        QCOMPARE(TextImport::lineFault(found.at(1)), QString());
        QVERIFY(TextImport::lineFault(found.at(2)).contains("kein gültiges Zeichen"));
        QVERIFY(TextImport::lineFault(found.at(3)).contains("Nullbyte"));

        QStringList notes;
        for (int i = 1; i <= 12; ++i)
            notes << QString("Zeile %1: x").arg(i);
        const QString listed = TextImport::noteList(notes);
        QVERIFY(listed.contains("Zeile 10: x") && !listed.contains("Zeile 11"));
        QVERIFY(listed.endsWith("... und 2 weitere Zeilen"));
        QCOMPARE(TextImport::noteList({}), QString());
    }
};

VESK_TEST(TestTextImport)
#include "tst_textimport.moc"
