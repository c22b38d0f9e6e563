// The century of a two-digit year: the rule itself, and a scan that no other date reader of the
// practice program gives two-digit years a century of its own.
#include "cppsource.h"
#include "shortyear.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QtTest>

class TestShortYear : public QObject
{
    Q_OBJECT

private slots:
    void fullYear_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("dayMonthYear");
        QTest::addColumn<bool>("birthDate");
        QTest::addColumn<int>("year");
        const QDate today(2026, 6, 15);
        QTest::newRow("end of the last century") << today << "31.12.99" << false << 1999;
        QTest::newRow("this year") << today << "1.1.26" << false << 2026;
        QTest::newRow("next year") << today << "1.1.27" << false << 2027;
        QTest::newRow("a year ahead to the day") << today << "15.6.27" << false << 2027;
        QTest::newRow("a day more than a year ahead") << today << "16.6.27" << false << 1927;
        QTest::newRow("birth date this year") << today << "1.5.26" << true << 2026;
        QTest::newRow("birth date later this year") << today << "1.7.26" << true << 1926;
        QTest::newRow("birth date today") << today << "15.6.26" << true << 2026;
        QTest::newRow("birth date next year") << today << "1.5.27" << true << 1927;
        QTest::newRow("birth date of the last century") << today << "30.4.60" << true << 1960;
    }
    void fullYear()
    {
        QFETCH(QDate, today);
        QFETCH(QString, dayMonthYear);
        QFETCH(bool, birthDate);
        QFETCH(int, year);
        const QStringList parts = dayMonthYear.split(QLatin1Char('.'));
        QCOMPARE(ShortYear::fullYear(parts.at(2).toInt(), parts.at(1).toInt(), parts.at(0).toInt(),
                                     birthDate, today),
                 year);
    }

    // A century of its own shows in the code as a year built from a fixed century (2000 + yy,
    // yy + 1900), from today's century (year() / 100 * 100) or as a date format with a two-digit
    // year ("dd.MM.yy"). Only the rule itself may do so, and a machine record whose format fixes
    // the century (the bank's ESR file: YYMMDD of 2000-2099) reads its own.
    void noOtherReaderDecidesTheCentury()
    {
        const QStringList allowed = {
            QStringLiteral("vesk/base/core/shortyear.cpp"),
            QStringLiteral("vesk/billing/payments/esr/esrfile.cpp"),
        };
        static const QRegularExpression century(QStringLiteral("^(19|20)00$"));
        static const QRegularExpression shortYearFormat(QStringLiteral("(^|[^y])yy([^y]|$)"));
        QStringList found;
        const QList<CppSource::File> files = CppSource::files({QStringLiteral("vesk")});
        QVERIFY(files.size() > 100);
        for (const CppSource::File &file : files) {
            if (allowed.contains(file.name))
                continue;
            const QList<CppSource::Token> t = CppSource::tokens(CppSource::read(file));
            auto is = [&t](int i, const char *text) {
                return i >= 0 && i < t.size() && t.at(i).text == QLatin1String(text);
            };
            for (int i = 0; i < t.size(); ++i) {
                const CppSource::Token &k = t.at(i);
                bool hit = false;
                if (k.kind == CppSource::Token::Word && century.match(k.text).hasMatch())
                    hit = is(i - 1, "+") || is(i + 1, "+");
                else if (k.kind == CppSource::Token::Word && k.text == QLatin1String("year"))
                    hit = is(i + 1, "(") && is(i + 2, ")") && is(i + 3, "/") && is(i + 4, "100")
                          && is(i + 5, "*") && is(i + 6, "100");
                else if (k.kind == CppSource::Token::String)
                    hit = k.text.contains(QLatin1String("MM"))
                          && shortYearFormat.match(k.text).hasMatch();
                if (hit)
                    found << QStringLiteral("%1:%2").arg(file.name).arg(k.line);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("two-digit years read past "
                                                            "ShortYear::fullYear: ")
                                             + found.join(QStringLiteral(", "))));
    }
};

VESK_TEST(TestShortYear)
#include "tst_shortyear.moc"
