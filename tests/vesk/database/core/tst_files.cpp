// Folder listings, removal of temporary files and ending a helper program by name.
#include "files.h"

#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

// Exercises functions that act on the real file system and on running processes, using throwaway
// folders and a child process of its own. Each test sets up names that should be hit next to near
// misses that should be spared, calls the function and checks both groups. The slots share no
// members, but the current directory and the program folder are global and have to be put back by
// the test that changes them.
class TestFiles : public QObject
{
    Q_OBJECT
private slots:
    void listFiles()
    {
        TestSupport::TempProgramFolder folder;
        const QString dir = folder.path() + QStringLiteral("xml");
        // Besides plain files this makes a folder whose name ends in .xml and a hidden file;
        // neither may be listed.
        for (const char *name : {"b.xml", "A.xml", "a.XML", "c.txt", "sub.xml/inner.xml",
                                 ".hidden.xml", "Zahlung_Müller.xml"})
            QVERIFY(folder.write(QStringLiteral("xml/") + QString::fromUtf8(name), "x"));
        // Links are left out of the listing, whether their target exists, as here, or not, as in
        // the next line.
        QVERIFY(QFile::link(dir + QStringLiteral("/b.xml"), dir + QStringLiteral("/link.xml")));
        QVERIFY(QFile::link(dir + QStringLiteral("/fehlt.xml"), dir + QStringLiteral("/tot.xml")));
        // A named pipe is no file to read: opening it would wait for a writer.
        QCOMPARE(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.xml")).constData(), 0600), 0);

        const auto abs = [&dir](const char *name) -> QString {
            return dir + QLatin1Char('/') + QLatin1String(name);
        };
        // Built apart from abs, which reads its argument as Latin-1 and would garble the UTF-8 ü.
        const QString mueller = dir + QStringLiteral("/Zahlung_Müller.xml");
        // The ending is matched by case, so a.XML is missing. Capitals sort before small letters,
        // which puts Zahlung ahead of b.
        QCOMPARE(::listFiles(dir, QStringLiteral(".xml")),
                 QStringList({abs("A.xml"), mueller, abs("b.xml")}));
        // An empty ending lets every regular visible file through, and the trailing slash must not
        // be doubled in the results.
        QCOMPARE(::listFiles(dir + QLatin1Char('/'), QString()),
                 QStringList({abs("A.xml"), mueller, abs("a.XML"), abs("b.xml"), abs("c.txt")}));
        // The returned paths are built on the cleaned folder path, without the .. and . parts.
        QCOMPARE(::listFiles(dir + QStringLiteral("/../xml/."), QStringLiteral(".txt")),
                 QStringList({abs("c.txt")}));
        // The ending may be a whole name. The folder sub.xml ends in b.xml as well and stays out
        // because it is a folder.
        QCOMPARE(::listFiles(dir, QStringLiteral("b.xml")), QStringList({abs("b.xml")}));
        QCOMPARE(::listFiles(dir + QStringLiteral("/fehlt"), QString()), QStringList());
        QCOMPARE(::listFiles(folder.path() + QStringLiteral("xml/b.xml"), QString()),
                 QStringList());
    }

    void removeTempFiles()
    {
        TestSupport::TempProgramFolder folder;
        // A name goes if it starts with temp or ends in .tmp, in any case, even when it is hidden.
        const QStringList removed = {"temp1.txt", "TEMPORAER", "Temp", "a.tmp", "b.TMP", ".x.tmp"};
        // Near misses: temp inside the name, tmp at the start, a longer extension, and a folder
        // starting with temp, which stays with its contents.
        const QStringList kept
            = {"keep.txt", "tmp.keep", "atemp.txt", "x.tmpl", "tempdir/inner.txt"};
        for (const QString &name : removed + kept)
            QVERIFY(folder.write(name, "x"));

        QString path = folder.path();
        path.chop(1); // the missing "/" is added
        ::removeTempFiles(path);

        for (const QString &name : removed)
            QVERIFY2(!QFile::exists(folder.file(name)), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(folder.file(name)), qPrintable(name));
        ::removeTempFiles(folder.path() + QStringLiteral("fehlt")); // no folder: nothing happens
    }

    void removeTempFilesInAppFolder()
    {
        TestSupport::TempProgramFolder folder;
        const QStringList removed = {"temp000_.doc", "temp000_.xls", "temp_list.htm", "temp.pdf", "temp-3.pdf"};
        // The user's own files in the program folder stay, whatever they are called.
        const QStringList kept = {"vesk.ini", "Template.docx", "temp_brief.doc", "TEMP000_.DOC", "a.tmp"};
        for (const QString &name : removed + kept)
            QVERIFY(folder.write(name, "x"));
        const QString savedFolder = programFolder();
        const QString savedCurrent = QDir::currentPath();
        setProgramFolder(folder.path());
        ::removeTempFilesInAppFolder();
        // The call is expected to make the program folder the current directory, so this must be
        // read before the old directory is restored.
        const QString current = QDir::currentPath() + QLatin1Char('/');
        QDir::setCurrent(savedCurrent);
        setProgramFolder(savedFolder);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QFileInfo(current).canonicalFilePath(),
                 QFileInfo(folder.path()).canonicalFilePath());
        for (const QString &name : removed)
            QVERIFY2(!QFile::exists(folder.file(name)), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(folder.file(name)), qPrintable(name));
    }

    // A real process under a name of its own ends when asked by its Windows-style name.
    void killProcessByNameEndsARealProcess()
    {
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        if (sleep.isEmpty())
            QSKIP("no sleep program");
        TestSupport::TempProgramFolder folder;
        // The copy gets a name of its own so that the kill cannot hit other sleep processes on the
        // machine.
        const QString program = folder.file(QStringLiteral("veskSchlaf"));
        QVERIFY(QFile::copy(sleep, program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(sleep)));
        QProcess child;
        // 30 seconds is longer than the 10 second wait below, so a child that simply runs out
        // cannot pass for a killed one.
        child.start(program, {QStringLiteral("30")});
        QVERIFY(child.waitForStarted(5000));
        // Upper case and .EXE must both be ignored for this to match veskSchlaf.
        QVERIFY(::killProcessByName(QStringLiteral("VESKSCHLAF.EXE")));
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit); // ended by a signal
        // By now waitForFinished has collected the child, so no process of that name is left and
        // the answer must be false.
        QVERIFY(!::killProcessByName(QStringLiteral("veskSchlaf")));
    }
};

VESK_TEST(TestFiles)
#include "tst_files.moc"
