// The consistent copy of an SQLite database for the folder containers.
#include "databasesnapshot.h"

#include "databasefile.h"
#include "databaseguard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Container {

namespace {

// Pages copied per backup step; between steps a cancel is seen.
constexpr int SnapshotStepPages = 256;
// A writer holds its lock for one commit; a database locked longer than this is given up.
constexpr int SnapshotLockWaitMs = 30000;
// Each wait for a lock, so that a cancel is seen in between.
constexpr int SnapshotBusyTimeoutMs = 100;

struct SnapshotConnectionCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using SnapshotConnection = std::unique_ptr<sqlite3, SnapshotConnectionCloser>;

struct SnapshotBackupFinisher
{
    void operator()(sqlite3_backup *backup) const { sqlite3_backup_finish(backup); }
};

// The path with the links of its folders resolved (the canonical folder plus the file's own
// name); the path as given when its folder cannot be resolved. SQLite's NOFOLLOW refuses a link
// in any part of a path: a folder chosen through a link (a backup medium, an own folder, the home
// folder) would make every database in it "no database". Only a link in the file's own place
// stays refused: the database behind it lies elsewhere and is not what the folder holds.
QByteArray withResolvedFolder(const QByteArray &path)
{
    const QFileInfo info(QFile::decodeName(path));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return path;
    return QFile::encodeName(QDir(folder).filePath(info.fileName()));
}

// The one way the backups open a database file: the folder resolved, a link as the file itself
// refused, a cache of its own. `immutable`: read as the file lies, without locks, journal or
// shared memory file.
SnapshotConnection openSnapshotConnection(const QByteArray &path, int flags, bool immutable = false,
                                          QString *error = nullptr)
{
    QByteArray name = withResolvedFolder(path);
    if (immutable) {
        name = "file:" + name.toPercentEncoding("/") + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(
        name.constData(), &db, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_PRIVATECACHE, nullptr);
    SnapshotConnection connection(db);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        connection.reset();
    }
    return connection;
}

enum class Header { Database, None, Unread };

// The first 16 bytes of the connection's main file, read through SQLite's own file handle. A read
// that fails (not one that finds the file shorter) says nothing about the file: Unread.
Header snapshotHeader(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return Header::None;
    char head[16] = {};
    const int rc = file->pMethods->xRead(file, head, 16, 0);
    if (rc == SQLITE_IOERR_SHORT_READ)
        return Header::None;
    if (rc != SQLITE_OK)
        return Header::Unread;
    return std::memcmp(head, "SQLite format 3\0", 16) == 0 ? Header::Database : Header::None;
}

QString snapshotUnreadableText(const QByteArray &path, const QString &error)
{
    return QStringLiteral("Die Datenbank\n\n%1\n\nkann nicht gelesen werden (Lesefehler des "
                          "Datenträgers oder keine Berechtigung: %2). Es wurde kein Backup "
                          "erstellt; ältere Backups bleiben erhalten. Prüfen Sie das Laufwerk und "
                          "wiederholen Sie das Backup.")
        .arg(QFile::decodeName(path), error);
}

bool isSnapshotLockCode(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// What SQLite answers when it cannot read the file as a database on its own because a writer
// died mid-commit and left a journal that a reading connection may not roll back. Such a file is
// packed as it is, together with its journal, so that the restored pair is recovered when it is
// first opened.
bool isUnreadableDatabaseCode(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN;
}

// A file with the database header that SQLite refuses to read (its header or its schema is
// damaged): packed, it would take a good backup's place.
bool isDamagedDatabaseCode(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

QString snapshotDamagedText(const QByteArray &path, const QString &answer)
{
    return QStringLiteral("Die Datenbank\n\n%1\n\nist beschädigt und wird nicht gesichert. Es "
                          "wurde nichts geschrieben; ältere Backups bleiben erhalten. Stellen Sie "
                          "die Datenbank aus einem Backup wieder her.\n\n(SQLite: %2)")
        .arg(QFile::decodeName(path), answer);
}

QString snapshotLockedText(const QByteArray &path)
{
    return QStringLiteral("Die Datenbank\n\n%1\n\nist seit %2 Sekunden von einem anderen Programm "
                          "gesperrt. Das Backup wurde abgebrochen; bitte wiederholen Sie es "
                          "später.")
        .arg(QFile::decodeName(path))
        .arg(SnapshotLockWaitMs / 1000);
}

QString snapshotFailedText(const QByteArray &path, sqlite3 *db)
{
    return QStringLiteral("Die Datenbank\n\n%1\n\nlässt sich nicht sichern!\n\n(SQLite: %2)")
        .arg(QFile::decodeName(path), QString::fromUtf8(sqlite3_errmsg(db)));
}

// SQLite's PRAGMA integrity_check of an open database, the check a restore makes: "" when it
// passes, else its first lines.
QString integrityCheck(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(5)", -1, &stmt, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QStringList lines;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (step != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errmsg(db));
    if (lines == QStringList{QStringLiteral("ok")})
        return QString();
    return lines.isEmpty() ? QStringLiteral("keine Antwort") : lines.join(QLatin1Char('\n'));
}

const char SnapshotPrefix[] = ".vesk-db-snapshot-";

QMutex &snapshotFolderMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &snapshotFolderSetting()
{
    static QString folder;
    return folder;
}

QString snapshotNoRoomText(const QByteArray &path, const QString &folder)
{
    return QStringLiteral("Für die Zwischenkopie der Datenbank\n\n%1\n\nist auf dem Laufwerk "
                          "des Ordners\n\n%2\n\nnicht genug Platz frei. Es wurde kein Backup "
                          "erstellt; schaffen Sie dort Platz und wiederholen Sie das Backup.")
        .arg(QFile::decodeName(path), folder);
}

} // namespace

DatabaseSnapshot::DatabaseSnapshot() = default;

void DatabaseSnapshot::setSnapshotFolder(const QString &folder)
{
    QMutexLocker lock(&snapshotFolderMutex());
    snapshotFolderSetting() = folder;
}

QString DatabaseSnapshot::snapshotFolder()
{
    QMutexLocker lock(&snapshotFolderMutex());
    if (!snapshotFolderSetting().isEmpty())
        return snapshotFolderSetting();
    return QDir::tempPath() + QStringLiteral("/vesk-snapshots-") + QString::number(::getuid());
}

QString DatabaseSnapshot::prepareSnapshotFolder()
{
    const QString folder = snapshotFolder();
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("Der Ordner für die Zwischenkopien der Datenbanken\n\n%1\n\nkann "
                              "nicht angelegt werden!")
            .arg(folder);
    struct stat st
    {
    };
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QStringLiteral("Der Ordner für die Zwischenkopien der Datenbanken\n\n%1\n\nist "
                              "kein eigener Ordner dieses Benutzers; es wird nichts darin "
                              "abgelegt.")
            .arg(folder);
    if ((st.st_mode & 0777) != 0700)
        ::chmod(path.constData(), 0700);
    return QString();
}

int DatabaseSnapshot::removeLeftovers()
{
    const QByteArray folder = QFile::encodeName(snapshotFolder());
    struct stat st
    {
    };
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    QByteArrayList names;
    while (dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name.startsWith(SnapshotPrefix))
            names << name;
    }
    ::closedir(dir);
    int removed = 0;
    for (const QByteArray &name : names) {
        const QByteArray path = folder + '/' + name;
        // The folder of a restore's check copy.
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (QDir(QFile::decodeName(path)).removeRecursively())
                ++removed;
            continue;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // A link or something else that is no copy of ours: removed all the same.
            if (::unlink(path.constData()) == 0)
                ++removed;
            continue;
        }
        // A copy that a running backup (of this or another program) still holds stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

DatabaseSnapshot::~DatabaseSnapshot() = default;

bool DatabaseSnapshot::isDatabase(const QByteArray &path, bool readable)
{
    const SnapshotConnection db = openSnapshotConnection(path, SQLITE_OPEN_READONLY);
    if (!db)
        return false;
    // A header that cannot be read is taken as a database: its snapshot names the read error,
    // where plain bytes would fail without it or a database name call it damaged.
    const Header header = snapshotHeader(db.get());
    if (header != Header::Database)
        return header == Header::Unread;
    // A lock held by a writer still means a database.
    if (!readable)
        return true;
    const int rc
        = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    return !isUnreadableDatabaseCode(rc) && !isDamagedDatabaseCode(rc);
}

QString DatabaseSnapshot::damageOfPair(const QByteArray &path)
{
    if (!prepareSnapshotFolder().isEmpty())
        return QString(); // nowhere to check: packed as it is, the restore checks it
    QTemporaryDir check(snapshotFolder() + QLatin1Char('/') + QLatin1String(SnapshotPrefix)
                        + QStringLiteral("check-XXXXXX"));
    const QString copy = check.filePath(QStringLiteral("db"));
    // Read through SQLite's file layer: a copy made with plain file calls would drop the locks
    // this process's connections hold on the database when it closes the file.
    const QString database = QFile::decodeName(path);
    using Kind = DatabaseFile::Kind;
    if (!check.isValid()
        || !DatabaseFile::copy(database, Kind::Database, copy, Platform::AtomicWriter::Access::OwnerOnly, nullptr))
        return QString();
    for (const Kind kind : {Kind::Journal, Kind::Wal}) {
        if (QFileInfo::exists(DatabaseFile::nameOf(database, kind))
            && !DatabaseFile::copy(database, kind, DatabaseFile::nameOf(copy, kind),
                                   Platform::AtomicWriter::Access::OwnerOnly, nullptr))
            return QString();
    }
    return damage(QFile::encodeName(copy), true);
}

DatabaseSnapshot::Outcome DatabaseSnapshot::take(const Job &job, const QByteArray &path)
{
    m_temp.reset();
    m_error.clear();
    m_damage.clear();
    const auto damaged = [this, &path](const QString &answer) {
        // SQLite answers some read errors as damage: a file that does not read is no damage.
        const QString readError = DatabaseGuard::readError(QFile::decodeName(path));
        if (!readError.isEmpty()) {
            m_error = snapshotUnreadableText(path, readError);
            return Outcome::Failed;
        }
        m_damage = answer;
        m_error = snapshotDamagedText(path, answer);
        return Outcome::Damaged;
    };
    // Only read: the backup never changes what it backs up.
    const SnapshotConnection source = openSnapshotConnection(path, SQLITE_OPEN_READONLY);
    if (!source)
        return Outcome::NotADatabase;
    switch (snapshotHeader(source.get())) {
    case Header::Database:
        break;
    case Header::None:
        return Outcome::NotADatabase;
    case Header::Unread:
        m_error = snapshotUnreadableText(path, DatabaseGuard::readError(QFile::decodeName(path)));
        return Outcome::Failed;
    }
    sqlite3_busy_timeout(source.get(), SnapshotBusyTimeoutMs);

    // One read transaction for the whole copy, so that every step sees the same state of the
    // database: with a rollback journal a writer's commit waits until the copy is made, with
    // a write-ahead log it does not wait at all. Nothing here may let the program's own events
    // run meanwhile: a commit of the program in this thread would wait for this very copy.
    if (sqlite3_exec(source.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        m_error = snapshotFailedText(path, source.get());
        return Outcome::Failed;
    }
    const QDeadlineTimer deadline(SnapshotLockWaitMs);
    for (;;) {
        const int rc = sqlite3_exec(source.get(), "SELECT count(*) FROM sqlite_master", nullptr,
                                    nullptr, nullptr);
        if (rc == SQLITE_OK)
            break;
        if (job.cancelled())
            return Outcome::Cancelled;
        if (isUnreadableDatabaseCode(rc)) {
            // Packed with its journal: the pair must be whole once the journal is rolled back,
            // as the first open after a restore will do. Checked on a copy of the pair.
            const QString damage = damageOfPair(path);
            if (!damage.isEmpty())
                return damaged(damage);
            return Outcome::NotADatabase;
        }
        if (isDamagedDatabaseCode(rc))
            return damaged(QString::fromUtf8(sqlite3_errmsg(source.get())));
        if (!isSnapshotLockCode(rc)) {
            m_error = snapshotFailedText(path, source.get());
            return Outcome::Failed;
        }
        if (deadline.hasExpired()) {
            m_error = snapshotLockedText(path);
            return Outcome::Failed;
        }
    }

    const QString folder = snapshotFolder();
    m_error = prepareSnapshotFolder();
    if (!m_error.isEmpty())
        return Outcome::Failed;
    m_temp = std::make_unique<QTemporaryFile>(folder + QLatin1Char('/')
                                              + QLatin1String(SnapshotPrefix)
                                              + QStringLiteral("XXXXXX"));
    if (!m_temp->open()) {
        m_error = QStringLiteral("Für die Datenbank\n\n%1\n\nlässt sich im Ordner\n\n%2\n\nkeine "
                                 "Zwischenkopie anlegen!")
                      .arg(QFile::decodeName(path), folder);
        m_temp.reset();
        return Outcome::Failed;
    }
    m_temp->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Held while the copy lives: removeLeftovers() of another run leaves it alone.
    ::flock(m_temp->handle(), LOCK_EX | LOCK_NB);
    const SnapshotConnection copy
        = openSnapshotConnection(QFile::encodeName(m_temp->fileName()), SQLITE_OPEN_READWRITE);
    if (!copy) {
        m_error = QStringLiteral("Für die Datenbank\n\n%1\n\nlässt sich im Ordner\n\n%2\n\nkeine "
                                 "Zwischenkopie anlegen!")
                      .arg(QFile::decodeName(path), folder);
        return Outcome::Failed;
    }
    // The copy is thrown away when anything fails: it needs no journal and no syncing.
    sqlite3_exec(copy.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                 nullptr);
    {
        std::unique_ptr<sqlite3_backup, SnapshotBackupFinisher> backup(
            sqlite3_backup_init(copy.get(), "main", source.get(), "main"));
        if (!backup) {
            m_error = snapshotFailedText(path, copy.get());
            return Outcome::Failed;
        }
        for (;;) {
            const int rc = sqlite3_backup_step(backup.get(), SnapshotStepPages);
            if (rc == SQLITE_DONE)
                break;
            if (job.cancelled())
                return Outcome::Cancelled;
            if (rc == SQLITE_OK)
                continue;
            if (isSnapshotLockCode(rc) && !deadline.hasExpired()) {
                sqlite3_sleep(10);
                continue;
            }
            if (isDamagedDatabaseCode(rc))
                return damaged(QString::fromUtf8(sqlite3_errmsg(source.get())));
            if (isSnapshotLockCode(rc)) {
                m_error = snapshotLockedText(path);
            } else if ((rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR) {
                m_error = snapshotNoRoomText(path, folder);
            } else {
                m_error = snapshotFailedText(path, source.get());
            }
            return Outcome::Failed;
        }
        if (sqlite3_backup_finish(backup.release()) != SQLITE_OK) {
            m_error = snapshotFailedText(path, copy.get());
            return Outcome::Failed;
        }
    }
    sqlite3_exec(source.get(), "COMMIT", nullptr, nullptr, nullptr);
    // The pages are copied as they are: a damaged page reaches the copy unnoticed, and the copy
    // would replace the last good backup when the older ones are rotated away.
    const QString damage = integrityCheck(copy.get());
    if (!damage.isEmpty())
        return damaged(damage);
    m_temp->reset();
    return Outcome::Taken;
}

QFile &DatabaseSnapshot::file()
{
    return *m_temp;
}

QString DatabaseSnapshot::damage(const QByteArray &path, bool recover)
{
    // Without `recover` immutable: nothing is locked, no journal or shared memory file is made
    // beside it.
    QString error;
    const SnapshotConnection db = openSnapshotConnection(
        path, recover ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, !recover, &error);
    if (!db)
        return error;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check(5)", -1, &stmt, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db.get()));
    QStringList lines;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (step != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errmsg(db.get()));
    if (lines == QStringList{QStringLiteral("ok")})
        return QString();
    return lines.isEmpty() ? QStringLiteral("keine Antwort") : lines.join(QLatin1Char('\n'));
}

} // namespace Container
