// The consistent copy of an SQLite database for the folder containers.
#include "databasesnapshot.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include <cstring>
#include <memory>
#include <sqlite3.h>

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

SnapshotConnection openSnapshotConnection(const QByteArray &path, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(
        path.constData(), &db, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_PRIVATECACHE, nullptr);
    SnapshotConnection connection(db);
    if (rc != SQLITE_OK)
        connection.reset();
    return connection;
}

// The first 16 bytes of the connection's main file, read through SQLite's own file handle.
bool hasSnapshotHeader(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return false;
    char head[16] = {};
    if (file->pMethods->xRead(file, head, 16, 0) != SQLITE_OK)
        return false;
    return std::memcmp(head, "SQLite format 3\0", 16) == 0;
}

bool isSnapshotLockCode(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// What SQLite answers when it cannot read the file as a database on its own: bytes that only
// look like one, or a journal left by a writer that died mid-commit, which a reading connection
// may not roll back. Such a file is packed as it is, together with its journal, so that the
// restored pair is recovered when it is first opened.
bool isUnreadableDatabaseCode(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_READONLY
           || rc == SQLITE_CANTOPEN;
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

} // namespace

DatabaseSnapshot::DatabaseSnapshot(const QString &tempFolder) : m_tempFolder(tempFolder) {}

DatabaseSnapshot::~DatabaseSnapshot() = default;

bool DatabaseSnapshot::isDatabase(const QByteArray &path, bool readable)
{
    const SnapshotConnection db = openSnapshotConnection(path, SQLITE_OPEN_READONLY);
    if (!db || !hasSnapshotHeader(db.get()))
        return false;
    // A lock held by a writer still means a database.
    return !readable
           || !isUnreadableDatabaseCode(sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master",
                                                     nullptr, nullptr, nullptr));
}

DatabaseSnapshot::Outcome DatabaseSnapshot::take(const Job &job, const QByteArray &path)
{
    m_temp.reset();
    m_error.clear();
    // Only read: the backup never changes what it backs up.
    const SnapshotConnection source = openSnapshotConnection(path, SQLITE_OPEN_READONLY);
    if (!source || !hasSnapshotHeader(source.get()))
        return Outcome::NotADatabase;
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
        if (isUnreadableDatabaseCode(rc))
            return Outcome::NotADatabase;
        if (!isSnapshotLockCode(rc)) {
            m_error = snapshotFailedText(path, source.get());
            return Outcome::Failed;
        }
        if (deadline.hasExpired()) {
            m_error = snapshotLockedText(path);
            return Outcome::Failed;
        }
    }

    m_temp = std::make_unique<QTemporaryFile>(m_tempFolder
                                              + QStringLiteral("/.vesk-db-snapshot-XXXXXX"));
    if (!m_temp->open()) {
        m_error = QStringLiteral("Für die Datenbank\n\n%1\n\nlässt sich im Ordner\n\n%2\n\nkeine "
                                 "Zwischenkopie anlegen!")
                      .arg(QFile::decodeName(path), m_tempFolder);
        m_temp.reset();
        return Outcome::Failed;
    }
    m_temp->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const SnapshotConnection copy
        = openSnapshotConnection(QFile::encodeName(m_temp->fileName()), SQLITE_OPEN_READWRITE);
    if (!copy) {
        m_error = textCannotWrite(m_temp->fileName());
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
            if (isSnapshotLockCode(rc)) {
                m_error = snapshotLockedText(path);
            } else if ((rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR) {
                m_error = textCannotWrite(m_temp->fileName());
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
    m_temp->reset();
    return Outcome::Taken;
}

QFile &DatabaseSnapshot::file()
{
    return *m_temp;
}

QString DatabaseSnapshot::damage(const QByteArray &path, bool recover)
{
    QByteArray name = path;
    int flags = recover ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (!recover) {
        // immutable: nothing is locked, no journal or shared memory file is made beside it.
        name = "file:" + QByteArray(path).toPercentEncoding("/") + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &raw,
                                   flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_PRIVATECACHE, nullptr);
    SnapshotConnection db(raw);
    if (rc != SQLITE_OK)
        return QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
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
