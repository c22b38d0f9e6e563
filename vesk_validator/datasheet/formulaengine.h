// DATA::FormulaEngine: evaluates the ECMAScript expressions of data-sheet formulas with a time
// limit and with clean globals for every expression.
#pragma once

#include <QSet>
#include <QString>

namespace DATA {

class FormulaWorker;

// Runs each expression in a Qt Script engine on a worker thread of its own, so that a formula
// that loops (also one from a loaded file) is stopped after the time limit instead of hanging
// the program. The result is turned into text on the worker under the same limit, so a value
// whose toString loops is stopped as well. A formula that hangs inside a native function (which
// the engine cannot interrupt) is abandoned: the caller gets an answer in time, the worker is
// told to abort and ends by itself when the native function returns. At most
// kMaxAbandonedWorkers such workers exist in the whole program; while that many are still busy,
// every expression fails at once with busyText (not run, so not counted as stopped) instead of
// starting another worker.
//
// After every expression the global object, every standard object reachable from it (Math, JSON,
// the constructors) and the prototypes of the constructors are put back as they were, so names
// defined by one cell are not seen by the next. When something cannot be put back (a property
// made undeletable, a stopped expression) the worker starts over with a fresh engine. An
// expression that was stopped once is not run again. Used on one thread (the GUI thread).
//
// Where the helper program "vesk_formula" is at hand (beside the program, or as set by
// setHelperProgram), the expressions run in it instead: a process of its own whose memory is
// bounded (setMemoryLimitMb). A formula that is stopped, or takes more memory than the bound
// allows, ends that process, and everything the formula took goes with it; the next expression
// starts a fresh one.
class FormulaEngine
{
public:
    explicit FormulaEngine(int timeLimitMs = 250);
    ~FormulaEngine();
    FormulaEngine(const FormulaEngine &) = delete;
    FormulaEngine &operator=(const FormulaEngine &) = delete;

    struct Result
    {
        QString text;         // QScriptValue::toString of the result, or the error message
        bool failed = false;  // an uncaught exception (the text is its message) or stopped
        bool stopped = false; // the time limit ran out
        bool notRun = false;  // not run at all while a given-up worker still hangs (busyText)
    };

    Result evaluate(const QString &expression);
    // The same on a worker thread of this process, whatever the helper (the helper itself runs
    // its expressions so).
    Result evaluateHere(const QString &expression);

    // The helper program; empty: "vesk_formula" beside the running program, when it is there.
    static void setHelperProgram(const QString &path);
    static QString helperProgram();
    // The address space the helper may take, in MB (default kDefaultMemoryLimitMb).
    static void setMemoryLimitMb(int megabytes);
    static int memoryLimitMb();
    static constexpr int kDefaultMemoryLimitMb = 1024;
    // Runs the helper's side: expressions from standard input, results to standard output.
    static int helperMain(int argc, char **argv);

    static constexpr int kMaxAbandonedWorkers = 1;
    // Workers given up while hanging in a native function that have not ended yet.
    static int abandonedWorkers();

    // The texts of failures start with "#", as every failure a formula shows: a formula that
    // uses the cell fails with it.
    // Shown for an expression that was stopped.
    static QString stoppedText();
    static QString busyText();
    // Shown for an expression that took more memory than the helper may have.
    static QString memoryText();
    // Shown by the view for a cell whose references nest deeper than it follows.
    static QString tooDeepText();
    // Shown by the view for a formula cell left for a later round because the time of the
    // current one (one paint) is used up.
    static QString notComputedText();
    // Shown by the view for a range sum over more cells than it expands.
    static QString rangeTooLargeText();
    // Shown by the view for a formula whose text grows too long when columns are put in.
    static QString tooLongText();

private:
    FormulaWorker *worker();
    bool evaluateInHelper(const QString &expression, Result *result);
    void endHelper();

    int m_timeLimitMs;
    FormulaWorker *m_worker = nullptr;
    class QProcess *m_helper = nullptr;
    QSet<QString> m_stoppedExpressions;
};

} // namespace DATA
