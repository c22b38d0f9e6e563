// The value rules of the forms: date completion against a fixed today, date texts, prices, the
// relative paths of the choosers and the escaping of "#" in settings values.
#include "formsettings.h"
#include "formvalues.h"
#include "testregistry.h"

#include <QtTest>

using namespace P5;

// The functions under test take values and return values, so no window or event is needed and most
// rules are plain tables. A new rule is usually one more row. Today's date is handed to
// normalizeDate() as an argument, which keeps its rows valid in later years.
class TestFormValues : public QObject
{
    Q_OBJECT

private slots:
    // There are three sorts of result: a full date with points, an empty text for input that is
    // dropped, and a text without points for input that is kept but is no date.
    void normalizeDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        const int date = FormValues::DateKind;
        const int birth = FormValues::BirthKind;
        // Today is 12.12.2026 in every row.
        QTest::newRow("day alone") << "5" << date << "05.12.2026";
        QTest::newRow("two-digit day") << "15" << date << "15.12.2026";
        QTest::newRow("day beyond month") << "32" << date << "";
        // Two zeros come back as typed, while a single zero further down gives an empty text.
        QTest::newRow("00 no date") << "00" << date << "00";
        QTest::newRow("three digits") << "153" << date << "153";
        QTest::newRow("day and month") << "1503" << date << "15.03.2026";
        // A single year digit counts from 2000: 15, 03 and 5 make 15.03.2005.
        QTest::newRow("one-digit year") << "15035" << date << "15.03.2005";
        QTest::newRow("two-digit year past") << "150399" << date << "15.03.1999";
        // 15.03.2027 lies after today but less than a year ahead, which a plain date may do. As a
        // birth date the same digits may not lie in the future and go back a century, to 1927.
        QTest::newRow("two-digit year next") << "150327" << date << "15.03.2027";
        QTest::newRow("birth previous century") << "150327" << birth << "15.03.1927";
        QTest::newRow("birth 100 years") << "150326" << birth << "15.03.2026";
        QTest::newRow("date within a year") << "010127" << date << "01.01.2027";
        QTest::newRow("birth within a year") << "010127" << birth << "01.01.1927";
        // 1 January 2028 is more than a year after 12.12.2026, so a plain date also falls back by
        // 100 years.
        QTest::newRow("date more than a year ahead") << "010128" << date << "01.01.1928";
        QTest::newRow("birth more than a year ahead") << "010128" << birth << "01.01.1928";
        // Three year digits count from 2000 as well, so 026 is 2026. In the next row 201 would lie
        // far in the future; the digits come back unchanged instead of moving to another century.
        QTest::newRow("seven digits") << "1503026" << date << "15.03.2026";
        QTest::newRow("seven digits, far ahead: a slip") << "1503201" << date << "1503201";
        // The parts between the points are first padded to two digits, so 1.5.197 comes back as
        // 0105197.
        QTest::newRow("seven digits, birth after today: a slip") << "1.5.197" << birth << "0105197";
        QTest::newRow("seven digits, date within a year") << "1.5.027" << date << "01.05.2027";
        QTest::newRow("year before 1753") << "1.1.1070" << date << "01011070";
        QTest::newRow("year 0970") << "01.01.0970" << birth << "01010970";
        // The lower limit is inclusive: 1753 is still a date, while the earlier years above come
        // back as bare digits.
        QTest::newRow("year 1753") << "01.01.1753" << date << "01.01.1753";
        // Digits after the eighth are dropped, so 150320241 is read as 15032024.
        QTest::newRow("nine digits") << "150320241" << date << "15.03.2024";
        QTest::newRow("points day.month") << "1.3" << date << "01.03.2026";
        QTest::newRow("day and point") << "5." << date << "05.12.2026";
        QTest::newRow("short year with points") << "1.3.24" << date << "01.03.2024";
        QTest::newRow("month padded") << "12.5" << date << "12.05.2026";
        // February has no day 31. The digits are kept without points so that the input is not
        // lost.
        QTest::newRow("impossible date") << "31.02.2024" << date << "31022024";
        QTest::newRow("empty") << "" << date << "";
        QTest::newRow("zero") << "0" << date << "";
        QTest::newRow("point") << "." << date << "";
        QTest::newRow("letters") << "abc" << date << "abc";
        QTest::newRow("leap day") << "29.02.2024" << date << "29.02.2024";
    }

    void normalizeDate()
    {
        QFETCH(QString, typed);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QCOMPARE(FormValues::normalizeDate(typed, kind, QDate(2026, 12, 12)), expected);
    }

    void twoDigitDayFollowsTodaysMonth()
    {
        // November has 30 days: 31 is no day of it.
        QCOMPARE(FormValues::normalizeDate(QStringLiteral("31"), 3, QDate(2026, 11, 5)), QString());
        QCOMPARE(FormValues::normalizeDate(QStringLiteral("30"), 3, QDate(2026, 11, 5)),
                 QStringLiteral("30.11.2026"));
    }

    void longForms()
    {
        const QDate d(2024, 3, 5);
        QCOMPARE(FormValues::dateToolTip(d), QStringLiteral("05. März 2024  (Dienstag)"));
        QCOMPARE(FormValues::dateTipText(d), QStringLiteral("Dienstag, den 05. März 2024"));
        // An invalid QDate gives an empty text. The line after it shows that month names can be
        // abbreviated, Febr. there against the full März above.
        QCOMPARE(FormValues::plainDateText(QDate()), QString());
        QCOMPARE(FormValues::dateTipText(QDate(2025, 2, 9)), QStringLiteral("Sonntag, den 09. Febr. 2025"));
    }

    void formatPrice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("ok");
        QTest::newRow("one decimal") << "12.5" << 2 << "12.50" << true;
        QTest::newRow("empty stays") << "" << 2 << "" << true;
        QTest::newRow("rounded") << "1.005" << 3 << "1.005" << true;
        // Rounded as written, half away from zero, not as its binary neighbour 1.00499...
        QTest::newRow("half up as written") << "1.005" << 2 << "1.01" << true;
        // Half is rounded away from zero for negative amounts too: -9.995 becomes -10.00, and the
        // carry runs through to the digits before the point.
        QTest::newRow("carry into the francs") << "-9.995" << 2 << "-10.00" << true;
        QTest::newRow("down") << "2.344" << 2 << "2.34" << true;
        // What rounds to zero loses its minus sign, so no -0.00 appears.
        QTest::newRow("negative zero") << "-0.001" << 2 << "0.00" << true;
        QTest::newRow("whole") << "7" << 4 << "7.0000" << true;
        QTest::newRow("negative") << "-3.1" << 2 << "-3.10" << true;
        // -1 stands for six decimals here, as in Qt's default precision for numbers.
        QTest::newRow("default precision") << "2" << -1 << "2.000000" << true;
        // Text that is no number gives 0.00 along with a false flag. The text alone looks like a
        // real price, so a caller has to look at the flag.
        QTest::newRow("no number") << "1-2" << 2 << "0.00" << false;
        QTest::newRow("point only in front") << ".5" << 2 << "0.50" << true;
        QTest::newRow("exponent is no price") << "1e3" << 2 << "0.00" << false;
        QTest::newRow("grouping is no price") << "1'000.5" << 2 << "0.00" << false;
        QTest::newRow("infinity is no price") << "inf" << 2 << "0.00" << false;
        QTest::newRow("plus sign is no price") << "+5" << 2 << "0.00" << false;
    }

    void formatPrice()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QFETCH(bool, ok);
        // The flag starts as the opposite of the expected value, so the test fails if
        // formatPrice() does not write to it.
        bool isNumber = !ok;
        QCOMPARE(FormValues::formatPrice(text, decimals, &isNumber), expected);
        QCOMPARE(isNumber, ok);
    }

    void relativeChoice_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("relative");
        QTest::newRow("file below") << "/data" << "/data/in/a.xml" << true << "in/a.xml" << true;
        QTest::newRow("file in folder") << "/data" << "/data/a.xml" << true << "a.xml" << true;
        QTest::newRow("file elsewhere") << "/data" << "/other/a.xml" << true << "/other/a.xml" << false;
        // /database begins with the same letters as /data but is not below it, so the comparison
        // has to end at a folder boundary.
        QTest::newRow("prefix is no parent") << "/data" << "/database/a.xml" << true << "/database/a.xml" << false;
        QTest::newRow("folder below") << "/data" << "/data/sub/deeper" << false << "sub/deeper" << true;
        // Choosing the current folder gives an empty text that is still relative. An empty text is
        // therefore no sign of failure here.
        QTest::newRow("folder itself") << "/data" << "/data" << false << "" << true;
        QTest::newRow("file in ancestor") << "/a/b/c" << "/a/x.txt" << true << "../../x.txt" << true;
        // An ancestor folder is written by its name seen from its parent: three steps up from
        // /a/b/c reach the root, and then comes a. For a file in /a, two steps up are enough.
        QTest::newRow("ancestor folder") << "/a/b/c" << "/a" << false << "../../../a" << true;
        QTest::newRow("drive letters") << "C:/a/b/c" << "C:/a/x.txt" << true << "../../x.txt" << true;
    }

    void relativeChoice()
    {
        QFETCH(QString, current);
        QFETCH(QString, chosen);
        QFETCH(bool, isFile);
        QFETCH(QString, text);
        QFETCH(bool, relative);
        const FormValues::RelativeChoice choice = FormValues::relativeChoice(current, chosen, isFile);
        QCOMPARE(choice.text, text);
        QCOMPARE(choice.relative, relative);
    }

    // Encoding replaces # by %23. A percent sign is escaped as %25 just where the text after it
    // would otherwise read as a code, so 100% stays as it is and %23 becomes %2523.
    void settingsValueEscaping_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Bern" << "Bern";
        QTest::newRow("hash") << "Nr. #12 # x" << "Nr. %2312 %23 x";
        QTest::newRow("percent alone") << "100%" << "100%";
        QTest::newRow("percent like a code") << "%23" << "%2523";
        QTest::newRow("percent before hash") << "%#" << "%%23";
        // The first percent is followed by another percent and stays; the second stands before 25
        // and is escaped. Reading %%2525 back gives %%25 again.
        QTest::newRow("percent before code") << "%%25" << "%%2525";
        // A code after %u has exactly four hex digits. That is why the a of Čapek, itself a hex
        // digit, is not taken into %u010c when it is read back.
        QTest::newRow("beyond Latin-1") << "Čapek 5 €" << "%u010capek 5 %u20ac";
        QTest::newRow("percent like a unicode code") << "%u20ac" << "%25u20ac";
        QTest::newRow("percent u too short") << "%u20" << "%u20";
        QTest::newRow("umlauts stay") << "Zürich Ä" << "Zürich Ä";
    }

    void settingsValueEscaping()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        // Both directions are checked per row, so a change to the encoding needs the matching
        // change to the decoding.
        QCOMPARE(FormSettings::encodeValue(value), stored);
        QCOMPARE(FormSettings::decodeValue(stored), value);
    }

    void procedureStatement()
    {
        // The number is the count of parameters, written as one question mark each. The procedure
        // name becomes part of the statement text and cannot be bound like a value, which is why
        // isProcedureName() turns down spaces, semicolons, a leading digit and an empty name.
        QCOMPARE(FormSettings::procedureStatement(QStringLiteral("SET_OPTIONS"), 4),
                 QStringLiteral("EXECUTE PROCEDURE SET_OPTIONS (?,?,?,?)"));
        QVERIFY(FormSettings::isProcedureName(QStringLiteral("SET_OPTIONS")));
        QVERIFY(!FormSettings::isProcedureName(QStringLiteral("X; DROP TABLE T")));
        QVERIFY(!FormSettings::isProcedureName(QStringLiteral("1ABC")));
        QVERIFY(!FormSettings::isProcedureName(QString()));
    }
};

VESK_TEST(TestFormValues)
#include "tst_formvalues.moc"
