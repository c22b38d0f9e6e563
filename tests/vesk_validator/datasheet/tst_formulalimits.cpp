// Formulas from hostile sheets: ranges and column texts that would grow without end, values
// whose text conversion loops, formulas that hang in native code, many looping cells in one
// paint, standard objects changed by one cell, reference chains deeper than followed, and sheets
// whose references would each be computed again and again.
#include "formulaengine.h"
#include "testregistry.h"
#include "view.h"
#include "widgetfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace DATA;

namespace {

// Not a speed check (the benchmarks measure speed): the code before these limits took minutes
// or did not end; the fixed code takes a fraction of a second even on a loaded machine.
constexpr qint64 kHangLimitMs = 20000;

using Rows = QList<QStringList>;

// This process's resident memory in MB.
qint64 residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096 / (1024 * 1024);
}

// A sheet of the given rows under titles A, B, C, ... and a calculating view over it.
struct LimitFixture
{
    explicit LimitFixture(const Rows &rows)
    {
        int width = 1;
        for (const QStringList &row : rows)
            width = qMax(width, row.size());
        QStringList titles;
        for (int c = 0; c < width; ++c)
            titles.append(QString(QChar('A' + c % 26)));
        sheet.setRows(Rows{titles} + rows, width, true);
        view.setSheet(&sheet);
        view.calculating = true;
    }

    Sheet sheet;
    View view;
};

// Counts the paint events of the object it filters.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(int *paints) : m_paints(paints) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++*m_paints;
        return false;
    }

private:
    int *m_paints;
};

// CPU time this process used so far, in clock ticks (100 a second).
qint64 processCpuTicks()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which stands in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

} // namespace

class TestFormulaLimits : public QObject
{
    Q_OBJECT

private slots:
    // Range bounds from a file: columns left of the sheet are not walked, and a legal rectangle
    // too large to expand fails with a message instead of eating the memory.
    void rangesStayBounded()
    {
        LimitFixture f(Rows{{"1", "2", "=SUMME(#(1,-999999999):#(1,2))"}});
        QCOMPARE(f.view.cellValue(0, 2, true), QStringLiteral("3"));

        Rows rows;
        for (int r = 0; r < 100000; ++r)
            rows.append({"1", "1", "1"});
        rows[0][0] = QStringLiteral("=SUMME(#(2,1):#(100000,10000))");
        LimitFixture big(rows);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(big.view.cellValue(0, 0, true), FormulaEngine::rangeTooLargeText());
        QVERIFY2(timer.elapsed() < kHangLimitMs, qPrintable(QString::number(timer.elapsed())));
    }

    // Inserted column texts are not scanned again: "[1]" in column 0 stays as written (a text,
    // joined to the 5).
    void calcColumnsAreFilledInOnePass()
    {
        LimitFixture f(Rows{{"[1]", "5", "=XCALC([0]+[1])"}});
        f.view.calcColumns = {2};
        QCOMPARE(f.view.cellValue(0, 2, true), QStringLiteral("[1]5"));

        QString doubling = QStringLiteral("=XCALC(");
        for (int i = 0; i < 26; ++i)
            doubling += QStringLiteral("[0]");
        doubling += QLatin1Char(')');
        LimitFixture g(Rows{{"[0][0]", doubling, QString(100000, QLatin1Char('1')),
                             "=XCALC(" + QStringLiteral("[2]+").repeated(20) + "1)"}});
        g.view.calcColumns = {1, 3};
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!g.view.cellValue(0, 1, true).isEmpty());
        QCOMPARE(g.view.cellValue(0, 3, true), FormulaEngine::tooLongText());
        QVERIFY2(timer.elapsed() < kHangLimitMs, qPrintable(QString::number(timer.elapsed())));
    }

    // A result whose text conversion loops is stopped by the time limit like any loop, and no
    // thread goes on spinning afterwards.
    void resultTextIsMadeWithinTheTimeLimit()
    {
        FormulaEngine engine;
        for (const char *expression : {"({toString:function(){while(1){}}})",
                                       "TypeError.prototype.toString=function(){for(;;){}},null.x"}) {
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(engine.evaluate(QString::fromUtf8(expression)).text,
                     FormulaEngine::stoppedText());
            QVERIFY2(timer.elapsed() < kHangLimitMs, qPrintable(QString::number(timer.elapsed())));
        }
        QCOMPARE(engine.evaluate(QStringLiteral("1+1")).text, QStringLiteral("2"));
        const qint64 before = processCpuTicks();
        QThread::msleep(1000);
        const qint64 spent = processCpuTicks() - before;
        QVERIFY2(spent < 40, qPrintable(QString::number(spent)));
    }

    // A formula that hangs inside a native function costs one given-up worker; while it still
    // runs, further formulas are not run (and say so) instead of each leaving another worker
    // behind.
    void hangingWorkersAreLimited()
    {
        FormulaEngine engine(50);
        const FormulaEngine::Result first
            = engine.evaluate(QStringLiteral("new Array(40000000).join('ab').length"));
        QVERIFY(first.stopped);
        QCOMPARE(FormulaEngine::abandonedWorkers(), 1);
        const FormulaEngine::Result second
            = engine.evaluate(QStringLiteral("new Array(40000001).join('ab').length"));
        // Not run, and not said to have run out of time: it is computed once the worker ended.
        QVERIFY(!second.stopped && second.notRun && second.failed);
        QCOMPARE(second.text, FormulaEngine::busyText());
        // Still the one given-up worker: the second formula was refused, not run and given up.
        QCOMPARE(FormulaEngine::abandonedWorkers(), 1);
        // The given-up worker is told to abort and ends; then formulas run again.
        QTRY_COMPARE_WITH_TIMEOUT(FormulaEngine::abandonedWorkers(), 0, 60000);
        QCOMPARE(engine.evaluate(QStringLiteral("1+1")).text, QStringLiteral("2"));
    }

    // A helper that ends by itself with an exit code before it answers (a library missing, say)
    // has not run out of memory and cannot work at all: the formulas are computed here, as
    // without a helper, not each reported as too much memory.
    void brokenHelperFallsBack()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("vesk_formula"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 127\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        FormulaEngine::setHelperProgram(program);
        FormulaEngine engine(250);
        QCOMPARE(engine.evaluate(QStringLiteral("6*7")).text, QStringLiteral("42"));
        QCOMPARE(engine.evaluate(QStringLiteral("1+1")).text, QStringLiteral("2"));
        FormulaEngine::setHelperProgram(QString());
    }

    // A formula that takes memory without end is stopped at the helper's memory bound (lowered
    // here), and what it took goes back: this process does not grow, the helper that took it is
    // gone, and the next formula runs in a fresh one.
    void memoryHogIsStoppedAndGivesItBack()
    {
        FormulaEngine::setHelperProgram(QStringLiteral(VESK_FORMULA_HELPER));
        FormulaEngine::setMemoryLimitMb(256);
        {
            FormulaEngine engine;
            QCOMPARE(engine.evaluate(QStringLiteral("6*7")).text, QStringLiteral("42"));
            const qint64 before = residentMb();
            QElapsedTimer clock;
            clock.start();
            const FormulaEngine::Result hog
                = engine.evaluate(QStringLiteral("new Array(100000000).join('abcdefghij')"));
            QVERIFY(clock.elapsed() < kHangLimitMs);
            QVERIFY(hog.stopped);
            QVERIFY2(hog.text.contains(QStringLiteral("abgebrochen")), qPrintable(hog.text));
            QTest::qWait(1000); // a worker left running would go on taking memory meanwhile
            QVERIFY2(residentMb() < before + 128,
                     qPrintable(QStringLiteral("%1 -> %2 MB").arg(before).arg(residentMb())));
            QCOMPARE(engine.evaluate(QStringLiteral("6*7")).text, QStringLiteral("42"));
        }
        FormulaEngine::setHelperProgram(QString());
        FormulaEngine::setMemoryLimitMb(FormulaEngine::kDefaultMemoryLimitMb);
    }

    // A paint starts no formula once its time is spent (here at once: one formula a paint):
    // the cells left over show as not yet computed, and the widget paints again by itself, with
    // the events that came in meanwhile handled between its paints, until every cell is filled.
    void paintHasATimeBudget()
    {
        WidgetFixture f(12);
        for (int r = 0; r < 12; ++r)
            f.sheet.sheetData()->setCell(r, 1, QStringLiteral("=%1*2").arg(r));
        f.view.calculating = true;
        f.view.formulaPaintBudgetMs = 0;
        f.widget->resize(400, 600);
        int paints = 0;
        PaintCounter counter(&paints);
        f.widget->installEventFilter(&counter);
        // Events handled while cells were still left over.
        int handledMeanwhile = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (f.view.formulasLeftOver())
                ++handledMeanwhile;
        });
        ticker.start();
        QVERIFY(f.showActive());
        QTRY_VERIFY2_WITH_TIMEOUT(paints > 0 && !f.view.formulasLeftOver(),
                                  qPrintable(QStringLiteral("%1 paints, %2 shown")
                                                 .arg(paints)
                                                 .arg(f.view.cellValue(11, 1, true))),
                                  kHangLimitMs);
        QVERIFY2(paints >= 12, qPrintable(QString::number(paints)));
        QVERIFY(handledMeanwhile > 0);
    }

    // Every standard object and every constructor's prototype is put back after each formula.
    void standardObjectsArePutBack_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        QTest::newRow("JSON") << "=JSON.stringify=function(){return 'p'}"
                              << "=JSON.stringify(1)"
                              << "1";
        QTest::newRow("RangeError prototype") << "=RangeError.prototype.name='X',1"
                                              << "=new RangeError('m').name"
                                              << "RangeError";
        QTest::newRow("TypeError prototype") << "=TypeError.prototype.message='m',1"
                                             << "=typeof TypeError.prototype.message"
                                             << "string";
        QTest::newRow("String prototype") << "=String.prototype.arg=1,1"
                                          << "=typeof 'a'.arg"
                                          << "undefined";
        QTest::newRow("global function") << "=parseInt=function(){return 9},1"
                                         << "=parseInt('1')"
                                         << "1";
        QTest::newRow("undeletable global")
            << "=Object.defineProperty(this,'z',{value:7,configurable:false}),1"
            << "=typeof z"
            << "undefined";
        QTest::newRow("getter on Math") << "=Math.__defineGetter__('PI',function(){return 3}),1"
                                        << "=Math.PI>3"
                                        << "true";
    }

    void standardObjectsArePutBack()
    {
        QFETCH(QString, change);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        FormulaEngine engine;
        engine.evaluate(change.mid(1));
        QCOMPARE(engine.evaluate(check.mid(1)).text, expected);
    }

    // A chain deeper than followed shows an error, never a wrong number, also in the cells that
    // refer to it; a shorter chain computes.
    void deepChainsShowAnError()
    {
        Rows rows{{"1", ""}};
        for (int r = 1; r < 10000; ++r)
            rows.append({QStringLiteral("=#(%1,1)+1").arg(r), QString()});
        rows[0][1] = QStringLiteral("=#(10000,1)*0+5");
        LimitFixture f(rows);
        QCOMPARE(f.view.cellValue(150, 0, true), QStringLiteral("151"));
        QCOMPARE(f.view.cellValue(9999, 0, true), FormulaEngine::tooDeepText());
        QCOMPARE(f.view.cellValue(0, 1, true), FormulaEngine::tooDeepText());
    }

    // Each referenced cell is computed once per value asked for, without a test evaluation for
    // numbers: a doubling chain and a range over a 300 x 300 sheet compute quickly.
    void referencesAreResolvedOnce()
    {
        Rows chain{{"1"}};
        for (int r = 1; r < 22; ++r)
            chain.append({QStringLiteral("=#(%1,1)+#(%1,1)").arg(r)});
        LimitFixture f(chain);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(f.view.cellValue(21, 0, true), QStringLiteral("2097152"));
        QVERIFY2(timer.elapsed() < kHangLimitMs, qPrintable(QString::number(timer.elapsed())));

        Rows square;
        for (int r = 0; r < 300; ++r)
            square.append(QVector<QString>(300, QStringLiteral("1")).toList());
        square[0][0] = QStringLiteral("=SUMME(#(2,1):#(300,300))");
        square[1][0] = QStringLiteral("abc");
        LimitFixture g(square);
        timer.restart();
        QCOMPARE(g.view.cellValue(0, 0, true), QStringLiteral("89699"));
        QVERIFY2(timer.elapsed() < kHangLimitMs, qPrintable(QString::number(timer.elapsed())));
    }
};

VESK_TEST(TestFormulaLimits)
#include "tst_formulalimits.moc"
