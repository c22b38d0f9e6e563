// The folder container: record walker, packing of folders and file lists, and the reader that
// rebuilds a tree and takes back what it made when it cannot finish.
#include "foldercontainer.h"

#include "aes.h"
#include "backuprules.h"
#include "databasefile.h"
#include "databasesnapshot.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Container {

const char FolderMarker[] = "_DIRECTORY_ENCRYPTED_";

namespace {

// Files of a backup named as SQLite databases ("*.db", as the program names its own): one of
// them that is empty or has no database header is a damaged database, never a plain file.
// Windows' picture cache "Thumbs.db" is no database of the program.
bool isDatabaseName(const QByteArray &path)
{
    const QByteArray lower = path.toLower();
    return lower.endsWith(".db") && lower != "thumbs.db" && !lower.endsWith("/thumbs.db");
}

QString notADatabaseText(const QString &path)
{
    return QStringLiteral("Die Datenbank\n\n%1\n\nist leer oder keine SQLite-Datenbank mehr "
                          "(beschädigt) und wird nicht gesichert. Es wurde nichts geschrieben; "
                          "ältere Backups bleiben erhalten. Stellen Sie die Datenbank aus einem "
                          "Backup wieder her.")
        .arg(path);
}

constexpr qint64 ChunkSize = 524288;
// Files with S up to this value are never compressed.
constexpr qint64 PlainLimit = 200;
constexpr int FolderNameLimit = 255;
constexpr int MaxPathBytes = 4096;
// A compressed chunk of 524288 bytes can grow a little: zlib's bound plus qCompress's header.
constexpr qint64 MaxChunkPayload = ChunkSize + ChunkSize / 1000 + 1024 + 16;

const char RestoreJournalName[] = ".vesk-restore-journal";

QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &restoreRegistryFile()
{
    static QString file;
    return file;
}

QStringList readRegistry()
{
    QFile f(restoreRegistryFile());
    QStringList folders;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                folders << QString::fromUtf8(line);
    }
    return folders;
}

void writeRegistry(const QStringList &folders)
{
    if (folders.isEmpty()) {
        QFile::remove(restoreRegistryFile());
        return;
    }
    // A registry that cannot be written is logged; the restore itself goes on.
    QString error;
    if (!Platform::writeFileAtomically(restoreRegistryFile(),
                                       folders.join(QLatin1Char('\n')).toUtf8() + '\n', &error))
        qWarning().noquote() << error;
}

// Names a folder with a running restore in the registry, or takes it out again.
void registerRestore(const QString &folder, bool add)
{
    if (restoreRegistryFile().isEmpty())
        return;
    QMutexLocker lock(&registryMutex());
    QStringList folders = readRegistry();
    if (add == folders.contains(folder))
        return;
    if (add)
        folders << folder;
    else
        folders.removeAll(folder);
    writeRegistry(folders);
}

QString folderMarkerMismatch()
{
    return QStringLiteral("Die Datei ist kein verschlüsselter Ordner!");
}

QString &storedSourcePath()
{
    static QString path;
    return path;
}

QByteArray lastComponent(const QByteArray &path)
{
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p.mid(p.lastIndexOf('/') + 1);
}

struct PackEntry
{
    QByteArray name;
    bool folder = false;
};

// The entries of a folder: folders first, then files, each sorted by their bytes; "." and "..",
// symbolic links and special files are left out (the links' paths are added to `links` when
// given). False when the folder cannot be listed.
bool listFolderEntries(const QByteArray &path, QList<PackEntry> &entries,
                       QByteArrayList *links = nullptr)
{
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return false;
    QByteArrayList folders, files;
    while (dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st
        {
        };
        if (::lstat(QByteArray(path + '/' + name).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            folders << name;
        else if (S_ISREG(st.st_mode))
            files << name;
        else if (S_ISLNK(st.st_mode) && links)
            *links << path + '/' + name;
    }
    ::closedir(dir);
    if (links)
        std::sort(links->begin(), links->end());
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const QByteArray &f : folders)
        entries << PackEntry{f, true};
    for (const QByteArray &f : files)
        entries << PackEntry{f, false};
    return true;
}

using FileIds = QSet<QPair<quint64, quint64>>;

QPair<quint64, quint64> fileId(const struct stat &st)
{
    return qMakePair(quint64(st.st_dev), quint64(st.st_ino));
}

// The bytes of the files of the tree; the files and folders of `skip` are not counted.
qint64 treeSize(const QByteArray &path, const FileIds &skip)
{
    QList<PackEntry> entries;
    if (!listFolderEntries(path, entries))
        return 0;
    qint64 total = 0;
    for (const PackEntry &e : entries) {
        const QByteArray full = path + '/' + e.name;
        struct stat st
        {
        };
        if (::lstat(full.constData(), &st) != 0 || skip.contains(fileId(st)))
            continue;
        total += e.folder ? treeSize(full, skip) : qint64(st.st_size);
    }
    return total;
}

qint64 treeSize(const QByteArray &path)
{
    return treeSize(path, FileIds());
}

// What a backup of the tree packs: without the files it leaves out (the container itself, the
// earlier backups in a target inside the tree) and without the private folder of the database
// copies.
qint64 packedTreeSize(const QByteArray &path, const struct stat &container,
                      const QStringList &leaveOut)
{
    FileIds skip{fileId(container)};
    QStringList paths = leaveOut;
    paths << DatabaseSnapshot::snapshotFolder();
    for (const QString &p : qAsConst(paths)) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(p).constData(), &st) == 0)
            skip.insert(fileId(st));
    }
    return treeSize(path, skip);
}

// Writing one container: the stream, the options and the file not to pack (the container).
class Packer
{
public:
    Packer(const Job &job, ElementWriter &writer, QIODevice &out, bool compress, dev_t skipDev,
           ino_t skipIno, bool backup)
        : m_job(job), m_w(writer), m_out(out), m_compress(compress),
          m_changedText(backup ? QStringLiteral("Die Datei\n\n%1\n\nwurde während des Backups "
                                                "verändert! Das Backup ist nicht vollständig "
                                                "und wurde verworfen; bitte wiederholen Sie es.")
                               : QStringLiteral("Die Datei\n\n%1\n\nwurde während des "
                                                "Verschlüsselns verändert! Der verschlüsselte "
                                                "Ordner wurde verworfen; bitte wiederholen Sie "
                                                "die Verschlüsselung."))
    {
        m_databaseNames = backup;
        leaveOut(skipDev, skipIno);
        m_snapshotFolderSeen
            = ::stat(QFile::encodeName(DatabaseSnapshot::snapshotFolder()).constData(),
                     &m_snapshotFolder)
              == 0;
    }

    void leaveOut(dev_t dev, ino_t ino) { m_skip.insert(qMakePair(quint64(dev), quint64(ino))); }

    // The private folder of the database copies (inside the program folder) is never packed.
    bool isSnapshotFolder(const QByteArray &path) const
    {
        struct stat st
        {
        };
        return m_snapshotFolderSeen && ::lstat(path.constData(), &st) == 0
               && st.st_dev == m_snapshotFolder.st_dev && st.st_ino == m_snapshotFolder.st_ino;
    }

    bool packFolder(const QByteArray &path)
    {
        QList<PackEntry> entries;
        QByteArrayList links;
        if (!listFolderEntries(path, entries, &links)) {
            // Gone since its parent was listed: not there, as if never listed.
            if (errno == ENOENT && m_started)
                return true;
            return fail(QStringLiteral("Der Ordner\n\n%1\n\nlässt sich nicht lesen!")
                            .arg(QFile::decodeName(path)));
        }
        m_started = true;
        for (const QByteArray &link : qAsConst(links))
            m_links << QFile::decodeName(link);
        m_w.writeZeroText("2");
        m_w.writeCountedText(lastComponent(path));
        for (const PackEntry &e : entries) {
            if (m_job.cancelled())
                return false;
            const QByteArray full = path + '/' + e.name;
            if (e.folder && isSnapshotFolder(full))
                continue;
            if (e.folder ? !packFolder(full) : !packFile(full))
                return false;
        }
        m_w.writeZeroText("1");
        return m_w.ok() || fail(QString());
    }

    bool packFile(const QByteArray &path)
    {
        struct stat seen
        {
        };
        if (::lstat(path.constData(), &seen) == 0 && S_ISREG(seen.st_mode)
            && !m_skip.contains(qMakePair(quint64(seen.st_dev), quint64(seen.st_ino)))) {
            // The rollback journal, write-ahead log and its index of a database: the database is
            // packed from a snapshot that holds every committed transaction, and a journal or log
            // restored beside that snapshot would be replayed over it and tear it. The database
            // is told by its header alone: asked to read it while a writer commits, SQLite may
            // answer anything, and the journal then changing under the packing fails the backup.
            for (const char *suffix : {"-journal", "-wal", "-shm"})
                if (path.endsWith(suffix)
                    && DatabaseSnapshot::isDatabase(path.chopped(int(qstrlen(suffix)))))
                    return true;
            if (DatabaseSnapshot::isDatabase(path))
                return packDatabase(path, seen);
            // A database file without its header (emptied, its first page overwritten) is a
            // damaged database: packed as plain bytes it would take a good backup's place.
            if (m_databaseNames && isDatabaseName(path))
                return leaveOutDamaged(path, seen,
                                       QStringLiteral("leer oder keine SQLite-Datenbank"))
                       || fail(notADatabaseText(QFile::decodeName(path)));
        }
        return packPlainFile(path);
    }

    // Damaged databases other than the one that must be whole may be left out; the caller names
    // them.
    void allowLeavingOutDamaged() { m_mayLeaveOut = true; }
    // The database that must be packed whole: its copy is shown to `read` while it lies in the
    // private folder (what the backup holds of it), and damage found in it sets *damaged.
    void setMustBeWhole(const QString &mustBeWhole,
                        const std::function<void(const QString &)> &read, bool *damaged)
    {
        struct stat st
        {
        };
        m_mustBeWholeSeen = !mustBeWhole.isEmpty()
                            && ::stat(QFile::encodeName(mustBeWhole).constData(), &st) == 0;
        if (m_mustBeWholeSeen)
            m_mustBeWhole = qMakePair(quint64(st.st_dev), quint64(st.st_ino));
        m_readMustBeWhole = read;
        m_mustBeWholeDamaged = damaged;
    }
    bool isMustBeWhole(const struct stat &seen) const
    {
        return m_mustBeWholeSeen
               && m_mustBeWhole == qMakePair(quint64(seen.st_dev), quint64(seen.st_ino));
    }
    // True (the run goes on) when the damaged database is left out.
    bool leaveOutDamaged(const QByteArray &path, const struct stat &seen, const QString &why)
    {
        // Found damaged here: checked whole on the file itself and marked as the start's
        // warning marks it, whether it is left out or fails the run.
        Backup::markDamaged(QFile::decodeName(path));
        if (isMustBeWhole(seen)) {
            if (m_mustBeWholeDamaged)
                *m_mustBeWholeDamaged = true;
            return false;
        }
        if (!m_mayLeaveOut)
            return false;
        m_leftOut << QFile::decodeName(path) + QStringLiteral(" (") + why + QLatin1Char(')');
        return true;
    }
    QStringList leftOutDatabases() const { return m_leftOut; }

    // A database is packed from its snapshot, under its own name; bytes that SQLite cannot read
    // as a database are packed as they are.
    bool packDatabase(const QByteArray &path, const struct stat &seen)
    {
        if (m_job.progress)
            m_job.progress->setText(QStringLiteral("Die Datenbank ")
                                    + QFile::decodeName(lastComponent(path))
                                    + QStringLiteral(" wird kopiert ..."));
        DatabaseSnapshot snapshot;
        switch (snapshot.take(m_job, path)) {
        case DatabaseSnapshot::Outcome::Taken:
            break;
        case DatabaseSnapshot::Outcome::NotADatabase:
            return packPlainFile(path);
        case DatabaseSnapshot::Outcome::Cancelled:
            return false;
        case DatabaseSnapshot::Outcome::Damaged:
            return leaveOutDamaged(path, seen, QStringLiteral("SQLite: ") + snapshot.damage())
                   || fail(snapshot.error());
        case DatabaseSnapshot::Outcome::Failed:
            return fail(snapshot.error());
        }
        QFile &in = snapshot.file();
        if (m_readMustBeWhole && isMustBeWhole(seen))
            m_readMustBeWhole(in.fileName());
        const qint64 size = in.size();
        if (packContent(path, in, size))
            return true;
        if (m_job.cancelled())
            return false;
        return fail(in.error() != QFile::NoError
                        ? QStringLiteral("Die Zwischenkopie der Datenbank\n\n%1\n\nlässt sich "
                                         "nicht lesen!")
                              .arg(QFile::decodeName(path))
                        : QString());
    }

    bool packPlainFile(const QByteArray &path)
    {
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && m_started)
            return true; // gone since its folder was listed
        if (fd < 0)
            return fail(QStringLiteral("Die Datei\n\n%1\n\nlässt sich nicht lesen!")
                            .arg(QFile::decodeName(path)));
        QFile in;
        in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        struct stat st
        {
        };
        ::fstat(fd, &st);
        if (m_skip.contains(qMakePair(quint64(st.st_dev), quint64(st.st_ino))))
            return true;
        if (!S_ISREG(st.st_mode))
            return true;
        const bool packed = packContent(path, in, st.st_size);
        if (m_job.cancelled())
            return false;
        // Written to while it was read: the bytes packed mix old and new ones. A file that
        // only grew would even have read cleanly up to its old size.
        struct stat after
        {
        };
        if (::fstat(fd, &after) != 0 || after.st_size != st.st_size
            || after.st_mtim.tv_sec != st.st_mtim.tv_sec
            || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
            return fail(m_changedText.arg(QFile::decodeName(path)));
        if (packed)
            return true;
        if (in.error() != QFile::NoError)
            return fail(QStringLiteral("Die Datei\n\n%1\n\nlässt sich nicht lesen!")
                            .arg(QFile::decodeName(path)));
        return fail(QString());
    }

    // The "0" record of the file at `path` with `size` bytes read from `in`.
    bool packContent(const QByteArray &path, QFile &in, qint64 size)
    {
        const QString name = QFile::decodeName(lastComponent(path));
        if (m_job.progress)
            m_job.progress->setText(QStringLiteral("Die Datei ") + name
                                    + (m_compress && size + 16 > PlainLimit
                                           ? QStringLiteral(" wird komprimiert+verschlüsselt ...")
                                           : QStringLiteral(" wird verschlüsselt ...")));
        m_w.writeZeroText("0");
        m_w.writeCountedText(lastComponent(path));
        if (size + 16 > 0x7fffffff) {
            m_w.writeInt(-1);
            m_w.writeInt64(size + 16);
        } else {
            m_w.writeInt(qint32(size + 16));
        }
        if (!m_w.ok())
            return false;
        bool ok = true;
        if (!m_compress || size + 16 <= PlainLimit) {
            ok = encryptPayload(m_job, in, size, m_out);
        } else {
            for (qint64 done = 0; ok && done < size; done += ChunkSize) {
                const qint64 n = qMin(ChunkSize, size - done);
                const QByteArray chunk = in.read(n);
                if (chunk.size() != n) {
                    ok = false;
                    break;
                }
                const QByteArray packed = qCompress(chunk);
                m_job.advance(n - packed.size());
                m_w.writeInt(qint32(packed.size() + 16));
                ok = m_w.ok() && encryptPayload(m_job, packed, m_out);
                if (m_job.cancelled())
                    return false;
            }
        }
        return ok && !m_job.cancelled();
    }

    bool packFileList(const QByteArray &root, const QByteArrayList &files)
    {
        if (files.isEmpty())
            return true;
        m_started = true;
        m_w.writeZeroText("2");
        m_w.writeCountedText(lastComponent(root));
        for (const QByteArray &file : files) {
            if (m_job.cancelled())
                return false;
            QByteArray folder = file.left(file.lastIndexOf('/'));
            while (folder.endsWith('/'))
                folder.chop(1);
            // A file in a sub-folder goes inside a "2" ... "1" pair for each folder level
            // between the root and it, so that it comes back where it was.
            QByteArrayList levels;
            if (folder.size() != root.size()) {
                if (folder.startsWith(root + '/')) {
                    for (const QByteArray &level : folder.mid(root.size() + 1).split('/'))
                        if (!level.isEmpty() && level != ".")
                            levels << level;
                } else {
                    levels << lastComponent(folder);
                }
            }
            for (const QByteArray &level : qAsConst(levels)) {
                m_w.writeZeroText("2");
                m_w.writeCountedText(level);
            }
            if (!packFile(file))
                return false;
            for (int i = 0; i < levels.size(); ++i)
                m_w.writeZeroText("1");
        }
        m_w.writeZeroText("1");
        return m_w.ok() || fail(QString());
    }

    QString error() const { return m_error; }
    // The symbolic links met in the folders packed, which are not packed.
    QStringList links() const { return m_links; }

private:
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

    const Job &m_job;
    ElementWriter &m_w;
    QIODevice &m_out;
    bool m_compress;
    QString m_changedText;
    // The root is open: what vanishes after this was listed is left out.
    bool m_started = false;
    QStringList m_links;
    bool m_databaseNames = false; // a backup: a file named as a database must be one
    struct stat m_snapshotFolder
    {
    };
    bool m_snapshotFolderSeen = false;
    // Files never packed, by device and inode: the container itself and the caller's list.
    QSet<QPair<quint64, quint64>> m_skip;
    bool m_mayLeaveOut = false;
    QStringList m_leftOut;
    QPair<quint64, quint64> m_mustBeWhole;
    bool m_mustBeWholeSeen = false;
    std::function<void(const QString &)> m_readMustBeWhole;
    bool *m_mustBeWholeDamaged = nullptr;
    QString m_error;
};

// A medium with less room than this left after a failed write counts as full.
constexpr qint64 NoRoomMargin = 4 * ChunkSize;

} // namespace

QString noRoomText(const QString &folder, qint64 needed, qint64 free)
{
    // In tenths of a megabyte, what is needed rounded up and what is free rounded down: the
    // figures never make the room look enough.
    constexpr qint64 mb = 1024 * 1024;
    const auto shown = [](qint64 tenths) { return QString::number(double(tenths) / 10.0, 'f', 1); };
    return QStringLiteral("Auf dem Laufwerk des Zielordners\n\n%1\n\nist nicht genug Platz frei: "
                          "Die Daten umfassen %2 MB, frei sind %3 MB. Es wurde nichts "
                          "gespeichert; wählen Sie ein anderes Ziel oder schaffen Sie dort Platz.")
        .arg(folder, shown((needed * 10 + mb - 1) / mb), shown(qMax<qint64>(0, free) * 10 / mb));
}

QString ranFullText(const QString &folder, qint64 needed, qint64 freeBefore, qint64 written,
                    bool snapshotBeside)
{
    constexpr qint64 mb = 1024 * 1024;
    const auto shown = [](qint64 tenths) { return QString::number(double(tenths) / 10.0, 'f', 1); };
    QString text = QStringLiteral("Auf dem Laufwerk des Zielordners\n\n%1\n\nist nicht genug Platz "
                                  "frei: Die Daten umfassen %2 MB, beim Start waren %3 MB frei, "
                                  "nach %4 MB des Backups war das Laufwerk voll.")
                       .arg(folder, shown((needed * 10 + mb - 1) / mb),
                            shown(qMax<qint64>(0, freeBefore) * 10 / mb),
                            shown(qMax<qint64>(0, written) * 10 / mb));
    if (snapshotBeside)
        text += QStringLiteral(" Die Zwischenkopie der Datenbank liegt auf demselben Laufwerk und "
                               "brauchte dort ebenfalls Platz.");
    return text + QStringLiteral(" Es wurde nichts gespeichert; wählen Sie ein anderes Ziel oder "
                                 "schaffen Sie dort Platz.");
}

namespace {

std::function<qint64(const QString &)> &freeRoomMeasure()
{
    static std::function<qint64(const QString &)> measure;
    return measure;
}

} // namespace

qint64 freeRoom(const QString &folder)
{
    if (freeRoomMeasure())
        return freeRoomMeasure()(folder);
    QStorageInfo info(folder);
    info.refresh();
    return info.isValid() ? info.bytesAvailable() : -1;
}

void setFreeRoomMeasure(std::function<qint64(const QString &)> measure)
{
    freeRoomMeasure() = std::move(measure);
}

namespace {

QString writeContainer(const Job &job, const QByteArray &keyText, int keyLength,
                       const QString &root, const QStringList *files, const QString &target,
                       const FolderWriteOptions &options)
{
    if (!expandKey(job, keyText, keyLength, true))
        return textWrongKeyLength();
    QString sourcePath = root;
    while (sourcePath.size() > 1 && sourcePath.endsWith(QLatin1Char('/')))
        sourcePath.chop(1);
    const QByteArray rootBytes = QFile::encodeName(sourcePath);
    const QString targetFolder = QFileInfo(target).absolutePath();
    const qint64 freeBefore = freeRoom(targetFolder);
    Platform::AtomicWriter out(target, Platform::AtomicWriter::Access::Secret);
    if (!out.open())
        return textCannotWrite(target);
    struct stat self
    {
    };
    ::fstat(out.handle(), &self);
    ElementWriter w(out.device());
    w.writeZeroText(FolderMarker);
    w.writeZeroText(checkValue(keyText));
    if (options.storeSourcePath)
        w.writeCountedText(rootBytes);
    QByteArrayList fileBytes;
    qint64 total = 0;
    if (files) {
        for (const QString &f : *files) {
            fileBytes << QFile::encodeName(f);
            total += QFileInfo(f).size();
        }
    } else {
        total = packedTreeSize(rootBytes, self, options.leaveOut);
    }
    // An uncompressed container is a little larger than its files: without that much room it
    // cannot be written.
    if (!files && !options.compress && freeBefore >= 0 && freeBefore < total) {
        out.cancel();
        return noRoomText(targetFolder, total, freeBefore);
    }
    // A write that failed on a medium now (nearly) full: the room is named, not the file, with
    // the figures of this run. The room free at the start alone could exceed the data (the copy
    // of a database on the same medium, another program writing there meanwhile) and then read
    // as if it had been enough.
    const auto writtenSoFar = [&out]() -> qint64 {
        struct stat st
        {
        };
        return out.handle() >= 0 && ::fstat(out.handle(), &st) == 0 ? qint64(st.st_size) : 0;
    };
    auto noRoom = [&](qint64 written) -> QString {
        const qint64 now = freeRoom(targetFolder);
        if (now < 0 || now > NoRoomMargin)
            return QString();
        struct stat snapshots
        {
        };
        const bool beside
            = ::stat(QFile::encodeName(DatabaseSnapshot::snapshotFolder()).constData(), &snapshots)
                  == 0
              && snapshots.st_dev == self.st_dev;
        return ranFullText(targetFolder, total, freeBefore, written, beside);
    };
    if (job.progress)
        job.progress->begin(!options.text.isEmpty() ? options.text
                            : files ? QStringLiteral("Die Dateien werden verschlüsselt ...")
                                    : QStringLiteral("Der Ordner wird verschlüsselt ..."),
                            total);
    // Made now, so that a folder listed later knows it and leaves it out.
    DatabaseSnapshot::prepareSnapshotFolder();
    Packer packer(job, w, out.device(), files ? true : options.compress, self.st_dev, self.st_ino,
                  options.backup);
    if (options.leftOutDatabases)
        packer.allowLeavingOutDamaged();
    packer.setMustBeWhole(options.mustBeWhole, options.readMustBeWhole,
                          options.mustBeWholeDamaged);
    for (const QString &path : options.leaveOut) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            packer.leaveOut(st.st_dev, st.st_ino);
    }
    const bool packed
        = files ? packer.packFileList(rootBytes, fileBytes) : packer.packFolder(rootBytes);
    if (job.progress)
        job.progress->end();
    if (job.cancelled()) {
        out.cancel();
        return QString();
    }
    if (!packed || !w.ok()) {
        const QString room = packer.error().isEmpty() ? noRoom(writtenSoFar()) : QString();
        out.cancel();
        return !room.isEmpty()            ? room
               : packer.error().isEmpty() ? textCannotWrite(target)
                                          : packer.error();
    }
    if (!options.trailer.trimmed().isEmpty()) {
        w.writeInt(77);
        w.writeRaw(options.trailer);
        w.writeInt(options.trailer.size());
    }
    const qint64 written = writtenSoFar();
    if (!w.ok() || !out.commit()) {
        const QString room = noRoom(written);
        out.cancel();
        return room.isEmpty() ? textCannotWrite(target) : room;
    }
    if (options.leftOutLinks)
        *options.leftOutLinks = packer.links();
    if (options.leftOutDatabases)
        *options.leftOutDatabases = packer.leftOutDatabases();
    return QString();
}

enum class Unpacked { Whole, Damaged, NotWritten, Cancelled };

// The data of a "0" record with the integer S, decrypted (and uncompressed) into out.
Unpacked unpackData(const Job &job, ElementReader &r, bool compressed, qint64 s, QIODevice &out)
{
    if (s < 16)
        return Unpacked::Damaged;
    const qint64 size = s - 16;
    if (!compressed || s <= PlainLimit) {
        if (decryptPayload(job, r.device(), s, out))
            return job.cancelled() ? Unpacked::Cancelled : Unpacked::Whole;
        if (job.cancelled())
            return Unpacked::Cancelled;
        return r.device().atEnd() ? Unpacked::Damaged : Unpacked::NotWritten;
    }
    for (qint64 done = 0; done < size; done += ChunkSize) {
        const qint64 n = qMin(ChunkSize, size - done);
        const qint32 k = r.readInt();
        if (!r.ok() || k < 16 + 4 || k > MaxChunkPayload)
            return Unpacked::Damaged;
        QBuffer packed;
        packed.open(QIODevice::WriteOnly);
        if (!decryptPayload(job, r.device(), k, packed))
            return job.cancelled() ? Unpacked::Cancelled : Unpacked::Damaged;
        const QByteArray &bytes = packed.data();
        const quint32 announced = quint32(uchar(bytes[0])) << 24 | quint32(uchar(bytes[1])) << 16
                                  | quint32(uchar(bytes[2])) << 8 | quint32(uchar(bytes[3]));
        if (announced != quint32(n))
            return Unpacked::Damaged;
        const QByteArray chunk = qUncompress(bytes);
        if (chunk.size() != n)
            return Unpacked::Damaged;
        if (out.write(chunk) != n)
            return Unpacked::NotWritten;
    }
    return job.cancelled() ? Unpacked::Cancelled : Unpacked::Whole;
}

// Steps over the data of a "0" record without decrypting it; false when the file ends first.
bool skipData(const Job &job, ElementReader &r, bool compressed, qint64 s)
{
    QIODevice &in = r.device();
    auto skip = [&in, &job](qint64 n) {
        if (n < 0 || in.pos() + n > in.size())
            return false;
        job.advance(n);
        return in.seek(in.pos() + n);
    };
    if (s < 16)
        return false;
    if (!compressed || s <= PlainLimit)
        return skip(s);
    const qint64 size = s - 16;
    for (qint64 done = 0; done < size; done += ChunkSize) {
        const qint32 k = r.readInt();
        if (!r.ok() || k < 16 + 4 || k > MaxChunkPayload || !skip(k))
            return false;
    }
    return true;
}

// Rebuilding a tree: what was made, so that a failed or cancelled run can take it back.
class Unpacker
{
public:
    Unpacker(const Job &job, ElementReader &reader, const QByteArray &target, bool compressed,
             bool databaseNames)
        : m_job(job), m_r(reader), m_target(target), m_compressed(compressed),
          m_databaseNames(databaseNames)
    {
    }

    ~Unpacker()
    {
        if (!m_done)
            rollBack();
    }

    // Creates the target folder when missing (its parent must exist).
    bool makeFolder(const QByteArray &path)
    {
        struct stat st
        {
        };
        if (::lstat(path.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                return true;
            return fail(QStringLiteral("Der Ordner\n\n%1\n\nkann nicht angelegt werden!")
                            .arg(QFile::decodeName(path)));
        }
        if (::mkdir(path.constData(), 0700) != 0)
            return fail(QStringLiteral("Der Ordner\n\n%1\n\nkann nicht angelegt werden!")
                            .arg(QFile::decodeName(path)));
        m_createdFolders << path;
        journal("F", path);
        return true;
    }

    bool writeFile(const QByteArray &folder, const QByteArray &name, qint64 s)
    {
        const QByteArray path = folder + '/' + name;
        if (s < 16)
            return fail(textDamaged());
        struct stat st
        {
        };
        const bool existed = ::lstat(path.constData(), &st) == 0;
        if (existed && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return fail(textCannotWrite(QFile::decodeName(path)));
        QByteArray temp;
        int fd = -1;
        for (int i = 0; fd < 0 && i < 1000; ++i) {
            temp = folder + "/.vesk-restore-" + QByteArray::number(i) + ".new";
            fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0)
            return fail(textCannotWrite(QFile::decodeName(path)));
        m_temp = temp;
        journal("T", temp);
        QFile out;
        out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        switch (unpackData(m_job, m_r, m_compressed, s, out)) {
        case Unpacked::Whole:
            break;
        case Unpacked::Cancelled:
            return false;
        case Unpacked::Damaged:
            return fail(textDamaged());
        case Unpacked::NotWritten:
            return fail(textCannotWrite(QFile::decodeName(path)));
        }
        // A write the disk refuses only when syncing (quota, I/O error) fails here, before the
        // restored file takes the place of the one it replaces.
        if (!out.flush() || ::fsync(fd) != 0)
            return fail(textCannotWrite(QFile::decodeName(path)));
        char head[4] = {};
        if (::pread(fd, head, 4, 0) >= 2
            && (QByteArray(head, 2) == "#!"
                || QByteArray(head, 4)
                       == QByteArray("\x7f"
                                     "ELF",
                                     4)))
            ::fchmod(fd, 0700);
        out.close();
        if (existed && !m_touched.contains(path) && !setAside(folder, path))
            return false;
        // A database's rollback journal, write-ahead log and its index belong to the file they
        // lie beside: left there, SQLite would replay the replaced database's journal into the
        // restored one when it is first opened. They wait beside it with the file it replaces.
        if (looksLikeDatabase(temp)) {
            for (const char *suffix : {"-journal", "-wal", "-shm"}) {
                const QByteArray companion = path + suffix;
                if (!m_touched.contains(companion) && ::lstat(companion.constData(), &st) == 0
                    && !setAside(folder, companion))
                    return false;
            }
        }
        if (!existed)
            journal("N", path);
        if (::rename(temp.constData(), path.constData()) != 0)
            return fail(textCannotWrite(QFile::decodeName(path)));
        m_temp.clear();
        m_written << path;
        if (!existed) {
            m_createdFiles << path;
            m_touched.insert(path);
        }
        return true;
    }

    // Moves the file at path to a free ".vesk-restore-N.old" of its folder until the whole tree
    // is back (rollBack() and an interrupted run's recovery put it back).
    bool setAside(const QByteArray &folder, const QByteArray &path)
    {
        struct stat st
        {
        };
        QByteArray kept;
        for (int i = 0; kept.isEmpty() && i < 1000; ++i) {
            const QByteArray name = folder + "/.vesk-restore-" + QByteArray::number(i) + ".old";
            if (::lstat(name.constData(), &st) != 0 && errno == ENOENT)
                kept = name;
        }
        if (kept.isEmpty())
            return fail(textCannotWrite(QFile::decodeName(path)));
        journal("K", kept, path);
        if (::rename(path.constData(), kept.constData()) != 0)
            return fail(textCannotWrite(QFile::decodeName(path)));
        m_keptPaths << path;
        m_keptCopies << kept;
        m_touched.insert(path);
        return true;
    }

    // The tree is complete: the replaced files are given up.
    void finish()
    {
        m_done = true;
        // From here a stop is finished at the next start, not undone.
        journal("DONE");
        for (int i = m_keptCopies.size() - 1; i >= 0; --i)
            if (!m_touched.contains(m_keptCopies.at(i)))
                ::unlink(m_keptCopies.at(i).constData());
        closeJournal();
    }
    // An SQLite database by its header: its text, or (when a damaged block took the text) the
    // fixed bytes that follow it, the payload fractions 64, 32, 32. The file was just written by
    // this run; nothing else has it open.
    static bool looksLikeDatabase(const QByteArray &path)
    {
        const QByteArray head = DatabaseFile::head(QFile::decodeName(path), 24);
        if (head.size() < 24)
            return false;
        if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
            return true;
        auto at = [&head](int i) { return uchar(head.at(i)); };
        return at(21) == 64 && at(22) == 32 && at(23) == 32;
    }

    // DatabaseSnapshot::damage with recovery, of a copy of the database and the journals
    // restored with it, made in the private folder of the database copies.
    static QString damageOfCopy(const QByteArray &path, const QSet<QByteArray> &written)
    {
        if (!DatabaseSnapshot::prepareSnapshotFolder().isEmpty())
            return DatabaseSnapshot::damage(path, false);
        QTemporaryDir check(DatabaseSnapshot::snapshotFolder()
                            + QStringLiteral("/.vesk-db-snapshot-check-XXXXXX"));
        const QString copy = check.filePath(QStringLiteral("db"));
        // Read through SQLite's file layer, as every read of a database file of the programs.
        using Kind = DatabaseFile::Kind;
        const QString database = QFile::decodeName(path);
        bool copied = check.isValid()
                      && DatabaseFile::copy(database, Kind::Database, copy,
                                            Platform::AtomicWriter::Access::OwnerOnly, nullptr);
        for (const Kind kind : {Kind::Journal, Kind::Wal})
            if (copied && written.contains(QFile::encodeName(DatabaseFile::nameOf(database, kind))))
                copied = DatabaseFile::copy(database, kind, DatabaseFile::nameOf(copy, kind),
                                            Platform::AtomicWriter::Access::OwnerOnly, nullptr);
        if (!copied)
            return QStringLiteral("keine Prüfkopie möglich");
        return DatabaseSnapshot::damage(QFile::encodeName(copy), true);
    }

    // The SQLite databases among the files written that fail their integrity check: the path and
    // a line naming it with SQLite's answer.
    QList<QPair<QByteArray, QString>> damagedDatabases() const
    {
        QList<QPair<QByteArray, QString>> damaged;
        const QSet<QByteArray> written(m_written.begin(), m_written.end());
        for (const QByteArray &path : m_written) {
            if (path.endsWith("-journal") || path.endsWith("-wal") || path.endsWith("-shm"))
                continue;
            if (!looksLikeDatabase(path)) {
                // A database file that is empty or lost its header: it would replace a whole one.
                if (m_databaseNames && isDatabaseName(path))
                    damaged << qMakePair(path, QFile::decodeName(path)
                                                   + QStringLiteral(" (leer oder keine "
                                                                    "SQLite-Datenbank)"));
                continue;
            }
            // Checked as the program will open it: no journal of the replaced database lies
            // beside it any more (set aside), and a journal restored with it is rolled back
            // first, on a copy, so that the check changes nothing of what was restored.
            const bool journal
                = written.contains(path + "-journal") || written.contains(path + "-wal");
            const QString why
                = journal ? damageOfCopy(path, written) : DatabaseSnapshot::damage(path, false);
            // Bytes behind an intact header that SQLite cannot read are a damaged database
            // too (an older backup may hold one): it never takes a good one's place.
            if (!why.isEmpty())
                damaged << qMakePair(path, QFile::decodeName(path) + QStringLiteral(" (SQLite: ")
                                               + why + QLatin1Char(')'));
        }
        return damaged;
    }
    // Takes one restored file back, with the journal and log restored beside it: one this run
    // created goes, one it replaced gets its earlier content back (and the journal and log set
    // aside with it theirs). The rest of the run stands.
    void takeBack(const QByteArray &path)
    {
        for (const QByteArray &file : {path, QByteArray(path + "-journal"),
                                       QByteArray(path + "-wal"), QByteArray(path + "-shm")}) {
            const int created = m_createdFiles.indexOf(file);
            if (created >= 0) {
                ::unlink(file.constData());
                m_createdFiles.removeAt(created);
            }
            const int kept = m_keptPaths.indexOf(file);
            if (kept >= 0) {
                ::rename(m_keptCopies.at(kept).constData(), file.constData());
                m_keptPaths.removeAt(kept);
                m_keptCopies.removeAt(kept);
            }
            m_written.removeAll(file);
        }
    }
    QString error() const { return m_error; }
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

private:
    void rollBack()
    {
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
        for (int i = m_createdFiles.size() - 1; i >= 0; --i)
            ::unlink(m_createdFiles.at(i).constData());
        QStringList notBack;
        for (int i = m_keptCopies.size() - 1; i >= 0; --i)
            if (::rename(m_keptCopies.at(i).constData(), m_keptPaths.at(i).constData()) != 0)
                notBack << QFile::decodeName(m_keptPaths.at(i));
        if (!notBack.isEmpty() && m_journal >= 0) {
            // The journal stays, and with it the folder in the registry: the next start puts
            // the kept files back and says so.
            ::close(m_journal);
            m_journal = -1;
            qWarning().noquote() << QStringLiteral("Die Wiederherstellung konnte nicht "
                                                   "zurückgenommen werden für: %1")
                                        .arg(notBack.join(QStringLiteral(", ")));
            return;
        }
        if (m_journal >= 0)
            ::unlink(journalPath().constData());
        for (int i = m_createdFolders.size() - 1; i >= 0; --i)
            ::rmdir(m_createdFolders.at(i).constData());
        closeJournal();
    }

    // The journal in the target folder names every step before it is taken (see
    // recoverInterruptedRestores); it goes when the run has ended either way.
    QByteArray journalPath() const { return m_target + '/' + RestoreJournalName; }
    void journal(const char *what, const QByteArray &a = QByteArray(),
                 const QByteArray &b = QByteArray())
    {
        if (m_journal < 0 && !m_journalFailed) {
            if (restoreRegistryFile().isEmpty()) {
                m_journalFailed = true;
                return;
            }
            m_journal = ::open(journalPath().constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
            // Held while the run lives: a program started meanwhile leaves the run alone.
            if (m_journal >= 0 && ::flock(m_journal, LOCK_EX | LOCK_NB) != 0) {
                ::close(m_journal);
                m_journal = -1;
            }
            m_journalFailed = m_journal < 0;
            if (m_journal >= 0)
                registerRestore(QFile::decodeName(m_target), true);
        }
        if (m_journal < 0)
            return;
        QByteArray line = QByteArray(what);
        if (!a.isEmpty())
            line += '\t' + a.toPercentEncoding("/");
        if (!b.isEmpty())
            line += '\t' + b.toPercentEncoding("/");
        line += '\n';
        if (::write(m_journal, line.constData(), size_t(line.size())) != line.size())
            m_journalFailed = true;
    }
    void closeJournal()
    {
        if (m_journal < 0)
            return;
        ::unlink(journalPath().constData());
        ::close(m_journal);
        m_journal = -1;
        registerRestore(QFile::decodeName(m_target), false);
    }

    const Job &m_job;
    ElementReader &m_r;
    QByteArray m_target;
    bool m_compressed;
    bool m_databaseNames; // a backup: a file named as a database must be one
    bool m_done = false;
    QByteArray m_temp;
    QByteArrayList m_createdFiles;
    // Files that were there before, each moved aside to its copy while the restore runs.
    QByteArrayList m_keptPaths;
    QByteArrayList m_keptCopies;
    // The paths this run wrote: created or kept aside already.
    QSet<QByteArray> m_touched;
    QByteArrayList m_createdFolders;
    QByteArrayList m_written; // every file written, in order
    int m_journal = -1;
    bool m_journalFailed = false;
    QString m_error;
};

// The folders claimed by running restores and decryptions (FolderClaim), as real paths.
struct ClaimedFolders
{
    QMutex mutex;
    QStringList paths;
};

ClaimedFolders &claimedFolders()
{
    static ClaimedFolders claimed;
    return claimed;
}

// The real path of a folder that may not exist yet: its own, else its parent's with its name.
QString claimedFolderPath(const QString &folder)
{
    QString path = folder;
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (!real.isEmpty())
        return real;
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return QDir::cleanPath(parent + QLatin1Char('/') + info.fileName());
}

bool claimedFolderWithin(const QString &path, const QString &folder)
{
    return path == folder
           || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder
                                                                : folder + QLatin1Char('/'));
}

// The message for `folder` (real path `path`) while the claims are locked; "" when it is free.
QString claimConflict(const QString &folder, const QString &path)
{
    for (const QString &claimed : claimedFolders().paths) {
        if (claimedFolderWithin(path, claimed) || claimedFolderWithin(claimed, path))
            return QStringLiteral("Der Ordner\n\n%1\n\nkann jetzt nicht beschrieben werden: In den "
                                  "Ordner\n\n%2\n\nwird gerade wiederhergestellt oder "
                                  "entschlüsselt.\n\nBitte warten Sie, bis dieser Vorgang "
                                  "beendet ist.")
                .arg(folder, claimed);
    }
    return QString();
}

// Removes a tree by the names' bytes (names that are no text in the locale's encoding too);
// links are removed, never followed.
bool removeTreeBytes(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0;
    bool ok = true;
    if (DIR *dir = ::opendir(path.constData())) {
        QByteArrayList names;
        while (dirent *e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
        for (const QByteArray &name : names)
            ok = removeTreeBytes(path + '/' + name) && ok;
    }
    return ::rmdir(path.constData()) == 0 && ok;
}

} // namespace

FolderRecordWalker::FolderRecordWalker(ElementReader &reader) : m_reader(reader) {}

bool FolderRecordWalker::isSafeName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
           && !name.contains('\0');
}

FolderRecordWalker::Record FolderRecordWalker::failed(const QString &why)
{
    m_error = why;
    m_reader.fail();
    return Record{};
}

FolderRecordWalker::Record FolderRecordWalker::refused(const Record &rec)
{
    m_refused = rec;
    return failed(textUnexpectedStructure());
}

FolderRecordWalker::Record FolderRecordWalker::next()
{
    Record rec;
    if (!m_error.isEmpty())
        return Record{};
    if (m_started && m_path.isEmpty()) {
        rec.kind = Kind::End;
        return rec;
    }
    for (;;) {
        if (m_endOfDataEnds && m_started && m_reader.device().atEnd()) {
            rec.kind = Kind::End;
            return rec;
        }
        const QByteArray tag = m_reader.readZeroText(2);
        if (!m_reader.ok())
            return failed(textDamaged());
        if (!m_started && tag != "2")
            return failed(textUnexpectedStructure());
        if (tag == "2") {
            rec.kind = Kind::Enter;
            rec.name = m_reader.readCountedText(FolderNameLimit);
            if (!m_reader.ok())
                return failed(textDamaged());
            // The root's own name is never used; it only has to be readable.
            if (m_started && !isSafeName(rec.name))
                return refused(rec);
            m_started = true;
            m_path << rec.name;
            return rec;
        }
        if (tag == "1") {
            m_path.removeLast();
            rec.kind = m_path.isEmpty() ? Kind::End : Kind::Leave;
            return rec;
        }
        if (tag == "0") {
            rec.kind = Kind::File;
            rec.name = m_reader.readCountedText(FolderNameLimit);
            qint64 s = m_reader.readInt();
            if (s == -1)
                s = m_reader.readInt64();
            if (!m_reader.ok() || s < 0)
                return failed(textDamaged());
            if (!isSafeName(rec.name))
                return refused(rec);
            rec.size = s;
            return rec;
        }
        if (!m_skipUnknown)
            return failed(textUnexpectedStructure());
    }
}

QString encryptFolderContainer(const Job &job, const QByteArray &keyText, int keyLength,
                               const QString &folder, const QString &target,
                               const FolderWriteOptions &options)
{
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("Der Ordner\n\n%1\n\nexistiert nicht!").arg(folder);
    return writeContainer(job, keyText, keyLength, folder, nullptr, target, options);
}

QString encryptFileListContainer(const Job &job, const QByteArray &keyText, int keyLength,
                                 const QString &root, const QStringList &files,
                                 const QString &target, FolderWriteOptions options)
{
    options.compress = true;
    return writeContainer(job, keyText, keyLength, root, &files, target, options);
}

QString decryptFolderContainer(const Job &job, const QByteArray &keyText, int keyLength,
                               const QString &source, const QString &targetFolder,
                               const FolderReadOptions &options)
{
    if (!AES::checkKeyLength(keyLength))
        return textWrongKeyLength();
    QFile in;
    ElementReader r(in);
    const QString error
        = openContainer(in, r, source, FolderMarker, folderMarkerMismatch(), keyText, true);
    if (!error.isEmpty())
        return error;
    expandKey(job, keyText, keyLength, false);
    if (options.sourcePathStored) {
        const QByteArray stored = r.readCountedText(MaxPathBytes);
        if (!r.ok())
            return textDamaged();
        storedSourcePath() = QFile::decodeName(stored);
    }
    FolderRecordWalker walker(r);
    const FolderRecordWalker::Record root = walker.next();
    if (root.kind != FolderRecordWalker::Kind::Enter)
        return walker.error().isEmpty() ? textUnexpectedStructure() : walker.error();
    QByteArray target = QFile::encodeName(targetFolder);
    while (target.size() > 1 && target.endsWith('/'))
        target.chop(1);
    // Declared before the unpacker: a run that stops takes back its files before another may
    // start in the folder.
    const FolderClaim claim(targetFolder);
    if (!claim.error().isEmpty())
        return claim.error();
    Unpacker unpacker(job, r, target, options.compressed, options.databaseNames);
    if (!unpacker.makeFolder(target))
        return unpacker.error();
    if (job.progress)
        job.progress->begin(options.text.isEmpty()
                                ? QStringLiteral("Der Ordner wird entschlüsselt ...")
                                : options.text,
                            in.size());
    struct ProgressEnd
    {
        Progress *p;
        ~ProgressEnd()
        {
            if (p)
                p->end();
        }
    } progressEnd{job.progress};
    for (;;) {
        if (job.cancelled())
            return QString();
        QByteArray folder = target;
        if (walker.depth() > 1)
            folder += '/' + walker.currentFolders().join('/');
        const FolderRecordWalker::Record rec = walker.next();
        switch (rec.kind) {
        case FolderRecordWalker::Kind::Error:
            return walker.error();
        case FolderRecordWalker::Kind::Enter:
            if (!unpacker.makeFolder(folder + '/' + rec.name))
                return unpacker.error();
            break;
        case FolderRecordWalker::Kind::Leave:
            break;
        case FolderRecordWalker::Kind::File:
            if (options.leaveOutNames.contains(rec.name)) {
                if (!skipData(job, r, options.compressed, rec.size))
                    return job.cancelled() ? QString() : textDamaged();
                break;
            }
            if (job.progress)
                job.progress->setText(QStringLiteral("Die Datei ") + QFile::decodeName(rec.name)
                                      + QStringLiteral(" wird wieder hergestellt ..."));
            if (!unpacker.writeFile(folder, rec.name, rec.size))
                return job.cancelled() ? QString() : unpacker.error();
            break;
        case FolderRecordWalker::Kind::End: {
            // Nothing, or exactly the trailer: 77, the text, its length.
            const qint64 rest = in.size() - in.pos();
            if (rest != 0) {
                const qint32 mark = r.readInt();
                const qint64 textLength = rest - 8;
                QByteArray text(int(qMax<qint64>(0, qMin<qint64>(textLength, 4096))),
                                Qt::Uninitialized);
                if (!r.ok() || mark != 77 || textLength < 0 || textLength > 4096
                    || !r.readRaw(text.data(), textLength) || r.readInt() != textLength || !r.ok())
                    return textDamaged();
            }
            // A damaged database fails the restore like a damaged file: what it replaced comes
            // back before anything is given up. Every run checks: a decrypted folder replaces
            // an existing one too. With leaveOutDamaged only the practice database does: another
            // damaged one is taken back alone (what it replaced stays) and named.
            {
                const QList<QPair<QByteArray, QString>> damaged = unpacker.damagedDatabases();
                QStringList lines;
                bool goOn = options.leaveOutDamaged && options.damagedDatabases;
                const QByteArray practice
                    = options.practiceDatabase.isEmpty()
                          ? QByteArray()
                          : target + '/' + QFile::encodeName(options.practiceDatabase);
                for (const auto &d : damaged) {
                    lines << d.second;
                    goOn = goOn && !practice.isEmpty() && d.first != practice;
                }
                if (options.damagedDatabases)
                    *options.damagedDatabases << lines;
                if (!damaged.isEmpty() && !goOn)
                    return QStringLiteral("Die Backup-Datei enthält eine beschädigte "
                                          "Datenbank:\n\n%1\n\nEs wurde nichts "
                                          "wiederhergestellt; die Dateien im Zielordner sind "
                                          "unverändert. Nehmen Sie ein anderes Backup.")
                        .arg(lines.join(QLatin1Char('\n')));
                for (const auto &d : damaged)
                    unpacker.takeBack(d.first);
            }
            unpacker.finish();
            return QString();
        }
        }
    }
}

namespace {

// What a walk over a folder container's files does after one file.
enum class FileStep { Next, Stop };

// Opens the folder container `source` and walks its files in their order: `file` gets each file's
// path in the container and its size, must read or skip its data through the reader, and says
// whether the walk goes on; when it stops, *result is what the walk gives back. `prepare` runs once
// the container is open, before its records are read (the key's expansion for unpacking). Progress
// runs over the container's bytes with `progressText` unless the options name one. Gives
// `cancelled` when the job is cancelled between files, `atEnd` when no file stopped the walk, and
// the reader's error when the records are damaged.
QString walkFolderFiles(const Job &job, const QByteArray &keyText, const QString &source,
                        const FolderReadOptions &options, const QString &progressText,
                        const QString &cancelled, const QString &atEnd,
                        const std::function<void()> &prepare,
                        const std::function<FileStep(ElementReader &, const QByteArray &, qint64,
                                                     QString *)> &file)
{
    QFile in;
    ElementReader r(in);
    const QString error
        = openContainer(in, r, source, FolderMarker, folderMarkerMismatch(), keyText, true);
    if (!error.isEmpty())
        return error;
    if (prepare)
        prepare();
    if (options.sourcePathStored) {
        r.readCountedText(MaxPathBytes);
        if (!r.ok())
            return textDamaged();
    }
    FolderRecordWalker walker(r);
    if (walker.next().kind != FolderRecordWalker::Kind::Enter)
        return walker.error().isEmpty() ? textUnexpectedStructure() : walker.error();
    if (job.progress)
        job.progress->begin(options.text.isEmpty() ? progressText : options.text, in.size());
    struct ProgressEnd
    {
        Progress *p;
        ~ProgressEnd()
        {
            if (p)
                p->end();
        }
    } progressEnd{job.progress};
    for (;;) {
        if (job.cancelled())
            return cancelled;
        QByteArrayList path = walker.currentFolders();
        const FolderRecordWalker::Record rec = walker.next();
        switch (rec.kind) {
        case FolderRecordWalker::Kind::Error:
            return walker.error();
        case FolderRecordWalker::Kind::Enter:
        case FolderRecordWalker::Kind::Leave:
            break;
        case FolderRecordWalker::Kind::End:
            return atEnd;
        case FolderRecordWalker::Kind::File: {
            path << rec.name;
            QString result;
            if (file(r, path.join('/'), rec.size, &result) == FileStep::Stop)
                return result;
            break;
        }
        }
    }
}

} // namespace

QString decryptFolderEntry(const Job &job, const QByteArray &keyText, int keyLength,
                           const QString &source, const QByteArray &entry,
                           const QString &targetFile, const FolderReadOptions &options)
{
    if (!AES::checkKeyLength(keyLength))
        return textWrongKeyLength();
    return walkFolderFiles(
        job, keyText, source, options, QStringLiteral("Der Ordner wird entschlüsselt ..."), QString(),
        QStringLiteral("Die Backup-Datei\n\n%1\n\nenthält die Datei %2 nicht.")
            .arg(source, QFile::decodeName(entry)),
        [&] { expandKey(job, keyText, keyLength, false); },
        [&](ElementReader &r, const QByteArray &file, qint64 size, QString *result) {
            if (file != entry) {
                if (skipData(job, r, options.compressed, size))
                    return FileStep::Next;
                *result = textDamaged();
                return FileStep::Stop;
            }
            const QByteArray name = QFile::encodeName(targetFile);
            const int fd = ::open(name.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                *result = textCannotWrite(targetFile);
                return FileStep::Stop;
            }
            QFile out;
            out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
            const Unpacked done = unpackData(job, r, options.compressed, size, out);
            const bool flushed = done == Unpacked::Whole && out.flush() && ::fsync(fd) == 0;
            out.close();
            if (!flushed) {
                ::unlink(name.constData());
                if (done != Unpacked::Cancelled)
                    *result = done == Unpacked::Damaged ? textDamaged() : textCannotWrite(targetFile);
            }
            return FileStep::Stop;
        });
}

QString folderPathsHeld(const Job &job, const QByteArray &keyText, const QString &source,
                        const QByteArrayList &paths, const FolderReadOptions &options,
                        QByteArrayList *held)
{
    held->clear();
    const QString cancelled = QStringLiteral("Abgebrochen.");
    return walkFolderFiles(
        job, keyText, source, options, QStringLiteral("Das Backup wird gelesen ..."), cancelled,
        QString(), nullptr,
        [&](ElementReader &r, const QByteArray &file, qint64 size, QString *result) {
            for (const QByteArray &wanted : paths)
                if (!held->contains(wanted) && (file == wanted || file.startsWith(wanted + '/')))
                    *held << wanted;
            if (skipData(job, r, options.compressed, size))
                return FileStep::Next;
            *result = job.cancelled() ? cancelled : textDamaged();
            return FileStep::Stop;
        });
}

FolderClaim::FolderClaim(const QString &folder)
{
    const QString path = claimedFolderPath(folder);
    ClaimedFolders &claimed = claimedFolders();
    QMutexLocker lock(&claimed.mutex);
    m_error = claimConflict(folder, path);
    if (m_error.isEmpty()) {
        m_path = path;
        claimed.paths << path;
    }
}

FolderClaim::~FolderClaim()
{
    if (m_path.isEmpty())
        return;
    ClaimedFolders &claimed = claimedFolders();
    QMutexLocker lock(&claimed.mutex);
    claimed.paths.removeOne(m_path);
}

QString folderInUse(const QString &folder)
{
    const QString path = claimedFolderPath(folder);
    ClaimedFolders &claimed = claimedFolders();
    QMutexLocker lock(&claimed.mutex);
    return claimConflict(folder, path);
}

QString checkFolderContainerPassword(const QByteArray &keyText, const QString &path)
{
    QFile in;
    ElementReader r(in);
    return openContainer(in, r, path, FolderMarker, folderMarkerMismatch(), keyText, false);
}

QString readStoredSourcePath(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QString();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    ElementReader r(in);
    if (r.readZeroText(64) != FolderMarker)
        return QString();
    r.readZeroText(64);
    const QByteArray stored = r.readCountedText(MaxPathBytes);
    if (!r.ok())
        return QString();
    storedSourcePath() = QFile::decodeName(stored);
    return storedSourcePath();
}

QString lastStoredSourcePath()
{
    return storedSourcePath();
}

QByteArray readTrailer(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly) || in.size() < 4)
        return QByteArray();
    in.seek(in.size() - 4);
    ElementReader r(in);
    const qint32 length = r.readInt();
    if (!r.ok() || length < 0 || length > in.size() - 4 || length > 4096)
        return QByteArray();
    in.seek(in.size() - 4 - length);
    QByteArray text(length, Qt::Uninitialized);
    if (!r.readRaw(text.data(), length))
        return QByteArray();
    return text;
}

qint64 folderDataSize(const QString &folder)
{
    return treeSize(QFile::encodeName(folder));
}

void setRestoreRegistry(const QString &file)
{
    QMutexLocker lock(&registryMutex());
    restoreRegistryFile() = file;
}

QStringList recoverInterruptedRestores()
{
    QStringList messages;
    if (restoreRegistryFile().isEmpty())
        return messages;
    QMutexLocker lock(&registryMutex());
    const QStringList folders = readRegistry();
    QStringList left;
    for (const QString &folder : folders) {
        const QByteArray target = QFile::encodeName(folder);
        const QByteArray journalPath = target + '/' + RestoreJournalName;
        QFile journal(QFile::decodeName(journalPath));
        if (!journal.open(QIODevice::ReadOnly)) {
            // Its folder there without a journal: it ended meanwhile. A folder not there (its
            // medium not plugged in, its share not connected) or a journal that cannot be read
            // keeps the entry: it is taken back once it can be.
            if (QFileInfo(QFile::decodeName(target)).isDir()
                && !QFileInfo::exists(journal.fileName()))
                continue;
            left << folder;
            messages << QStringLiteral("Eine Wiederherstellung in den Ordner\n\n%1\n\nwar "
                                       "unterbrochen worden und konnte noch nicht rückgängig "
                                       "gemacht werden: der Ordner ist nicht erreichbar (ist das "
                                       "Medium nicht eingesteckt oder das Netzlaufwerk nicht "
                                       "verbunden?). Verbinden Sie ihn und starten Sie das "
                                       "Programm neu; bis dahin ist der Ordner halb "
                                       "wiederhergestellt. Wurde er mit Absicht entfernt, legen "
                                       "Sie ihn leer wieder an; dann entfällt diese Meldung.")
                            .arg(folder);
            continue;
        }
        if (::flock(journal.handle(), LOCK_EX | LOCK_NB) != 0) {
            left << folder; // still running in another program
            continue;
        }
        QList<QByteArrayList> lines;
        bool done = false;
        for (const QByteArray &raw : journal.readAll().split('\n')) {
            QByteArrayList fields = raw.split('\t');
            if (fields.first() == "DONE")
                done = true;
            for (int i = 1; i < fields.size(); ++i)
                fields[i] = QByteArray::fromPercentEncoding(fields.at(i));
            // Every path of the journal lies inside its folder.
            bool inside = true;
            for (int i = 1; i < fields.size(); ++i)
                inside = inside && fields.at(i).startsWith(target + '/')
                         && !fields.at(i).contains("/../");
            if (inside && fields.size() >= 2)
                lines << fields;
        }
        journal.close();
        bool ok = true;
        if (done) {
            // The tree was complete: what it replaced is given up, as the run would have.
            for (const QByteArrayList &f : lines)
                if (f.first() == "K" && f.size() == 3)
                    ::unlink(f.at(1).constData());
        } else {
            // Undone, last step first: the folder is as it was before the restore.
            QByteArrayList folderLines;
            for (int i = lines.size() - 1; i >= 0; --i) {
                const QByteArrayList &f = lines.at(i);
                struct stat st
                {
                };
                if (f.first() == "T" || f.first() == "N") {
                    ::unlink(f.at(1).constData());
                } else if (f.first() == "K" && f.size() == 3) {
                    if (::lstat(f.at(1).constData(), &st) == 0
                        && ::rename(f.at(1).constData(), f.at(2).constData()) != 0)
                        ok = false;
                } else if (f.first() == "F") {
                    folderLines << f.at(1);
                }
            }
            if (ok) // else kept for the next start, which tries again
                ::unlink(journalPath.constData());
            for (const QByteArray &f : folderLines)
                ::rmdir(f.constData());
        }
        if (!ok) {
            left << folder;
            messages << QStringLiteral("Eine Wiederherstellung in den Ordner\n\n%1\n\nwar "
                                       "unterbrochen worden und konnte nicht ganz rückgängig "
                                       "gemacht werden. Bitte prüfen Sie den Ordner.")
                            .arg(folder);
            continue;
        }
        ::unlink(journalPath.constData());
        messages << (done ? QStringLiteral("Eine Wiederherstellung in den Ordner\n\n%1\n\nwar "
                                           "unterbrochen worden, als alle Dateien schon zurück "
                                           "waren. Sie wurde jetzt abgeschlossen.")
                                .arg(folder)
                          : QStringLiteral("Eine Wiederherstellung in den Ordner\n\n%1\n\nwar "
                                           "unterbrochen worden. Sie wurde rückgängig gemacht: "
                                           "der Ordner ist wieder wie vor der "
                                           "Wiederherstellung.")
                                .arg(folder));
    }
    writeRegistry(left);
    return messages;
}

bool removeFolderTree(const QString &folder)
{
    return removeTreeBytes(QFile::encodeName(folder));
}

} // namespace Container
