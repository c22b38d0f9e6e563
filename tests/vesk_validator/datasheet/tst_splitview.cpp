// The process-wide zoom steps of the data sheets.
#include "splitview.h"
#include "testregistry.h"

#include <QtTest>

// Steps the shared zoom factor from 1.0 to both ends, 2.0 and 0.7, where a further step is
// refused, and checks a new pane's start values.
class TestSplitView : public QObject
{
    Q_OBJECT

private slots:
    void zoomStepsStayInRange()
    {
        DATA::zoomStandard();
        for (int i = 0; i < 20; ++i)
            QVERIFY(DATA::zoomIn());
        QCOMPARE(DATA::zoomFactor, 2.0);
        QVERIFY(!DATA::zoomIn());
        QCOMPARE(DATA::zoomFactor, 2.0);
        DATA::zoomStandard();
        // Six steps cover 0.3, twenty steps in cover 1.0: 0.05 each.
        for (int i = 0; i < 6; ++i)
            QVERIFY(DATA::zoomOut());
        QCOMPARE(DATA::zoomFactor, 0.7);
        QVERIFY(!DATA::zoomOut());
        DATA::zoomStandard();
        QCOMPARE(DATA::zoomFactor, 1.0);

        SplitView pane;
        QCOMPARE(pane.rowBottoms.capacity(), 256);
        QCOMPARE(pane.firstRow, 0);
    }
};

VESK_TEST(TestSplitView)
#include "tst_splitview.moc"
