// The folder container "_DIRECTORY_ENCRYPTED_": a folder tree, or a list of files below a root
// folder, in one file, every file an encrypted payload and, on request, compressed.
//
// Layout (big-endian): zero-terminated marker, zero-terminated password check value, the
// counted source path (only when the writer stored it), the records, and for backups the
// trailer: the integer 77, the trailer text, its length as integer.
// Records are a tag (zero-terminated text of one character) and its data:
//   "2" counted name   enter a new folder inside the current one (the first record: the root)
//   "1"                back to the parent folder
//   "0" counted name, integer S = size + 16 (-1 and a 64-bit S for files of 2 GiB or more),
//       then the file data: the payload of the content; in compressed containers files with
//       S > 200 as chunks of 524288 bytes, each an integer (compressed length + 16) and the
//       payload of the chunk in the layout of qCompress.
// Names are the file system's bytes.
#pragma once

#include "containerio.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Container {

extern const char FolderMarker[]; // "_DIRECTORY_ENCRYPTED_"

// Walks the records of a folder container (or of a package that uses the same records) from a
// reader placed after the header. Checks what a hostile file could use: every name must be a
// single path component (not empty, no "/", no zero byte, not "." or ".."), the first record
// must enter the root, and no "1" may leave the root. The walk ends when the root is left; the
// bytes after that are the caller's. A "0" record's data is read by the caller before next().
class FolderRecordWalker
{
public:
    enum class Kind { Enter, Leave, File, End, Error };
    struct Record
    {
        Kind kind = Kind::Error;
        QByteArray name; // Enter, File
        qint64 size
            = 0; // File: the integer S as stored (content size + 16 in encrypted containers)
    };

    explicit FolderRecordWalker(ElementReader &reader);

    // Packages of the program update skip unknown tags; containers refuse them.
    void setSkipUnknownTags(bool skip) { m_skipUnknown = skip; }
    // Packages may simply stop after any record: a clean end of the data then reads as End.
    void setEndOfDataEnds(bool ends) { m_endOfDataEnds = ends; }

    Record next();
    // Folders entered and not left, the root included: 1 inside the root.
    int depth() const { return m_path.size(); }
    // The names of the folders entered below the root, outermost first.
    QByteArrayList currentFolders() const { return m_path.mid(1); }
    // Textual reason of an Error: textDamaged() for a cut or malformed file,
    // textUnexpectedStructure() for a forbidden name or record order.
    QString error() const { return m_error; }
    // After an Error for a forbidden name: the record that carried it (Enter or File) and the
    // name as stored; Error and empty otherwise.
    Kind refusedKind() const { return m_refused.kind; }
    QByteArray refusedName() const { return m_refused.name; }

    static bool isSafeName(const QByteArray &name);

private:
    Record failed(const QString &why);
    Record refused(const Record &rec);

    ElementReader &m_reader;
    QByteArrayList m_path;
    QString m_error;
    Record m_refused;
    bool m_started = false;
    bool m_skipUnknown = false;
    bool m_endOfDataEnds = false;
};

struct FolderWriteOptions
{
    QString text; // progress text; "" for the default
    bool storeSourcePath = false;
    bool compress = false;
    QByteArray trailer; // written when not blank
    // Files of the tree that are not packed (the earlier backups in a target inside the tree).
    QStringList leaveOut;
    // The container is a backup: the messages speak of the backup, and a file named "*.db"
    // that is empty or has no SQLite header fails it as a damaged database (but "Thumbs.db").
    bool backup = false;
    // When set, receives after success the path of every symbolic link of the tree, which is
    // not packed (the caller names them to the user).
    QStringList *leftOutLinks = nullptr;
    // When set, a damaged database of the tree (empty, without its header where its name says
    // database, refused by SQLite or failing the check of its copy) is left out instead of
    // failing the run, and after success this receives one line for each: its path and what is
    // wrong with it. A restore refuses a container that holds a damaged database, so packed as it
    // is such a file would make the whole backup useless. mustBeWhole is never left out: when it
    // is damaged the run fails as without this list.
    QStringList *leftOutDatabases = nullptr;
    QString mustBeWhole;
    // When set, called with the consistent copy of mustBeWhole that is packed, while the copy
    // lies in the private folder: what the container holds of that database is read from it.
    std::function<void(const QString &copy)> readMustBeWhole;
    // When set, becomes true when mustBeWhole is found damaged (its copy fails SQLite's check):
    // the run fails for it.
    bool *mustBeWholeDamaged = nullptr;
};

// Packs the folder tree (hidden files included, symbolic links (see leftOutLinks) and special
// files left out, the container itself never) into `target`, which appears only when written whole, mode 0600.
// SQLite databases (known by their header) are packed from a consistent snapshot made in the
// private folder DatabaseSnapshot::snapshotFolder() (never on the target's medium, and itself
// never packed), their journals and write-ahead logs left out; any other file that is written to
// while it is read fails the run with a message naming it. A target medium that runs full is
// named with the room it lacks.
// "" on success and after a cancel (nothing left behind then); else a German message.
QString encryptFolderContainer(const Job &job, const QByteArray &keyText, int keyLength,
                               const QString &folder, const QString &target,
                               const FolderWriteOptions &options);
// The same for a list of files (absolute paths below root), always compressed: a file in a
// sub-folder of the root is written inside its own "2" ... "1" pairs, one for each folder
// level between the root and it.
QString encryptFileListContainer(const Job &job, const QByteArray &keyText, int keyLength,
                                 const QString &root, const QStringList &files,
                                 const QString &target, FolderWriteOptions options);

struct FolderReadOptions
{
    QString text; // progress text; "" for the default
    bool sourcePathStored = false;
    bool compressed = false;
    // Every SQLite database written (known by its header) is checked (PRAGMA integrity_check,
    // opened as the program opens it) once the tree is complete, before the files it replaced
    // are given up. A damaged database fails the run like a damaged file: the message names it
    // and everything the run made is taken back. When set, a line naming each damaged one (with
    // SQLite's answer) is added here.
    QStringList *damagedDatabases = nullptr;
    // A backup: a restored file named "*.db" (but "Thumbs.db") that is empty or has no SQLite
    // header counts as a damaged database too.
    bool databaseNames = false;
    // With damagedDatabases and practiceDatabase (the practice database's path below the root,
    // "daten/praxis.db"): a damaged database other than the practice database no longer fails
    // the run. It alone is taken back (a file it replaced keeps its content, one it would have
    // added is not there), it is named in damagedDatabases, and the rest of the tree is restored.
    // A damaged practice database fails the run as ever.
    bool leaveOutDamaged = false;
    QString practiceDatabase;
    // Files of these names, in whichever folder of the tree, are stepped over, never written: a
    // file of that name in the target stays as it is (or absent).
    QByteArrayList leaveOutNames;
};

// Rebuilds the tree of the container below `targetFolder` (the root's contents go straight into
// it; its parent must exist). "" on success. On a wrong password, a damaged or hostile file or a
// file that cannot be written the message is returned, and after that or a cancel everything
// the call created is removed again and the files it replaced get their earlier content back
// (nothing else in the target is touched). A target that another run is writing (FolderClaim)
// is refused with its message before anything is written. Restored files are readable by their
// owner only; files that are programs (ELF or "#!") get their execute bit.
QString decryptFolderContainer(const Job &job, const QByteArray &keyText, int keyLength,
                               const QString &source, const QString &targetFolder,
                               const FolderReadOptions &options);

// Reads the one file `entry` (its path below the container's root, folders joined by "/") out
// of the container into targetFile, which is created (mode 0600) and must not exist; every other
// file is stepped over, never unpacked, so the run needs room for that file alone. Uses
// options.sourcePathStored and options.compressed. "" on success and after a cancel (no file
// left then); else the message (also when the container holds no such file).
QString decryptFolderEntry(const Job &job, const QByteArray &keyText, int keyLength,
                           const QString &source, const QByteArray &entry,
                           const QString &targetFile, const FolderReadOptions &options);

// Which of `paths` (below the container's root, folders joined by "/") the container holds
// files at or below, into *held: every record is walked, no file is unpacked. Uses
// options.sourcePathStored and options.compressed. "" on success; else the message (also after
// a cancel, *held then incomplete).
QString folderPathsHeld(const Job &job, const QByteArray &keyText, const QString &source,
                        const QByteArrayList &paths, const FolderReadOptions &options,
                        QByteArrayList *held);

// A folder that a restore or decryption is writing. The progress window of a running one lets
// the other menu actions run, and two runs in one tree would take back each other's files when
// one of them stops: while a claim lives, no other claim takes its folder, a folder inside it or
// one that holds it. Folders are compared by their real paths (links resolved).
class FolderClaim
{
public:
    explicit FolderClaim(const QString &folder);
    ~FolderClaim();
    FolderClaim(const FolderClaim &) = delete;
    FolderClaim &operator=(const FolderClaim &) = delete;

    // "" when the folder is claimed; else the German message why it is not.
    QString error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};

// Restores into a folder keep a journal there of every step (folders made, files added, files
// kept aside) and name the folder in the registry file while they run. An interrupted restore
// (the program killed) is taken back at the next start by recoverInterruptedRestores(), or
// finished when its tree was complete; one whose folder is not there now (its medium absent)
// stays registered and named until it is. Without a registry file (the default) no journal is
// kept.
void setRestoreRegistry(const QString &file);
// One German message per interrupted restore found and finished or undone.
QStringList recoverInterruptedRestores();

// The message for a target without room: needed and free in tenths of a megabyte, what is needed
// rounded up and what is free rounded down.
QString noRoomText(const QString &folder, qint64 needed, qint64 free);
// The message for a write that ran the target's medium full: the data's size, the room free when
// the run began and what the run had written when the medium was full (rounded down), and, when
// the copy of a database lies on the same medium, that it took room there too.
QString ranFullText(const QString &folder, qint64 needed, qint64 freeBefore, qint64 written,
                    bool snapshotBeside);

// The room free for this user on the medium of a folder, -1 when unknown. Tests may set their own
// measure (an empty one restores the real one).
qint64 freeRoom(const QString &folder);
void setFreeRoomMeasure(std::function<qint64(const QString &)> measure);

// The message a claim of the folder would get now; "" when it is free.
QString folderInUse(const QString &folder);

// "" when `path` is a folder container for this key text, else the message.
QString checkFolderContainerPassword(const QByteArray &keyText, const QString &path);

// The source path stored in the container (the last one read is also kept); "" when the file is
// no folder container or cannot be read. The password is not tested.
QString readStoredSourcePath(const QString &path);
QString lastStoredSourcePath();

// The trailer text at the end of a backup file; empty when there is none.
QByteArray readTrailer(const QString &path);

// The sum of the sizes of the files that encryptFolderContainer packs.
qint64 folderDataSize(const QString &folder);

// Deletes the folder with everything in it; symbolic links are removed, never followed.
bool removeFolderTree(const QString &folder);

} // namespace Container
