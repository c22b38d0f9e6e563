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
};

VESK_TEST(TestShortYearReaders)
#include "tst_shortyearreaders.moc"
