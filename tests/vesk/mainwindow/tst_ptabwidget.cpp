/*
 * Checks how tab labels are split into coloured parts and that the tab bar really paints them so.
 * The table-driven test compares the texts and colours that labelParts() returns for plain labels
 * and for search labels of the form Suchen('...'). The painting test shows a widget with one tab
 * of each sort, grabs its bar as an image and counts pixels by colour, since a correct split alone
 * would not show that the colours reach the screen.
 */
#include "ptabwidget.h"
#include "testregistry.h"

#include <QImage>
#include <QLabel>
#include <QtTest>

// Lets QVariant and Qt's meta-type system hold a list of label parts.
Q_DECLARE_METATYPE(QList<PTabBar::LabelPart>)

class TestPTabWidget : public QObject
{
    Q_OBJECT

private slots:
    void labelParts_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("colours");
        QTest::newRow("plain current") << "Tarmed" << true << QStringList{"Tarmed"}
                                       << QStringList{"#960000"};
        QTest::newRow("plain other") << "Labor" << false << QStringList{"Labor"}
                                     << QStringList{"#000000"};
        // A search label gives three parts. Only the first follows the current tab, dark red or
        // black; the term is red and the closing "')" black in either case.
        QTest::newRow("search tab") << "Suchen('abc')" << true
                                    << QStringList{"Suchen('", "abc", "')"}
                                    << QStringList{"#960000", "#ff0000", "#000000"};
        QTest::newRow("search tab, other") << "Suchen('00.0010')" << false
                                           << QStringList{"Suchen('", "00.0010", "')"}
                                           << QStringList{"#000000", "#ff0000", "#000000"};
        // An empty term still gives three parts, the middle one empty.
        QTest::newRow("empty term") << "Suchen('')" << false << QStringList{"Suchen('", "", "')"}
                                    << QStringList{"#000000", "#ff0000", "#000000"};
    }

    void labelParts()
    {
        QFETCH(QString, label);
        QFETCH(bool, current);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, colours);
        const auto parts = PTabBar::labelParts(label, current);
        QStringList gotTexts, gotColours;
        for (const auto &p : parts) {
            // Texts and colours are gathered in two parallel lists, so a wrong number of parts
            // fails the first comparison already.
            gotTexts << p.text;
            gotColours << p.colour.name();
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotColours, colours);
    }

    void searchTermIsPaintedRed()
    {
        PTabWidget tabs(nullptr, "tabs");
        QCOMPARE(tabs.objectName(), QStringLiteral("tabs"));
        QVERIFY(tabs.pTabBar());
        tabs.addTab(new QLabel, QStringLiteral("Tarmed"));
        // Wide letters give the red count plenty of solid strokes.
        tabs.addTab(new QLabel, QStringLiteral("Suchen('WWWWWW')"));
        tabs.resize(400, 200);
        tabs.show();
        // Grabbing waits until the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        const QImage image = tabs.pTabBar()->grab().toImage();
        int red = 0, darkRed = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The ranges leave room for softened edges: #ff0000 has red 255, above 200, and
                // #960000 has red 150, between 110 and 180. Black text falls into neither.
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    ++red;
                else if (c.red() > 110 && c.red() < 180 && c.green() < 40 && c.blue() < 40)
                    ++darkRed;
            }
        }
        QVERIFY2(red > 0, "the search term is drawn in red");
        QVERIFY2(darkRed > 0, "the current tab's label is drawn in dark red");
    }
};

VESK_TEST(TestPTabWidget)
#include "tst_ptabwidget.moc"
