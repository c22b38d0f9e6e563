#include "ownerfiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

bool openOwnerOnly(QFile &file, QIODevice::OpenMode mode)
{
    if (file.isOpen())
        file.close();
    mode |= QIODevice::WriteOnly;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC
                      | (mode & QIODevice::Append ? O_APPEND : O_TRUNC)
                      | (mode & QIODevice::NewOnly ? O_EXCL : 0);
    const QByteArray path = QFile::encodeName(file.fileName());
    const int fd = path.isEmpty() ? -1 : ::open(path.constData(), flags, 0600);
    if (fd < 0) {
        // QFile says why in its own words (and makes nothing the call above could not).
        if ((mode & QIODevice::NewOnly) && errno == EEXIST)
            return file.open(mode); // fails and says that the file exists
        if (!file.open(mode))
            return false;
        static_cast<void>(::fchmod(file.handle(), 0600));
        return true;
    }
    // A file made by an older version (or by another program) is made private before anything is
    // written to it; one of another owner cannot be changed and stays as its owner keeps it.
    const bool privateNow = ::fchmod(fd, 0600) == 0 || errno == EPERM;
    ::close(fd);
    // QFile opens the file it names again (a QFile opened on a descriptor forgets its name); the
    // file is there now, so the open neither makes it nor changes its rights.
    if (!file.open(mode & ~QIODevice::NewOnly))
        return false;
    if (!privateNow)
        static_cast<void>(::fchmod(file.handle(), 0600));
    return true;
}

bool makeOwnerOnlyPath(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !makeOwnerOnlyPath(parent))
        return false;
    if (::mkdir(QFile::encodeName(absolute).constData(), 0700) == 0)
        return true;
    // Made meanwhile by another program or window: fine as long as it is a folder now.
    return errno == EEXIST && QFileInfo(absolute).isDir();
}

bool makeOwnerOnlyFolder(const QString &folder)
{
    return !folder.isEmpty() && ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0;
}

} // namespace Platform
