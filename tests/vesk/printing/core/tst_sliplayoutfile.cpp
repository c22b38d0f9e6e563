// The slip-layout file and the sample values of the layout window's preview.
#include "numbers.h"
#include "sliplayoutfile.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

using namespace SlipLayoutFile;

// Checks the layout list's texts on their way to disk and back, and the made-up account,
// participant, reference and coding line that fill the preview. Qt Test calls each private slot by
// itself and runs sampleValues once for every row its _data slot adds.
class TestSlipLayoutFile : public QObject
{
    Q_OBJECT

private slots:
    void standardSavedAsTabText()
    {
        TestSupport::TempProgramFolder folder;
        const QStringList standard = valuesFromText(standardList(), {});
        QCOMPARE(standard.size(), 56);
        QCOMPARE(standard.at(53), QStringLiteral("11.9"));
        QCOMPARE(standard.at(54), QStringLiteral("2.54"));
        QCOMPARE(valuesFromText(initialList(), {}).at(54), QStringLiteral("2.55"));
        QVERIFY(write(folder.file(QStringLiteral("billopt")), standard));
        const QByteArray text = folder.read(QStringLiteral("billopt"));
        QCOMPARE(text, QByteArray(standardList().replace(QLatin1Char(','), QLatin1Char('\t')).toLatin1() + '\t'));
        // 58 items, each closed by a tab: the two line indices in front and the 56 values.
        QCOMPARE(text.count('\t'), 58);
        // Read back: the same 56 values.
        QCOMPARE(valuesFromText(QString::fromLatin1(text), {}), standard);
    }

    void readingKeepsWhatIsMissing()
    {
        QStringList tens;
        for (int i = 0; i < 56; ++i)
            tens << (i < 45 ? QStringLiteral("10.0") : QStringLiteral("10.00"));
        QCOMPARE(valuesFromText(QString(), tens), tens); // empty file: the form's own texts
        // The two leading items name a range of positions, so 7.5, x and the empty item go to 1, 2
        // and 3; position 4 takes its text from the fallback list.
        const QStringList part = valuesFromText(QStringLiteral("3\t1\t7.5\tx\t"), tens);
        QCOMPARE(part.at(1), QStringLiteral("7.5"));  // indices exchanged: lines 1 to 3
        QCOMPARE(part.at(2), QStringLiteral("x"));    // no number: kept as text
        QCOMPARE(part.at(3), QString());              // the empty last item
        QCOMPARE(part.at(4), QStringLiteral("10.0"));
    }

    void sampleValues_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("4 digits") << "1234" << "00123400";
        QTest::newRow("5 digits") << "12345" << "01234500";
        QTest::newRow("7 digits") << "1234567" << "12345670";
        QTest::newRow("9 digits") << "123456789" << "12345678";
        QTest::newRow("11 digits") << "12345678901" << "12345678";
        QTest::newRow("empty") << " " << "00000000";
    }
    void sampleValues()
    {
        QFETCH(QString, customer);
        QFETCH(QString, prefix);
        // The number is padded left to six digits, then right to eight, and cut there: 12345 gives
        // 012345, then 01234500.
        QCOMPARE(referencePrefix(customer), prefix);
        const QString ref = sampleReference(customer, QDateTime::fromSecsSinceEpoch(1765600000));
        QCOMPARE(ref.size(), 27);
        // 8 digits of prefix, 10 of seconds and 8 fixed ones make 26; the check digit over them is
        // the 27th.
        QVERIFY(ref.startsWith(prefix + QStringLiteral("1765600000") + QStringLiteral("00002360")));
        QCOMPARE(QString::number(esrCheckDigit(ref.left(26))), ref.right(1));
        QCOMPARE(groupedReference(ref).split(QLatin1Char(' ')).size(), 6);
    }

    void sampleAccountsAndParticipant()
    {
        // A text with a single hyphen gives way to the sample account; with two hyphens or none it
        // stays as typed.
        QCOMPARE(sampleAccount(QStringLiteral("1-2")), QStringLiteral("01-73816-4"));
        QCOMPARE(sampleAccount(QStringLiteral("1--2")), QStringLiteral("1--2"));
        QCOMPARE(sampleAccount(QStringLiteral("12345")), QStringLiteral("12345"));
        // Eight digits are replaced, nine kept. The replacement is 01-73816-4 with its middle part
        // padded to six digits: 01, 073816, 4.
        QCOMPARE(sampleParticipant(QStringLiteral("01001234")), QStringLiteral("010738164"));
        QCOMPARE(sampleParticipant(QStringLiteral("010012341")), QStringLiteral("010012341"));
        const QString line = sampleCodingLine(QString(27, QLatin1Char('1')), QStringLiteral("010012341"));
        QVERIFY(line.startsWith(QStringLiteral("010000287585")));
        QVERIFY(line.endsWith(QStringLiteral("+ 010012341>")));
        // Position 12 follows the two digits 01 and the ten-digit amount 0000287585, that is
        // 2875.85.
        QCOMPARE(line.mid(12, 2), QString::number(esrCheckDigit(QStringLiteral("010000287585"))) + QLatin1Char('>'));
    }
};

VESK_TEST(TestSlipLayoutFile)
#include "tst_sliplayoutfile.moc"
