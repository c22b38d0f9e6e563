// Formula evaluation on a worker thread with a time limit and clean globals.
#include "formulaengine.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptString>
#include <QScriptValueIterator>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QWaitCondition>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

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
// function keeps the engine's own String, parseFloat and toPrecision, whatever a formula does to
// the global ones. A number is shown as the shortest decimal that has its value at 15
// significant digits, so that 10.10 + 20.20 reads 30.3 and not the binary leftover
// 30.299999999999997; a result that is no number or infinite shows as no number, which every
// formula referencing it passes on.
const char kFormulaTextFunction[]
    = "(function(S,P,T){return function(v){try{"
      "if(typeof v==='number'){"
      "if(v!==v||v===Infinity||v===-Infinity)return [true,'#Keine Zahl: '+S(v)];"
      "return [false,S(P(T.call(v,15)))];}"
      "return [false,S(v)];}"
      "catch(e){try{return [true,S(e)];}catch(f){return [true,'Error'];}}};})"
      "(String,parseFloat,Number.prototype.toPrecision)";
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

namespace {

QString formulaHelperPath;
// A helper program that ended by itself without answering: it is not started again.
QString formulaBrokenHelper;
int formulaMemoryLimitMb = FormulaEngine::kDefaultMemoryLimitMb;

// How long the helper may take to start and answer beyond the time limit of the expression.
const int kFormulaHelperSlackMs = 5000;
// How often the helper's memory is looked at while it works.
const int kFormulaMemoryCheckMs = 10;
// The helper's address space beyond its memory bound: the script engine reserves some 3 GB of
// writable space when it starts, which it does not fill. The bound itself is watched by the
// caller on the resident memory; this limit only catches what grows between two looks.
const rlim_t kFormulaReservedMb = 4096;

// A request or an answer: the decimal length of the UTF-8 text and a line feed, then the text.
QByteArray formulaFrame(const QByteArray &head, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return head + QByteArray::number(bytes.size()) + '\n' + bytes;
}

// Takes one frame "<head><length>\n<bytes>" from the front of the buffer; false while it is not
// complete. `headSize` bytes of head come before the length.
bool formulaTakeFrame(QByteArray *buffer, int headSize, QByteArray *head, QString *text)
{
    const int lineEnd = buffer->indexOf('\n');
    if (lineEnd < headSize)
        return false;
    bool ok = false;
    const int length = buffer->mid(headSize, lineEnd - headSize).toInt(&ok);
    if (!ok || length < 0 || buffer->size() < lineEnd + 1 + length)
        return false;
    *head = buffer->left(headSize);
    *text = QString::fromUtf8(buffer->constData() + lineEnd + 1, length);
    buffer->remove(0, lineEnd + 1 + length);
    return true;
}

// The memory a process holds (its resident pages), in MB; 0 when it cannot be read.
qint64 formulaResidentMb(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (pid <= 0 || !statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    const qint64 pages = fields.value(1).toLongLong();
    return pages * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

} // namespace

FormulaEngine::FormulaEngine(int timeLimitMs) : m_timeLimitMs(timeLimitMs) {}

FormulaEngine::~FormulaEngine()
{
    endHelper();
    if (m_worker)
        m_worker->finish();
}

void FormulaEngine::setHelperProgram(const QString &path)
{
    formulaHelperPath = path;
    formulaBrokenHelper.clear();
}

QString FormulaEngine::helperProgram()
{
    if (!formulaHelperPath.isEmpty())
        return formulaHelperPath;
    if (!QCoreApplication::instance())
        return QString();
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/vesk_formula");
    return QFileInfo(beside).isExecutable() ? beside : QString();
}

void FormulaEngine::setMemoryLimitMb(int megabytes)
{
    formulaMemoryLimitMb = qMax(64, megabytes);
}

int FormulaEngine::memoryLimitMb()
{
    return formulaMemoryLimitMb;
}

QString FormulaEngine::memoryText()
{
    return QStringLiteral("#Formel abgebrochen: zu viel Speicher gebraucht");
}

void FormulaEngine::endHelper()
{
    if (!m_helper)
        return;
    m_helper->kill();
    m_helper->waitForFinished(2000);
    delete m_helper;
    m_helper = nullptr;
}

// One expression in the helper. False when no helper could be started (the caller then runs it
// here). A helper that does not answer in time is ended; one that ends while it works (its
// memory bound reached) gives the memory text.
bool FormulaEngine::evaluateInHelper(const QString &expression, Result *result)
{
    const QString program = helperProgram();
    if (program.isEmpty() || program == formulaBrokenHelper)
        return false;
    if (!m_helper) {
        m_helper = new QProcess;
        m_helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_helper->start(program,
                        {QString::number(formulaMemoryLimitMb), QString::number(m_timeLimitMs)});
        if (!m_helper->waitForStarted(kFormulaHelperSlackMs)) {
            endHelper();
            return false;
        }
    }
    *result = Result();
    result->failed = result->stopped = true;
    result->text = stoppedText();
    m_helper->write(formulaFrame(QByteArray(), expression));
    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = m_timeLimitMs + kFormulaAbandonGraceMs + kFormulaHelperSlackMs;
    QByteArray buffer;
    QByteArray head;
    QString text;
    for (;;) {
        buffer += m_helper->readAllStandardOutput();
        if (formulaTakeFrame(&buffer, 2, &head, &text))
            break;
        // Ended by itself with an exit code before it answered: not out of memory (that ends it
        // by a signal, or here) but unable to work at all, a library missing say. The formulas
        // are then computed here, as without a helper.
        if (m_helper->state() != QProcess::Running
            && m_helper->exitStatus() == QProcess::NormalExit) {
            buffer += m_helper->readAllStandardOutput();
            if (formulaTakeFrame(&buffer, 2, &head, &text))
                break;
            formulaBrokenHelper = program;
            endHelper();
            return false;
        }
        // Ended while it worked (its memory bound reached), or grown beyond the bound: the
        // process goes, and all it took with it.
        if (m_helper->state() != QProcess::Running
            || formulaResidentMb(m_helper->processId()) > formulaMemoryLimitMb) {
            result->text = memoryText();
            endHelper();
            return true;
        }
        const qint64 left = deadline - clock.elapsed();
        if (left <= 0) {
            endHelper();
            return true;
        }
        m_helper->waitForReadyRead(int(qMin<qint64>(left, kFormulaMemoryCheckMs)));
    }
    result->failed = head.at(0) == '1';
    result->stopped = head.at(1) == '1';
    result->text = text;
    // A stopped expression may have left a worker of the helper hanging with what it took: the
    // helper goes, and the memory with it.
    if (result->stopped)
        endHelper();
    return true;
}

int FormulaEngine::helperMain(int argc, char **argv)
{
    if (argc > 1) {
        const rlim_t bytes = (rlim_t(qMax(64, atoi(argv[1]))) + kFormulaReservedMb) * 1024 * 1024;
        struct rlimit limit;
        limit.rlim_cur = bytes;
        limit.rlim_max = bytes;
        setrlimit(RLIMIT_DATA, &limit);
    }
    const int timeLimitMs = argc > 2 ? qMax(1, atoi(argv[2])) : 250;
    QCoreApplication app(argc, argv);
    FormulaEngine engine(timeLimitMs);
    QByteArray buffer;
    char chunk[65536];
    for (;;) {
        QByteArray head;
        QString expression;
        while (!formulaTakeFrame(&buffer, 0, &head, &expression)) {
            const ssize_t n = ::read(0, chunk, sizeof chunk);
            if (n <= 0)
                return 0;
            buffer.append(chunk, int(n));
        }
        const Result result = engine.evaluateHere(expression);
        QByteArray flags;
        flags += result.failed ? '1' : '0';
        flags += result.stopped ? '1' : '0';
        const QByteArray answer = formulaFrame(flags, result.text);
        std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
        std::fflush(stdout);
        if (result.stopped)
            return 0;
    }
}

int FormulaEngine::abandonedWorkers()
{
    return formulaAbandonedWorkerCount.loadAcquire();
}

QString FormulaEngine::stoppedText()
{
    return QStringLiteral("#Formel abgebrochen: Rechenzeit überschritten");
}

QString FormulaEngine::busyText()
{
    return QStringLiteral("Formel nicht berechnet: eine abgebrochene Formel rechnet noch");
}

QString FormulaEngine::tooDeepText()
{
    return QStringLiteral("#Formel zu tief verschachtelt");
}

QString FormulaEngine::notComputedText()
{
    return QStringLiteral("Formel noch nicht berechnet");
}

QString FormulaEngine::rangeTooLargeText()
{
    return QStringLiteral("#Formel: Bereich zu gross");
}

QString FormulaEngine::tooLongText()
{
    return QStringLiteral("#Formel zu lang");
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
    if (m_stoppedExpressions.contains(expression))
        return evaluateHere(expression);
    Result result;
    if (!evaluateInHelper(expression, &result))
        return evaluateHere(expression);
    if (result.stopped)
        m_stoppedExpressions.insert(expression);
    return result;
}

FormulaEngine::Result FormulaEngine::evaluateHere(const QString &expression)
{
    Result result;
    result.failed = result.stopped = true;
    result.text = stoppedText();
    if (m_stoppedExpressions.contains(expression))
        return result;
    // While the given-up workers still hang, no further one is started; the expression is not
    // run, and says so rather than claiming it ran out of time.
    if (!m_worker && abandonedWorkers() >= kMaxAbandonedWorkers) {
        result.stopped = false;
        result.notRun = true;
        result.text = busyText();
        return result;
    }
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
