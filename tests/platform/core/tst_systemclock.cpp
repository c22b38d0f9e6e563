// The clock seam: tests reach a fake; the real clock refuses when it is not allowed.
#include "platformconfig.h"
#include "systemclock.h"
#include "testregistry.h"

#include <QtTest>

class TestSystemClock : public QObject
{
    Q_OBJECT

private slots:
    void fakeTakesTheCalls()
    {
        Platform::FakeSystemClock fake;
        Platform::SystemClock::setInstance(&fake);
        const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 0));
        QVERIFY(Platform::SystemClock::instance().setLocalTime(when));
        Platform::SystemClock::setInstance(nullptr);
        QCOMPARE(fake.calls, QList<QDateTime>{when});
        QVERIFY(!dynamic_cast<Platform::FakeSystemClock *>(&Platform::SystemClock::instance()));
    }

    void realClockRefusesWhenNotAllowed()
    {
        // Never without VESK_ALLOW_CLOCK=0: the tests may run as root.
        qputenv("VESK_ALLOW_CLOCK", "0");
        QCOMPARE(Platform::settingInt(QStringLiteral("Clock"), QStringLiteral("Allow"), "VESK_ALLOW_CLOCK", 1), 0);
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(!Platform::SystemClock::instance().setLocalTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0))));
        QVERIFY(qAbs(QDateTime::currentDateTime().secsTo(before)) < 60);
        qunsetenv("VESK_ALLOW_CLOCK");
    }
};

VESK_TEST(TestSystemClock)
#include "tst_systemclock.moc"
