// The LCD count of the MediData progress boxes: digits for a total, zero padding, a value wider
// than its room, and the room a parser keeps from an earlier total.
#include "lcdcount.h"
#include "testregistry.h"

#include <QtTest>

class TstLcdCount : public QObject
{
    Q_OBJECT

private slots:
    void text_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0 << 120 << LcdCount::digits(120) << "000/120";
        QTest::newRow("step") << 7 << 120 << LcdCount::digits(120) << "007/120";
        QTest::newRow("last") << 120 << 120 << LcdCount::digits(120) << "120/120";
        QTest::newRow("one digit") << 2 << 3 << LcdCount::digits(3) << "2/3";
        QTest::newRow("value wider than total") << 1234 << 12 << LcdCount::digits(12) << "1234/12";
        QTest::newRow("room of the default total") << 3 << 1000 << 5 << "3/1000";
        QTest::newRow("room of a smaller total") << 3 << 1000 << 9 << "0003/1000";
    }
    void text()
    {
        QFETCH(int, value);
        QFETCH(int, total);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(LcdCount::text(value, digits, total), text);
    }

    void digits()
    {
        QCOMPARE(LcdCount::digits(0), 3);
        QCOMPARE(LcdCount::digits(9), 3);
        QCOMPARE(LcdCount::digits(10), 5);
        QCOMPARE(LcdCount::digits(12345), 11);
    }
};

VESK_TEST(TstLcdCount)
#include "tst_lcdcount.moc"
