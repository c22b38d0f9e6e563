// Platform::RenderThread: see renderthread.h.
#include "renderthread.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QThread>

#include <mutex>

namespace Platform {

namespace {

std::mutex &renderHookMutex()
{
    static std::mutex mutex;
    return mutex;
}

RenderThread::Hook &renderHook()
{
    static RenderThread::Hook h;
    return h;
}

// Threads of windows that are gone: not waited for when the window closes (one drawing operation
// of a hostile page may take long), but when the program ends.
QList<QPointer<QThread>> &retiredRenderThreadList()
{
    static QList<QPointer<QThread>> threads;
    return threads;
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
    if (!task->cancel.load()) {
        RenderThread::Hook h;
        {
            std::lock_guard<std::mutex> lock(renderHookMutex());
            h = renderHook();
        }
        if (h)
            h(task->page);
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
    RenderWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, task] { worker->run(task); }, Qt::QueuedConnection);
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
    std::lock_guard<std::mutex> lock(renderHookMutex());
    Hook previous = renderHook();
    renderHook() = std::move(h);
    return previous;
}

} // namespace Platform
