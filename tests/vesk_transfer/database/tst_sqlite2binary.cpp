// The binary encoding of stored PDFs, and its agreement with the practice program's encoder.
#include "sqlite2binary.h"
#include "sqlitebinary.h" // the practice program's encoder
#include "testregistry.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace P5;

namespace {

// Checks the encoding that turns binary data into zero-terminated text: exact output for small
// inputs, round trips for larger ones, one malformed text, and agreement with a second encoder in
// the global namespace. The two helpers build inputs, and the slots run the byte-level functions
// beside their array and text forms. For non-empty input the text starts with an offset byte that
// is subtracted from the data bytes; results of 0, 1 and 39 become two bytes led by 0x01.
QByteArray allByteValues(int rounds)
{
    QByteArray data;
    for (int r = 0; r < rounds; ++r)
        for (int b = 0; b < 256; ++b)
            data.append(char(b));
    return data;
}

// Looks like a stored invoice: PDF header, binary marker line, compressed-looking stream.
QByteArray pdfLike()
{
    QByteArray data("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Length 4000 /Filter /FlateDecode >>\nstream\n");
    // The fixed seed gives the same bytes in every run, so a failing row can be reproduced.
    QRandomGenerator gen(4711);
    for (int i = 0; i < 4000; ++i)
        data.append(char(gen.bounded(256)));
    data.append("\nendstream\nendobj\n%%EOF\n");
    return data;
}

} // namespace

class Sqlite2BinaryTest : public QObject
{
    Q_OBJECT

private slots:
    void encodeKnownOutputs_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("empty") << QByteArray() << QByteArray("x");
        // Candidate 1 is hit by 0x01, so the offset is 2 and nothing needs an escape.
        QTest::newRow("zero, one, apostrophe") << QByteArray("\x00\x01\x27", 3) << QByteArray("\x02\xFE\xFF\x25");
        // All 256 values: every candidate sums to 3, so the first one (1) wins and the shifted
        // values 0, 1 and 39 (from 0x01, 0x02, 0x28) need escapes.
        QByteArray escaped("\x01");
        for (int b = 0; b < 256; ++b) {
            // The mask wraps b = 0 round to 255. The row's output has 1 offset byte, 253 plain
            // bytes and 3 escapes of 2, which is 260.
            const int c = (b - 1) & 0xff;
            if (c == 0)
                escaped.append("\x01\x01");
            else if (c == 1)
                escaped.append("\x01\x02");
            else if (c == 39)
                escaped.append("\x01\x03");
            else
                escaped.append(char(c));
        }
        QTest::newRow("every byte value") << allByteValues(1) << escaped;
    }

    void encodeKnownOutputs()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        // Filled with 0x7f so that the closing zero byte compared below must come from the
        // encoder. For 256 input bytes this gives 262, enough for 260 and the terminator.
        QByteArray buffer(2 + (257 * input.size()) / 254 + 1, '\x7f');
        const int n = encodeSqliteBinary(reinterpret_cast<const unsigned char *>(input.constData()),
                                         input.size(), reinterpret_cast<unsigned char *>(buffer.data()));
        QCOMPARE(n, output.size());
        QCOMPARE(buffer.left(n + 1), output + QByteArray(1, '\0'));
        QCOMPARE(encodeSqliteBinaryText(input).toLatin1(), output);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one zero byte") << QByteArray(1, '\0');
        QTest::newRow("every byte value") << allByteValues(1);
        // 10240 bytes encode to 1 + 10240 + 120 escapes = 10361, one below the limit of 10362 that
        // roundTrip() allows.
        QTest::newRow("every byte value, many times") << allByteValues(40);
        QTest::newRow("only escape values") << QByteArray(1000, '\x01');
        QTest::newRow("pdf") << pdfLike();
    }

    void roundTrip()
    {
        QFETCH(QByteArray, input);
        std::unique_ptr<unsigned char[]> encoded(encodeSqliteBinaryArray(input));
        const char *text = reinterpret_cast<const char *>(encoded.get());
        const int length = int(qstrlen(text));
        QVERIFY(length <= 1 + (257 * input.size()) / 254 + 1);
        QVERIFY(!QByteArray(text).contains('\''));
        QCOMPARE(decodeSqliteBinaryArray(text), input);
        QCOMPARE(decodeSqliteBinaryText(encodeSqliteBinaryText(input)), input);
        // The decoder gets no buffer size. The encoded length is enough, as the offset byte and
        // the escapes only make the text longer than the data.
        QByteArray out(length, '\0');
        QCOMPARE(decodeSqliteBinary(encoded.get(), reinterpret_cast<unsigned char *>(out.data())),
                 input.size());
    }

    void malformedEscape()
    {
        // Offset 2, a plain byte, then the escape lead 0x01 followed by 0x04, which is none of the
        // valid 1, 2 and 3.
        const unsigned char bad[] = {0x02, 0x41, 0x01, 0x04, 0x42, 0x00};
        unsigned char out[8];
        QCOMPARE(decodeSqliteBinary(bad, out), -1);
        QCOMPARE(decodeSqliteBinaryArray(reinterpret_cast<const char *>(bad)), QByteArray());
    }

    void agreesWithPracticeProgram_data() { roundTrip_data(); }
    void agreesWithPracticeProgram()
    {
        QFETCH(QByteArray, input);
        // The leading :: picks the global function rather than one from P5. Equal texts are not
        // enough: each decoder must also read the other encoder's text.
        const QString practice = ::sqliteEncodeBinary(input);
        QCOMPARE(practice, encodeSqliteBinaryText(input));
        QCOMPARE(decodeSqliteBinaryText(practice), input);
        QCOMPARE(::sqliteDecodeBinary(encodeSqliteBinaryText(input)), input);
    }
};

VESK_TEST(Sqlite2BinaryTest)
#include "tst_sqlite2binary.moc"
