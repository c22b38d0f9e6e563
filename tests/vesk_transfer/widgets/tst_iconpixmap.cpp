// iconPixmap: the built-in table, its sizes and looks, file overrides and scaling.
#include "iconpixmap.h"
#include "testregistry.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// Checks iconPixmap from name to picture: the built-in table, then the trimming and aliases of
// names, then scaling, and last the files that take the place of a built-in picture. The slots are
// independent of each other, except that fileOverrides moves the process to another current folder
// and has to put it back. Sizes are given as QSize, width first, while iconPixmap takes the height
// first.
class TestIconPixmap : public QObject
{
    Q_OBJECT

private slots:
    void table()
    {
        const QStringList keys = P5::iconKeys();
        QCOMPARE(keys.size(), 174);
        // The same count after removing duplicates shows that no key is listed twice.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 174);
        for (const QString &key : keys)
            QVERIFY2(!P5::iconPixmap(key).isNull(), qPrintable(key));
    }

    void sizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("undo with blanks") << "  undo  " << QSize(22, 22);
        // An empty or blank name is not unknown: it yields a 16 x 14 picture, which looks() shows
        // to be that of "vesk". The key "empty" below is something else, a single pixel.
        QTest::newRow("empty name") << "" << QSize(16, 14);
        QTest::newRow("blanks only") << "   " << QSize(16, 14);
        QTest::newRow("tuxgaz") << "tuxgaz" << QSize(161, 160);
        QTest::newRow("empty") << "empty" << QSize(1, 1);
        QTest::newRow("pxAdjColumns32") << "pxAdjColumns32" << QSize(24, 12);
        QTest::newRow("multiLines32") << "multiLines32" << QSize(24, 12);
        QTest::newRow("valid15") << "valid15" << QSize(15, 12);
        QTest::newRow("invalid15") << "invalid15" << QSize(15, 15);
        QTest::newRow("serverDb") << "serverDb" << QSize(8, 16);
        QTest::newRow("tarvinBold") << "tarvinBold" << QSize(22, 22);
        QTest::newRow("tarvinJustify") << "tarvinJustify" << QSize(22, 22);
    }

    void sizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QCOMPARE(P5::iconPixmap(name).size(), size);
    }

    void looks()
    {
        QCOMPARE(P5::iconPixmap(QStringLiteral("empty")).toImage().pixelColor(0, 0).alpha(), 0);
        QCOMPARE(P5::iconPixmap(QString()).toImage(), P5::iconPixmap(QStringLiteral("vesk")).toImage());
        QCOMPARE(P5::iconPixmap(QStringLiteral("path")).toImage(), P5::iconPixmap(QStringLiteral("pathInput")).toImage());
        QCOMPARE(P5::iconPixmap(QStringLiteral("pxAdjColumns")).toImage(),
                 P5::iconPixmap(QStringLiteral("pxAdjColumns32")).toImage());
        QVERIFY(P5::iconPixmap(QStringLiteral("tree_close")).toImage() != P5::iconPixmap(QStringLiteral("tree_open")).toImage());
        // The four alignment pictures of the cell editor differ from one another.
        const QStringList aligns{"tarvinLeft", "tarvinCenter", "tarvinRight", "tarvinJustify"};
        // b starts behind a, so each of the six pairs is compared once and no picture with itself.
        for (int a = 0; a < aligns.size(); ++a)
            for (int b = a + 1; b < aligns.size(); ++b)
                QVERIFY(P5::iconPixmap(aligns.at(a)).toImage()
                        != P5::iconPixmap(aligns.at(b)).toImage());
        // The tick is green, the ball red.
        auto dominant = [](const QImage &image) {
            int red = 0, green = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() > 128 && c.red() > c.green() + 60)
                        ++red;
                    if (c.alpha() > 128 && c.green() > c.red() + 60)
                        ++green;
                }
            return green > red ? QStringLiteral("green") : QStringLiteral("red");
        };
        QCOMPARE(dominant(P5::iconPixmap(QStringLiteral("valid15")).toImage()), QStringLiteral("green"));
        QCOMPARE(dominant(P5::iconPixmap(QStringLiteral("invalid15")).toImage()), QStringLiteral("red"));
    }

    void unknownNames()
    {
        // Names are case-sensitive: "undo" is in the table, "Undo" is not. Asking for a size does
        // not turn an unknown name into a picture either.
        QVERIFY(P5::iconPixmap(QStringLiteral("Undo")).isNull());
        QVERIFY(P5::iconPixmap(QStringLiteral("nichts"), 16, 16).isNull());
        QVERIFY(P5::iconPixmap(QStringLiteral("nichts"), -1, 30).isNull());
    }

    void scaling_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("size");
        // Height 16 and width 30 are expected back as QSize(30, 16); with both given, the
        // proportions of the picture are not kept.
        QTest::newRow("both") << "path" << 16 << 30 << QSize(30, 16);
        QTest::newRow("height only") << "money" << 16 << -1 << QSize(16, 16);
        // The missing side follows the proportions: the picture is 24 x 12, width 48 doubles it,
        // so the height becomes 24. A size of 0 for both, in the next row, leaves the picture as
        // it is.
        QTest::newRow("width only") << "pxAdjColumns" << -1 << 48 << QSize(48, 24);
        QTest::newRow("none") << "print" << 0 << 0 << QSize(20, 22);
    }

    void scaling()
    {
        QFETCH(QString, name);
        QFETCH(int, height);
        QFETCH(int, width);
        QFETCH(QSize, size);
        QCOMPARE(P5::iconPixmap(name, height, width).size(), size);
    }

    void fileOverrides()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        // File names are looked up relative to the current folder, so the test moves into an empty
        // one where it controls what is found.
        QDir::setCurrent(dir.path());
        QDir().mkdir(QStringLiteral("icons"));
        QImage red(7, 5, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(QStringLiteral("print"), "PNG")); // no suffix: format from the content
        QImage blue(9, 3, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(QStringLiteral("icons/logo.png")));
        QVERIFY(blue.save(QStringLiteral("icons/undo"), "PNG"));
        // A broken "undo" beside a good "icons/undo" of 9 x 3: the size 22 x 22 expected below can
        // then come from the built-in table alone.
        QFile broken(QStringLiteral("undo"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
        // Closing puts the bytes on disk before iconPixmap reads the file.
        broken.close();

        // The built-in "print" is 20 x 22, so 7 x 5 proves that the file won.
        QCOMPARE(P5::iconPixmap(QStringLiteral("print")).size(), QSize(7, 5));
        QCOMPARE(P5::iconPixmap(QStringLiteral("logo.png")).size(), QSize(9, 3));
        // The unreadable file at the name's own path keeps the built-in picture, and icons/ is not tried.
        QCOMPARE(P5::iconPixmap(QStringLiteral("undo")).size(), QSize(22, 22));
        // Put back before dir removes its folder, which would otherwise still be the current one
        // for whatever runs next.
        QDir::setCurrent(previous);
    }
};

VESK_TEST(TestIconPixmap)
#include "tst_iconpixmap.moc"
