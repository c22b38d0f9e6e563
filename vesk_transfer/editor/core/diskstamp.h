// What a file on disk looked like when the editor read or wrote it.
#pragma once

#include <QByteArray>
#include <QString>

namespace P5 {

// Size, modification time and a SHA-256 digest of the content: a file that another window or
// program wrote since, even within the clock's resolution or to the same size, has another stamp.
struct DiskStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 modifiedMs = -1;
    QByteArray digest;

    // The file as it is now; exists false when it is missing or cannot be read.
    static DiskStamp of(const QString &fileName);
    bool operator==(const DiskStamp &other) const
    {
        return exists == other.exists && size == other.size && modifiedMs == other.modifiedMs
               && digest == other.digest;
    }
    bool operator!=(const DiskStamp &other) const { return !(*this == other); }
};

} // namespace P5
