// The print helper as a program: run with a print command that records what it was given.
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Starts the helper as a process of its own and judges it by its exit code, expected to be the
// number of files printed, and by a log. The fake print command appends one line to that log per
// call, and readLog turns the lines into records whose start and end times, in milliseconds, show
// order and overlap. startProgram sets up the environment for each run, and runToEnd adds the
// waiting and returns the exit code. The variables carry the print command, the length of a tick
// and the settings of the fake command.
struct PrintCall {
    QString path;
    qint64 start = 0;
    qint64 end = 0;
};

// The macro has to be a string literal, since QStringLiteral is applied to it at compile time.
QString fakeCommand() { return QStringLiteral(VESK_PRINT_FAKECMD); }

// A log that cannot be opened gives an empty list. That is the normal case when nothing was
// printed, because the fake command creates the file on its first call.
QList<PrintCall> readLog(const QString &log)
{
    QList<PrintCall> calls;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    // The newline at the end leaves an empty last piece, which the test for three fields drops.
    // Paths used in these tests must therefore hold no tab or newline, or their lines would not be
    // read back.
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            calls.append({QFile::decodeName(fields.at(0)), fields.at(1).toLongLong(), fields.at(2).toLongLong()});
    }
    return calls;
}

// Keeps the order of the log, which is the order in which the commands ended, as each one writes
// its line last.
QStringList paths(const QList<PrintCall> &calls)
{
    QStringList list;
    for (const PrintCall &c : calls)
        list.append(c.path);
    return list;
}

// Runs the program with the environment of the test, the given variables set and the print
// command variable only where the test sets it.
QProcess *startProgram(const QString &program, const QStringList &arguments, const QStringList &variables)
{
    // The caller owns the process and has to delete it; the callers here put it into a unique_ptr.
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value inherited from the developer's shell would otherwise win over platform.ini and
    // change what the tests see.
    env.remove(QStringLiteral("VESK_PRINT_COMMAND"));
    for (const QString &kv : variables) {
        const int eq = kv.indexOf(QLatin1Char('='));
        // Cut at the first equals sign only, so a value may contain more of them.
        env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p->setProcessEnvironment(env);
    // What the helper writes to stderr shows up in the test output, which helps when a row fails.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, arguments);
    return p;
}

// Returns -1 when the program does not start, crashes or runs longer than 50 seconds, a value that
// no count of printed files can equal. Leaving the function destroys the QProcess, which kills a
// program that is still running.
int runToEnd(const QString &program, const QStringList &arguments, const QStringList &variables)
{
    std::unique_ptr<QProcess> p(startProgram(program, arguments, variables));
    if (!p->waitForFinished(50000) || p->exitStatus() != QProcess::NormalExit)
        return -1;
    return p->exitCode();
}

} // namespace

class PrintProgramTest : public QObject
{
    Q_OBJECT

private:
    // The tick stands for one second of the helper's wait, so with the default of 5 ms a wait of
    // one minute shrinks to 60 * 5 = 300 ms. The FAKE_PRINT variables are read by the print
    // command, which gets them through the helper's environment.
    QStringList variables(const QString &log, int tickMs = 5, int sleepMs = 0) const
    {
        return {QStringLiteral("VESK_PRINT_COMMAND=") + fakeCommand() + QStringLiteral(" %1"),
                QStringLiteral("VESK_PRINT_TICK_MS=%1").arg(tickMs), QStringLiteral("FAKE_PRINT_LOG=") + log,
                QStringLiteral("FAKE_PRINT_SLEEP_MS=%1").arg(sleepMs)};
    }

    // Makes missing parent folders first and sets the size without writing any content, as only
    // size and existence matter here. The function returns void because QVERIFY leaves it with a
    // plain return.
    static void writeFile(const QString &name, qint64 size)
    {
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile f(name);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(name));
        QVERIFY(f.resize(size));
    }

private slots:
    // Arguments use %D for a temporary folder (with a final "/"); files are created there first.
    void edgeCases_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("printed");

        // Adds 200 + 1 + 80 + 1 = 282 characters to the temporary folder's path, split in two
        // because file systems commonly limit a single name to 255 bytes.
        const QString longFolder = QString(200, QLatin1Char('f')) + QLatin1Char('/') + QString(80, QLatin1Char('g')) + QLatin1Char('/');
        QStringList manyNames;
        for (int i = 0; i < 300; ++i)
            manyNames.append(QStringLiteral("missing%1.pdf").arg(i));

        QTest::newRow("two names, one missing") << QStringList{"%D;a.pdf;missing.pdf;"} << QStringList{"a.pdf"} << 1
                                                << QStringList{"%Da.pdf"};
        // The names are given against the alphabet, so a helper that sorted them or listed the
        // folder would fail this row.
        QTest::newRow("two names in order") << QStringList{"%D;b.pdf;a.pdf;"} << QStringList{"a.pdf", "b.pdf"} << 2
                                            << QStringList{"%Db.pdf", "%Da.pdf"};
        QTest::newRow("no closing semicolon") << QStringList{"%D;a.pdf"} << QStringList{"a.pdf"} << 0 << QStringList{};
        // "%Dx" and "a.pdf" are joined without a slash, so the file lies in the folder itself and
        // is named "xa.pdf".
        QTest::newRow("no separator is added") << QStringList{"%Dx;a.pdf;"} << QStringList{"xa.pdf"} << 1
                                               << QStringList{"%Dxa.pdf"};
        QTest::newRow("empty argument text") << QStringList{} << QStringList{"a.pdf"} << 0 << QStringList{};
        // The shell would split an unquoted blank in the same way: the arguments "%D;a" and
        // "b.pdf;" become "%D;a b.pdf;" again and name the one file "a b.pdf".
        QTest::newRow("arguments joined with a blank") << QStringList{"%D;a", "b.pdf;"} << QStringList{"a b.pdf"} << 1
                                                       << QStringList{"%Da b.pdf"};
        QTest::newRow("folder of 300 characters")
            << QStringList{"%D" + longFolder + ";a.pdf;"} << QStringList{longFolder + "a.pdf"} << 1
            << QStringList{"%D" + longFolder + "a.pdf"};
        // Far longer than a file name may be, so it cannot be opened and counts as not printed.
        QTest::newRow("name of 5000 characters") << QStringList{"%D;" + QString(5000, QLatin1Char('n')) + ";"}
                                                 << QStringList{} << 0 << QStringList{};
        QTest::newRow("300 missing names print nothing")
            << QStringList{"%D;" + manyNames.join(QLatin1Char(';')) + ";"} << QStringList{} << 0 << QStringList{};
    }

    void edgeCases()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QFETCH(int, exitCode);
        QFETCH(QStringList, printed);

        TestSupport::TempProgramFolder dir;
        for (const QString &f : qAsConst(files))
            writeFile(dir.file(QStringLiteral("docs/") + f), 10);
        const QString folder = dir.file(QStringLiteral("docs/"));
        // The folder exists only once the test runs, after the rows were built, hence the
        // placeholder. It ends in a slash, so "%D;a.pdf;" names a file directly inside docs.
        arguments.replaceInStrings(QStringLiteral("%D"), folder);
        printed.replaceInStrings(QStringLiteral("%D"), folder);
        const QString log = dir.file(QStringLiteral("print.log"));

        QCOMPARE(runToEnd(QStringLiteral(VESK_PRINT_PROGRAM), arguments, variables(log)), exitCode);
        // Where no path is expected the log was never created, and readLog gives the empty list
        // that matches.
        QCOMPARE(paths(readLog(log)), printed);
    }

    // Without the variable the command comes from platform.ini beside the program or in its parent
    // folder; a command without %1 gets the file appended.
    void commandFromPlatformIni_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QString>("commandTemplate");
        // The ini file lies in the top folder in both rows; only the place of the program changes.
        // This row also leaves out %1, the other one has it.
        QTest::newRow("beside the program") << QString() << fakeCommand();
        QTest::newRow("in the parent folder") << QStringLiteral("sub/") << fakeCommand() + QStringLiteral(" %1");
    }

    void commandFromPlatformIni()
    {
        QFETCH(QString, programFolder);
        QFETCH(QString, commandTemplate);
        TestSupport::TempProgramFolder dir;
        QDir().mkpath(dir.file(programFolder));
        const QString program = dir.file(programFolder + QStringLiteral("vesk_print"));
        // A copy is run so that the ini file can be put beside it without touching the folder of
        // the built program.
        QVERIFY(QFile::copy(QStringLiteral(VESK_PRINT_PROGRAM), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
        // OpenCommand stands in front as another key of the same section and must not be taken for
        // the print command.
        QVERIFY(dir.write(QStringLiteral("platform.ini"),
                          "[Desktop]\nOpenCommand = nothing\nPrintCommand = " + QFile::encodeName(commandTemplate) + "\n"));
        writeFile(dir.file(QStringLiteral("a.pdf")), 3);
        const QString log = dir.file(QStringLiteral("print.log"));

        // VESK_PRINT_COMMAND is left out on purpose, since the helper looks for platform.ini only
        // without it.
        const QStringList vars{QStringLiteral("VESK_PRINT_TICK_MS=5"), QStringLiteral("FAKE_PRINT_LOG=") + log};
        QCOMPARE(runToEnd(program, {dir.path() + QStringLiteral(";a.pdf;")}, vars), 1);
        QCOMPARE(paths(readLog(log)), QStringList{dir.file(QStringLiteral("a.pdf"))});
    }

    // Whatever opens for reading and is no folder is handed over, e.g. a device file.
    void deviceFileIsPrinted()
    {
        TestSupport::TempProgramFolder dir;
        const QString log = dir.file(QStringLiteral("print.log"));
        // The folder "/dev/" and the name "null" give "/dev/null", which is no regular file but
        // opens for reading.
        QCOMPARE(runToEnd(QStringLiteral(VESK_PRINT_PROGRAM), {QStringLiteral("/dev/;null;")}, variables(log)), 1);
        QCOMPARE(paths(readLog(log)), QStringList{QStringLiteral("/dev/null")});
    }

    void commandThatCannotStart()
    {
        TestSupport::TempProgramFolder dir;
        // The file exists and can be read, so the exit code of 0 comes from the command and not
        // from a missing file.
        writeFile(dir.file(QStringLiteral("a.pdf")), 3);
        const QStringList vars{QStringLiteral("VESK_PRINT_COMMAND=/nonexistent/printer %1"),
                               QStringLiteral("VESK_PRINT_TICK_MS=5")};
        // Nothing was printed: the exit code says so.
        QCOMPARE(runToEnd(QStringLiteral(VESK_PRINT_PROGRAM), {dir.path() + QStringLiteral(";a.pdf;")}, vars), 0);
    }

    // 999999 bytes wait one minute (60 ticks), 1000000 bytes two: the helper gives up on a
    // command that runs far longer than 60 ticks and goes on while it still runs, and waits for
    // one of 90 ticks on the larger file.
    void waitGrowsWithFileSize_data()
    {
        QTest::addColumn<qint64>("size");
        // How long the print command runs, in ticks: far beyond 60 where the helper should give
        // up (on a loaded machine its 60 ticks take longer than 60 ticks of the clock).
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("waited");
        // With the tick of 20 ms used below, the command runs 400 * 20 = 8000 ms while the helper
        // waits 60 * 20 = 1200 ms.
        QTest::newRow("999999 bytes: gives up after 60 ticks") << qint64(999999) << 400 << false;
        // 90 ticks lie between the two limits: 1800 ms is longer than the 1200 ms of a smaller
        // file and shorter than the 2400 ms allowed here, so only the longer wait passes.
        QTest::newRow("1000000 bytes: waits up to 120 ticks") << qint64(1000000) << 90 << true;
    }

    void waitGrowsWithFileSize()
    {
        QFETCH(qint64, size);
        QFETCH(int, runs);
        QFETCH(bool, waited);
        TestSupport::TempProgramFolder dir;
        writeFile(dir.file(QStringLiteral("big.pdf")), size);
        // The second file shows when the helper went on: the start of its command is compared with
        // the end of the first.
        writeFile(dir.file(QStringLiteral("next.pdf")), 1);
        const QString log = dir.file(QStringLiteral("print.log"));
        const int tick = 20;

        // Both rows expect 2, so a command the helper stopped waiting for still counts as printed.
        QCOMPARE(runToEnd(QStringLiteral(VESK_PRINT_PROGRAM), {dir.path() + QStringLiteral(";big.pdf;next.pdf;")},
                          variables(log, tick, runs * tick)),
                 2);
        // A command left running still writes its line when it ends.
        QTRY_COMPARE_WITH_TIMEOUT(readLog(log).size(), 2, 20000);
        QList<PrintCall> calls = readLog(log);
        // The log is in order of ending, but the check below needs the order of starting.
        std::sort(calls.begin(), calls.end(), [](const PrintCall &a, const PrintCall &b) { return a.start < b.start; });
        QCOMPARE(calls.at(0).path, dir.file(QStringLiteral("big.pdf")));
        // Equal times count as waited, since the next command may start in the same millisecond in
        // which the first ended.
        QCOMPARE(calls.at(1).start >= calls.at(0).end, waited);
    }

    // A second helper started while the first prints waits for it; an empty one ends at once.
    void instancesPrintInOrder()
    {
        TestSupport::TempProgramFolder dir;
        for (const char *name : {"a1.pdf", "a2.pdf", "b1.pdf"})
            writeFile(dir.file(QLatin1String(name)), 5);
        const QString log = dir.file(QStringLiteral("print.log"));
        // Each command sleeps 300 ms, well inside the 60 * 50 = 3000 ms the helper waits for it,
        // so the first helper is busy for at least 600 ms.
        const QStringList vars = variables(log, 50, 300);
        const QString program = QStringLiteral(VESK_PRINT_PROGRAM);

        std::unique_ptr<QProcess> first(startProgram(program, {dir.path() + QStringLiteral(";a1.pdf;a2.pdf;")}, vars));
        QVERIFY(first->waitForStarted());
        // Gives the first helper time to take its turn before the second starts; it must stay well
        // below those 600 ms, or the two would not overlap.
        QThread::msleep(150);
        std::unique_ptr<QProcess> second(startProgram(program, {dir.path() + QStringLiteral(";b1.pdf;")}, vars));
        QVERIFY(second->waitForStarted());

        // Started while the other two are at work, a helper without names must return 0 without
        // queuing behind them.
        QCOMPARE(runToEnd(program, {}, vars), 0);
        QCOMPARE(first->state(), QProcess::Running);

        QVERIFY(first->waitForFinished(30000));
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(first->exitCode(), 2);
        QCOMPARE(second->exitCode(), 1);

        const QList<PrintCall> calls = readLog(log);
        // The log order is enough here, because commands that run one after the other also end in
        // that order.
        QCOMPARE(paths(calls), (QStringList{dir.file(QStringLiteral("a1.pdf")), dir.file(QStringLiteral("a2.pdf")),
                                            dir.file(QStringLiteral("b1.pdf"))}));
        // The first check is about the files within one helper, the second about the change from
        // one helper to the next.
        QVERIFY(calls.at(1).start >= calls.at(0).end);
        QVERIFY2(calls.at(2).start >= calls.at(1).end, "the second helper printed before the first had ended");
    }
};

VESK_TEST(PrintProgramTest)
#include "tst_printprogram.moc"
