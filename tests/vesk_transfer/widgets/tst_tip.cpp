// P5::Tip: delayed showing, hiding after the duration, limits, and the text re-decoding.
#include "testregistry.h"
#include "tip.h"

#include <QElapsedTimer>
#include <QtTest>

class TestTip : public QObject
{
    Q_OBJECT

private slots:
    void showAndHideTimes()
    {
        P5::Tip tip(nullptr, QStringLiteral("Hinweis"));
        QVERIFY(tip.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(tip.delay(), 100);
        QCOMPARE(tip.duration(), 2000);
        tip.setDuration(600);
        QElapsedTimer clock;
        clock.start();
        tip.showDelayed();
        QTest::qWait(40);
        tip.hide(); // does not cancel the pending show
        QVERIFY(!tip.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(tip.isVisible(), 2000);
        QVERIFY(clock.elapsed() >= 90);
        // Called again while visible: the hiding time counts from the new call.
        QTest::qWait(300);
        QElapsedTimer second;
        second.start();
        tip.showDelayed();
        QTRY_VERIFY_WITH_TIMEOUT(!tip.isVisible(), 3000);
        QVERIFY2(second.elapsed() >= 650, qPrintable(QString::number(second.elapsed())));
        QVERIFY(clock.elapsed() >= 950);
    }

    void limits()
    {
        P5::Tip tip;
        tip.setDuration(200);
        QCOMPARE(tip.duration(), 500);
        tip.setDelay(-5);
        QCOMPARE(tip.delay(), 0);
        tip.setDelay(30);
        QCOMPARE(tip.delay(), 30);
    }

    void textDecoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The text shows as given: umlauts, € and typographic dashes were garbled before.
        QTest::newRow("umlauts") << QStringLiteral("Kanton Zürich, Genève")
                                 << QStringLiteral("Kanton Zürich, Genève");
        QTest::newRow("beyond Latin-1")
            << QStringLiteral("0.50 € – 3 ‰") << QStringLiteral("0.50 € – 3 ‰");
        QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("zero cuts") << QString::fromLatin1("ab\0cd", 5) << QStringLiteral("ab");
    }

    void textDecoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        P5::Tip tip(nullptr, text);
        QCOMPARE(tip.text(), shown);
    }
};

VESK_TEST(TestTip)
#include "tst_tip.moc"
