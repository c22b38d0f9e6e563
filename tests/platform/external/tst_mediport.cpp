// The MediData client's layer: program resolution, the output reader and the client's stand-in.
#include "externalprogram.h"
#include "mediportoutput.h"
#include "platformconfig.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QProcess>
#include <QTextCodec>
#include <QtTest>

using Platform::ExternalProgram;
using Platform::MediPortOutput;

namespace {

// A program folder with the stand-in installed as medidata/mediPortAppl_R.
struct ClientFolder {
    // The folder is a member, so the copied client and the logs live as long as the ClientFolder
    // object. responseArgs() appends names straight to folder.path(), which counts on that path
    // ending in a slash.
    TestSupport::TempProgramFolder folder;
    QString client;
    ClientFolder()
    {
        // QFile::copy() does not create folders, so medidata has to exist before the client is
        // copied into it.
        QDir().mkpath(folder.file(QStringLiteral("medidata")));
        client = folder.file(QStringLiteral("medidata/mediPortAppl_R"));
        QFile::copy(QStringLiteral(FAKE_MEDIPORT), client);
        // The owner's execute bit is added to whatever permissions the copy received; without that
        // bit the process could not be started.
        QFile(client).setPermissions(QFile(client).permissions() | QFileDevice::ExeOwner);
    }
    QStringList responseArgs() const
    {
        const QString p = folder.path();
        return {p, p + "medidata/temp_R", p + "medidata/log_R/", p + "medidata/",
                "https://a.example", "https://b.example", "60", "getInvoiceResponses",
                "2099988871120", "http://www.xmlData.ch/xmlInvoice/XSD MDInvoiceResponse_400.xsd", "Nein"};
    }
};

// Runs the prepared process to its end and returns the records the reader made of its output,
// in the pieces in which the pipe delivered it.
QStringList runAndRead(QProcess &process, int *pieces = nullptr)
{
    // One reader serves the whole run, because it holds the unfinished end of one piece until the
    // next piece completes it.
    MediPortOutput reader;
    QStringList records;
    int count = 0;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        ++count;
        // IBM 850 uses one byte for each character, so a piece can be decoded by itself wherever
        // the pipe happened to cut the output.
        records << reader.feed(reader.decode(process.readAllStandardOutput()));
    });
    process.start();
    process.waitForStarted(5000);
    QElapsedTimer clock;
    clock.start();
    // qWait() runs the event loop, which delivers readyReadStandardOutput to the lambda above; a
    // plain sleep would not. A process that failed to start is already NotRunning and skips the
    // loop, and a hanging one is given up after 15 s.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 15000)
        QTest::qWait(20);
    // Takes what is still in the process buffer once the loop has ended. It must come before
    // takeRest(), or text that belongs to the last record would be missing from it.
    records << reader.feed(reader.decode(process.readAllStandardOutput()));
    const QString rest = reader.takeRest();
    if (!rest.isEmpty())
        records << rest;
    // Counts the deliveries by signal; the final read above is not included.
    if (pieces)
        *pieces = count;
    return records;
}

} // namespace

class TestMediPort : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row, also when a failed check left the
    // test early. The variables are process-wide and would otherwise redirect the program or the
    // scenario of the next test.
    void cleanup()
    {
        qunsetenv("VESK_MEDIPORT_RESPONSES");
        qunsetenv("VESK_MEDIPORT_LAUNCHER");
        qunsetenv("VESK_FAKE_MEDIPORT_SCENARIO");
    }

    void programResolution()
    {
        QProcess p;
        // The Windows-style path loses its .exe ending and its backslash becomes a slash, while
        // the arguments pass through unchanged. The last argument, true, asks for standard error
        // to be merged into standard output.
        ExternalProgram::prepare(p, ExternalProgram::MediPortResponses,
                                 QStringLiteral("/pf/medidata\\mediPortAppl_R.exe"), {"a", "b"},
                                 QStringLiteral("/pf/medidata"), true);
        QCOMPARE(p.program(), QStringLiteral("/pf/medidata/mediPortAppl_R"));
        QCOMPARE(p.arguments(), QStringList({"a", "b"}));
        QCOMPARE(p.workingDirectory(), QStringLiteral("/pf/medidata"));
        QCOMPARE(p.processChannelMode(), QProcess::MergedChannels);

        // With both variables set, the given path is ignored. The launcher text is split like a
        // command line, so the quoted "x y" stays one argument, and the order becomes launcher
        // options, client path, client arguments.
        qputenv("VESK_MEDIPORT_RESPONSES", "/opt/client/resp");
        qputenv("VESK_MEDIPORT_LAUNCHER", "wine --debug \"x y\"");
        // The same QProcess is prepared a second time on purpose: the program, the arguments and
        // the channel mode of the first call must all be replaced.
        ExternalProgram::prepare(p, ExternalProgram::MediPortResponses, QStringLiteral("ignored.exe"),
                                 {"a"}, QString(), false);
        QCOMPARE(p.program(), QStringLiteral("wine"));
        QCOMPARE(p.arguments(), QStringList({"--debug", "x y", "/opt/client/resp", "a"}));
        QCOMPARE(p.processChannelMode(), QProcess::SeparateChannels);
        // The other variants keep their own keys.
        QCOMPARE(ExternalProgram::programPath(ExternalProgram::MediPortSend440,
                                              QStringLiteral("/b/medidata440\\mediPortAppl_v2.exe")),
                 QStringLiteral("/b/medidata440/mediPortAppl_v2"));
    }

    // Each row pairs the pieces handed to feed() with the records expected in total, including
    // what takeRest() returns at the end. Blanks around a record belong to it and are not trimmed.
    void readerKeepsUnfinishedRecords_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("several in one piece")
            << QStringList{" A SEMICOLON B SEMICOLON"} << QStringList{" A ", " B "};
        // The first piece completes "x " and leaves " RESPONSE_SA" waiting; the second piece
        // continues it, and the separator then ends the joined record.
        QTest::newRow("token split across pieces")
            << QStringList{"x SEMICOLON RESPONSE_SA", "VED : 3END a.xmlENDSEMICOLON"}
            << QStringList{"x ", " RESPONSE_SAVED : 3END a.xmlEND"};
        QTest::newRow("separator split across pieces")
            << QStringList{" A SEMI", "COLON B SEMICOLON"} << QStringList{" A ", " B "};
        // The two leading separators enclose nothing and give no records. " A" has no separator
        // after it, so it waits, is joined by " tail" and comes out through takeRest() as " A
        // tail".
        QTest::newRow("empty records dropped, rest kept to the end")
            << QStringList{"SEMICOLONSEMICOLON A", " tail"} << QStringList{" A tail"};
    }

    void readerKeepsUnfinishedRecords()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, records);
        MediPortOutput reader;
        QStringList got;
        for (const QString &p : pieces)
            got << reader.feed(p);
        const QString rest = reader.takeRest();
        if (!rest.isEmpty())
            got << rest;
        QCOMPARE(got, records);
        // takeRest() has to empty the reader as well as return the text, or a later feed() would
        // hand out the same text again.
        QVERIFY(reader.pending().isEmpty());
    }

    void ibm850AndTokenValues()
    {
        QVERIFY(Platform::mediPortCodec());
        // A hex escape in a C++ literal runs on over following hex digits, so each one below is
        // ended by a backslash, a blank or the closing quote.
        MediPortOutput reader;
        // 0x81 "ü", 0x84 "ä" and 0xE1 "ß" in IBM 850.
        QCOMPARE(reader.decode(QByteArray("Gr\x81\xe1 \x84")), QStringLiteral("Grüß ä"));
        const QString r = QStringLiteral(" RESPONSE_SAVED : 12END name.xmlEND");
        // In this record the number 12 stands between the marker and the first END, and the file
        // name between the first and the second END. The blank before the name is kept. A value
        // that is no number gives 0, and a marker that does not occur gives a null string.
        QCOMPARE(Platform::MediPortText::intAfter(r, QStringLiteral(" RESPONSE_SAVED : ")), 12);
        QCOMPARE(Platform::MediPortText::valueAfter(r, QStringLiteral("END"), 1), QStringLiteral(" name.xml"));
        QCOMPARE(Platform::MediPortText::intAfter(QStringLiteral(" X : abcEND"), QStringLiteral(" X : ")), 0);
        QVERIFY(Platform::MediPortText::valueAfter(r, QStringLiteral("MISSING")).isNull());
    }

    void fakeClientCommandLineAndSplitToken()
    {
        ClientFolder cf;
        QDir().mkpath(cf.folder.file(QStringLiteral("in")));
        cf.folder.write(QStringLiteral("in/resp_1.xml"), "<x/>");
        // GET_RESP goes out before the pause and ONSES_COUNT after it, so the token reaches the
        // reader in two halves and must come out as GET_RESPONSES_COUNT. The scenario variable is
        // unset here; the script is found in medidata, beside the client.
        cf.folder.write(QStringLiteral("medidata/fake_scenario.txt"),
                        "out  CONNECTION_SUCCESSFULL SEMICOLON GET_RESP\n"
                        "sleep 300\n"
                        "out ONSES_COUNT : 1ENDSEMICOLON\n"
                        "responses " + cf.folder.file(QStringLiteral("in")).toUtf8() + "\n");
        QProcess p;
        ExternalProgram::prepare(p, ExternalProgram::MediPortResponses,
                                 cf.folder.path() + "medidata\\mediPortAppl_R.exe", cf.responseArgs(),
                                 cf.folder.file(QStringLiteral("medidata")), true);
        int pieces = 0;
        const QStringList records = runAndRead(p, &pieces);
        // Without at least two deliveries the token would have arrived whole, and the checks below
        // would say nothing about joining.
        QVERIFY(pieces >= 2);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(records.contains(QStringLiteral(" GET_RESPONSES_COUNT : 1END")));
        QVERIFY(records.contains(QStringLiteral(" RESPONSE_SAVED : 1ENDresp_1.xmlEND")));
        QVERIFY(records.contains(QStringLiteral(" ALL_RESPONSES_DOWNLOADED ")));
        QVERIFY(QFile::exists(cf.folder.file(QStringLiteral("medidata/XMLresponses/received/resp_1.xml"))));

        QByteArray expected;
        for (const QString &a : cf.responseArgs())
            expected += a.toUtf8() + '\n';
        QCOMPARE(cf.folder.read(QStringLiteral("medidata/log_R/fake_args.txt")), expected);
        for (const char *log : {"Info.log", "Warning.log", "Error.log", "Debug.log", "Summary.log"})
            QVERIFY(QFile::exists(cf.folder.file(QStringLiteral("medidata/log_R/") + QLatin1String(log))));
    }

    void fakeClientFailures()
    {
        ClientFolder cf;
        // A wrong argument count is refused on stderr with exit code 2.
        const TestSupport::RunResult wrong = TestSupport::runProgram(cf.client, cf.responseArgs().mid(1));
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY(wrong.err.contains("FAKE_ERROR argument count"));

        // crash: the process breaks down after its output; ignore-term survives terminate().
        cf.folder.write(QStringLiteral("scenario.txt"), "out  CONNECTION_SUCCESSFULL SEMICOLON\ncrash\n");
        qputenv("VESK_FAKE_MEDIPORT_SCENARIO", cf.folder.file(QStringLiteral("scenario.txt")).toUtf8());
        QProcess p;
        ExternalProgram::prepare(p, ExternalProgram::MediPortResponses, cf.client, cf.responseArgs(),
                                 cf.folder.path(), true);
        // The record written before the crash must still be delivered, and nothing may follow it,
        // since the output ends with the separator.
        QCOMPARE(runAndRead(p), QStringList{QStringLiteral(" CONNECTION_SUCCESSFULL ")});
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);

        // Its output says that SIGTERM is ignored by now: on a loaded machine a fixed wait may
        // end before the stand-in got that far.
        cf.folder.write(QStringLiteral("scenario.txt"), "ignore-term\nout READY\nsleep 20000\n");
        QProcess stubborn;
        ExternalProgram::prepare(stubborn, ExternalProgram::MediPortResponses, cf.client,
                                 cf.responseArgs(), cf.folder.path(), true);
        stubborn.start();
        QVERIFY(stubborn.waitForStarted(5000));
        QByteArray said;
        // The output is collected because READY may arrive in parts. The loop also ends when the
        // process exits or stays silent for a minute, and the check below then reports what was
        // said.
        while (!said.contains("READY") && stubborn.waitForReadyRead(60000))
            said += stubborn.readAllStandardOutput();
        QVERIFY2(said.contains("READY"), said.constData());
        stubborn.terminate();
        // Still running after half a second means that SIGTERM had no effect; the script's long
        // sleep keeps the process from ending by itself meanwhile. kill() sends SIGKILL, which a
        // process cannot ignore.
        QVERIFY(!stubborn.waitForFinished(500));
        stubborn.kill();
        QVERIFY(stubborn.waitForFinished(5000));
    }
};

VESK_TEST(TestMediPort)
#include "tst_mediport.moc"
