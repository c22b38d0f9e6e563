// SplashScreen: the window it makes, the message painted into it (read back from a grab) and
// finish() waiting for the main window.
#include "mainwidget.h"
#include "splashscreen.h"
#include "testregistry.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QtTest>

namespace {

const QColor kPaper(255, 255, 215);
const QColor kInk(60, 25, 90);

// The area covered by pixels close to the text colour (anti-aliased edges left out).
QRect inkArea(const QImage &image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - kInk.red()) + qAbs(c.green() - kInk.green())
                    + qAbs(c.blue() - kInk.blue())
                < 60)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

SplashScreen *makeSplash()
{
    QPixmap white(400, 220);
    white.fill(Qt::white);
    auto *splash = new SplashScreen(white);
    QFont font(QStringLiteral("Helvetica"), 10);
    font.setBold(true);
    splash->setFont(font);
    return splash;
}

} // namespace

class SplashScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        setApplicationMainWidget(nullptr);
    }

    void windowOfThePicture()
    {
        std::unique_ptr<SplashScreen> splash(makeSplash());
        QVERIFY(splash->isVisible());
        QCOMPARE(splash->size(), QSize(400, 220));
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
        const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
        QVERIFY(qAbs(splash->geometry().center().x() - centre.x()) <= 1);
        QVERIFY(qAbs(splash->geometry().center().y() - centre.y()) <= 1);
        // Before any message the picture itself is shown.
        QCOMPARE(splash->grab().toImage().pixel(200, 110), QColor(Qt::white).rgb());
    }

    // Qt 3 alignment numbers: 68 centred, 65 left + vertical centre, 34 right + bottom.
    void messagePainted_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("where");
        QTest::newRow("centred") << 68 << "centre";
        QTest::newRow("left") << 65 << "left";
        QTest::newRow("right bottom") << 34 << "right bottom";
    }

    void messagePainted()
    {
        QFETCH(int, alignment);
        QFETCH(QString, where);
        std::unique_ptr<SplashScreen> splash(makeSplash());
        splash->message(QStringLiteral("V E S K\n\nVersion 1.070.08"), alignment, kInk);
        const QImage image = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(400, 220));

        const QRect ink = inkArea(image);
        QVERIFY2(ink.width() > 40 && ink.height() > 20, "the text is not painted");
        // Text stays 10 px inside the edges.
        QVERIFY(ink.left() >= 10 && ink.right() < 390 && ink.top() >= 10 && ink.bottom() < 210);
        if (where == QLatin1String("centre")) {
            QVERIFY(qAbs(ink.center().x() - 200) <= 3);
            QVERIFY(qAbs(ink.center().y() - 110) <= 3);
        } else if (where == QLatin1String("left")) {
            QVERIFY(ink.left() <= 13);
            QVERIFY(qAbs(ink.center().y() - 110) <= 3);
        } else {
            QVERIFY(ink.right() >= 386);
            QVERIFY(ink.bottom() >= 204);
        }

        // The picture is replaced by the pale background, behind the text too.
        QCOMPARE(image.pixel(30, 30), kPaper.rgb());
        QCOMPARE(image.pixel(370, 30), kPaper.rgb());
        // The raised frame: light outer edge at top and left, shadow at bottom and right.
        const QPalette pal = splash->palette();
        QCOMPARE(image.pixel(0, 0), pal.light().color().rgb());
        QCOMPARE(image.pixel(200, 0), pal.light().color().rgb());
        QCOMPARE(image.pixel(399, 110), pal.shadow().color().rgb());
        QCOMPARE(image.pixel(200, 219), pal.shadow().color().rgb());
        QCOMPARE(image.pixel(200, 218), pal.dark().color().rgb());
        QCOMPARE(splash->background().toImage().convertToFormat(QImage::Format_RGB32), image);
    }

    void finishWaitsForTheMainWindow()
    {
        QPointer<SplashScreen> splash = makeSplash();
        splash->finish();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(splash);
        QVERIFY(splash->isVisible());

        QWidget mainWindow;
        mainWindow.show();
        setApplicationMainWidget(&mainWindow);
        QTimer::singleShot(0, splash.data(), &SplashScreen::finish);
        QTRY_VERIFY(splash.isNull());
        QVERIFY(mainWindow.isVisible());
    }
};

VESK_TEST(SplashScreenTest)
#include "tst_splashscreen.moc"
