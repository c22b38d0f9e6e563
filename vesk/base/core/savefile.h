// Whole-file writes of the base library: temp file + rename, and write-protected files left alone.
#pragma once

#include <QByteArray>
#include <QString>

// False for an existing file that must not be replaced: a folder, or a file without write
// permission for this process or with no write bit at all. QSaveFile renames over the target,
// which would otherwise replace even a write-protected file (and root passes every access check).
bool mayReplaceFile(const QString &fileName);

// Replaces the file's content as a whole; on any failure the file stays as it was.
bool writeWholeFile(const QString &fileName, const QByteArray &content);

// writeWholeFile for a file holding a secret (password file, encrypted settings): the file is
// readable and writable by its owner only (0600). In a write-protected folder a writable file is
// overwritten in place.
bool writeSecretFile(const QString &fileName, const QByteArray &content);
