// PTip: clamped times and the show/hide timers.
#include "ptip.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

namespace {

// The intervals of the tip's running timers, shortest first.
QList<int> runningIntervalsOfTip(const PTip &tip)
{
    QList<int> intervals;
    for (const QTimer *t : tip.findChildren<QTimer *>())
        if (t->isActive() && t->isSingleShot())
            intervals << t->interval();
    std::sort(intervals.begin(), intervals.end());
    return intervals;
}

} // namespace

class TipTest : public QObject
{
    Q_OBJECT

private slots:
    void lookAndClamping()
    {
        PTip tip(nullptr, QStringLiteral("Ungültiges Datum"));
        QCOMPARE(tip.objectName(), QStringLiteral("PTip"));
        QVERIFY(tip.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(tip.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(tip.duration(), 2000);
        QCOMPARE(tip.delay(), 100);
        tip.setDelay(-5);
        QCOMPARE(tip.delay(), 0);
        tip.setDuration(499);
        QCOMPARE(tip.duration(), 500);
        tip.setDuration(800);
        QCOMPARE(tip.duration(), 800);
    }

    void showsLaterAndHidesAfterItsTime()
    {
        PTip tip(nullptr, QStringLiteral("Nur Ziffern"));
        tip.setDuration(500);
        tip.setDelay(0);
        QElapsedTimer clock;
        clock.start();
        tip.showTip();
        QVERIFY(!tip.isVisible()); // not at once
        // Up after 100 ms, down after the display time plus the extra time: read from the timers,
        // which a loaded machine does not stretch.
        QCOMPARE(runningIntervalsOfTip(tip), (QList<int>{100, 500}));
        QTRY_VERIFY(tip.isVisible());
        QVERIFY(clock.elapsed() >= 100 * 95 / 100 - 5); // 100 ms later (a coarse timer)
        QTRY_VERIFY_WITH_TIMEOUT(!tip.isVisible(), 2000);
        QVERIFY(clock.elapsed() >= 490);

        // Shown again while visible: the display time starts anew.
        tip.setDelay(250);
        tip.showTip();
        QCOMPARE(runningIntervalsOfTip(tip), (QList<int>{100, 750}));
        QTRY_VERIFY(tip.isVisible());
        tip.setDelay(0);
        QTest::qWait(300);
        tip.showTip();
        QTest::qWait(350); // 650 ms after the first call, 350 ms after the second
        QVERIFY(tip.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!tip.isVisible(), 2000);
    }

    void hidingBeforeItComesUpCancelsTheShow()
    {
        PTip tip(nullptr, QStringLiteral("Ungültiges Datum"));
        tip.setDelay(0);
        tip.setDuration(2000);
        tip.showTip();
        tip.hide(); // the user left the field within the first 100 ms
        QTest::qWait(300);
        QVERIFY(!tip.isVisible());

        // The same through close(), and a later showTip() still shows the tip.
        tip.showTip();
        tip.close();
        QTest::qWait(300);
        QVERIFY(!tip.isVisible());
        tip.showTip();
        QTRY_VERIFY(tip.isVisible());
    }
};

VESK_TEST(TipTest)
#include "tst_ptip.moc"
