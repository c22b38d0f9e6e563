// The registry of database files that a check warned about.
#include "protectedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>

#include <sys/stat.h>

namespace ProtectedFiles {

namespace {

struct Node
{
    dev_t device = 0;
    ino_t inode = 0;
};

bool identify(const QString &fileName, Node *id)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    id->device = st.st_dev;
    id->inode = st.st_ino;
    return true;
}

struct Registry
{
    QMutex mutex;
    // Absolute name -> the file it stood for when protected (first false: it was missing).
    QHash<QString, QPair<bool, Node>> files;
};

Registry &registry()
{
    static Registry r;
    return r;
}

QString keyOf(const QString &fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

} // namespace

void protect(const QString &fileName, bool on)
{
    if (fileName.isEmpty())
        return;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (!on) {
        r.files.remove(keyOf(fileName));
        return;
    }
    Node id;
    const bool exists = identify(fileName, &id);
    r.files.insert(keyOf(fileName), qMakePair(exists, id));
}

bool isProtected(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (r.files.isEmpty())
        return false;
    const QString key = keyOf(fileName);
    const auto it = r.files.constFind(key);
    if (it == r.files.constEnd())
        return false;
    Node now;
    if (!identify(fileName, &now))
        return true; // nothing may create it meanwhile
    if (it->first && now.device == it->second.device && now.inode == it->second.inode)
        return true;
    // Another file stands there now (a restore, or the missing file was put back).
    r.files.remove(key);
    return false;
}

} // namespace ProtectedFiles
