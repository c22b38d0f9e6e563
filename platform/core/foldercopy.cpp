// Folder tree copy without following links.
#include "foldercopy.h"
#include "databasefile.h"
#include "ownerfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Counts what copyFolder will report through step(): a link or file is 1, a folder itself 0. Two
// files beside a subfolder holding one link give 3; empty folders add nothing.
int countTreeFiles(const QString &folder)
{
    int n = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden
                                                             | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries)
        n += e.isDir() && !e.isSymLink() ? countTreeFiles(e.filePath()) : 1;
    return n;
}

// Copies one file with its permissions and modification time; a failed copy leaves nothing.
// The file is read through SQLite's file layer: any file of the folder may be a database a
// connection of this process holds, and closing a plain descriptor of it would drop that
// connection's locks.
bool copyFile(const QString &from, const QString &to)
{
    struct stat st {};
    if (::stat(QFile::encodeName(from).constData(), &st) != 0)
        return false;
    DatabaseFile::Reader reader(from);
    const qint64 total = reader.size();
    if (!reader.isOpen() || total < 0)
        return false;
    const QByteArray target = QFile::encodeName(to);
    // Made the owner's only until the source's permissions are given to it at the end.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    const int chunk = 1 << 16;
    for (qint64 at = 0; ok && at < total; at += chunk) {
        const QByteArray bytes = reader.read(at, chunk);
        ok = reader.result() == SQLITE_OK;
        // write may take fewer bytes than asked, so the rest is offered again; an interrupted call
        // is repeated, and any other n of 0 or less fails the copy.
        for (qint64 written = 0; ok && written < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            written += n;
        }
        if (bytes.isEmpty())
            break; // shrunk meanwhile: what is there was copied
    }
    // Set after the last write, which would otherwise move the modification time again; the access
    // time is left alone, and a failure here does not fail the copy.
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ok = ok && ::fchmod(fd, st.st_mode & 0777) == 0;
    (void)::futimens(fd, times);
    // close stands first so that the descriptor is released even when ok is already false; an
    // error it reports also fails the copy.
    ok = ::close(fd) == 0 && ok;
    // O_EXCL means this call made the target, so no file that was there before is removed.
    if (!ok)
        ::unlink(target.constData());
    return ok;
}

// Walks the tree depth first and keeps the outcome: result stays 0 for a complete copy, becomes 2
// when something could not be copied and 3 when progress asked to stop. A failed file or link lets
// the walk go on; a false return unwinds every level.
struct TreeCopy
{
    const std::function<bool(int, int)> &progress;
    int total = 0;
    int done = 0;
    int result = 0;
    QStringList links = {};

    bool step()
    {
        ++done;
        if (progress && !progress(done, total)) {
            result = 3;
            return false;
        }
        return true;
    }

    bool copyFolder(const QString &from, const QString &to)
    {
        if (!Platform::makeOwnerOnlyFolder(to)) {
            result = 2;
            return false;
        }
        const QFileInfoList entries = QDir(from).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &e : entries) {
            const QString target = to + QLatin1Char('/') + e.fileName();
            // Tested before isDir, which follows links: a link to a folder would otherwise be
            // descended into, and one to a parent could loop.
            if (e.isSymLink()) {
                links << e.filePath();
                char buffer[4096];
                const ssize_t n = ::readlink(QFile::encodeName(e.filePath()).constData(), buffer,
                                             sizeof buffer - 1);
                if (n < 0
                    || ::symlink(QByteArray(buffer, int(n)).constData(),
                                 QFile::encodeName(target).constData())
                           != 0)
                    result = 2;
                if (!step())
                    return false;
            } else if (e.isDir()) {
                if (!copyFolder(e.filePath(), target))
                    return false;
            } else {
                if (!copyFile(e.filePath(), target))
                    result = 2;
                if (!step())
                    return false;
            }
        }
        return true;
    }
};

} // namespace

int copyFolderTreeWith(const QString &source, const QString &targetFolder,
                       const std::function<bool(int done, int total)> &progress,
                       QStringList *links)
{
    const QFileInfo from(source);
    if (!from.isDir())
        return 1;
    const QString src = from.canonicalFilePath();
    const QString dst = QFileInfo(targetFolder).canonicalFilePath();
    // Copying into the source itself could make the walk meet its own output. The added slash
    // keeps siblings apart: for /a/b, /a/b/c is refused and /a/bc accepted.
    if (dst.isEmpty() || dst == src || dst.startsWith(src + QLatin1Char('/')))
        return 1;
    QString target = dst + QLatin1Char('/') + from.fileName();
    // exists follows links and is false for a dangling one, hence the second test. With "x" taken,
    // "x (2)" is tried next.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = dst + QLatin1Char('/') + from.fileName() + QStringLiteral(" (%1)").arg(n);
    TreeCopy copy{progress};
    copy.total = countTreeFiles(src);
    copy.copyFolder(src, target);
    if (links) {
        *links = copy.links;
        links->sort();
    }
    return copy.result;
}

} // namespace Platform
