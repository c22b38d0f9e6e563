// Word/Excel candidates: existence, splitting, detached start with the recorder program.
#include "officelauncher.h"
#include "platformconfig.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Checks how a candidate string for an office program is split into program and arguments, whether
// it counts as existing, and how it is started with a file. Real starts go to a recorder program
// that appends its command line to the log named in RECORDER_LOG, and the tests read that log
// back. The fixture files are made once before the tests, while environment variables and the
// config folder are process-wide and are reset after each test.
QString recorder() { return QStringLiteral(RECORDER); }

// Gives one list of tab-separated fields per non-empty log line. A log that cannot be opened
// yields an empty list, so a caller can poll before the recorder has written anything.
QList<QStringList> recorded(const QString &log)
{
    QList<QStringList> lines;
    QFile f(log);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
    return lines;
}

} // namespace

class TestOfficeLauncher : public QObject
{
    Q_OBJECT

    TestSupport::TempProgramFolder m_folder;
    QString m_plainFile;  // exists, not executable
    QString m_blankCopy;  // the recorder under a path with blanks

private slots:
    void initTestCase()
    {
        m_plainFile = m_folder.file(QStringLiteral("Office/winword"));
        QVERIFY(m_folder.write(QStringLiteral("Office/winword"), "not a program"));
        m_blankCopy = m_folder.file(QStringLiteral("My Office/writer"));
        // QFile::copy does not create missing folders, so the folder has to be there first.
        QDir().mkpath(QFileInfo(m_blankCopy).absolutePath());
        QVERIFY(QFile::copy(recorder(), m_blankCopy));
        QVERIFY(QFile::setPermissions(m_blankCopy, QFile::permissions(recorder())));
    }

    // Qt Test calls this after each test function, also after a failed one, so a variable set by
    // one test cannot leak into the next.
    void cleanup()
    {
        qunsetenv("VESK_WORD");
        qunsetenv("VESK_EXCEL");
        qunsetenv("RECORDER_LOG");
        Platform::setConfigFolder(QString());
    }

    void split_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("command line") << QStringLiteral("libreoffice --writer")
                                      << QStringLiteral("libreoffice") << QStringList{QStringLiteral("--writer")};
        // Blanks do not split this unquoted path; the expected program has forward slashes and no
        // .EXE ending.
        QTest::newRow("windows path with blanks")
            << QStringLiteral("c:\\Program Files (x86)\\Microsoft Office\\Office14\\WINWORD.EXE")
            << QStringLiteral("c:/Program Files (x86)/Microsoft Office/Office14/WINWORD") << QStringList();
        QTest::newRow("quoted program")
            << QStringLiteral("\"/opt/x y/calc\" --calc --norestore") << QStringLiteral("/opt/x y/calc")
            << QStringList{QStringLiteral("--calc"), QStringLiteral("--norestore")};
        QTest::newRow("surrounding blanks") << QStringLiteral("  soffice  ") << QStringLiteral("soffice")
                                            << QStringList();
        QTest::newRow("empty") << QStringLiteral("   ") << QString() << QStringList();
    }

    void split()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const Platform::OfficeLauncher::Command command = Platform::OfficeLauncher::split(candidate);
        QCOMPARE(command.program, program);
        QCOMPARE(command.arguments, arguments);
    }

    void existingPathWithBlanksIsOneProgram()
    {
        // Split at its blank, the path would end at "My" and leave "Office/writer" as an argument.
        // Unlike the rows above, this file is on disk.
        const Platform::OfficeLauncher::Command command = Platform::OfficeLauncher::split(m_blankCopy);
        QCOMPARE(command.program, m_blankCopy);
        QVERIFY(command.arguments.isEmpty());
    }

    void exists()
    {
        Platform::OfficeLauncher launcher;
        QVERIFY(launcher.exists(recorder() + QStringLiteral(" --writer")));
        QVERIFY(launcher.exists(m_blankCopy));
        // A file that cannot be executed exists all the same: its start fails later.
        QVERIFY(launcher.exists(m_plainFile));
        // A bare name without a folder is found too, and its argument does not get in the way.
        QVERIFY(launcher.exists(QStringLiteral("sh -c")));
        QVERIFY(!launcher.exists(QStringLiteral("vesk-no-such-office --writer")));
        // A folder is no program, even though the path is there.
        QVERIFY(!launcher.exists(m_folder.file(QStringLiteral("Office"))));
        QVERIFY(!launcher.exists(QStringLiteral("c:\\Programme\\Microsoft Office\\Office\\winword.exe")));
        QVERIFY(!launcher.exists(QString()));
    }

    void startPassesFixedArgumentsThenTheFile()
    {
        const QString log = m_folder.file(QStringLiteral("recorder.log"));
        // Must be set before the start, since the child process inherits the environment.
        qputenv("RECORDER_LOG", log.toLocal8Bit());
        Platform::OfficeLauncher launcher;
        const QString file = m_folder.file(QStringLiteral("temp000_.doc"));
        QVERIFY(launcher.start(recorder() + QStringLiteral(" --writer"), file));
        // The detached process writes in its own time, so the count is polled instead of compared
        // once.
        QTRY_COMPARE(recorded(log).size(), 1);
        // Field 1 is the program path and the arguments begin at field 2.
        QCOMPARE(recorded(log).at(0).mid(2), (QStringList{QStringLiteral("--writer"), file}));
        QVERIFY(launcher.start(m_blankCopy, file));
        QTRY_COMPARE(recorded(log).size(), 2);
        // Taken from field 1 on, to show that the path with the blank arrived whole as the
        // program.
        QCOMPARE(recorded(log).at(1).mid(1), (QStringList{m_blankCopy, file}));
    }

    void startFailures()
    {
        Platform::OfficeLauncher launcher;
        QVERIFY(!launcher.start(m_plainFile, QStringLiteral("/x/temp000_.xls")));
        QVERIFY(!launcher.start(QStringLiteral("vesk-no-such-office"), QStringLiteral("/x/temp000_.xls")));
        QVERIFY(!launcher.start(QString(), QStringLiteral("/x/temp000_.xls")));
    }

    void candidateLists()
    {
        TestSupport::TempProgramFolder folder;
        // The new folder holds no platform.ini yet, so the lists below are the built-in defaults.
        Platform::setConfigFolder(folder.path());
        const QStringList defaults = Platform::OfficeLauncher::wordCandidates();
        QCOMPARE(defaults.size(), 5);
        QCOMPARE(defaults.first(), QStringLiteral("libreoffice --writer"));
        QCOMPARE(defaults.at(1), QStringLiteral("c:\\Programme\\Microsoft Office\\Office\\winword.exe"));
        QCOMPARE(defaults.last(), QStringLiteral("C:\\Program Files (x86)\\Microsoft Office\\Office14\\WINWORD.EXE"));
        QCOMPARE(Platform::OfficeLauncher::excelCandidates().first(), QStringLiteral("libreoffice --calc"));
        QCOMPARE(Platform::OfficeLauncher::excelCandidates().last(),
                 QStringLiteral("C:\\Program Files (x86)\\Microsoft Office\\Office14\\EXCEL.EXE"));

        QVERIFY(folder.write(QStringLiteral("platform.ini"), "[Office]\nExcel = gnumeric ; ; soffice --calc\n"));
        Platform::reloadConfig();
        // The blank entry between the semicolons is dropped. The two configured entries are
        // followed by the excel.exe path, so they stand in place of "libreoffice --calc".
        QCOMPARE(Platform::OfficeLauncher::excelCandidates().mid(0, 3),
                 (QStringList{QStringLiteral("gnumeric"), QStringLiteral("soffice --calc"),
                              QStringLiteral("c:\\Programme\\Microsoft Office\\Office\\excel.exe")}));
        // Takes effect without a reload and comes before the entries from platform.ini.
        qputenv("VESK_EXCEL", "calc-from-env");
        QCOMPARE(Platform::OfficeLauncher::excelCandidates().first(), QStringLiteral("calc-from-env"));
    }
};

VESK_TEST(TestOfficeLauncher)
#include "tst_officelauncher.moc"
