// Formula evaluation on a worker thread with a time limit and clean globals.
#include "formulaengine.h"

#include <QAtomicInt>
#include <QMutex>
#include <QMutexLocker>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptString>
#include <QScriptValueIterator>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QWaitCondition>

namespace DATA {

namespace {

// How long the caller waits beyond the time limit before it gives a worker up.
const int kFormulaAbandonGraceMs = 1500;

// Workers given up while they hang in a native function, program-wide.
QAtomicInt formulaAbandonedWorkerCount;

// Own properties of one object as they were before any formula ran.
struct FormulaObjectSnapshot
{
    QScriptValue object;
    QScriptValue prototype;
    QVector<QPair<QString, QScriptValue>> properties; // without the engine's own accessors
    QSet<QString> names;
    QHash<QScriptString, int> index; // name -> position in properties, -1 for an accessor
};

const QScriptValue::PropertyFlags kFormulaAccessorFlags
    = QScriptValue::PropertyGetter | QScriptValue::PropertySetter;

FormulaObjectSnapshot takeFormulaSnapshot(const QScriptValue &object)
{
    FormulaObjectSnapshot snapshot;
    snapshot.object = object;
    snapshot.prototype = object.prototype();
    QScriptValueIterator it(object);
    while (it.hasNext()) {
        it.next();
        snapshot.names.insert(it.name());
        // Accessors of the engine itself are left alone.
        if (it.flags() & kFormulaAccessorFlags) {
            snapshot.index.insert(it.scriptName(), -1);
        } else {
            snapshot.index.insert(it.scriptName(), snapshot.properties.size());
            snapshot.properties.append({it.name(), it.value()});
        }
    }
    return snapshot;
}

// True when the object still has exactly the properties of the snapshot: one pass, calling no
// getter a formula may have installed.
bool formulaObjectUnchanged(const FormulaObjectSnapshot &snapshot)
{
    if (!snapshot.object.prototype().strictlyEquals(snapshot.prototype))
        return false;
    int count = 0;
    QScriptValueIterator it(snapshot.object);
    while (it.hasNext()) {
        it.next();
        const auto known = snapshot.index.constFind(it.scriptName());
        if (known == snapshot.index.constEnd())
            return false;
        ++count;
        if (known.value() < 0)
            continue;
        if (it.flags() & kFormulaAccessorFlags)
            return false;
        if (!it.value().strictlyEquals(snapshot.properties.at(known.value()).second))
            return false;
    }
    return count == snapshot.index.size();
}

// The global object, every object it holds (Math, JSON, the constructors and the rest of the
// standard library), and each constructor's prototype.
QVector<FormulaObjectSnapshot> takeFormulaSnapshots(const QScriptValue &global)
{
    QVector<FormulaObjectSnapshot> snapshots;
    QList<QScriptValue> seen;
    auto add = [&](const QScriptValue &object) {
        if (!object.isObject())
            return;
        for (const QScriptValue &known : qAsConst(seen)) {
            if (known.strictlyEquals(object))
                return;
        }
        seen.append(object);
        snapshots.append(takeFormulaSnapshot(object));
    };
    add(global);
    const FormulaObjectSnapshot globals = snapshots.first();
    for (const auto &property : globals.properties) {
        add(property.second);
        if (property.second.isFunction())
            add(property.second.property(QStringLiteral("prototype")));
    }
    return snapshots;
}

// Removes what a formula added and puts back what it replaced, without running any of the
// formula's code (a getter it installed is removed, never called); false when something could
// not be put back.
bool restoreFormulaSnapshot(const FormulaObjectSnapshot &snapshot)
{
    if (formulaObjectUnchanged(snapshot))
        return true;
    QScriptValue object = snapshot.object;
    bool clean = true;
    if (!object.prototype().strictlyEquals(snapshot.prototype)) {
        object.setPrototype(snapshot.prototype);
        clean = object.prototype().strictlyEquals(snapshot.prototype);
    }
    QStringList added;
    QScriptValueIterator it(snapshot.object);
    while (it.hasNext()) {
        it.next();
        if (!snapshot.names.contains(it.name()))
            added.append(it.name());
    }
    for (const QString &name : qAsConst(added)) {
        object.setProperty(name, QScriptValue());
        if (object.propertyFlags(name, QScriptValue::ResolveLocal) & kFormulaAccessorFlags
            || object.property(name, QScriptValue::ResolveLocal).isValid())
            clean = false;
    }
    for (const auto &property : snapshot.properties) {
        const QString &name = property.first;
        if (object.propertyFlags(name, QScriptValue::ResolveLocal) & kFormulaAccessorFlags) {
            object.setProperty(name, QScriptValue());
            if (object.propertyFlags(name, QScriptValue::ResolveLocal) & kFormulaAccessorFlags) {
                clean = false;
                continue;
            }
        } else if (object.property(name, QScriptValue::ResolveLocal)
                       .strictlyEquals(property.second)) {
            continue;
        }
        object.setProperty(name, property.second);
        if (!object.property(name, QScriptValue::ResolveLocal).strictlyEquals(property.second))
            clean = false;
    }
    return clean;
}

// Numbers, operators, parentheses and the Math functions the view itself writes: such an
// expression cannot change any object, so nothing needs to be put back after it (which saves
// most of the time of a typical sum).
bool formulaIsArithmetic(QString expression)
{
    for (const char *call : {"Math.round(", "Math.pow(", "Math.abs(", "Math.floor(", "Math.ceil(",
                             "Math.min(", "Math.max(", "Math.sqrt("})
        expression.remove(QLatin1String(call));
    for (const QChar ch : qAsConst(expression)) {
        const ushort u = ch.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == 'e' || u == 'E' || u == '+' || u == '-'
              || u == '*' || u == '/' || u == '%' || u == '(' || u == ')' || u == ',' || u == ' '
              || u == '\t'))
            return false;
    }
    return true;
}

// Turns a formula's value into text in a script, so that a toString of the formula runs under
// the time limit like the formula itself (the engine aborts only what runs in evaluate). The
// function keeps the engine's own String, whatever a formula does to the global one.
const char kFormulaTextFunction[]
    = "(function(S){return function(v){try{return [false,S(v)];}"
      "catch(e){try{return [true,S(e)];}catch(f){return [true,'Error'];}}};})(String)";
const char kFormulaTextCall[] = "veskFormulaText(veskFormulaValue)";

} // namespace

class FormulaWorker : public QThread
{
public:
    explicit FormulaWorker(int timeLimitMs) : m_timeLimitMs(timeLimitMs) {}

    // Runs the expression; false when the worker did not answer in time.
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

    // Gives up a worker that hangs: it keeps aborting its expression, ends when the native
    // function returns and then deletes itself.
    void abandon()
    {
        connect(this, &QThread::finished, this, &QObject::deleteLater);
        QMutexLocker lock(&m_mutex);
        m_quit = true;
        m_abandoned = true;
        formulaAbandonedWorkerCount.ref();
    }

    // Ends an idle worker and deletes it; one that does not end in time is abandoned.
    void finish()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_quit = true;
            m_jobReady.wakeAll();
        }
        if (wait(m_timeLimitMs + kFormulaAbandonGraceMs))
            delete this;
        else
            abandon();
    }

protected:
    void run() override
    {
        while (runEngine()) {
            QMutexLocker lock(&m_mutex);
            if (m_quit)
                break;
        }
        QMutexLocker lock(&m_mutex);
        if (m_abandoned)
            formulaAbandonedWorkerCount.deref();
    }

private:
    // Serves jobs with one engine; true when a fresh engine is needed for the next job.
    bool runEngine()
    {
        QScriptEngine engine;
        // The engine checks for events at loop edges and calls; the timer below, living on this
        // thread, is the only event source here, so nothing else runs re-entrantly.
        engine.setProcessEventsInterval(20);
        const QVector<FormulaObjectSnapshot> snapshots
            = takeFormulaSnapshots(engine.globalObject());
        const QScriptValue toText = engine.evaluate(QLatin1String(kFormulaTextFunction));

        bool stopped = false;
        QTimer limit;
        // Fires again and again: an expression that sits in a native function when the limit
        // runs out is aborted as soon as it comes back to the script.
        limit.setInterval(m_timeLimitMs);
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
                    return false;
                job = m_job;
                m_hasJob = false;
            }
            FormulaEngine::Result result;
            stopped = false;
            bool clean = true;
            limit.start();
            const QScriptValue value = engine.evaluate(job, QString(), 1);
            if (!stopped) {
                result.failed = engine.hasUncaughtException();
                engine.clearExceptions();
                // The value becomes text under the same limit: its toString may be a script.
                QScriptContext *context = engine.pushContext();
                QScriptValue scope = context->activationObject();
                scope.setProperty(QStringLiteral("veskFormulaText"), toText);
                scope.setProperty(QStringLiteral("veskFormulaValue"), value);
                const QScriptValue text
                    = engine.evaluate(QLatin1String(kFormulaTextCall), QString(), 1);
                engine.popContext();
                if (!stopped) {
                    result.text = text.property(1).toString();
                    result.failed = result.failed || text.property(0).toBool();
                    clean = !engine.hasUncaughtException();
                    engine.clearExceptions();
                    if (!formulaIsArithmetic(job)) {
                        for (const auto &snapshot : snapshots)
                            clean = restoreFormulaSnapshot(snapshot) && clean;
                    }
                }
            }
            limit.stop();
            if (stopped) {
                result = FormulaEngine::Result();
                result.stopped = true;
                result.failed = true;
                result.text = FormulaEngine::stoppedText();
            }
            {
                QMutexLocker lock(&m_mutex);
                m_result = result;
                m_done = true;
                m_jobDone.wakeAll();
            }
            if (stopped || !clean || engine.hasUncaughtException())
                return true;
        }
    }

    const int m_timeLimitMs;
    QMutex m_mutex;
    QWaitCondition m_jobReady;
    QWaitCondition m_jobDone;
    QString m_job;
    bool m_hasJob = false;
    bool m_done = false;
    bool m_quit = false;
    bool m_abandoned = false;
    FormulaEngine::Result m_result;
};

FormulaEngine::FormulaEngine(int timeLimitMs) : m_timeLimitMs(timeLimitMs) {}

FormulaEngine::~FormulaEngine()
{
    if (m_worker)
        m_worker->finish();
}

int FormulaEngine::abandonedWorkers()
{
    return formulaAbandonedWorkerCount.loadAcquire();
}

QString FormulaEngine::stoppedText()
{
    return QStringLiteral("Formel abgebrochen: Rechenzeit überschritten");
}

QString FormulaEngine::tooDeepText()
{
    return QStringLiteral("Formel zu tief verschachtelt");
}

QString FormulaEngine::notComputedText()
{
    return QStringLiteral("Formel noch nicht berechnet");
}

QString FormulaEngine::rangeTooLargeText()
{
    return QStringLiteral("Formel: Bereich zu gross");
}

QString FormulaEngine::tooLongText()
{
    return QStringLiteral("Formel zu lang");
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
    result.failed = result.stopped = true;
    result.text = stoppedText();
    if (m_stoppedExpressions.contains(expression))
        return result;
    // While the given-up workers still hang, no further one is started.
    if (!m_worker && abandonedWorkers() >= kMaxAbandonedWorkers)
        return result;
    if (!worker()->run(expression, &result)) {
        m_worker->abandon();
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
