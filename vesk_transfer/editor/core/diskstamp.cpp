/*
 * Builds the stamp of a regular file by hashing its content, and returns the default stamp when a
 * step fails.
 */
#include "diskstamp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace P5 {

DiskStamp DiskStamp::of(const QString &fileName)
{
    DiskStamp stamp;
    const QFileInfo info(fileName);
    if (!info.isFile())
        return stamp;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return stamp;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f) || f.error() != QFileDevice::NoError)
        return stamp;
    // Filled in only after the whole content was hashed, so a broken read leaves no partial stamp.
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    stamp.digest = hash.result();
    return stamp;
}

} // namespace P5
