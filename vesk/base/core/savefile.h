// Whole-file writes of the base library: temp file + rename, and write-protected files left alone.
#pragma once

#include <QByteArray>
#include <QString>

// False for an existing file that must not be replaced: a folder, or a file without write
// permission for this process or with no write bit at all. The atomic writer renames over the target,
// which would otherwise replace even a write-protected file (and root passes every access check).
bool mayReplaceFile(const QString &fileName);

// Reads the whole file into *content. False when it cannot be opened or a read fails on the way
// (a read error of the medium, no permission): *content is then empty and *error, if given,
// names the file and the reason. A missing file is such a failure too; callers that take a
// missing file as empty ask QFile::exists first.
[[nodiscard]] bool readWholeFile(const QString &fileName, QByteArray *content,
                                 QString *error = nullptr);

// Replaces the file's content as a whole (Platform::AtomicWriter); on any failure the file stays
// as it was and *error, if given, names the file and the reason.
[[nodiscard]] bool writeWholeFile(const QString &fileName, const QByteArray &content,
                                  QString *error = nullptr);

// For a series of files written in one run: each file is written under a temporary name of its
// own beside it ("<name>.<random>.part", made new and never through a link, its owner's only, as
// the atomic writer's files) and renamed over the target, so a file of the final name is always whole (a
// failed write leaves the earlier file or none), but nothing is synced file by file. The run ends
// with one syncFileSystem of the folder before anyone is told that the files are there.
// writeWholeFileAt works in an open folder (name without folder); writeWholeFileUnsynced takes a
// path and, like writeWholeFile, leaves a file alone that mayReplaceFile refuses.
[[nodiscard]] bool writeWholeFileAt(int folderFd, const QByteArray &name, const char *data, int size);
// UnlinkFirst is for a file rewritten many times in a run whose old content is worth nothing once
// replaced (a diagnostic dump): the old file is removed before the new one takes its name, which
// spares the file system's flush of a rename over an existing file; a crash between the two
// leaves "<name>.<random>.part" and no file of the name.
enum class ReplaceMode { RenameOver, UnlinkFirst };
[[nodiscard]] bool writeWholeFileUnsynced(const QString &fileName, const QByteArray &content,
                            ReplaceMode mode = ReplaceMode::RenameOver);
// Replaces the file `to` by `from` in one step (POSIX rename): there is no moment without a file
// of that name, unlike QFile::rename, which refuses an existing target. False when it failed.
[[nodiscard]] bool renameOver(const QString &from, const QString &to);

// One sync of the file system that holds the folder (syncfs); false when it cannot be opened.
[[nodiscard]] bool syncFileSystem(const QString &folder);

// writeWholeFile for a file holding a secret (password file, encrypted settings): the file is
// readable and writable by its owner only (0600).
[[nodiscard]] bool writeSecretFile(const QString &fileName, const QByteArray &content,
                                   QString *error = nullptr);
