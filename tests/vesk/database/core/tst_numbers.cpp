// Check digits, rounding, date display, the AHV number check and the code names of invoices.
#include "numbers.h"

#include "messagesink.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The coding lines of the sample invoices: "<amount block>><reference>+ <participant>>", each
// block ending in its own check digit.
QStringList sampleCodingLines()
{
    // The list stays empty when the folder or its files are missing, so a caller has to check its
    // size before looping, as esrCheckDigitOfSampleCodingLines does.
    QStringList lines;
    const QDir dir(TestSupport::sharedDir() + QStringLiteral("/samples/xml"));
    const QRegularExpression re(QStringLiteral("coding_line=\"([^\"]*)\""));
    for (const QString &name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The file is searched as plain text, not parsed as XML, so the ">" after a block still
        // reads "&gt;" in the capture. It is turned back here because the pattern the lines are
        // matched against later expects a bare ">".
        auto it = re.globalMatch(QString::fromUtf8(f.readAll()));
        while (it.hasNext())
            lines << it.next().captured(1).replace(QLatin1String("&gt;"), QLatin1String(">"));
    }
    return lines;
}

// Reference numbers (27 digits) of the credit records of the sample ESR payment file.
QStringList samplePaymentReferences()
{
    QStringList refs;
    QFile f(TestSupport::sharedDir() + QStringLiteral("/samples/esr/Testfile1_0.v11"));
    if (!f.open(QIODevice::ReadOnly))
        return refs;
    // A record counts only if its type is "002" and it reaches the end of the reference: 12
    // leading characters plus 27 digits make 39, the smallest length at which mid(12, 27) is
    // complete.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("002") && line.size() >= 39)
            refs << QString::fromLatin1(line.mid(12, 27));
    return refs;
}

// Splits the block into its payload and its last character, and computes the digit again from the
// payload: "0100003949753" gives "010000394975", whose digit is 3, equal to the last one. The test
// for an empty block comes first because chopped(1) is not defined on an empty string.
bool hasValidCheckDigit(const QString &block)
{
    return !block.isEmpty() && esrCheckDigit(block.chopped(1)) == block.right(1).toInt();
}

} // namespace

// Qt Test runs each private slot, once per row where a slot of the same name ending in _data
// exists. Several slots bear the name of the function they test and hide it inside the class,
// which is why the calls are written with a leading "::".
class TestNumbers : public QObject
{
    Q_OBJECT
private slots:
    void esrCheckDigit_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("1") << "1" << 1;
        // Modulo 10, recursive: the digit 1 gives carry 9, then 9 + 2 = 11 leaves 1, which gives
        // carry 9 again, and 10 - 9 = 1. So "1" and "12" share a check digit.
        QTest::newRow("12") << "12" << 1;
        QTest::newRow("123456789") << "123456789" << 4;
        // The payment-slip example of the Swiss ESR manual:
        // 0100003949753>120000000000234478943216899+ 010001628>
        QTest::newRow("manual amount block") << "010000394975" << 3;
        // The reference of the example without its 27th digit; that digit, 9, is the expected
        // value.
        QTest::newRow("manual reference") << "12000000000023447894321689" << 9;
        QTest::newRow("manual participant") << "01000162" << 8;
        // The QR reference of the Swiss QR-bill guidelines, 21 00000 00003 13947 14300 09017.
        QTest::newRow("QR reference") << "21000000000313947143000901" << 7;
    }
    void esrCheckDigit()
    {
        QFETCH(QString, digits);
        QFETCH(int, expected);
        QCOMPARE(::esrCheckDigit(digits), expected);
    }

    void esrCheckDigitOfSampleCodingLines()
    {
        const QStringList lines = sampleCodingLines();
        // Without a minimum the loop below would pass on an empty list and prove nothing.
        QVERIFY2(lines.size() >= 5, "sample invoices with coding lines are missing");
        // The anchors make the whole line count: 13 digits of amount block, 27 of reference and 9
        // of participant, so a line with an extra or missing digit fails before its check digits
        // are looked at.
        const QRegularExpression re(QStringLiteral("^(\\d{13})>(\\d{27})\\+ (\\d{9})>$"));
        for (const QString &line : lines) {
            const auto m = re.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            // Amount block and reference; one sample carries a placeholder participant number.
            for (int block = 1; block <= 2; ++block)
                QVERIFY2(hasValidCheckDigit(m.captured(block)), qPrintable(m.captured(block)));
        }
    }

    // The method finds every single wrong digit: a reference with one digit changed fails.
    void esrCheckDigitOfSamplePayments()
    {
        const QStringList refs = samplePaymentReferences();
        // The exact count shows that the file was found and that no record was dropped by the
        // length test in samplePaymentReferences.
        QCOMPARE(refs.size(), 19);
        for (const QString &ref : refs) {
            QVERIFY2(hasValidCheckDigit(ref), qPrintable(ref));
            // Only the first 26 digits are changed, one at a time; the 27th is the check digit
            // itself.
            for (int i = 0; i < 26; ++i) {
                QString changed = ref;
                // Adding 3 modulo 10 gives another valid digit and never the same one: 8 becomes
                // 1, since 8 + 3 = 11.
                changed[i] = QChar('0' + (ref.at(i).unicode() - '0' + 3) % 10);
                QVERIFY2(!hasValidCheckDigit(changed), qPrintable(changed));
            }
        }
    }

    void digitsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaced reference") << "12 34562 00001" << "123456200001";
        // The decimal point goes like any other sign, so an amount with two decimals comes out in
        // cents: 1'234.50 becomes 123450.
        QTest::newRow("amount") << "CHF 1'234.50" << "123450";
        QTest::newRow("no digits") << "abc" << "";
        // The first two characters are Arabic-Indic digits, which Unicode also classes as digits.
        // Only 0 to 9 may remain, since a reference or coding line is made of those.
        QTest::newRow("non-ASCII digits dropped") << QString::fromUtf8("١٢3") << "3";
    }
    void digitsOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::digitsOnly(text), expected);
    }

    // Each row gives one amount and its texts rounded to 0.01 and to 0.05. Many amounts lie on or
    // beside a half step, where the binary form of a double decides which way it goes.
    void rounding_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("cents");
        QTest::addColumn<QString>("fiveCents");
        // 0.125 is exact in binary, so this is a true half and goes up to 0.13. In steps of 0.05
        // it is 2.5 steps, which become 3, or 0.15.
        QTest::newRow("0.125") << 0.125 << "0.13" << "0.15";
        QTest::newRow("1.005 lies below its text") << 1.005 << "1.00" << "1.00";
        QTest::newRow("12.375") << 12.375 << "12.38" << "12.40";
        QTest::newRow("12.37") << 12.37 << "12.37" << "12.35";
        QTest::newRow("12.324") << 12.324 << "12.32" << "12.30";
        QTest::newRow("0.024") << 0.024 << "0.02" << "0.00";
        QTest::newRow("0.025") << 0.025 << "0.03" << "0.05";
        QTest::newRow("0.075") << 0.075 << "0.08" << "0.10";
        // The double lies slightly below 1.025, so the cents go down, yet the five-cent text goes
        // up. Rounding the cents text a second time would give 1.00 instead of 1.05: both results
        // have to be taken from the amount itself.
        QTest::newRow("1.025") << 1.025 << "1.02" << "1.05";
        QTest::newRow("12.025") << 12.025 << "12.03" << "12.05";
        QTest::newRow("12.075") << 12.075 << "12.08" << "12.10";
        QTest::newRow("0.015") << 0.015 << "0.02" << "0.00";
        // The carry runs through the decimals into the whole number and adds a digit in front.
        QTest::newRow("99.995") << 99.995 << "100.00" << "100.00";
        QTest::newRow("7") << 7.0 << "7.00" << "7.00";
        QTest::newRow("2.5") << 2.5 << "2.50" << "2.50";
        QTest::newRow("zero") << 0.0 << "0.00" << "0.00";
        QTest::newRow("negative zero") << -0.0 << "0.00" << "0.00";
        // A negative amount keeps its minus sign even when nothing is left of it, whereas the
        // negative zero of the row above prints without one.
        QTest::newRow("-0.004") << -0.004 << "-0.00" << "-0.00";
        QTest::newRow("-0.01") << -0.01 << "-0.01" << "-0.00";
        // Halves go away from zero on the negative side too: -2.375 becomes -2.38, and its 47.5
        // steps of 0.05 become 48, or -2.40.
        QTest::newRow("-2.375") << -2.375 << "-2.38" << "-2.40";
        QTest::newRow("-3.456") << -3.456 << "-3.46" << "-3.45";
        QTest::newRow("-12.075") << -12.075 << "-12.08" << "-12.10";
        QTest::newRow("large") << 1234567.895 << "1234567.90" << "1234567.90";
        // In cents this is 3000000050, more than the 2147483647 a signed 32-bit integer can hold.
        QTest::newRow("beyond 32-bit cents") << 30000000.5 << "30000000.50" << "30000000.50";
    }
    void rounding()
    {
        QFETCH(double, amount);
        QFETCH(QString, cents);
        QFETCH(QString, fiveCents);
        QCOMPARE(roundToCentsText(amount), cents);
        QCOMPARE(roundTo5CentsText(amount), fiveCents);
        // The number agrees with its text, so amounts summed from it match the printed ones.
        QCOMPARE(roundToCents(amount), cents.toDouble());
    }

    void dateToDisplay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("yyyyMMdd") << "20240229" << "29.02.2024";
        QTest::newRow("already dotted") << "29.02.2024" << "29.02.2024";
        QTest::newRow("7 characters") << "2024022" << "2024022";
        QTest::newRow("empty") << "" << "";
        // Length alone decides: eight characters are rearranged as last two, middle two, first
        // four, without a test for digits or a real date. Other lengths come back unchanged.
        QTest::newRow("any 8 characters") << "abcdefgh" << "gh.ef.abcd";
    }
    void dateToDisplay()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::dateToDisplay(text), expected);
    }

    void checkAhvNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("wrong"); // -1: flag left as it was
        QTest::newRow("plain") << "7561234567897" << "756.1234.5678.97" << 0;
        QTest::newRow("dotted") << "756.1234.5678.97" << "756.1234.5678.97" << 0;
        QTest::newRow("dotted with blanks") << "  756.9217.0769.85 " << "756.9217.0769.85" << 0;
        QTest::newRow("plain with blanks") << " 7569217076985\t" << "756.9217.0769.85" << 0;
        QTest::newRow("check digit not tested") << "7561234567890" << "756.1234.5678.90" << 0;
        // A missing number is not a wrong one: the result is empty and the caller's flag is not
        // written.
        QTest::newRow("empty") << "" << "" << -1;
        QTest::newRow("blank") << "   " << "" << -1;
        QTest::newRow("other country") << "7571234567897" << "7571234567897" << 1;
        QTest::newRow("12 digits") << "756123456789" << "756123456789" << 1;
        QTest::newRow("14 digits") << "75612345678970" << "75612345678970" << 1;
        QTest::newRow("old 11-digit form") << "123.45.678.113" << "123.45.678.113" << 1;
        QTest::newRow("dots misplaced") << "7561.234.5678.97" << "7561.234.5678.97" << 1;
        QTest::newRow("dashes") << "756-1234-5678-97" << "756-1234-5678-97" << 1;
        QTest::newRow("letter") << "756123456789X" << "756123456789X" << 1;
        // A refused number is returned just as it was typed, blanks included, while an accepted
        // one is trimmed and regrouped.
        QTest::newRow("wrong kept untrimmed") << " 757.1234.5678.97 " << " 757.1234.5678.97 " << 1;
    }
    void checkAhvNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, expected);
        QFETCH(int, wrong);
        // Running with both start values tells a flag that was left alone from one that was set:
        // for an empty number it must end as it began, for the others it must be 0 or 1 whatever
        // it held before.
        for (const bool start : {false, true}) {
            bool flag = start;
            QCOMPARE(::checkAhvNumber(number, false, &flag), expected);
            QCOMPARE(flag, wrong < 0 ? start : wrong == 1);
        }
        QCOMPARE(::checkAhvNumber(number, false), expected); // no flag given
    }

    void checkAhvNumberTellsTheUser()
    {
        QList<Messages::Notice> notices;
        // The sink holds a reference to the local list, so the previous one is kept here and put
        // back before the list goes out of scope.
        const auto previous
            = Messages::setSink([&notices](const Messages::Notice &n) { notices << n; });
        QStringList hookCalls;
        // The hook is handed the showing of the notice as a function and has to call it. The size
        // of the list noted afterwards shows whether the notice arrived during that call.
        const auto previousHook = setMessageCursorHook([&](const std::function<void()> &show) {
            hookCalls << QStringLiteral("before");
            show();
            hookCalls << QStringLiteral("after %1").arg(notices.size());
        });

        bool wrong = false;
        ::checkAhvNumber(QStringLiteral("7561234567897"), true, &wrong); // valid: silent
        ::checkAhvNumber(QStringLiteral("12345"), false, &wrong);        // asked not to tell
        QVERIFY(notices.isEmpty());
        ::checkAhvNumber(QStringLiteral(" 12345 "), true, &wrong);

        // Hook and sink are put back before the comparisons below, because a failing QCOMPARE
        // leaves the slot at once.
        setMessageCursorHook(previousHook);
        Messages::setSink(previous);
        QCOMPARE(notices.size(), 1);
        // The notice shows the number without its outer blanks, although the function returns a
        // refused number untrimmed.
        QCOMPARE(notices.first().text, QStringLiteral("Die AHV-Nummer ist nicht korrekt:\n12345"));
        QCOMPARE(notices.first().caption, QStringLiteral("Prüfung der AHV-Nummer"));
        QCOMPARE(notices.first().ms, 10000);
        QCOMPARE(hookCalls, QStringList({QStringLiteral("before"), QStringLiteral("after 1")}));
    }

    void codeNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("law");
        QTest::addColumn<QString>("reason");
        QTest::newRow("0") << "0" << "KVG" << "Krankheit";
        QTest::newRow("1") << "1" << "UVG" << "Unfall";
        QTest::newRow("2") << "2" << "IVG" << "Mutterschaft";
        QTest::newRow("3") << "3" << "MVG" << "Vorsorge";
        QTest::newRow("4") << "4" << "VVG" << "Geburtsgebrechen";
        // Code 5 has an empty law name, unlike an unknown code, which comes back as its own text.
        // As a treatment reason 5 is unknown, hence "5".
        QTest::newRow("5") << "5" << "" << "5";
        QTest::newRow("6") << "6" << "6" << "6";
        QTest::newRow("empty") << "" << "" << "";
        // Codes are compared as texts, not as numbers, so "01" is not taken for 1.
        QTest::newRow("padded") << "01" << "01" << "01";
        QTest::newRow("name") << "KVG" << "KVG" << "KVG";
    }
    void codeNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, law);
        QFETCH(QString, reason);
        QCOMPARE(lawNameFromCode(code), law);
        QCOMPARE(treatmentReasonFromCode(code), reason);
    }
};

VESK_TEST(TestNumbers)
#include "tst_numbers.moc"
