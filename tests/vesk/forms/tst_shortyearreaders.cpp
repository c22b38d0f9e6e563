// Every reader of typed or pasted dates gives a two-digit year the same century: the service
// grid's date cells (PDateEdit, also the tax-point window's), the lists' date cells and the forms'
// date lines.
#include "listvalues.h"
#include "pdateedit.h"
#include "pinputlinesdata.h"
#include "shortyear.h"
#include "testregistry.h"

#include <QtTest>

class TestShortYearReaders : public QObject
{
    Q_OBJECT

private slots:
    void everyReaderTakesTheOneRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::newRow("last century") << "31.12.99" << QDate(1999, 12, 31);
        QTest::newRow("last century, short parts") << "1.2.99" << QDate(1999, 2, 1);
        QTest::newRow("this year") << "5.3.26" << QDate(2026, 3, 5);
        QTest::newRow("next year") << "1.3.27" << QDate(2027, 3, 1);
        QTest::newRow("more than a year ahead") << "1.12.27" << QDate(1927, 12, 1);
        QTest::newRow("year 2000") << "1.1.00" << QDate(2000, 1, 1);
    }
    void everyReaderTakesTheOneRule()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        const QDate today(2026, 6, 15);
        QCOMPARE(ShortYear::fullYear(typed.section(QLatin1Char('.'), 2).toInt(), date.month(),
                                     date.day(), false, today),
                 date.year());
        const QString stored = date.toString(QStringLiteral("yyyyMMdd"));
        QCOMPARE(PDateEdit::parse(typed, today), date);
        QCOMPARE(ListValues::storedDate(typed, today), stored);
        QCOMPARE(storedFormDate(typed, false, today), stored);
        QCOMPARE(normaliseFormDate(typed, false, today), date.toString(QStringLiteral("dd.MM.yyyy")));
    }

    // A birth date is never after today: its two-digit year goes to the previous century as soon
    // as the day would still come, also within this year; a service date keeps this year.
    void birthDateNeverAhead_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("service");
        QTest::newRow("later this year") << "31.12.26" << "19261231" << "20261231";
        QTest::newRow("tomorrow") << "16.6.26" << "19260616" << "20260616";
        QTest::newRow("today") << "15.6.26" << "20260615" << "20260615";
        QTest::newRow("earlier this year") << "1.1.26" << "20260101" << "20260101";
        QTest::newRow("packed, later this year") << "311226" << "19261231" << "20261231";
    }
    void birthDateNeverAhead()
    {
        QFETCH(QString, typed);
        QFETCH(QString, birth);
        QFETCH(QString, service);
        const QDate today(2026, 6, 15);
        QCOMPARE(storedFormDate(normaliseFormDate(typed, true, today), true, today), birth);
        QCOMPARE(storedFormDate(normaliseFormDate(typed, false, today), false, today), service);
    }
};

VESK_TEST(TestShortYearReaders)
#include "tst_shortyearreaders.moc"
