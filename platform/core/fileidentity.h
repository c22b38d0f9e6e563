// The identity of a file as it is on disk: what tells a file read before from one changed or
// replaced since.
#pragma once

#include <QString>
#include <QtGlobal>

struct stat;

// Device, inode, size, modification and change time to the nanosecond: a file replaced has a new
// inode, an edit a new size or new times (and any write a new change time).
struct FileIdentity
{
    quint64 device = 0, inode = 0;
    qint64 size = -1; // -1: no file (it could not be looked at)
    qint64 modified = 0, changed = 0; // nanoseconds since the epoch
    bool regular = false; // a regular file (not a folder, a pipe or a device)

    bool isValid() const { return size >= 0; }
    bool operator==(const FileIdentity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified == o.modified
               && changed == o.changed;
    }
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }

    static FileIdentity of(const struct stat &st);
    // Not valid when the file cannot be looked at.
    static FileIdentity of(const QString &path);

    // The size as QFileInfo gives it: 0 where there is no file.
    qint64 sizeOrZero() const { return size < 0 ? 0 : size; }
    // The modification time in milliseconds since the epoch, as QFileInfo gives it; read straight
    // from the file system, without the conversion to local time that QFileInfo::lastModified
    // makes (and that looks at the system's time zone file each time).
    qint64 modifiedMs() const { return modified >= 0 ? modified / 1000000 : -((999999 - modified) / 1000000); }
};
