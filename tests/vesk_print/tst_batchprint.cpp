// The print helper's argument splitting, timeout and print command, in-process.
#include "batchprint.h"
#include "printcommand.h"

#include "testregistry.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

// Calls the print helper's functions directly, without starting the helper as a program. The
// splitting, timeout and argument slots are table driven: Qt Test runs each of them once per row
// of the _data slot with the same name. Splitting hands its paths to a callback, so the test can
// record them and print nothing. The last slot works on a real temporary folder with a command
// that does not exist, so no print command ever runs there.
class BatchPrintTest : public QObject
{
    Q_OBJECT

private slots:
    void splitting_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("paths");

        using L = QList<QByteArray>;
        // The text before the first semicolon is the folder, and each name closed by a semicolon
        // is put behind it: "c:/x/" and "a.pdf" give "c:/x/a.pdf".
        QTest::newRow("two names") << QByteArray("c:/x/;a.pdf;b.pdf;") << L{"c:/x/a.pdf", "c:/x/b.pdf"};
        QTest::newRow("no closing semicolon") << QByteArray("c:/x/;a.pdf") << L{};
        QTest::newRow("semicolon is the last character") << QByteArray("c:/x/;") << L{};
        QTest::newRow("no semicolon") << QByteArray("c:/x/a.pdf") << L{};
        QTest::newRow("no separator is added") << QByteArray("c:/x;a.pdf;") << L{"c:/xa.pdf"};
        QTest::newRow("text after the last semicolon is ignored") << QByteArray("d/;a;b") << L{"d/a"};
        // An empty name right after the folder counts as a name and yields the bare folder, so two
        // paths are expected here.
        QTest::newRow("empty name right after the folder") << QByteArray("c:/x/;;a;") << L{"c:/x/", "c:/x/a"};
        // Unlike the row before, the second of two semicolons behind a name does not close an
        // empty name; it becomes the first character of the next one, ";b".
        QTest::newRow("semicolon after a name starts the next name")
            << QByteArray("c:/x/;a;;b;") << L{"c:/x/a", "c:/x/;b"};
        QTest::newRow("empty folder text") << QByteArray(";a;") << L{"a"};
    }

    void splitting()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, paths);
        QList<QByteArray> printed;
        // Returning true reports the path as printed, so the count must equal the number of
        // recorded paths.
        const int count = BatchPrint::printAll(text, [&](const QByteArray &p) {
            printed.append(p);
            return true;
        });
        QCOMPARE(printed, paths);
        QCOMPARE(count, paths.size());
        // A file that was not printed (missing, unreadable) is not counted.
        QCOMPARE(BatchPrint::printAll(text, [](const QByteArray &) { return false; }), 0);
    }

    void timeout_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("empty") << qint64(0) << qint64(1);
        QTest::newRow("999999 bytes") << qint64(999999) << qint64(1);
        // The rows fit whole millions of bytes plus one: 999999 gives 0 + 1, 1000000 gives 1 + 1
        // and 2500000 gives 2 + 1 minutes.
        QTest::newRow("1000000 bytes") << qint64(1000000) << qint64(2);
        QTest::newRow("2500000 bytes") << qint64(2500000) << qint64(3);
    }

    void timeout()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, minutes);
        QCOMPARE(BatchPrint::printTimeoutMinutes(size), minutes);
    }

    void commandArguments_data()
    {
        QTest::addColumn<QByteArray>("commandTemplate");
        QTest::addColumn<QList<QByteArray>>("arguments");
        using L = QList<QByteArray>;
        // The blank and the semicolon in the path show that the template is split into words on
        // its own: the file must stay one argument.
        const QByteArray path("/tmp/a b;c.pdf");
        QTest::newRow("default") << QByteArray("lp %1") << L{"lp", path};
        QTest::newRow("without %1 the file is appended") << QByteArray("printer -q") << L{"printer", "-q", path};
        QTest::newRow("quoted program with blanks")
            << QByteArray("\"/opt/my printer/run\" -o x %1") << L{"/opt/my printer/run", "-o", "x", path};
        QTest::newRow("placeholder inside a word") << QByteArray("conv --file=%1") << L{"conv", "--file=" + path};
        QTest::newRow("empty template names no program") << QByteArray("  ") << L{};
    }

    void commandArguments()
    {
        QFETCH(QByteArray, commandTemplate);
        QFETCH(QList<QByteArray>, arguments);
        QCOMPARE(PrintCommand(commandTemplate).argumentsFor("/tmp/a b;c.pdf"), arguments);
    }

    void iniValue()
    {
        // The same key stands in an earlier section, and the lines end in CR LF with blanks round
        // the equals sign; neither the wrong section nor a stray CR may reach the result.
        const QByteArray ini = "[Login]\r\nPrintCommand = wrong\r\n[Desktop]\r\nOpenCommand = xdg-open %1\r\n"
                               "PrintCommand = lpr -P office %1\r\n";
        QCOMPARE(PrintCommand::iniValue(ini, "Desktop", "PrintCommand"), QByteArray("lpr -P office %1"));
        QVERIFY(PrintCommand::iniValue(ini, "Desktop", "Missing").isNull());
    }

    // Files that cannot be printed cost no wait; a command that cannot start counts as ended.
    void printFileWithoutPrinting()
    {
        QTemporaryDir dir;
        // The closing slash is needed because names are appended as they are; the bare folder also
        // serves below as a path that is not a file.
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        QFile f(dir.filePath(QStringLiteral("a.pdf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
        f.close();
        const PrintCommand missing("/nonexistent/printer %1");

        QElapsedTimer t;
        t.start();
        // With a tick of 2000 ms any wait would take at least 6000 ms.
        QVERIFY(!BatchPrint::printFile(folder + "missing.pdf", missing, 2000));
        QVERIFY(!BatchPrint::printFile(folder, missing, 2000));
        // The limit is half the shortest possible wait, which leaves a slow machine room without
        // hiding a wait.
        QVERIFY(t.elapsed() < 3000);

        // A command that cannot start prints nothing.
        QVERIFY(!BatchPrint::printFile(folder + "a.pdf", missing, 5));
    }
};

VESK_TEST(BatchPrintTest)
#include "tst_batchprint.moc"
