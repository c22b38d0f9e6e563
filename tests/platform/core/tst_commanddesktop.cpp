// Desktop actions through command templates, checked with the fake_opener program.
#include "commanddesktop.h"
#include "fakedesktop.h"
#include "platformconfig.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// Every variable these tests set. The environment belongs to the whole process, so cleanup()
// clears this list after each test; a variable newly used in a test has to be added here, or it
// leaks into the next one.
const char *const kVariables[] = {"VESK_OPEN_COMMAND", "VESK_FOLDER_COMMAND", "VESK_PRINT_COMMAND",
                                  "VESK_OPEN_GRACE_MS", "FAKE_OPENER_LOG", "FAKE_OPENER_EXIT",
                                  "FAKE_OPENER_SLEEP_MS"};

QString opener() { return QStringLiteral(FAKE_OPENER); }

} // namespace

// The tests start a real child process and then read what it logged. init() points the open
// command and the log at the fake opener through environment variables, the test acts through the
// desktop, and loggedCalls() shows which arguments arrived.
class TestCommandDesktop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_log;

    // One entry per started program, in call order, holding its tab-separated arguments. A log
    // that can't be opened gives an empty list, which is how a test sees that nothing was started.
    QList<QStringList> loggedCalls() const
    {
        QFile f(m_log);
        QList<QStringList> calls;
        if (!f.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                calls.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
        return calls;
    }

private slots:
    // Runs before each test. The folder lives as long as the test object, so the log of the
    // previous test has to be removed or its calls would be counted again.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath(QStringLiteral("opener.log"));
        QFile::remove(m_log);
        // An empty folder: no platform.ini, so only the variables count.
        Platform::setConfigFolder(m_dir.path());
        qputenv("FAKE_OPENER_LOG", m_log.toLocal8Bit());
        qputenv("VESK_OPEN_COMMAND", (opener() + QStringLiteral(" --open %1")).toLocal8Bit());
    }

    void cleanup()
    {
        for (const char *name : kVariables)
            qunsetenv(name);
        Platform::setConfigFolder(QString());
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("expected");
        const QString path = QStringLiteral("/home/x/Mein Ordner/a b.pdf");
        // The path holds blanks but stays one argument, so the template has to be split before the
        // path is put in.
        QTest::newRow("placeholder") << QStringLiteral("xdg-open %1") << path
                                     << QStringList{QStringLiteral("xdg-open"), path};
        QTest::newRow("appended without placeholder")
            << QStringLiteral("lp -o fit") << path
            << QStringList{QStringLiteral("lp"), QStringLiteral("-o"), QStringLiteral("fit"), path};
        QTest::newRow("inside an argument")
            << QStringLiteral("viewer --file=%1 -q") << path
            << QStringList{QStringLiteral("viewer"), QStringLiteral("--file=") + path, QStringLiteral("-q")};
        QTest::newRow("quoted program with blank")
            << QStringLiteral("\"/opt/my opener/run\" %1") << path
            << QStringList{QStringLiteral("/opt/my opener/run"), path};
        // The target's own %1 and %2 must survive, so text already put in may not be searched for
        // placeholders again.
        QTest::newRow("percent signs in the target stay")
            << QStringLiteral("open %1") << QStringLiteral("/x/%2 %1 100%.pdf")
            << QStringList{QStringLiteral("open"), QStringLiteral("/x/%2 %1 100%.pdf")};
        // No template gives an empty list without even the path; otherwise the document itself
        // would stand in the program's place.
        QTest::newRow("empty template") << QString() << path << QStringList();
    }

    void commandLine()
    {
        QFETCH(QString, templ);
        QFETCH(QString, target);
        QFETCH(QStringList, expected);
        QCOMPARE(Platform::CommandDesktop::commandLine(templ, target), expected);
    }

    void exitCodeDecides_data()
    {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0 accepted") << QByteArray("0") << true;
        QTest::newRow("2 file missing") << QByteArray("2") << false;
        QTest::newRow("4 action failed") << QByteArray("4") << false;
    }

    // The fake opener exits with the given code, and only 0 makes openDocument() return true. The
    // call is logged in all three cases, so a refusal here comes from the exit code and not from a
    // failed start.
    void exitCodeDecides()
    {
        QFETCH(QByteArray, exitCode);
        QFETCH(bool, accepted);
        qputenv("FAKE_OPENER_EXIT", exitCode);
        // Blanks, quotes and shell syntax in the name reach the opener as one argument.
        const QString path = m_dir.filePath(QStringLiteral("Bericht Müller; $(touch x) 'a\".pdf"));
        Platform::CommandDesktop desktop;
        QCOMPARE(desktop.openDocument(path, QStringLiteral("open")), accepted);
        QCOMPARE(loggedCalls(), (QList<QStringList>{{QStringLiteral("--open"), path}}));
        // Had a shell read the name, $(touch x) would have left a file x in the current folder.
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("x"))));
    }

    // Only "print" has a template of its own here; no verb and "edit" both end at the open
    // command. The print template has no %1, so the path is appended to it.
    void verbsChooseTheTemplate()
    {
        qputenv("VESK_PRINT_COMMAND", (opener() + QStringLiteral(" --print")).toLocal8Bit());
        Platform::CommandDesktop desktop;
        QVERIFY(desktop.openDocument(QStringLiteral("/x/a.pdf"), QStringLiteral("print")));
        QVERIFY(desktop.openDocument(QStringLiteral("/x/b.pdf")));
        QVERIFY(desktop.openDocument(QStringLiteral("/x/c.pdf"), QStringLiteral("edit")));
        // Without a folder command the open command shows folders.
        QVERIFY(desktop.openFolder(QStringLiteral("/x/")));
        // Set after the desktop was created and still effective on the next call: templates are
        // looked up per call, not kept from construction.
        qputenv("VESK_FOLDER_COMMAND", (opener() + QStringLiteral(" --folder %1")).toLocal8Bit());
        QVERIFY(desktop.openFolder(QStringLiteral("/y/")));
        // Web addresses go out as written: no percent-encoding of blanks or umlauts.
        const QString url = QStringLiteral("https://tel.example/de/q?what=Jörg+Müller&where=Zürich Nord");
        QVERIFY(desktop.openUrl(url));
        QCOMPARE(loggedCalls(),
                 (QList<QStringList>{{QStringLiteral("--print"), QStringLiteral("/x/a.pdf")},
                                     {QStringLiteral("--open"), QStringLiteral("/x/b.pdf")},
                                     {QStringLiteral("--open"), QStringLiteral("/x/c.pdf")},
                                     {QStringLiteral("--open"), QStringLiteral("/x/")},
                                     {QStringLiteral("--folder"), QStringLiteral("/y/")},
                                     {QStringLiteral("--open"), url}}));
    }

    void leadingDashIsNoOption()
    {
        Platform::CommandDesktop desktop;
        QVERIFY(desktop.openDocument(QStringLiteral("-d printer.pdf"), QStringLiteral("open")));
        // The leading "./" keeps a program from reading the name as its option -d. value() yields
        // an empty string if nothing was logged, so the comparison fails instead of running out of
        // range.
        QCOMPARE(loggedCalls().value(0).value(1), QStringLiteral("./-d printer.pdf"));
    }

    void templatesFromPlatformIni()
    {
        // init() has set this variable; it must go so that platform.ini is the only source of the
        // open command.
        qunsetenv("VESK_OPEN_COMMAND");
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("platform.ini"),
                             "[Desktop]\nOpenCommand = \"" + opener().toLocal8Bit()
                                 + "\" --ini\nGraceMs = 5000\n"));
        Platform::setConfigFolder(folder.path());
        // VESK_OPEN_GRACE_MS is not set in this test, so 5000 can only come from the file.
        QCOMPARE(Platform::CommandDesktop::graceMs(), 5000);
        Platform::CommandDesktop desktop;
        QVERIFY(desktop.openDocument(QStringLiteral("/x/a.pdf")));
        QCOMPARE(loggedCalls(), (QList<QStringList>{{QStringLiteral("--ini"), QStringLiteral("/x/a.pdf")}}));
    }

    // Two ways to have nothing to run, a program that doesn't exist and an empty command; both
    // must return false.
    void openerThatCannotStart()
    {
        qputenv("VESK_OPEN_COMMAND", m_dir.filePath(QStringLiteral("no-such-opener %1")).toLocal8Bit());
        Platform::CommandDesktop desktop;
        QVERIFY(!desktop.openDocument(QStringLiteral("/x/a.pdf")));
        qputenv("VESK_OPEN_COMMAND", "");
        QVERIFY(!desktop.openDocument(QStringLiteral("/x/a.pdf")));
    }

    // The numbers depend on each other: the grace time of 200 ms must end well before the opener
    // does at 3000 ms, and the limit of 2500 ms lies between them. Exit code 4 would mean refusal
    // if it were waited for, as exitCodeDecides() shows, so a true result means the desktop
    // stopped waiting.
    void openerStillRunningAfterGraceIsAccepted()
    {
        qputenv("VESK_OPEN_GRACE_MS", "200");
        qputenv("FAKE_OPENER_SLEEP_MS", "3000");
        qputenv("FAKE_OPENER_EXIT", "4"); // comes too late to count
        Platform::CommandDesktop desktop;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(desktop.openDocument(QStringLiteral("/x/a.pdf")));
        QVERIFY2(timer.elapsed() < 2500, "waited for the opener instead of the grace time");
        // The opener is still asleep at this point, so its log entry must be written before it
        // sleeps.
        QCOMPARE(loggedCalls().size(), 1);
    }

    // Without a replacement, instance() is the command desktop. The fake lives on this function's
    // stack, so it is taken out again with setInstance(nullptr), which brings the command desktop
    // back.
    void instanceSeam()
    {
        QVERIFY(dynamic_cast<Platform::CommandDesktop *>(&Platform::Desktop::instance()));
        Platform::FakeDesktop fake;
        // One result for two calls: the first call uses up false, and the second, with none left,
        // is accepted.
        fake.results = {false};
        Platform::Desktop::setInstance(&fake);
        QVERIFY(!Platform::Desktop::instance().openDocument(QStringLiteral("/a.pdf"), QStringLiteral("print")));
        QVERIFY(Platform::Desktop::instance().openFolder(QStringLiteral("/b/")));
        Platform::Desktop::setInstance(nullptr);
        QCOMPARE(fake.calls, (QList<Platform::FakeDesktop::Call>{
                                 {QStringLiteral("document"), QStringLiteral("/a.pdf"), QStringLiteral("print")},
                                 {QStringLiteral("folder"), QStringLiteral("/b/"), QString()}}));
        QVERIFY(dynamic_cast<Platform::CommandDesktop *>(&Platform::Desktop::instance()));
        // init() had set a working open command, so an empty log proves that the fake started no
        // program.
        QVERIFY(loggedCalls().isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// it.
VESK_TEST(TestCommandDesktop)
#include "tst_commanddesktop.moc"
