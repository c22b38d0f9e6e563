// Date display text and the Qt 3 alignment numbers.
#include "basetext.h"
#include "testregistry.h"

#include <QtTest>

class TestBaseText : public QObject
{
    Q_OBJECT
private slots:
    void dates()
    {
        QCOMPARE(dateText(QDate(2024, 3, 7)), QStringLiteral("07.03.2024"));
        QCOMPARE(dateText(QDate(1905, 12, 31)), QStringLiteral("31.12.1905"));
        QCOMPARE(dateText(QDate()), QString());
    }

    void alignment_data()
    {
        QTest::addColumn<int>("qt3");
        QTest::addColumn<int>("qt5");
        QTest::newRow("left") << 1 << int(Qt::AlignLeft);
        QTest::newRow("right") << 2 << int(Qt::AlignRight);
        QTest::newRow("hcenter") << 4 << int(Qt::AlignHCenter);
        QTest::newRow("top") << 16 << int(Qt::AlignTop);
        QTest::newRow("bottom") << 32 << int(Qt::AlignBottom);
        QTest::newRow("vcenter") << 64 << int(Qt::AlignVCenter);
        QTest::newRow("68 centred") << 68 << int(Qt::AlignCenter);
        QTest::newRow("65 left + vcenter") << 65 << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("66 right + vcenter") << 66 << int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("0 default") << 0 << 0;
    }
    void alignment()
    {
        QFETCH(int, qt3);
        QFETCH(int, qt5);
        QCOMPARE(int(alignFromQt3(qt3)), qt5);
    }
};

VESK_TEST(TestBaseText)
#include "tst_basetext.moc"
