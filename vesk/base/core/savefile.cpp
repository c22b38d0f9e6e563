// Whole-file writes through the platform's atomic writer.
#include "savefile.h"

#include "atomicwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const char *data, int size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= int(n);
    }
    return true;
}

// Writes the whole content into a temporary file beside `name` in the folder, made new under a
// name of its own ("<name>.<random>.part"): never a file or link that was there (O_EXCL), never
// through a link (O_NOFOLLOW), owner-only as every file of the suite (Platform::AtomicWriter).
// *temp receives its name. On a failed write or close the temporary file is removed again.
bool writeTempAt(int folderFd, const QByteArray &name, const char *data, int size, QByteArray *temp)
{
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *temp = name + '.' + QByteArray::number(QRandomGenerator::global()->generate() % 0xFFFFFF, 36) + ".part";
        fd = ::openat(folderFd, temp->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, data, size);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlinkat(folderFd, temp->constData(), 0);
    return ok;
}

// mayReplaceFile's decision from one stat of the path (and, for an existing file, the access
// check): a missing path may be made; an existing one must be a regular file with a write bit
// that this process may write. *exists tells whether the path was there.
bool mayReplacePath(const QByteArray &path, bool *exists)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        *exists = false;
        return true;
    }
    *exists = true;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))
           && ::access(path.constData(), W_OK) == 0;
}

} // namespace

bool mayReplaceFile(const QString &fileName)
{
    bool exists = false;
    return mayReplacePath(QFile::encodeName(fileName), &exists);
}

bool readWholeFile(const QString &fileName, QByteArray *content, QString *error)
{
    content->clear();
    QFile in(fileName);
    const auto fail = [&](const QString &reason) {
        content->clear();
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                         .arg(QDir::toNativeSeparators(fileName), reason);
        return false;
    };
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    // readAll() hides a failed read behind a short result: the error state tells.
    *content = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return fail(in.errorString());
    return true;
}

bool writeWholeFile(const QString &fileName, const QByteArray &content, QString *error)
{
    return Platform::writeFileAtomically(fileName, content, error);
}

bool writeWholeFileAt(int folderFd, const QByteArray &name, const char *data, int size)
{
    QByteArray temp;
    if (!writeTempAt(folderFd, name, data, size, &temp))
        return false;
    if (::renameat(folderFd, temp.constData(), folderFd, name.constData()) != 0) {
        ::unlinkat(folderFd, temp.constData(), 0);
        return false;
    }
    return true;
}

bool writeWholeFileUnsynced(const QString &fileName, const QByteArray &content, ReplaceMode mode)
{
    // Paths taken as given (relative ones from the current folder), without a folder handle or a
    // second look at the file: one stat decides, then temporary file, write, close and rename.
    // A link is followed, as the shared writer does: the file it names gets the content and the
    // link stays a link.
    const QByteArray path = QFile::encodeName(Platform::AtomicWriter::targetOf(fileName));
    bool exists = false;
    if (path.isEmpty() || !mayReplacePath(path, &exists))
        return false;
    QByteArray temp;
    if (!writeTempAt(AT_FDCWD, path, content.constData(), content.size(), &temp))
        return false;
    // UnlinkFirst: the old file goes only once the new content is whole under the temporary name.
    const bool ok = (mode != ReplaceMode::UnlinkFirst || !exists || ::unlink(path.constData()) == 0)
                    && ::rename(temp.constData(), path.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

bool syncFileSystem(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeSecretFile(const QString &fileName, const QByteArray &content, QString *error)
{
    return Platform::writeFileAtomically(fileName, content, error,
                                         Platform::AtomicWriter::Access::Secret);
}

bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
