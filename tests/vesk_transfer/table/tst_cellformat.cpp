// The cell format of the transfer tables: the alignment by the stored codes and the rectangle
// given by its first and last pixel.
#include "cellformat.h"
#include "testregistry.h"

#include <QtTest>

using namespace P5;

// Checks how CellFormat turns two stored codes into Qt alignment flags and two corner pixels into
// a rectangle. The alignment test runs once for each row that its data function adds.
class TstCellFormat : public QObject
{
    Q_OBJECT

private slots:
    void alignment_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("v");
        QTest::addColumn<int>("alignment");
        // Code 0 gives left and vertically centred, the same result as the unknown codes 9 and -1
        // below.
        QTest::newRow("default") << 0 << 0 << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("right top") << 3 << 2 << int(Qt::AlignRight | Qt::AlignTop);
        QTest::newRow("centred") << 4 << 1 << int(Qt::AlignHCenter | Qt::AlignVCenter);
        QTest::newRow("centred bottom: bottom wins")
            << 4 << 3 << int(Qt::AlignHCenter | Qt::AlignBottom);
        QTest::newRow("left bottom") << 1 << 3 << int(Qt::AlignLeft | Qt::AlignBottom);
        QTest::newRow("unknown codes") << 9 << -1 << int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    void alignment()
    {
        QFETCH(int, h);
        QFETCH(int, v);
        QFETCH(int, alignment);
        QCOMPARE(int(CellFormat::alignment(h, v)), alignment);
    }

    void cornersIncludeBothEnds()
    {
        const QRect r = CellFormat::corners(2, 3, 11, 4);
        QCOMPARE(r.topLeft(), QPoint(2, 3));
        QCOMPARE(r.bottomRight(), QPoint(11, 4));
        // Both end pixels count: 11 - 2 + 1 = 10 wide and 4 - 3 + 1 = 2 high.
        QCOMPARE(r.size(), QSize(10, 2));
    }
};

VESK_TEST(TstCellFormat)
#include "tst_cellformat.moc"
