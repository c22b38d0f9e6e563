// PIconFactory: names, sizes, files and the default picture.
#include "piconfactory.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks that an icon name, or the path of an image file, leads to the right picture. Built-in
// names must give pictures of fixed sizes that differ from one another, and the QIcon form must
// match the plain pixmap. Names without a picture and unreadable files must all give one common
// default picture, which the tests obtain by asking for an empty name.
class IconFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("exit") << "exit" << QSize(16, 16);
        QTest::newRow("program icon") << "vesk" << QSize(16, 14);
        QTest::newRow("menu icon") << "tarifNew" << QSize(22, 22);
        QTest::newRow("window icon") << "horVisWin" << QSize(22, 22);
        QTest::newRow("form icon, blanks stripped") << "  print " << QSize(22, 22);
    }

    void sizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QCOMPARE(PIconFactory(name).size(), size);
        // The icon drawn when first shown is the same picture, at the same sizes.
        const QIcon icon = PIconFactoryIcon(name);
        QCOMPARE(icon.availableSizes(), QList<QSize>{size});
        // Asked for 64 x 64, the icon must answer with its own size, such as 16 x 14, and not
        // claim a larger one.
        QCOMPARE(icon.actualSize(QSize(64, 64)), size);
        QCOMPARE(icon.pixmap(size).toImage(), PIconFactory(name).toImage());
        // The greyed picture must equal the one an ordinary QIcon makes from the same pixmap.
        QCOMPARE(icon.pixmap(size, QIcon::Disabled).toImage(),
                 QIcon(PIconFactory(name)).pixmap(size, QIcon::Disabled).toImage());
    }

    void everyBuiltInNameHasItsOwnPicture()
    {
        const QStringList required = {
            "tarifNew", "tarifList", "metaNew", "metaList", "patNew", "patList", "garNew",
            "garList", "therNew", "therList", "LEerfass", "printAll", "ze", "createXFiles",
            "transfer", "cascadeWin", "tileWin", "allMinWin", "verticalWin", "horizontalWin",
            "verVisWin", "horVisWin", "centerWin", "extendWinVert", "extendWin", "crypt",
            "decrypt", "cryptDir", "decryptDir", "colorList", "colorInput", "zoomIn", "zoomOut",
            "zoomStd", "mnuPbTar", "mnuPbPat", "mnuPbGar", "mnuPbThe", "mnuPbWin", "exit", "vesk",
            "print", "trash", "word", "excel", "pdf", "undo", "redo", "toToolBar", "views",
            "onlyOneColumn", "multiGroup", "search"};
        const QImage fallback = PIconFactory(QString()).toImage();
        // Holds the raw pixels of the pictures seen so far, so two names sharing one picture are
        // caught.
        QSet<QByteArray> seen;
        for (const QString &name : required) {
            QVERIFY2(builtInIconNames().contains(name), qPrintable(name));
            const QImage img = PIconFactory(name).toImage();
            // A name that is listed but has no drawing would show up here as the default picture.
            QVERIFY2(img != fallback, qPrintable(name));
            const QByteArray bits(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes()));
            QVERIFY2(!seen.contains(bits), qPrintable(name + QStringLiteral(" looks like another icon")));
            seen.insert(bits);
        }
    }

    void filesAndFallback()
    {
        const QImage fallback = PIconFactory(QString()).toImage();
        QVERIFY(!fallback.isNull());
        QCOMPARE(PIconFactory(QStringLiteral("gibtEsNicht")).toImage(), fallback);

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("eigen.png"));
        // 10 x 7 is none of the sizes expected of built-in icons above, so the size alone proves
        // that the file was used. A new QImage has undefined pixels, hence the fill.
        QImage own(10, 7, QImage::Format_ARGB32);
        own.fill(Qt::blue);
        QVERIFY(own.save(png));
        // The leading blank must be stripped from a path just as from a name.
        QCOMPARE(PIconFactory(QStringLiteral(" ") + png).size(), QSize(10, 7));

        const QString notImage = dir.filePath(QStringLiteral("text.png"));
        QFile f(notImage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The ending says PNG but the content is text, so loading fails and the default picture
        // has to come back.
        f.write("kein Bild");
        f.close();
        QCOMPARE(PIconFactory(notImage).toImage(), fallback);
    }
};

VESK_TEST(IconFactoryTest)
#include "tst_piconfactory.moc"
