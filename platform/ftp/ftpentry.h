// One entry of a remote folder listing as the FTP client reports it.
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace Platform {

struct FtpEntry {
    QString name;
    qint64 size = 0;
    // UTC when the server said so (MLSD); a server-local time taken as local time from LIST.
    QDateTime lastModified;
    bool isFile = false;
    bool isDir = false;
    bool isSymLink = false;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::FtpEntry)
