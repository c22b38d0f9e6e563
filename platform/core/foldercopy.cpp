// Folder tree copy without following links.
#include "foldercopy.h"
#include "ownerfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

int countTreeFiles(const QString &folder)
{
    int n = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden
                                                             | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries)
        n += e.isDir() && !e.isSymLink() ? countTreeFiles(e.filePath()) : 1;
    return n;
}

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
                if (!QFile::copy(e.filePath(), target)) {
                    result = 2;
                } else {
                    QFile copy(target);
                    if (copy.open(QIODevice::ReadWrite))
                        copy.setFileTime(e.lastModified(), QFileDevice::FileModificationTime);
                }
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
    if (dst.isEmpty() || dst == src || dst.startsWith(src + QLatin1Char('/')))
        return 1;
    QString target = dst + QLatin1Char('/') + from.fileName();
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
