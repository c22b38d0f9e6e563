// The files of patient data after their real writers ran: the XML requests in created/, their
// copies in transmitted/ and the archive of both programs, the invoice PDFs, memoryContent.txt,
// the client's sending log and a settings file made empty are their owner's only (0600), also
// where an older version left the file readable by all, and their folders are the owner's only.
#include "atomicwriter.h"
#include "filemoves.h"
#include "medidataclient.h"
#include "pinifile.h"
#include "pxsddata.h"
#include "pxsdwriter.h"
#include "savefile.h"
#include "sentrecord.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the permission bits with setuid, setgid and sticky, or -1 when stat fails, so a file that
// is not there can't pass for 0600.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The moving writers lay these bytes as the source and also pass them on as its expected content,
// so both uses must stay the same constant.
const QByteArray kRequest = "<?xml version=\"1.0\"?>\n<invoice:request amount=\"58.55\"/>\n";

// One writer: given the temporary folder, it writes its file and gives the path it wrote
// (empty when it failed). `target` is where its file goes, to lay an older file there first.
struct Writer
{
    // Relative to the temporary folder. The test compares it with the path `run` gives back, so
    // the two must name the same file.
    QString target;
    std::function<QString(const QString &dir)> run;
};

QString inFolder(const QString &dir, const QString &name)
{
    return QDir(dir).filePath(name);
}

// The chmod comes after the write, so the file is 0644 whatever the umask or the helper that wrote
// it. The chain stops with false at the first step that fails.
bool writeOld(const QString &path, const QByteArray &bytes)
{
    return QDir().mkpath(QFileInfo(path).path()) && TestSupport::writeFile(path, bytes)
           && ::chmod(QFile::encodeName(path).constData(), 0644) == 0;
}

// Built anew on each call: the data function takes only the keys, the test looks up one entry by
// its key. Some keys are also compared as literals in the two test functions, so a renamed key
// must be changed there too.
QHash<QString, Writer> writers()
{
    QHash<QString, Writer> w;
    w[QStringLiteral("XML request in created/ (practice)")] = {
        QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000002.xml"), [](const QString &dir) {
            const QString path = inFolder(dir, QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000002.xml"));
            QDir().mkpath(QFileInfo(path).path());
            QString message;
            return PXSDWriter::writeDocumentBytes(path, kRequest, true, &message) ? path : QString();
        }};
    // The same call as in the entry above but with false as the third argument, so that both
    // values of the flag are held to the same mode.
    w[QStringLiteral("XML request in created/, run of many (practice)")] = {
        QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000003.xml"), [](const QString &dir) {
            const QString path = inFolder(dir, QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000003.xml"));
            QDir().mkpath(QFileInfo(path).path());
            QString message;
            return PXSDWriter::writeDocumentBytes(path, kRequest, false, &message) ? path : QString();
        }};
    w[QStringLiteral("memoryContent.txt")] = {QStringLiteral("memoryContent.txt"), [](const QString &dir) {
        const QString old = QDir::currentPath();
        // The writer takes no path, so the current folder is moved to the temporary one for the
        // call and put back at once, since it belongs to the whole process. The call's success is
        // not seen here: a missing file fails the test's size check.
        QDir::setCurrent(dir);
        PXSDData::writeMemoryContentFile("ssn=7561234567897\n");
        QDir::setCurrent(old);
        return inFolder(dir, QStringLiteral("memoryContent.txt"));
    }};
    w[QStringLiteral("invoice PDF of the stored documents")] = {QStringLiteral("pdf/R_2.pdf"), [](const QString &dir) {
        QDir().mkpath(inFolder(dir, QStringLiteral("pdf")));
        const int fd = ::open(QFile::encodeName(inFolder(dir, QStringLiteral("pdf"))).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The writer gets an open folder and a bare name, not a path; 9 is the length of
        // "%PDF-1.4\n" without its closing zero byte.
        const bool ok = fd >= 0 && writeWholeFileAt(fd, "R_2.pdf", "%PDF-1.4\n", 9);
        if (fd >= 0)
            ::close(fd);
        return ok ? inFolder(dir, QStringLiteral("pdf/R_2.pdf")) : QString();
    }};
    w[QStringLiteral("copy for the client (transfer)")] = {QStringLiteral("medidata440/temp/R_2.xml"), [](const QString &dir) {
        const QString path = inFolder(dir, QStringLiteral("medidata440/temp/R_2.xml"));
        QDir().mkpath(QFileInfo(path).path());
        return P5::FileMoves::writeVerified(kRequest, path) ? path : QString();
    }};
    w[QStringLiteral("accepted into transmitted/ (transfer)")] = {QStringLiteral("sent/R_2_ID1.xml"), [](const QString &dir) {
        const QString source = inFolder(dir, QStringLiteral("created/R_2.xml"));
        // The source is laid at 0644 on purpose: a move that merely kept the source's mode would
        // fail the test.
        if (!writeOld(source, kRequest))
            return QString();
        QDir().mkpath(inFolder(dir, QStringLiteral("sent")));
        return P5::FileMoves::moveAccepted(source, QStringLiteral("ID1"), inFolder(dir, QStringLiteral("sent")),
                                           {{source, kRequest}});
    }};
    w[QStringLiteral("archived (transfer)")] = {QStringLiteral("archive/R_2_ID1.xml"), [](const QString &dir) {
        const QString source = inFolder(dir, QStringLiteral("sent/R_2_ID1.xml"));
        if (!writeOld(source, kRequest))
            return QString();
        QDir().mkpath(inFolder(dir, QStringLiteral("archive")));
        // The move reports only success, so the expected path is put together here; the file keeps
        // its name from sent/.
        return P5::FileMoves::moveToArchive(source, inFolder(dir, QStringLiteral("archive")))
                   ? inFolder(dir, QStringLiteral("archive/R_2_ID1.xml"))
                   : QString();
    }};
    w[QStringLiteral("placed into transmitted/ (practice)")] = {
        QStringLiteral("transmitted/Invoice_Orig_00000002_77.xml"), [](const QString &dir) {
            const QString source = inFolder(dir, QStringLiteral("created/Invoice_Orig_00000002.xml"));
            const QString target = inFolder(dir, QStringLiteral("transmitted/Invoice_Orig_00000002_77.xml"));
            if (!writeOld(source, kRequest))
                return QString();
            QDir().mkpath(QFileInfo(target).path());
            QString placed;
            // Returns the path the call reports, not `target`, because the two differ when the
            // name is taken: with ..._77.xml already there the report is ..._77-2.xml.
            return SentRecord::placeSentFile(source, kRequest, target, nullptr, &placed) ? placed : QString();
        }};
    w[QStringLiteral("sending log of the client (practice)")] = {QStringLiteral("medidata/log/send.log"), [](const QString &dir) {
        const QString log = inFolder(dir, QStringLiteral("medidata/log/send.log"));
        QDir().mkpath(QFileInfo(log).path());
        MediData::ClientRun run(log, MediData::ClientRun::Utf8Log);
        // The spy must exist before the start, or an early end would go unseen.
        QSignalSpy ended(&run, &MediData::ClientRun::ended);
        // A shell that echoes one line stands in for the client, so the log gets content without
        // any transmission.
        if (!run.start(Platform::ExternalProgram::MediPortSend, QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("echo 'TRANSMISSION;ID1;Invoice_Orig_00000002.xml'")}, dir))
            return QString();
        // wait() only sees a signal that comes after it is called, so an end already recorded is
        // checked first; otherwise the test would sit out the 20 seconds and fail.
        if (ended.isEmpty() && !ended.wait(20000))
            return QString();
        return log;
    }};
    w[QStringLiteral("settings file made empty")] = {QStringLiteral("vesk.ini"), [](const QString &dir) {
        const QString path = inFolder(dir, QStringLiteral("vesk.ini"));
        // Constructing the object is the whole action: nothing is set, yet the file must exist
        // afterwards.
        PIniFile ini(path);
        return path;
    }};
    return w;
}

} // namespace

class TestFileModes : public QObject
{
    Q_OBJECT

private slots:
    // Under 022 a file created with the common 0666 ends up as 0644 and is caught. A stricter
    // umask such as 077 would give 0600 by itself and hide a writer that sets no mode.
    void initTestCase() { ::umask(022); } // the usual desktop session

    // Ten writers give ten plain rows and eight with an older file, 18 in all.
    void writtenFilesAreTheOwnersOnly_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("olderFile");
        QStringList names = writers().keys();
        // QHash has no fixed order; sorting keeps the rows in the same order on every run.
        names.sort();
        for (const QString &name : qAsConst(names)) {
            QTest::addRow("%s", qPrintable(name)) << name << false;
            // A settings file that exists is only read, not made; an accepted file finds its
            // name in transmitted/ free (or it was sent before).
            if (name != QLatin1String("settings file made empty")
                && name != QLatin1String("accepted into transmitted/ (transfer)"))
                QTest::addRow("%s, over a readable one", qPrintable(name)) << name << true;
        }
    }
    void writtenFilesAreTheOwnersOnly()
    {
        QFETCH(QString, writer);
        QFETCH(bool, olderFile);
        // A fresh folder for each row, so no file of another writer can take a name or be mistaken
        // for this one's.
        QTemporaryDir dir;
        const Writer w = writers().value(writer);
        if (olderFile)
            QVERIFY(writeOld(inFolder(dir.path(), w.target), "alt\n"));
        const QString written = w.run(dir.path());
        QVERIFY2(!written.isEmpty(), qPrintable(writer));
        // A kept copy of an acceptance is never written over: the new one takes the next name.
        if (olderFile && writer == QLatin1String("placed into transmitted/ (practice)"))
            QCOMPARE(written, inFolder(dir.path(), w.target).chopped(4) + QStringLiteral("-2.xml"));
        else
            QCOMPARE(written, inFolder(dir.path(), w.target));
        // Without this a writer that made the file but put nothing in it would pass on its mode
        // alone.
        QVERIFY(QFileInfo(written).size() > 0 || writer == QLatin1String("settings file made empty"));
        // Compared as octal text, so a failure shows 644 rather than 420, and an extra setgid bit
        // would show as 2600.
        QCOMPARE(QString::number(modeOf(written), 8), QStringLiteral("600"));
    }
};

VESK_TEST(TestFileModes)
#include "tst_filemodes.moc"
