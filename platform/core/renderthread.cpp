// Platform::RenderThread: see renderthread.h.
#include "renderthread.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace Platform {

namespace {

std::mutex &renderHookMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Shared, so that a replaced hook lives on while a thread still calls it.
using HookPtr = std::shared_ptr<const RenderThread::Hook>;

HookPtr &renderHook()
{
    static HookPtr h;
    return h;
}

// Threads of windows that are gone: not waited for when the window closes (one drawing operation
// of a hostile page may take long), but when the program ends.
QList<QPointer<QThread>> &retiredRenderThreadList()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

// The tasks handed to render threads and not yet ended, to stop them when the program ends.
std::mutex &postedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::weak_ptr<RenderTask>> &postedTasks()
{
    static std::vector<std::weak_ptr<RenderTask>> tasks;
    return tasks;
}

void waitForRetiredRenderThreads()
{
    for (const QPointer<QThread> &thread : qAsConst(retiredRenderThreadList()))
        if (thread)
            thread->wait();
    retiredRenderThreadList().clear();
}

} // namespace

void RenderWorker::run(const RenderTaskPtr &task)
{
    running.store(true);
    struct Ended
    {
        std::atomic<bool> &running;
        ~Ended() { running.store(false); }
    } ended{running};
    if (!task->cancel.load()) {
        HookPtr h;
        {
            std::lock_guard<std::mutex> lock(renderHookMutex());
            h = renderHook();
        }
        if (h)
            (*h)(task->page);
    }
    if (task->cancel.load())
        return; // nobody waits for it
    task->run();
    if (!task->cancel.load())
        emit ran(task);
}

RenderThread::RenderThread(const QString &name, QObject *parent)
    : QObject(parent)
{
    static const int registered = qRegisterMetaType<RenderTaskPtr>();
    Q_UNUSED(registered)
    m_thread = new QThread;
    m_thread->setObjectName(name);
    m_worker = new RenderWorker;
    m_worker->moveToThread(m_thread);
    connect(m_worker, &RenderWorker::ran, this, &RenderThread::done, Qt::QueuedConnection);
    m_thread->start();
    // Once per program: its end stops the drawing in hand instead of waiting for it.
    static const bool stopsAtQuit = [] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, &RenderThread::stopAll);
        return true;
    }();
    Q_UNUSED(stopsAtQuit)
}

RenderThread::~RenderThread()
{
    disconnect(m_worker, nullptr, this, nullptr);
    // Connected before the thread is told to end, so that its end is never missed.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->quit();
    static const bool waitsAtExit = (qAddPostRoutine(waitForRetiredRenderThreads), true);
    Q_UNUSED(waitsAtExit)
    retiredRenderThreadList().removeAll(QPointer<QThread>());
    retiredRenderThreadList().append(m_thread);
}

void RenderThread::post(const RenderTaskPtr &task)
{
    {
        std::lock_guard<std::mutex> lock(postedMutex());
        std::vector<std::weak_ptr<RenderTask>> &tasks = postedTasks();
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                                   [](const std::weak_ptr<RenderTask> &t) { return t.expired(); }),
                    tasks.end());
        tasks.push_back(task);
    }
    RenderWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, task] { worker->run(task); }, Qt::QueuedConnection);
}

void RenderThread::stopAll()
{
    std::vector<RenderTaskPtr> alive;
    {
        std::lock_guard<std::mutex> lock(postedMutex());
        for (const std::weak_ptr<RenderTask> &task : postedTasks())
            if (RenderTaskPtr held = task.lock())
                alive.push_back(std::move(held));
        postedTasks().clear();
    }
    for (const RenderTaskPtr &task : alive)
        task->stopNow();
}

int RenderThread::retiredThreads()
{
    int running = 0;
    for (const QPointer<QThread> &thread : qAsConst(retiredRenderThreadList()))
        if (thread && !thread->isFinished())
            ++running;
    return running;
}

RenderThread::Hook RenderThread::setHook(Hook h)
{
    HookPtr previous;
    {
        std::lock_guard<std::mutex> lock(renderHookMutex());
        previous = renderHook();
        renderHook() = h ? std::make_shared<const Hook>(std::move(h)) : HookPtr();
    }
    // A thread may be in the replaced hook, or have taken it and be about to call it: what the
    // hook uses must outlive that call, so the caller gets back only when no thread holds it.
    while (previous && previous.use_count() > 1)
        QThread::msleep(1);
    return previous ? *previous : Hook();
}

} // namespace Platform
