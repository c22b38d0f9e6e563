// P5::Splitter: handle colour, the two marking lines and the unpainted margin rows.
#include "splitter.h"
#include "testregistry.h"

#include <QLabel>
#include <QtTest>

// Grabs a splitter handle as an image and compares single pixels to check where the handle colour
// and the two lines are painted. Each data row gives a handle width and the two pixel columns
// where the lines are expected.
class TestSplitter : public QObject
{
    Q_OBJECT

private slots:
    void handlePainting_data()
    {
        QTest::addColumn<int>("handleWidth");
        QTest::addColumn<int>("line1");
        QTest::addColumn<int>("line2");
        // The lines lie at one and two thirds of the width: 6 gives 2 and 4, 12 gives 4 and 8.
        QTest::newRow("6 pixels") << 6 << 2 << 4;
        QTest::newRow("12 pixels") << 12 << 4 << 8;
    }

    void handlePainting()
    {
        QFETCH(int, handleWidth);
        QFETCH(int, line1);
        QFETCH(int, line2);
        P5::Splitter splitter(Qt::Horizontal);
        QCOMPARE(splitter.objectName(), QStringLiteral("P5Splitter"));
        QCOMPARE(splitter.handleWidth(), 6);
        splitter.addWidget(new QLabel(QStringLiteral("links")));
        splitter.addWidget(new QLabel(QStringLiteral("rechts")));
        splitter.setHandleWidth(handleWidth);
        splitter.resize(300, 120);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        // QSplitter keeps handle 0 hidden; handle 1 is the one between the two labels.
        QSplitterHandle *handle = splitter.handle(1);
        QCOMPARE(handle->objectName(), QStringLiteral("P5SplitterHandle"));

        // Set after the handles exist: seen at the next repaint.
        const QColor green(0, 200, 0);
        const QColor blue(0, 0, 255);
        splitter.setHandleColors(green, blue);
        splitter.setHandleTopMargin(40);
        const QImage image = handle->grab().toImage();
        QCOMPARE(image.width(), handleWidth);
        // Well inside the painted part, which runs from the margin at 40 down to the height of
        // 120.
        const int y = 80;
        QCOMPARE(QColor(image.pixel(line1, y)), blue);
        QCOMPARE(QColor(image.pixel(line2, y)), blue);
        QCOMPARE(QColor(image.pixel(0, y)), green);
        // Rows 0 to 39 are the margin, where neither the line nor the handle colour may appear.
        for (int row = 0; row < 40; ++row) {
            QVERIFY(QColor(image.pixel(line1, row)) != blue);
            QVERIFY(QColor(image.pixel(0, row)) != green);
        }
    }
};

VESK_TEST(TestSplitter)
#include "tst_splitter.moc"
