// DATA::View::paint on a QImage: row edges, backgrounds by display parity, editing, marked and
// coloured cells, partial repaints, icon lists with fewer icons than items; price texts.
#include "testregistry.h"
#include "view.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace DATA;

namespace {

using Rows = QList<QStringList>;

// A sheet with a header and five rows in a view with two columns of 100 pixels, painted into a 300
// x 200 image. The image starts out blue, which the tests use as the mark of a pixel that paint()
// has not touched.
struct PaintFixture
{
    PaintFixture()
    {
        sheet.setRows(Rows{{"N", "V"}, {"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}, {"e", ""}}, -1,
                      true);
        view.setSheet(&sheet);
        view.setTitles({});
        view.columnWidths = {100, 100};
        pane.rect = QRect(QPoint(0, 0), QPoint(299, 199));
        image.fill(Qt::blue);
    }

    void paint(int editingRow = -1, int editingColumn = -1)
    {
        // The painter ends with this function, so the image can be read or filled again
        // afterwards.
        QPainter painter(&image);
        view.paint(&painter, &pane, 16, 1, editingRow, editingColumn);
    }

    // A pixel of column 1 in the k-th painted row, `down` pixels below the row's top.
    QColor pixel(int k, int down = 3) const
    {
        // rowBottoms[k] is the lower edge of the row before, -1 for the first one, so adding
        // `down` lands inside the k-th row.
        return image.pixelColor(150, pane.rowBottoms[k] + down);
    }

    // The sheet stands before the view: members are destroyed in reverse order, so it outlives the
    // view that was given its address.
    Sheet sheet;
    View view;
    SplitView pane;
    QImage image{300, 200, QImage::Format_RGB32};
};

} // namespace

class TestViewPaint : public QObject
{
    Q_OBJECT

private slots:
    void rowsByDisplayParity()
    {
        PaintFixture f;
        f.view.setRowHidden(2, true);
        f.paint();
        const int h = f.view.lineHeight + 8;
        // Four drawn rows leave five recorded edges: the start at -1 and one below each row, h
        // apart.
        QCOMPARE(f.pane.rowBottoms.size(), 5);
        for (int k = 0; k < 5; ++k)
            QCOMPARE(f.pane.rowBottoms[k], -1 + k * h);
        QCOMPARE(f.pane.lastRow, 4);
        QCOMPARE(f.pixel(0), f.view.evenRowColor);
        QCOMPARE(f.pixel(1), f.view.oddRowColor);
        QCOMPARE(f.pixel(2), f.view.evenRowColor); // row 3, after the hidden row 2
        QCOMPARE(f.pixel(3), f.view.oddRowColor);
        // Hit tests read the recorded edges: the third drawn row is view row 3.
        QCOMPARE(f.view.rowAt(f.pane.rowBottoms[2] + 3, &f.pane), 3);
    }

    void editingMarkedAndColouredCells()
    {
        // No row is hidden here, so k in pixel(k) is also the view row. Row 1 is edited, 3 marked
        // and 4 coloured, while row 2 stays plain to show that none of this spreads.
        PaintFixture f;
        f.view.addMarkedCell(3, 1);
        f.view.setColumnBgColorEnabled(1, true);
        f.view.setCellBgColor(4, 1, QColor(10, 200, 10));
        f.paint(1, 1);
        QCOMPARE(f.pixel(1), QColor(Qt::white));
        QCOMPARE(f.pixel(3, f.view.verticalMargin + 2), f.view.markedCellColor);
        QCOMPARE(f.pixel(4, 4), QColor(10, 200, 10));
        QCOMPARE(f.pixel(2), f.view.evenRowColor);
    }

    void partialRepaintStaysInsideTheRecordedRows()
    {
        PaintFixture f;
        f.paint();
        const auto edges = f.pane.rowBottoms;
        f.image.fill(Qt::blue);
        // The list holds for one paint, which empties it. Row 50 does not exist, yet the last row,
        // 4, is painted and no edge is added; row 0 comes before the list and keeps the blue.
        f.view.repaintRows = {1, 50};
        f.paint();
        QVERIFY(f.view.repaintRows.isEmpty());
        QCOMPARE(f.pane.rowBottoms.size(), edges.size());
        QCOMPARE(f.pixel(0), QColor(Qt::blue));
        QCOMPARE(f.pixel(1), f.view.oddRowColor);
        QCOMPARE(f.pixel(4), f.view.evenRowColor);
    }

    void sheetWithoutRowsDrawsNothing()
    {
        Sheet sheet;
        View view;
        view.setSheet(&sheet);
        SplitView pane;
        pane.rect = QRect(0, 0, 100, 100);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter painter(&image);
        // The row number width of 20 is stored even though there is no row to draw.
        view.paint(&painter, &pane, 20, 1, -1, -1);
        painter.end();
        QCOMPARE(view.rowNumberWidth, 20);
        QCOMPARE(image.pixelColor(50, 50), QColor(Qt::blue));
    }

    // A definition from a file may list more items than icons.
    void iconListWithFewerIconsThanItems()
    {
        PaintFixture f;
        QPixmap red(16, 16);
        red.fill(Qt::red);
        ColumnDef name;
        ColumnDef icons;
        icons.type = TypeIconList;
        icons.items = QStringList{"a", "b"};
        // Item "b" has index 1 but the icons end at index 0, so its cell must show the plain row
        // colour instead of reading past the list.
        icons.icons = {red};
        ColumnDefs defs;
        defs.appendGroup({name, icons}, QString());
        f.view.setColumnDefs(&defs);
        f.sheet.setCellText(0, 1, QStringLiteral("a"), false);
        f.sheet.setCellText(1, 1, QStringLiteral("b"), false);
        f.paint();
        QCOMPARE(f.image.pixelColor(150, (f.pane.rowBottoms[0] + f.pane.rowBottoms[1]) / 2),
                 QColor(Qt::red));
        QCOMPARE(f.pixel(1), f.view.oddRowColor);
    }

    void treeRowsPaint()
    {
        Sheet sheet;
        // Leading tabs give the level: A is 0, B is 1, C is 2 and D is 0 again. With C hidden
        // three rows are drawn, hence four edges.
        QString text = QStringLiteral("N\tV\nA\t1\n\tB\t2\n\t\tC\t3\nD\t4\n");
        sheet.setText(text, true, QFont(), 16);
        View view;
        view.setSheet(&sheet);
        view.setLevelIndent(16);
        view.setTitles({});
        view.setRowHidden(2, true);
        SplitView pane;
        pane.rect = QRect(QPoint(0, 0), QPoint(299, 199));
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter painter(&image);
        view.paint(&painter, &pane, 16, 0, -1, -1);
        painter.end();
        QCOMPARE(pane.rowBottoms.size(), 4);
        // Level 1: the indentation of 32 pixels is white, the row colour starts after it.
        const int y = pane.rowBottoms[1] + 3;
        QCOMPARE(image.pixelColor(2, y), QColor(Qt::white));
        QCOMPARE(image.pixelColor(40, y), view.oddRowColor);
    }

    void priceTexts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shown");
        // Decimals are padded up to the wanted number, but longer ones are not cut. Whole digits
        // are grouped in threes with the sign kept apart, so -123.5 does not become -'123.50. With
        // 0 decimals the point remains.
        QTest::newRow("thousands") << "1234" << 2 << "1'234.00";
        QTest::newRow("one decimal") << "1234.5" << 2 << "1'234.50";
        QTest::newRow("more decimals kept") << "12.345" << 2 << "12.345";
        QTest::newRow("sign stays in front") << "-123.5" << 2 << "-123.50";
        QTest::newRow("negative thousands") << "-1234" << 2 << "-1'234.00";
        QTest::newRow("millions") << "1234567" << 2 << "1'234'567.00";
        QTest::newRow("no decimals") << "1234" << 0 << "1'234.";
        QTest::newRow("empty") << "" << 2 << "";
    }

    void priceTexts()
    {
        QFETCH(QString, value);
        QFETCH(int, decimals);
        QFETCH(QString, shown);
        QCOMPARE(priceDisplayText(value, decimals, QStringLiteral("'")), shown);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included below it.
VESK_TEST(TestViewPaint)
#include "tst_viewpaint.moc"
