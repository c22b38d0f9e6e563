// Platform::RenderThread: the thread on which a window draws pages of a document, away from the
// window's own thread, each drawing cancellable.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace Platform {

// One piece of work for a RenderThread: a tile or a page to draw. run() is called in the render
// thread and looks at `cancel` as it goes; the owner sets it when the result is no longer wanted.
class RenderTask
{
public:
    virtual ~RenderTask() = default;
    virtual void run() = 0;
    // Sets cancel, and stops a drawing under way that does not look at it by itself.
    virtual void stopNow() { cancel.store(true); }

    std::atomic<bool> cancel{false};
    int page = 0; // 1-based, for the hook; -1 for the opening of a document
};
using RenderTaskPtr = std::shared_ptr<RenderTask>;

// Lives in a render thread and runs its tasks.
class RenderWorker : public QObject
{
    Q_OBJECT
public:
    void run(const RenderTaskPtr &task);

    // A task is in hand (its hook or its drawing).
    std::atomic<bool> running{false};

signals:
    void ran(const Platform::RenderTaskPtr &task);
};

// A thread of one window that runs the tasks it is handed one after the other. A task cancelled
// before its turn is not run; one that finishes uncancelled comes back through done() in the
// window's thread. Destroying the object cancels nothing by itself (the owner cancels what it
// handed over): the thread finishes the task in hand, which stops within a few drawing
// operations when cancelled, and ends on its own; the threads still running are waited for when
// the program ends, before the libraries they use go. When the program is about to end, every
// task handed to any render thread and not yet done is stopped (stopAll), so that the end waits
// for no drawing.
class RenderThread : public QObject
{
    Q_OBJECT
public:
    explicit RenderThread(const QString &name, QObject *parent = nullptr);
    ~RenderThread() override;

    void post(const RenderTaskPtr &task);
    // Whether the thread is running a task now (one cancelled, too, until its drawing stops).
    bool busy() const { return m_worker->running.load(); }

    // Render threads of windows that are gone and still finishing a task.
    static int retiredThreads();
    // Stops every task handed to a render thread that has not ended yet; called when the
    // application is about to quit.
    static void stopAll();
    // Called in a render thread before each task with its page; for tests that need a page to
    // take its time. Returns the previous hook once no thread is calling it any more (a hook
    // waiting for the caller must be let go before it is replaced).
    using Hook = std::function<void(int page)>;
    static Hook setHook(Hook hook);

signals:
    void done(const Platform::RenderTaskPtr &task);

private:
    QThread *m_thread = nullptr;
    RenderWorker *m_worker = nullptr;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::RenderTaskPtr)
