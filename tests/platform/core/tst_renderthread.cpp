// Platform::RenderThread: the program's end stops the tasks in hand instead of waiting for them.
#include "renderthread.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

namespace {

// Work that goes on until it is cancelled, or a minute has passed.
class Spinning : public Platform::RenderTask
{
public:
    void run() override
    {
        started.release();
        QElapsedTimer timer;
        timer.start();
        while (!cancel.load() && timer.elapsed() < 60000)
            QThread::msleep(1);
        ended.release();
    }

    QSemaphore started;
    QSemaphore ended;
};

} // namespace

class TestRenderThread : public QObject
{
    Q_OBJECT

private slots:
    // A drawing of minutes in hand and one waiting behind it when the program is about to end:
    // the one in hand stops, the other never starts, and the thread is free at once.
    void stoppingAllStopsTheTasksInHand()
    {
        Platform::RenderThread thread(QStringLiteral("Test"));
        const auto inHand = std::make_shared<Spinning>();
        const auto waiting = std::make_shared<Spinning>();
        thread.post(inHand);
        thread.post(waiting);
        QVERIFY(inHand->started.tryAcquire(1, 10000));
        Platform::RenderThread::stopAll();
        QVERIFY(inHand->ended.tryAcquire(1, 10000));
        QVERIFY(waiting->cancel.load());
        const auto next = std::make_shared<Spinning>();
        thread.post(next);
        QVERIFY(next->started.tryAcquire(1, 10000));
        QCOMPARE(waiting->started.available(), 0);
        next->cancel.store(true);
        QVERIFY(next->ended.tryAcquire(1, 10000));
    }

    // A hook is replaced while a thread is inside it: the replacing waits for the call to end, so
    // that what the hook uses (a test's semaphore on the stack) is never used after it went.
    void replacingAHookWaitsForItsCalls()
    {
        Platform::RenderThread thread(QStringLiteral("Test"));
        QSemaphore entered;
        QAtomicInt left = 0;
        const Platform::RenderThread::Hook previous
            = Platform::RenderThread::setHook([&entered, &left](int) {
                  entered.release();
                  QThread::msleep(300);
                  left.storeRelease(1);
              });
        const auto task = std::make_shared<Spinning>();
        thread.post(task);
        QVERIFY(entered.tryAcquire(1, 10000));
        Platform::RenderThread::setHook(previous);
        QCOMPARE(left.loadAcquire(), 1);
        QVERIFY(task->started.tryAcquire(1, 10000));
        task->cancel.store(true);
        QVERIFY(task->ended.tryAcquire(1, 10000));
    }
};

VESK_TEST(TestRenderThread)
#include "tst_renderthread.moc"
