// The one writer of whole files: a full disk, a write-protected file, a folder in the way, a link
// and a missing folder leave the old file whole and name the file; the verified copy and move; and
// no source of the suite writes a file past it.
#include "asnobody.h"
#include "atomicwriter.h"
#include "filesizelimit.h"
#include "inilines.h"
#include "ownerfiles.h"
#include "testregistry.h"
#include "testsupport.h"
#include "textcoding.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <fcntl.h>
#include <sys/file.h>

namespace {

// The ways a file is written through the writer, each returning success and the error text.
enum class Way { Whole, Stream, Chunks, TextCoding, Secret };

bool writeBy(Way way, const QString &path, const QByteArray &content, QString *error)
{
    switch (way) {
    case Way::Whole:
        return Platform::writeFileAtomically(path, content, error);
    case Way::Secret:
        return Platform::writeFileAtomically(path, content, error,
                                             Platform::AtomicWriter::Access::Secret);
    case Way::TextCoding:
        return TextCoding::writeAtomically(path, content, error);
    case Way::Stream: {
        // A stream ignores what its device says; the writer does not.
        Platform::AtomicWriter writer(path);
        if (!writer.open()) {
            *error = writer.errorString();
            return false;
        }
        QTextStream stream(&writer.device());
        stream << QString::fromLatin1(content);
        stream.flush();
        const bool ok = writer.commit();
        *error = writer.errorString();
        return ok;
    }
    case Way::Chunks: {
        Platform::AtomicWriter writer(path);
        bool ok = writer.open();
        for (int at = 0; ok && at < content.size(); at += 1000)
            ok = writer.write(content.mid(at, 1000));
        // commit() after a failed write still fails, and says why.
        ok = writer.commit() && ok;
        *error = writer.errorString();
        return ok;
    }
    }
    return false;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The permission bits of a path (-1 when it is missing).
int permissionsOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The mask of the usual desktop session for the length of a test: without it a test run under a
// strict mask would see owner-only files anyway.
class UsualMask
{
public:
    UsualMask() : m_old(::umask(022)) {}
    ~UsualMask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// The source with comments gone and the text of string and character literals blanked (their
// quotes stay), so that neither a comment nor a message is taken for code.
QString writerScanCode(const QString &source)
{
    QString out = source;
    enum { Code, Line, Block, String, Char } state = Code;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                state = Line;
                out[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = Block;
                out[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('"')) {
                state = String;
            } else if (c == QLatin1Char('\'') && !(i > 0 && out.at(i - 1).isDigit())) {
                state = Char;
            }
            break;
        case Line:
            if (c == QLatin1Char('\n'))
                state = Code;
            else
                out[i] = QLatin1Char(' ');
            break;
        case Block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case String:
        case Char:
            if (c == QLatin1Char('\\')) {
                out[i] = QLatin1Char(' ');
                if (i + 1 < out.size() && out.at(i + 1) != QLatin1Char('\n'))
                    out[++i] = QLatin1Char(' ');
            } else if (c == QLatin1Char(state == String ? '"' : '\'')) {
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char('x');
            }
            break;
        }
    }
    return out;
}

// The arguments of the call whose "(" is at `open`, split at the commas of their own level.
QStringList writerCallArguments(const QString &code, int open)
{
    QStringList args;
    int depth = 0;
    int start = open + 1;
    for (int i = open; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth == 0) {
                args << code.mid(start, i - start).simplified();
                return args;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            args << code.mid(start, i - start).simplified();
            start = i + 1;
        }
    }
    return args;
}

// Every place in the code of one file that makes or fills a file or a folder past the owner-only
// writers, as "<kind>" per finding (the line in `lines`): files opened for writing (QFile and the
// like; a QBuffer, a process or a socket is no file), files created by the system call with
// another mode than 0600, folders made with another mode than 0700 or past makeOwnerOnlyPath,
// copies and renames (they keep the source's permissions), and the C and C++ file streams,
// QSaveFile and pictures saved straight into a file.
QStringList writersIn(const QString &code, const QString &declarations, QStringList *lines)
{
    QStringList found;
    auto add = [&](const QString &kind, int at) {
        found << kind;
        lines->append(QString::number(code.leftRef(at).count(QLatin1Char('\n')) + 1));
    };
    const QRegularExpression call(QStringLiteral(
        "(?:\\b(\\w+)\\s*(?:\\((?:[^()]|\\([^()]*\\))*\\))?\\s*(\\.|->)\\s*|(\\bQFile|\\bQDir|\\bstd)?\\s*(::)\\s*|\\b)"
        "(open|openat|creat|fopen|freopen|mkdir|mkdirat|mkpath|rename|renameat|renameat2|renameOver|copy|save)\\s*\\("));
    const QRegularExpression writeMode(
        QStringLiteral("\\b(WriteOnly|ReadWrite|Append|Truncate|NewOnly|O_CREAT|O_WRONLY|O_RDWR)\\b"));
    auto it = call.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString object = m.captured(1);
        const bool member = !m.captured(2).isEmpty();
        const QString scope = m.captured(3);
        const bool scoped = !m.captured(4).isEmpty();
        const QString name = m.captured(5);
        const int at = m.capturedStart(5);
        // A declaration or definition of a function of that name is no call.
        const QString before = code.mid(qMax(0, m.capturedStart() - 40), m.capturedStart() - qMax(0, m.capturedStart() - 40));
        if (!member && !scoped
            && QRegularExpression(QStringLiteral("(\\bbool|\\bint|\\bvoid|\\bFILE\\s*\\*|\\bQString|::)\\s*$")).match(before).hasMatch())
            continue;
        const QStringList args = writerCallArguments(code, m.capturedEnd() - 1);
        const QString all = args.join(QLatin1Char(','));
        if (name == QLatin1String("open") || name == QLatin1String("openat") || name == QLatin1String("creat")) {
            if (name == QLatin1String("creat")) {
                add(QStringLiteral("create"), at);
                continue;
            }
            if (!writeMode.match(all).hasMatch())
                continue;
            if (all.contains(QLatin1String("O_CREAT")) || all.contains(QLatin1String("O_WRONLY")) || all.contains(QLatin1String("O_RDWR"))) {
                // The system call: a new file must be the owner's only.
                if (all.contains(QLatin1String("O_CREAT")) && args.last() != QLatin1String("0600"))
                    add(QStringLiteral("create with mode ") + args.last(), at);
                continue;
            }
            if (!member)
                continue;
            // The object's declared type: buffers, processes and sockets are no files.
            const QRegularExpression declared(
                QStringLiteral("\\b(QBuffer|QProcess|QTcpSocket|QLocalSocket|QSslSocket|AtomicWriterDevice)\\b[^;(){}]*\\b%1\\b").arg(object));
            if (object.isEmpty() || declared.match(declarations).hasMatch())
                continue;
            add(QStringLiteral("open for writing"), at);
        } else if (name == QLatin1String("fopen") || name == QLatin1String("freopen")) {
            if (!member)
                add(QStringLiteral("fopen"), at);
        } else if (name == QLatin1String("mkdir") || name == QLatin1String("mkdirat")
                   || name == QLatin1String("mkpath")) {
            // The system call with 0700 is what makeOwnerOnlyPath does; QDir's make 0777 - umask.
            if (!member && args.size() >= 2 && args.last() == QLatin1String("0700"))
                continue;
            add(QStringLiteral("make folder"), at);
        } else if (name.startsWith(QLatin1String("rename"))) {
            if (member && object != QLatin1String("QDir") && !declarations.contains(
                                  QRegularExpression(QStringLiteral("\\bQ(Dir|File)\\b[^;(){}]*\\b%1\\b").arg(object))))
                continue;
            add(QStringLiteral("rename"), at);
        } else if (name == QLatin1String("copy")) {
            if (scope == QLatin1String("QFile"))
                add(QStringLiteral("copy"), at);
        } else if (name == QLatin1String("save")) {
            // A picture saved into a file: the first argument names the file, the second is the
            // format. A QBuffer given by address is no file.
            if (args.size() >= 2 && args.at(1).startsWith(QLatin1Char('"'))
                && !args.at(0).startsWith(QLatin1Char('&')))
                add(QStringLiteral("picture saved into a file"), at);
        }
    }
    for (const char *stream : {"ofstream", "fstream", "QSaveFile", "QPdfWriter"}) {
        const QRegularExpression type(QStringLiteral("\\b%1\\b").arg(QLatin1String(stream)));
        auto t = type.globalMatch(code);
        while (t.hasNext()) {
            const auto m = t.next();
            add(QLatin1String(stream), m.capturedStart());
        }
    }
    return found;
}

} // namespace

class TestAtomicWriter : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("size");
        // Under and over the 16 KB a buffered device keeps until its final flush.
        for (int size : {3000, 40000}) {
            QTest::addRow("whole %d", size) << int(Way::Whole) << size;
            QTest::addRow("stream %d", size) << int(Way::Stream) << size;
            QTest::addRow("chunks %d", size) << int(Way::Chunks) << size;
            QTest::addRow("text coding %d", size) << int(Way::TextCoding) << size;
            QTest::addRow("secret %d", size) << int(Way::Secret) << size;
        }
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, way);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vesk.ini"));
        const QByteArray old = "[XML-Dateien]\r\nPrefix = Praxis\r\n";
        QVERIFY(TestSupport::writeFile(path, old));
        const QByteArray content(size, 'n');
        QString error;
        bool written = true;
        {
            const TestSupport::FileSizeLimit full(rlim_t(size / 2));
            QVERIFY(full.isSet());
            written = writeBy(Way(way), path, content, &error);
        }
        QVERIFY(!written);
        QCOMPARE(TestSupport::readFile(path), old);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("vesk.ini")});
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("grösser als erlaubt")), qPrintable(error));

        // With room again the same write goes through.
        QVERIFY(writeBy(Way(way), path, content, &error));
        QCOMPARE(TestSupport::readFile(path), content);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("vesk.ini")});
    }

    // A secret file replaced in place (its folder takes no new file) whose writing fails after
    // part of it was overwritten: the message never says the old file stays unless it does.
    void failedInPlaceWriteSaysWhatIsLeft()
    {
        if (!TestSupport::AsNobody::available())
            QSKIP("needs root with a user nobody, or a user whose permissions count");
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
        const QString path = dir.filePath(QStringLiteral("pwd"));
        const QByteArray old(20000, 'o');
        QVERIFY(TestSupport::writeFile(path, old));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(TestSupport::AsNobody::handOver(path));
        QString error;
        bool written = true;
        {
            TestSupport::AsNobody nobody;
            QVERIFY(nobody.isActive());
            const TestSupport::FileSizeLimit full(5000); // the write stops after 5000 bytes
            QVERIFY(full.isSet());
            written = Platform::writeFileAtomically(path, QByteArray(10000, 'n'), &error,
                                                    Platform::AtomicWriter::Access::Secret);
        }
        QVERIFY(!written);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("pwd")});
        const QByteArray now = TestSupport::readFile(path);
        if (now == old) {
            QVERIFY2(error.contains(QStringLiteral("bleibt unverändert")), qPrintable(error));
        } else {
            QVERIFY2(!error.contains(QStringLiteral("unverändert")), qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("unvollständig")) && error.contains(QDir::toNativeSeparators(path)),
                     qPrintable(error));
        }
        // With room again the old content is written back by the next save.
        TestSupport::AsNobody nobody;
        QVERIFY(Platform::writeFileAtomically(path, old, &error, Platform::AtomicWriter::Access::Secret));
        nobody.restore();
        QCOMPARE(TestSupport::readFile(path), old);
    }

    // What is in the way of a write: the old state stays and the reason is named.
    void refusedTargets_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("write-protected file") << "readonly" << "schreibgeschützt";
        QTest::newRow("folder of the name") << "folder" << "Ordner";
        QTest::newRow("missing folder") << "missing" << "Ordner existiert nicht";
        QTest::newRow("no file name") << "empty" << "Kein Dateiname";
    }
    void refusedTargets()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("pkonto"));
        if (setup == QLatin1String("readonly")) {
            QVERIFY(TestSupport::writeFile(path, "alt"));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        } else if (setup == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (setup == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("fehlt/pkonto"));
        } else {
            path.clear();
        }
        QString error;
        QVERIFY(!Platform::writeFileAtomically(path, "neu", &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        if (setup == QLatin1String("readonly")) {
            QCOMPARE(TestSupport::readFile(path), QByteArray("alt"));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        if (setup == QLatin1String("folder"))
            QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(filesIn(dir.path()), setup == QLatin1String("readonly")
                                          ? QStringList{QStringLiteral("pkonto")}
                                          : QStringList());
    }

    // A link stays a link: the file it names is written, its owner's only; a program file
    // replaced keeps its permissions; a secret one is its owner's only.
    void linksAndPermissions()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("shared/vesk.ini"));
        QVERIFY(TestSupport::writeFile(real, "alt"));
        const QString link = dir.filePath(QStringLiteral("vesk.ini"));
        QVERIFY(QFile::link(real, link));
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(Platform::writeFileAtomically(link, "neu"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(TestSupport::readFile(real), QByteArray("neu"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        // A program file keeps what it had.
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(Platform::writeFileAtomically(link, "neu", nullptr,
                                              Platform::AtomicWriter::Access::Shared));
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);

        const QString secret = dir.filePath(QStringLiteral("pwd"));
        QVERIFY(TestSupport::writeFile(secret, "alt"));
        QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(Platform::writeFileAtomically(secret, "neu", nullptr,
                                              Platform::AtomicWriter::Access::Secret));
        QCOMPARE(::stat(QFile::encodeName(secret).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // Patient data is its owner's only whichever way it is written: whole (new, over a file an
    // older version left readable, over an owner-only one), through a stream, copied, moved,
    // renamed, appended to or rewritten line by line.
    // Two program folders whose settings file is a link to one shared file: a save through the
    // link locks the folder the writer replaces the file in, the one a save of the file itself
    // locks, so the two never write over each other's keys.
    void saveLockThroughALinkIsTheTargetsLock()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("shared")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("workstation")));
        const QString shared = dir.filePath(QStringLiteral("shared/vesk.ini"));
        const QString link = dir.filePath(QStringLiteral("workstation/vesk.ini"));
        QVERIFY(TestSupport::writeFile(shared, "[A]\nx=1\n"));
        QVERIFY(QFile::link(shared, link));
        QCOMPARE(Platform::AtomicWriter::targetOf(link), QFileInfo(shared).canonicalFilePath());
        const auto lockedElsewhere = [](const QString &folder) {
            const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
            if (fd < 0)
                return false;
            const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
            return busy;
        };
        {
            IniLine::SaveLock lock(link);
            QVERIFY(lock.isHeld());
            QVERIFY(lockedElsewhere(dir.filePath(QStringLiteral("shared"))));
            QVERIFY(!lockedElsewhere(dir.filePath(QStringLiteral("workstation"))));
        }
        QVERIFY(!lockedElsewhere(dir.filePath(QStringLiteral("shared"))));
    }

    void ownerOnlyFiles_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("before"); // the target's mode before, -1: no target
        for (const char *way : {"whole", "stream", "copy", "move", "rename", "append", "truncate",
                                "new only"}) {
            for (int before : {-1, 0644, 0600}) {
                if (before != -1 && (QByteArray(way) == "rename" || QByteArray(way) == "new only"))
                    continue; // they never replace a file
                QTest::addRow("%s, %s", way,
                              before == -1 ? "new" : before == 0644 ? "over 0644" : "over 0600")
                    << QString::fromLatin1(way) << before;
            }
        }
    }
    void ownerOnlyFiles()
    {
        QFETCH(QString, way);
        QFETCH(int, before);
        const UsualMask mask;
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("created/Rechnung_00000123.xml"));
        const QString target = dir.filePath(QStringLiteral("transmitted/Rechnung_00000123_77.xml"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("transmitted"))));
        // The source as an older version left it: readable by all.
        QVERIFY(TestSupport::writeFile(source, "<request/>"));
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                  | QFile::ReadOther));
        if (before != -1) {
            QVERIFY(TestSupport::writeFile(target, "alt\n"));
            QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(before)) == 0);
        }
        QString error;
        bool ok = false;
        if (way == QLatin1String("whole")) {
            ok = Platform::writeFileAtomically(target, "<request/>", &error);
        } else if (way == QLatin1String("stream")) {
            Platform::AtomicWriter writer(target);
            ok = writer.open();
            QTextStream stream(&writer.device());
            stream << "<request/>";
            stream.flush();
            ok = ok && writer.commit();
        } else if (way == QLatin1String("copy")) {
            ok = Platform::copyFileVerified(source, target, &error);
        } else if (way == QLatin1String("move")) {
            ok = Platform::moveFileVerified(source, target, &error);
        } else if (way == QLatin1String("rename")) {
            ok = Platform::renameOwnerOnly(source, target);
        } else {
            QFile file(target);
            const QIODevice::OpenMode mode = way == QLatin1String("append") ? QIODevice::Append
                                             : way == QLatin1String("truncate")
                                                 ? QIODevice::WriteOnly | QIODevice::Truncate
                                                 : QIODevice::WriteOnly | QIODevice::NewOnly;
            ok = Platform::openOwnerOnly(file, mode) && file.write("Zeile\n") == 6 && file.flush();
            // The file keeps its name for whoever reads it back (a validator, a viewer).
            QCOMPARE(file.fileName(), target);
        }
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(QString::number(permissionsOf(target), 8), QStringLiteral("600"));
        if (way == QLatin1String("append"))
            QCOMPARE(TestSupport::readFile(target), QByteArray(before == -1 ? "Zeile\n" : "alt\nZeile\n"));
        // Nothing else is left beside it.
        QCOMPARE(filesIn(dir.filePath(QStringLiteral("transmitted"))),
                 QStringList{QStringLiteral("Rechnung_00000123_77.xml")});
    }

    // What the owner-only openings refuse: a file that exists for "new only", a rename onto a
    // file that exists (both stay as they were), a file in a folder that is missing.
    void ownerOnlyRefusals()
    {
        QTemporaryDir dir;
        const QString taken = dir.filePath(QStringLiteral("Praesenzliste.txt"));
        QVERIFY(TestSupport::writeFile(taken, "alt"));
        QFile file(taken);
        QVERIFY(!Platform::openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::NewOnly));
        QCOMPARE(TestSupport::readFile(taken), QByteArray("alt"));
        const QString other = dir.filePath(QStringLiteral("other.txt"));
        QVERIFY(TestSupport::writeFile(other, "neu"));
        QVERIFY(!Platform::renameOwnerOnly(other, taken));
        QCOMPARE(TestSupport::readFile(taken), QByteArray("alt"));
        QFile missing(dir.filePath(QStringLiteral("fehlt/log.txt")));
        QVERIFY(!Platform::openOwnerOnly(missing, QIODevice::Append));
        QVERIFY(!missing.errorString().isEmpty());
    }

    // The folders a program makes for its files are its owner's only; a folder that exists
    // keeps its permissions. Program files of an update get the usual permissions.
    void ownerOnlyFoldersAndSharedFiles()
    {
        const UsualMask mask;
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString deep = dir.filePath(QStringLiteral("medidata/XMLinvoices/created"));
        QVERIFY(Platform::makeOwnerOnlyPath(deep));
        QVERIFY(Platform::makeOwnerOnlyPath(deep)); // there already
        for (const QString &folder : {dir.filePath(QStringLiteral("medidata")),
                                      dir.filePath(QStringLiteral("medidata/XMLinvoices")), deep})
            QCOMPARE(QString::number(permissionsOf(folder), 8), QStringLiteral("700"));
        QCOMPARE(QString::number(permissionsOf(dir.path()), 8), QStringLiteral("755"));
        QVERIFY(Platform::makeOwnerOnlyFolder(dir.filePath(QStringLiteral("xml_log"))));
        QCOMPARE(QString::number(permissionsOf(dir.filePath(QStringLiteral("xml_log"))), 8), QStringLiteral("700"));
        QVERIFY(!Platform::makeOwnerOnlyFolder(dir.filePath(QStringLiteral("xml_log"))));
        QVERIFY(!Platform::makeOwnerOnlyFolder(dir.filePath(QStringLiteral("a/b"))));

        const QString program = dir.filePath(QStringLiteral("vesk_transfer"));
        QVERIFY(Platform::writeFileAtomically(program, "#!/bin/sh\n", nullptr,
                                              Platform::AtomicWriter::Access::Shared));
        QCOMPARE(QString::number(permissionsOf(program), 8), QStringLiteral("644"));
    }

    // An abandoned writer leaves nothing behind; the target is untouched until commit().
    void cancelLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("billopt"));
        QVERIFY(TestSupport::writeFile(path, "alt"));
        {
            Platform::AtomicWriter writer(path);
            QVERIFY(writer.open());
            QVERIFY(writer.write("neu"));
            QCOMPARE(TestSupport::readFile(path), QByteArray("alt"));
        }
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("billopt")});
        QCOMPARE(TestSupport::readFile(path), QByteArray("alt"));
        // Never opened: commit() fails and says so.
        Platform::AtomicWriter unopened(path);
        QVERIFY(!unopened.commit());
        QVERIFY(!unopened.errorString().isEmpty());
    }

    // A move writes and reads back the copy before it removes the source: on a full disk the
    // source stays and an archived file of the name stays whole.
    void verifiedMove_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("full");
        QTest::newRow("new target") << false << false;
        QTest::newRow("replaced target") << true << false;
        QTest::newRow("new target, full disk") << false << true;
        QTest::newRow("replaced target, full disk") << true << true;
    }
    void verifiedMove()
    {
        QFETCH(bool, targetExists);
        QFETCH(bool, full);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("transmitted/r1_ID7.xml"));
        const QString to = dir.filePath(QStringLiteral("archive/r1_ID7.xml"));
        const QByteArray sent(5000, 'x');
        QVERIFY(TestSupport::writeFile(from, sent));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("archive"))));
        if (targetExists)
            QVERIFY(TestSupport::writeFile(to, "archiviert"));
        QString error;
        bool moved = false;
        {
            const TestSupport::FileSizeLimit limit(full ? 1000 : RLIM_INFINITY);
            moved = Platform::moveFileVerified(from, to, &error);
        }
        QCOMPARE(moved, !full);
        if (full) {
            QCOMPARE(TestSupport::readFile(from), sent);
            QCOMPARE(QFileInfo::exists(to), targetExists);
            if (targetExists)
                QCOMPARE(TestSupport::readFile(to), QByteArray("archiviert"));
            QVERIFY2(error.contains(QDir::toNativeSeparators(to)), qPrintable(error));
        } else {
            QVERIFY(!QFileInfo::exists(from));
            QCOMPARE(TestSupport::readFile(to), sent);
        }
        QCOMPARE(filesIn(dir.filePath(QStringLiteral("archive"))),
                 QFileInfo::exists(to) ? QStringList{QStringLiteral("r1_ID7.xml")} : QStringList());

        // A source that cannot be read is named and nothing is made.
        QVERIFY(!Platform::copyFileVerified(dir.filePath(QStringLiteral("fehlt.xml")),
                                            dir.filePath(QStringLiteral("neu.xml")), &error));
        QVERIFY(error.contains(QStringLiteral("fehlt.xml")));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("neu.xml"))));
    }

    // A move onto the source itself is refused and the file kept: through a folder linked to the
    // source's (the archive a link to the transmitted folder), a link in the target's place, a
    // second hard link, or the same file written another way.
    void moveOntoItselfRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("linked folder") << "folder";
        QTest::newRow("link to the file") << "link";
        QTest::newRow("hard link") << "hard";
        QTest::newRow("same path another way") << "dots";
    }
    void moveOntoItselfRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("transmitted/r1_ID7.xml"));
        const QByteArray sent(5000, 'x');
        QVERIFY(TestSupport::writeFile(from, sent));
        QString to;
        if (kind == QLatin1String("folder")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("transmitted")), dir.filePath(QStringLiteral("archive"))));
            to = dir.filePath(QStringLiteral("archive/r1_ID7.xml"));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("archive"))));
            to = dir.filePath(QStringLiteral("archive/r1_ID7.xml"));
            QVERIFY(QFile::link(from, to));
        } else if (kind == QLatin1String("hard")) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("archive"))));
            to = dir.filePath(QStringLiteral("archive/r1_ID7.xml"));
            QCOMPARE(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
        } else {
            to = dir.filePath(QStringLiteral("transmitted/../transmitted/./r1_ID7.xml"));
        }
        QString error;
        QVERIFY(!Platform::moveFileVerified(from, to, &error));
        QCOMPARE(TestSupport::readFile(from), sent);
        QCOMPARE(TestSupport::readFile(to), sent);
        QVERIFY2(error.contains(QDir::toNativeSeparators(from)) && error.contains(QStringLiteral("dieselbe Datei")),
                 qPrintable(error));
        if (kind == QLatin1String("link"))
            QVERIFY(QFileInfo(to).isSymLink());
    }

    // A folder that cannot be synced after the rename: the rename is taken back, so the failed
    // write leaves the old file under its name (a new file is not there), as the message says
    // and as every caller's "nicht gespeichert" says; no second name or temporary file is left.
    void failedFolderSyncKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("file replaced") << true;
        QTest::newRow("new file") << false;
    }
    void failedFolderSyncKeepsTheOldFile()
    {
        QFETCH(bool, existed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vesk.ini"));
        if (existed)
            QVERIFY(TestSupport::writeFile(path, "alt"));
        const Platform::FolderSync before = Platform::setFolderSync([](int) { return EIO; });
        QString error;
        const bool written = Platform::writeFileAtomically(path, "neu", &error);
        Platform::setFolderSync(before);
        QVERIFY(!written);
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)) && error.contains(QStringLiteral("Ein- oder Ausgabefehler"))
                     && error.contains(QStringLiteral("nicht geschrieben werden"))
                     && !error.contains(QStringLiteral("neuen Inhalt")),
                 qPrintable(error));
        if (existed) {
            QCOMPARE(TestSupport::readFile(path), QByteArray("alt"));
            QVERIFY2(error.contains(QStringLiteral("bleibt unverändert")), qPrintable(error));
            QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("vesk.ini")});
        } else {
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY2(error.contains(QStringLiteral("nicht angelegt")), qPrintable(error));
            QCOMPARE(filesIn(dir.path()), QStringList());
        }
        // With the folder synced again the same write goes through, and leaves no second name.
        QVERIFY(Platform::writeFileAtomically(path, "neu", &error));
        QCOMPARE(TestSupport::readFile(path), QByteArray("neu"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("vesk.ini")});
    }

    // Every file of the suite is written through the one writer: a QSaveFile commits a file
    // whose last buffered bytes never reached the disk.
    void noOtherWriterInTheSources()
    {
        const QString self = QFileInfo(QStringLiteral(__FILE__)).fileName();
        QStringList found;
        for (const char *folder : {"platform", "vesk", "vesk_transfer", "vesk_validator",
                                   "vesk_card", "vesk_print", "tests", "fuzz"}) {
            QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (QFileInfo(path).fileName() == self)
                    continue;
                if (TestSupport::readFile(path).contains("QSaveFile"))
                    found << path.mid(TestSupport::sourceDir().size() + 1);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // No file of the suite is written, appended to, copied or renamed, nor a folder made, past the
    // owner-only writers (the atomic writer, openOwnerOnly, renameOwnerOnly, makeOwnerOnlyPath):
    // each source is read as code (comments and texts left out) and every call that makes or
    // fills a file or a folder is found. What remains is listed here with the reason it may.
    void noWriterAroundTheOwnerOnlyOnes()
    {
        // The writers themselves.
        const QStringList writers{QStringLiteral("platform/core/atomicwriter.cpp"),
                                  QStringLiteral("platform/core/ownerfiles.cpp")};
        // file -> the kinds found there and how many of each may be.
        const QHash<QString, QHash<QString, int>> allowed{
            // The backups: files made owner-only by the system call, the database's own copies
            // (owner-only as the database) and the restore's renames of them.
            {QStringLiteral("vesk/backup/core/databasesnapshot.cpp"), {{"copy", 2}}},
            {QStringLiteral("vesk/backup/core/foldercontainer.cpp"),
             {{"copy", 2}, {"open for writing", 2}, {"rename", 5}}},
            {QStringLiteral("vesk/backup/widgets/backupactions.cpp"), {{"rename", 1}}},
            // Renames of the owner-only temporary files written just before.
            {QStringLiteral("vesk/base/core/savefile.cpp"), {{"rename", 3}}},
            {QStringLiteral("vesk/settings/passwordchange.cpp"), {{"rename", 3}}},
            // A file renamed within its folder keeps what it had.
            {QStringLiteral("vesk/database/core/pdftext.cpp"), {{"rename", 1}}},
            {QStringLiteral("vesk/finance/core/receiptrenaming.cpp"), {{"rename", 1}}},
            // Published lists, tariffs and schemas, and the program files of an update: no
            // patient's data, and other users of the machine may run the programs.
            {QStringLiteral("vesk/catalogue/core/taxpointupdate.cpp"), {{"copy", 1}, {"rename", 1}}},
            {QStringLiteral("vesk/update/core/listupdate.cpp"), {{"copy", 1}}},
            {QStringLiteral("vesk/update/core/tariffreplacement.cpp"), {{"rename", 3}}},
            {QStringLiteral("vesk/update/core/updatepackage.cpp"), {{"make folder", 5}, {"rename", 9}}},
            {QStringLiteral("vesk/update/widgets/updatewindows.cpp"), {{"copy", 1}}},
            {QStringLiteral("vesk_transfer/transfer/startup.cpp"), {{"copy", 1}}},
            {QStringLiteral("vesk/tariffbuild/buildfiles.cpp"), {{"make folder", 1}, {"rename", 3}}},
            {QStringLiteral("vesk/tariffbuild/sampletariffbuilder.cpp"), {{"copy", 1}, {"rename", 1}}},
            {QStringLiteral("vesk/tariffbuild/tariffschema.cpp"), {{"make folder", 1}}},
            {QStringLiteral("vesk/tariffbuild/tarmedcomponentlists.cpp"), {{"make folder", 1}, {"rename", 1}}},
            {QStringLiteral("vesk/tariffbuild/tarmeddatabase.cpp"), {{"make folder", 1}}},
            {QStringLiteral("vesk/tariffbuild/tarmedlists.cpp"), {{"make folder", 1}}},
        };
        QStringList found;
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        for (const char *folder : {"platform", "vesk", "vesk_transfer", "vesk_validator", "vesk_card", "vesk_print"}) {
            QDirIterator it(root + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString name = path.mid(root.size());
                if (writers.contains(name))
                    continue;
                const QString code = writerScanCode(QString::fromUtf8(TestSupport::readFile(path)));
                // The declarations of the members a .cpp file uses are in its header.
                QString declarations = code;
                const QString header = path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".h");
                if (path.endsWith(QLatin1String(".cpp")) && QFileInfo::exists(header))
                    declarations += writerScanCode(QString::fromUtf8(TestSupport::readFile(header)));
                QStringList lines;
                const QStringList kinds = writersIn(code, declarations, &lines);
                QHash<QString, int> count;
                for (const QString &kind : kinds)
                    ++count[kind];
                for (int i = 0; i < kinds.size(); ++i) {
                    if (count.value(kinds.at(i)) > allowed.value(name).value(kinds.at(i)))
                        found << name + QLatin1Char(':') + lines.at(i) + QStringLiteral(": ") + kinds.at(i);
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // The scan itself: what it must find and what it must leave.
        QStringList lines;
        const QString sample = writerScanCode(QStringLiteral(
            "QFile log(p); if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {}\n"
            "QBuffer rows(&b); rows.open(QIODevice::WriteOnly);\n"
            "// log.open(QIODevice::Append) in a comment\n"
            "msg(\"file.open(QIODevice::WriteOnly)\");\n"
            "QDir().mkpath(folder); QFile::copy(a, b); std::rename(a, b);\n"
            "int fd = ::open(p, O_WRONLY | O_CREAT, 0644); int ok = ::open(p, O_WRONLY | O_CREAT, 0600);\n"
            "view->pageImage(view->currentPage()).save(path, \"PNG\"); image.save(&buffer, \"PNG\");\n"
            "std::ofstream out(path); FILE *f = fopen(path, \"w\");\n"));
        QCOMPARE(writersIn(sample, sample, &lines),
                 (QStringList{"open for writing", "make folder", "copy", "rename", "create with mode 0644",
                              "picture saved into a file", "fopen", "ofstream"}));
    }

    // Nor does a printer write a file straight into its target (a full stick would leave a cut
    // PDF): only Platform::FilePrint names the printer's file, and every window that runs a print
    // dialog (which offers "print to file") puts what it printed in place through it.
    void noPrintingStraightIntoAFile()
    {
        // Dialogs whose printer paints nothing here: the slip printer's choice, and the invoices
        // that go through PPdfView's printing.
        const QStringList elsewhere{QStringLiteral("vesk/printing/widgets/invoicedirectprint.cpp"),
                                    QStringLiteral("vesk/printing/widgets/chooseexportfolder.cpp")};
        const QRegularExpression dialog(QStringLiteral("QPrintDialog [A-Za-z]+\\("));
        QStringList found;
        for (const char *folder : {"platform", "vesk", "vesk_transfer", "vesk_validator", "vesk_card", "vesk_print"}) {
            QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString name = path.mid(TestSupport::sourceDir().size() + 1);
                const QString text = QString::fromUtf8(TestSupport::readFile(path));
                if (text.contains(QLatin1String("setOutputFileName"))
                    && !name.startsWith(QLatin1String("platform/print/")))
                    found << name + QStringLiteral(": setOutputFileName");
                if (text.contains(dialog) && !text.contains(QLatin1String("Platform::FilePrint"))
                    && !elsewhere.contains(name))
                    found << name + QStringLiteral(": print dialog without FilePrint");
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestAtomicWriter)
#include "tst_atomicwriter.moc"
