// The one way every program of the suite replaces a file: the new content goes into a temporary
// file beside the target, and only when every write, the sync to the disk and the close succeeded
// does it take the target's name; then the folder is synced. On any failure the old file stays as
// it was and errorString() names the file and the reason in German.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace Platform {

class AtomicWriterDevice;

class AtomicWriter
{
public:
    // OwnerOnly (the default): the file is readable and writable by its owner only (0600), a new
    // one and a replaced one alike: the suite's files hold patient data (invoices, protocols,
    // lists, exports) or settings, and no other user of the machine reads them.
    // Secret: as OwnerOnly; besides, a secret file this process may write in a folder it may not
    // is replaced in place instead: its room is taken first, so a full disk still leaves the old
    // content.
    // Shared: for program files every user of the machine runs or reads (an update's programs and
    // libraries): a new file gets the usual permissions (umask), a replaced one keeps its own.
    enum class Access { OwnerOnly, Secret, Shared };

    // The file a path names, as the writer replaces it: a link is followed (one that points
    // nowhere names the file it would create), so that the link itself survives the rename.
    static QString targetOf(const QString &path);

    explicit AtomicWriter(const QString &path, Access access = Access::OwnerOnly);
    ~AtomicWriter(); // an uncommitted temporary file is removed
    AtomicWriter(const AtomicWriter &) = delete;
    AtomicWriter &operator=(const AtomicWriter &) = delete;

    // Makes the temporary file. Refuses a target that is a folder or a write-protected file.
    [[nodiscard]] bool open();
    // The open temporary file for streams (QTextStream, QXmlStreamWriter, QDataStream): every
    // write goes straight to the file, and a failed one makes commit() fail.
    QIODevice &device();
    [[nodiscard]] bool write(const QByteArray &bytes);
    [[nodiscard]] bool write(const char *data, qint64 size);
    // Syncs and closes the temporary file, renames it over the target and syncs the folder;
    // false (and the target untouched) when any step or any earlier write failed. A folder that
    // cannot be synced after the rename has the rename taken back (the old file keeps its name
    // through a second name made before; a new file goes); only where that cannot be done is
    // the new content left, and the message says so.
    [[nodiscard]] bool commit();
    // Drops the temporary file; the target stays as it was.
    void cancel();

    bool isOpen() const;
    // The temporary file's descriptor while open (-1 otherwise), for fstat and the like.
    int handle() const { return m_fd >= 0 ? m_fd : -1; }
    // The path written (a link is followed to the file it names).
    QString fileName() const { return m_target; }
    // A German sentence naming the file and what failed; empty while nothing failed.
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &reason);
    bool failErrno(int error);
    bool openInPlace(const QByteArray &target);
    bool commitInPlace();

    QString m_path;
    QString m_target;
    QByteArray m_temp;
    Access m_access;
    int m_fd = -1;
    bool m_inPlace = false;
    AtomicWriterDevice *m_device = nullptr;
    QString m_error;
};

// The whole content in one call. *error (if given) receives errorString() on failure.
[[nodiscard]] bool writeFileAtomically(const QString &path, const QByteArray &bytes,
                                       QString *error = nullptr,
                                       AtomicWriter::Access access = AtomicWriter::Access::OwnerOnly);

// Moves a file to another place so that it is never lost: the content is written to the target
// through AtomicWriter (owner-only, whatever the source's permissions), read back and compared,
// and only then is the source removed. On failure the source stays, a target that did not exist
// before is gone again, and *error names the file. A target that exists is replaced. A target
// that is the source itself (through a linked folder, a link or a second hard link) is refused:
// the file stays where it is.
[[nodiscard]] bool moveFileVerified(const QString &from, const QString &to, QString *error = nullptr);

// Copies a file the same way (written atomically, owner-only, and read back), leaving the source.
[[nodiscard]] bool copyFileVerified(const QString &from, const QString &to, QString *error = nullptr);

// Gives a file another name or folder in one step, as QFile::rename (false when `to` exists or
// the rename failed), and makes it its owner's only first: a file an older version left readable
// does not arrive readable in its new place.
[[nodiscard]] bool renameOwnerOnly(const QString &from, const QString &to);

// What a file holds now, to tell before writing over it whether it changed since it was read:
// the SHA-256 of its bytes, or a mark for a file that is missing or cannot be read.
QByteArray fileDigest(const QString &path);

// A German sentence for a failed write of the file (errno value as reason).
QString writeErrorText(const QString &path, int error);

// The sync of a folder after a rename: 0 or the errno value. The tests put one in place that
// fails, to see what the writer says then; null puts the real one back. Returns the one before.
using FolderSync = int (*)(int folderFd);
FolderSync setFolderSync(FolderSync sync);

} // namespace Platform
