// DATA::FormulaEngine: evaluates the ECMAScript expressions of data-sheet formulas with a time
// limit and with clean globals for every expression.
#pragma once

#include <QSet>
#include <QString>

namespace DATA {

class FormulaWorker;

// Runs each expression in a Qt Script engine on a worker thread of its own, so that a formula
// that loops (also one from a loaded file) is stopped after the time limit instead of hanging
// the program, and so that a formula that hangs inside a native function (which the engine
// cannot interrupt) is abandoned: the caller gets an answer in time and later expressions run
// in a fresh engine. After every expression the global object and the built-in objects are put
// back as they were, so names defined by one cell are not seen by the next. An expression that
// was stopped once is not run again. Used on one thread (the GUI thread).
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

    // Shown for an expression that was stopped.
    static QString stoppedText();

private:
    FormulaWorker *worker();

    int m_timeLimitMs;
    FormulaWorker *m_worker = nullptr;
    QSet<QString> m_stoppedExpressions;
};

} // namespace DATA
