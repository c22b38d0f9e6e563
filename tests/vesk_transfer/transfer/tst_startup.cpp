// Start-up: the ten arguments and the defaults, the schema copy by name, and the program itself
// started on a program folder laid out as "make run" lays it out.
#include "startup.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

using P5::StartOptions;

namespace {

// Start-up is checked in three steps of growing size: the plain reading of an argument list, the
// schema copy between two temporary folders, and a run of the built program in its own process.
// tenArguments gives the first and the last test the same positional list, so the order proved on
// the parsed options is the order the real program is started with.
QStringList tenArguments(const QString &p, const QString &mode = QStringLiteral("SHOW_WINDOW"))
{
    // Position decides the meaning: the first test reads entry 2 back as programFolder, 5 as
    // createdFolder, 9 as settingsFile and 10 as version.
    return {mode, p, QStringLiteral("MediData"), QStringLiteral("de"), p + "/medidata440/XMLinvoices/created",
            p + "/medidata440/XMLinvoices/transmitted", p + "/medidata440/XMLinvoices/archive", p + "/praxis.db",
            p + "/vesk.ini", QStringLiteral("7.1")};
}

void touch(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestTransferStartup : public QObject
{
    Q_OBJECT
private slots:
    void argumentsOrDefaults()
    {
        QStringList args = QStringList{"vesk_transfer"} + tenArguments("/p");
        StartOptions o = P5::startOptions(args, "/x/work");
        QVERIFY(o.fromArguments);
        QCOMPARE(o.programFolder, QStringLiteral("/p"));
        QCOMPARE(o.createdFolder, QStringLiteral("/p/medidata440/XMLinvoices/created"));
        QCOMPARE(o.settingsFile, QStringLiteral("/p/vesk.ini"));
        QCOMPARE(o.version, QStringLiteral("7.1"));

        // Eleven and more: the first ten count.
        o = P5::startOptions(args + QStringList{"extra"}, "/x/work");
        QVERIFY(o.fromArguments);
        QCOMPARE(o.version, QStringLiteral("7.1"));

        // Nine: none of them counts.
        args.removeLast();
        // Without 7.1 nine arguments remain. /p and its folders are still in the list, yet the
        // paths below start with /x, so a short list is dropped whole and not filled up with
        // defaults.
        o = P5::startOptions(args, "/x/work");
        QVERIFY(!o.fromArguments);
        QCOMPARE(o.mode, QStringLiteral("SHOW_WINDOW"));
        // The default program folder is the parent of the folder passed in: /x/work gives /x, and
        // the other default paths hang below it.
        QCOMPARE(o.programFolder, QStringLiteral("/x"));
        QCOMPARE(o.target, QStringLiteral("MediData"));
        QCOMPARE(o.createdFolder, QStringLiteral("/x/medidata440/XMLinvoices/created"));
        QCOMPARE(o.archiveFolder, QStringLiteral("/x/medidata440/XMLinvoices/archive"));
        QCOMPARE(o.databaseFile, QStringLiteral("/x/praxis.db"));
        QCOMPARE(o.version, QStringLiteral("Testversion"));

        QCOMPARE(P5::schemaSourceFolder("/p/medidata440/XMLinvoices/created"), QStringLiteral("/p/medidata440/xsd_files"));
    }

    void schemasCopiedByNameNeverOverwritten()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("xsd_files"), target = dir.filePath("created");
        QDir().mkpath(source);
        QDir().mkpath(target);
        touch(source + "/a.xsd", "A");
        touch(source + "/B.XSD", "B");
        // No dot in this name, yet it is expected in the target: the match is on the ending xsd,
        // in either case, and note.txt falls out.
        touch(source + "/cxsd", "C");
        touch(source + "/note.txt", "N");
        // Present under another name and under one of the names: only the missing ones come.
        touch(target + "/a.xsd", "mine");
        // With these two the target holds three schema files, as many as the source offers. A
        // check by count would copy nothing; the check by name still finds B.XSD and cxsd missing.
        touch(target + "/other1.xsd", "1");
        touch(target + "/other2.xsd", "2");
        const QStringList lines = P5::copySchemaFiles(source, target);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.first().startsWith(QStringLiteral("XSD-Datei ERFOLGREICH kopiert: ")));
        QStringList present = QDir(target).entryList(QDir::Files);
        // sort() compares case-sensitively, which puts B.XSD ahead of a.xsd, whatever order the
        // folder listing used.
        present.sort();
        QCOMPARE(present, (QStringList{"B.XSD", "a.xsd", "cxsd", "other1.xsd", "other2.xsd"}));
        QFile mine(target + "/a.xsd");
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("mine"));
        // A missing target: each copy fails with its line, nothing else happens.
        const QStringList failed = P5::copySchemaFiles(source, dir.filePath("missing"));
        QCOMPARE(failed.size(), 3);
        QVERIFY(failed.first().startsWith(QStringLiteral("XSD-Datei konnte nicht kopiert werden: ")));
    }

    void programOpensOnAMakeRunFolder()
    {
        // The program folder as "make run" lays it out, with the program in vesk_transfer/.
        TestSupport::TempProgramFolder folder;
        const QString p = QDir(folder.path()).absolutePath();
        // cmake takes the -D values for a script only when they stand before -P.
        const TestSupport::RunResult layout = TestSupport::runProgram(
            QStringLiteral("cmake"),
            {"-DSOURCE_DIR=" + TestSupport::sourceDir(), "-DPROGRAM_FOLDER=" + p,
             "-DSHARED_DIR=" + TestSupport::sharedDir(), "-P",
             TestSupport::sourceDir() + "/cmake/LayoutProgramFolder.cmake"});
        QCOMPARE(layout.exitCode, 0);
        const QString program = p + "/vesk_transfer/vesk_transfer";
        QVERIFY(QFile::copy(QStringLiteral(VESK_TRANSFER_PROGRAM), program));
        QVERIFY(QDir().mkpath(p + "/medidata440/XMLinvoices/created"));
        QVERIFY(QDir().mkpath(p + "/medidata440/XMLinvoices/transmitted"));
        QFile::copy(TestSupport::sharedDir() + "/samples/xml/existing44_1.xml",
                    p + "/medidata440/XMLinvoices/created/a.xml");

        QProcess process;
        process.setProgram(program);
        process.setArguments(tenArguments(p));
        process.setWorkingDirectory(p + "/vesk_transfer");
        // setProcessEnvironment replaces the whole environment, so the system's is copied first
        // and one entry added; otherwise the program would lose its search paths.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start();
        QVERIFY(process.waitForStarted(10000));
        // The schemas arrive in both folders, and the window keeps running.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(p + "/medidata440/XMLinvoices/created/generalInvoiceRequest_440.xsd"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(p + "/medidata440/XMLinvoices/transmitted/xmldsig-core-schema.xsd"), 10000);
        // The extra 1.5 seconds catch a program that copies the schemas and then quits or crashes.
        QTest::qWait(1500);
        QCOMPARE(process.state(), QProcess::Running);
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        const QByteArray err = process.readAllStandardError();
        QVERIFY(err.contains(">>>>>>>> dirPath: "));
        // \xC3\x9C is the UTF-8 form of Ü. The literal is split because b and e are hex digits and
        // would be read as part of the escape.
        QVERIFY(!err.contains("ohne \xC3\x9C" "bergabe von Parametern"));
    }
};

VESK_TEST(TestTransferStartup)
#include "tst_startup.moc"
