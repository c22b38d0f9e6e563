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
// every expression fails at once with the stopped text instead of starting another worker.
//
// After every expression the global object, every standard object reachable from it (Math, JSON,
// the constructors) and the prototypes of the constructors are put back as they were, so names
// defined by one cell are not seen by the next. When something cannot be put back (a property
// made undeletable, a stopped expression) the worker starts over with a fresh engine. An
// expression that was stopped once is not run again. Used on one thread (the GUI thread).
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
    };

    Result evaluate(const QString &expression);

    static constexpr int kMaxAbandonedWorkers = 1;
    // Workers given up while hanging in a native function that have not ended yet.
    static int abandonedWorkers();

    // Shown for an expression that was stopped.
    static QString stoppedText();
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

    int m_timeLimitMs;
    FormulaWorker *m_worker = nullptr;
    QSet<QString> m_stoppedExpressions;
};

} // namespace DATA
