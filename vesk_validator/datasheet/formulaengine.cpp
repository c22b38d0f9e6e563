// Formula evaluation on a worker thread with a time limit and clean globals.
#include "formulaengine.h"

#include <QMutex>
#include <QMutexLocker>
#include <QScriptEngine>
#include <QScriptValueIterator>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QWaitCondition>

namespace DATA {

namespace {

// How long the caller waits beyond the time limit before it gives a worker up.
const int kFormulaAbandonGraceMs = 1500;

// Own properties of one object as they were before any formula ran.
struct FormulaObjectSnapshot
{
    QScriptValue object;
    QVector<QPair<QString, QScriptValue>> properties;
    QSet<QString> names;
};

FormulaObjectSnapshot takeFormulaSnapshot(const QScriptValue &object)
{
    FormulaObjectSnapshot snapshot;
    snapshot.object = object;
    QScriptValueIterator it(object);
    while (it.hasNext()) {
        it.next();
        snapshot.properties.append({it.name(), it.value()});
        snapshot.names.insert(it.name());
    }
    return snapshot;
}

// Removes what a formula added and puts back what it replaced.
void restoreFormulaSnapshot(const FormulaObjectSnapshot &snapshot)
{
    QScriptValue object = snapshot.object;
    QStringList added;
    QScriptValueIterator it(snapshot.object);
    while (it.hasNext()) {
        it.next();
        if (!snapshot.names.contains(it.name()))
            added.append(it.name());
    }
    for (const QString &name : qAsConst(added))
        object.setProperty(name, QScriptValue());
    for (const auto &property : snapshot.properties) {
        if (!object.property(property.first).strictlyEquals(property.second))
            object.setProperty(property.first, property.second);
    }
}

} // namespace

class FormulaWorker : public QThread
{
public:
    explicit FormulaWorker(int timeLimitMs) : m_timeLimitMs(timeLimitMs) {}

    // Runs the expression; false when the worker did not answer in time (it is then abandoned).
    bool run(const QString &expression, FormulaEngine::Result *result)
    {
        QMutexLocker lock(&m_mutex);
        m_job = expression;
        m_hasJob = true;
        m_done = false;
        m_jobReady.wakeAll();
        while (!m_done) {
            if (!m_jobDone.wait(&m_mutex, m_timeLimitMs + kFormulaAbandonGraceMs))
                break;
        }
        if (!m_done)
            return false;
        *result = m_result;
        return true;
    }

    // Ends the thread after its current expression; an abandoned worker deletes itself then.
    void finish(bool deleteWhenDone)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_quit = true;
            m_jobReady.wakeAll();
        }
        if (deleteWhenDone) {
            connect(this, &QThread::finished, this, &QObject::deleteLater);
            return;
        }
        if (wait(m_timeLimitMs + kFormulaAbandonGraceMs))
            delete this;
        // else: stuck in a native function; leaked rather than destroyed while running
    }

protected:
    void run() override
    {
        QScriptEngine engine;
        // The engine checks for events at loop edges and calls; the timer below, living on this
        // thread, is the only event source here, so nothing else runs re-entrantly.
        engine.setProcessEventsInterval(20);
        QVector<FormulaObjectSnapshot> snapshots;
        const QScriptValue global = engine.globalObject();
        snapshots.append(takeFormulaSnapshot(global));
        for (const char *name : {"Object", "Function", "Array", "String", "Boolean", "Number",
                                 "Date", "RegExp", "Error"}) {
            const QScriptValue constructor = global.property(QLatin1String(name));
            snapshots.append(takeFormulaSnapshot(constructor));
            snapshots.append(
                takeFormulaSnapshot(constructor.property(QStringLiteral("prototype"))));
        }
        snapshots.append(takeFormulaSnapshot(global.property(QStringLiteral("Math"))));

        bool stopped = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&engine, &stopped] {
            stopped = true;
            engine.abortEvaluation();
        });

        for (;;) {
            QString job;
            {
                QMutexLocker lock(&m_mutex);
                while (!m_hasJob && !m_quit)
                    m_jobReady.wait(&m_mutex);
                if (m_quit)
                    return;
                job = m_job;
                m_hasJob = false;
            }
            FormulaEngine::Result result;
            stopped = false;
            limit.start(m_timeLimitMs);
            const QScriptValue value = engine.evaluate(job, QString(), 1);
            limit.stop();
            if (stopped) {
                result.stopped = true;
                result.failed = true;
                result.text = FormulaEngine::stoppedText();
            } else {
                result.failed = engine.hasUncaughtException();
                result.text = value.toString();
            }
            engine.clearExceptions();
            for (const auto &snapshot : qAsConst(snapshots))
                restoreFormulaSnapshot(snapshot);
            {
                QMutexLocker lock(&m_mutex);
                m_result = result;
                m_done = true;
                m_jobDone.wakeAll();
            }
        }
    }

private:
    const int m_timeLimitMs;
    QMutex m_mutex;
    QWaitCondition m_jobReady;
    QWaitCondition m_jobDone;
    QString m_job;
    bool m_hasJob = false;
    bool m_done = false;
    bool m_quit = false;
    FormulaEngine::Result m_result;
};

FormulaEngine::FormulaEngine(int timeLimitMs) : m_timeLimitMs(timeLimitMs) {}

FormulaEngine::~FormulaEngine()
{
    if (m_worker)
        m_worker->finish(false);
}

QString FormulaEngine::stoppedText()
{
    return QStringLiteral("Formel abgebrochen: Rechenzeit überschritten");
}

FormulaWorker *FormulaEngine::worker()
{
    if (!m_worker) {
        m_worker = new FormulaWorker(m_timeLimitMs);
        m_worker->start();
    }
    return m_worker;
}

FormulaEngine::Result FormulaEngine::evaluate(const QString &expression)
{
    Result result;
    if (m_stoppedExpressions.contains(expression)) {
        result.failed = result.stopped = true;
        result.text = stoppedText();
        return result;
    }
    if (!worker()->run(expression, &result)) {
        m_worker->finish(true);
        m_worker = nullptr;
        result = Result();
        result.failed = result.stopped = true;
        result.text = stoppedText();
    }
    if (result.stopped)
        m_stoppedExpressions.insert(expression);
    return result;
}

} // namespace DATA
