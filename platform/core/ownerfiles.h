// Patient data that is not replaced whole: logs and protocols written line by line, and the
// folders the programs make for their files. Both are their owner's only, as the atomic writer's
// files are (AtomicWriter::Access::OwnerOnly).
#pragma once

#include <QFile>
#include <QString>

namespace Platform {

// Opens the file for writing, appending (QIODevice::Append) or from its start (otherwise; Text
// may be added, and NewOnly refuses a file that exists), so that it is readable and writable by its owner only (0600): a new file is
// made so, and one left readable by an older version is made so before the first byte. False
// when it cannot be opened; file.errorString() then says why.
[[nodiscard]] bool openOwnerOnly(QFile &file, QIODevice::OpenMode mode);

// Makes the folder and the missing folders above it, each of them readable by its owner only
// (0700). A folder that exists keeps its permissions (the user may share it on purpose). False
// when one could not be made.
bool makeOwnerOnlyPath(const QString &folder);
// Makes the one folder (its parent must exist) readable by its owner only; false when it exists
// already or could not be made, as QDir::mkdir.
bool makeOwnerOnlyFolder(const QString &folder);

} // namespace Platform
