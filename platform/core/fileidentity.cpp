// The identity of a file as it is on disk.
#include "fileidentity.h"

#include <QFile>

#include <sys/stat.h>

FileIdentity FileIdentity::of(const struct stat &st)
{
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    // Joined into one nanosecond count: 2 s and 5 ns give 2000000005.
    id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    id.regular = S_ISREG(st.st_mode);
    return id;
}

FileIdentity FileIdentity::of(const QString &path)
{
    struct stat st;
    // stat follows links, so this describes a link's target; a failure returns size -1, which
    // isValid rejects.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileIdentity();
    return of(st);
}
