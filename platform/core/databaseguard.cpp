// The guard before every read-write connection to a database file.
#include "databaseguard.h"

#include "atomicwriter.h"
#include "databasefile.h"
#include "protectedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QHash>
#include <QHashFunctions>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DatabaseGuard {

namespace {

quint32 bigEndian32(const char *p)
{
    return (quint32(uchar(p[0])) << 24) | (quint32(uchar(p[1])) << 16) | (quint32(uchar(p[2])) << 8)
           | quint32(uchar(p[3]));
}

// A file as the check found it: device, inode and the time it was made (a file put in its place
// later, even under a reused inode, is another one). Without a birth time the last change stands
// for it, and the check is repeated after every change.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 seconds = 0;
    quint32 nanoseconds = 0;
    bool operator==(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && seconds == o.seconds && nanoseconds == o.nanoseconds;
    }
};

uint qHash(const FileStamp &s, uint seed = 0)
{
    return ::qHash(s.inode, seed) ^ ::qHash(s.seconds, seed) ^ s.nanoseconds;
}

bool stampOf(const QString &fileName, FileStamp *stamp)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, QFile::encodeName(fileName).constData(), 0, STATX_INO | STATX_BTIME | STATX_MTIME, &sx)
        != 0)
        return false;
    stamp->device = (quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    stamp->inode = sx.stx_ino;
    const struct statx_timestamp &t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    stamp->seconds = t.tv_sec;
    stamp->nanoseconds = t.tv_nsec;
    return true;
}

// The files this process found whole: their check is not repeated.
QMutex soundLock;
QSet<FileStamp> &soundFiles()
{
    static QSet<FileStamp> files;
    return files;
}

QByteArray stampText(const FileStamp &s)
{
    return QByteArray::number(s.device) + ' ' + QByteArray::number(s.inode) + ' '
           + QByteArray::number(s.seconds) + ' ' + QByteArray::number(s.nanoseconds);
}

// What the mark keeps of the file found damaged: its stamp, then its size and the times of its
// last change of content and of state. A copy put over the file (cp: the same inode, new bytes)
// changes them; a file left as it was keeps them all.
bool markTextOf(const QString &fileName, QByteArray *text)
{
    struct statx sx {};
    FileStamp stamp;
    if (!stampOf(fileName, &stamp)
        || ::statx(AT_FDCWD, QFile::encodeName(fileName).constData(), 0,
                   STATX_SIZE | STATX_MTIME | STATX_CTIME, &sx)
               != 0)
        return false;
    *text = stampText(stamp) + ' ' + QByteArray::number(quint64(sx.stx_size)) + ' '
            + QByteArray::number(qint64(sx.stx_mtime.tv_sec)) + ' '
            + QByteArray::number(sx.stx_mtime.tv_nsec) + ' '
            + QByteArray::number(qint64(sx.stx_ctime.tv_sec)) + ' '
            + QByteArray::number(sx.stx_ctime.tv_nsec);
    return true;
}

// Whether the mark names this file as it was found damaged: the same file (its inode and the
// time it was made), not changed since. The device number is left out: another workstation
// reaches the same file on a share, or the same disk mounted again, under another one. A mark
// of an earlier version keeps no size and times: it names no state, and the file is checked
// again.
bool unchangedSinceMarked(const QByteArray &recorded, const QByteArray &now)
{
    const QList<QByteArray> fields = recorded.split(' ');
    const QList<QByteArray> current = now.split(' ');
    return fields.size() == 9 && current.size() == 9 && fields.mid(1) == current.mid(1);
}

// The notices of marks lifted by this process, by file, until the start takes them.
QMutex markLock; // also held while a marked file is checked again: one check, one notice
QHash<QString, QString> &liftedMarks()
{
    static QHash<QString, QString> notices;
    return notices;
}

// The mark of recorded damage beside the database: the stamp of the very file found damaged.
QString damageMarkOf(const QString &fileName)
{
    return fileName + QStringLiteral(".vesk-beschaedigt");
}

QString shown(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// The files a check of this process found in place: one of them missing later went missing
// while the programs ran, and is not created again.
QMutex seenLock;
QSet<QString> &seenFiles()
{
    static QSet<QString> files;
    return files;
}

QString keyOf(const QString &fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

void markSeen(const QString &fileName)
{
    QMutexLocker lock(&seenLock);
    seenFiles().insert(keyOf(fileName));
}

bool wasSeen(const QString &fileName)
{
    QMutexLocker lock(&seenLock);
    return seenFiles().contains(keyOf(fileName));
}

bool hasForeignWal(const QString &fileName)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(fileName + QStringLiteral("-wal")).constData(), &st) != 0)
        return false;
    // Bytes 18 and 19 of the header are 2 in a file that keeps a write-ahead log.
    const QByteArray head = DatabaseFile::head(fileName, 100);
    return !(head.size() == 100 && head.at(18) == 2 && head.at(19) == 2);
}

// Reads the schema: the first read of a connection, where SQLite meets a journal to roll back.
int probe(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK ? SQLITE_OK : sqlite3_extended_errcode(db);
}

// Every connection of the guard has a cache of its own, whatever the process switched on (the
// transfer program's driver turns SQLite's shared cache on for the whole process): connections
// sharing a cache lock each other out by table ("database schema is locked") without waiting
// for the busy timeout, where connections of their own wait for the file's lock as between
// programs.
constexpr int kOwnCache = SQLITE_OPEN_PRIVATECACHE;

sqlite3 *openReadOnlyHandle(const QByteArray &name, int flags, int busyTimeoutMs, QString *error,
                            int *code)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | kOwnCache | flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        if (code)
            *code = rc;
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return db;
}

// Rolls the journal of the file's own interrupted transaction back, as any connection that may
// write does at its first read (a journal of another state was refused before).
void rollBackOwnJournal(const QString &fileName, int busyTimeoutMs)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, SQLITE_OPEN_READWRITE | kOwnCache, nullptr)
        == SQLITE_OK) {
        sqlite3_busy_timeout(db, busyTimeoutMs);
        probe(db);
    }
    sqlite3_close(db);
}

// quick_check (integrity_check with `compareIndexes`: indexes against their tables as well) on a
// connection of its own; "" when the file is whole.
QString wholeCheckProblem(const QString &fileName, bool compareIndexes = false, bool *locked = nullptr)
{
    if (locked)
        *locked = false;
    QString error;
    int code = SQLITE_OK;
    sqlite3 *db = openForCheck(fileName, 5000, &error, &code);
    if (!db) {
        if (isLockCode(code)) {
            if (locked)
                *locked = true;
            return lockedText(fileName);
        }
        if (code == SQLITE_OK) // refused by the guard, by name
            return error;
        if (!isDamageCode(code) || !reportDamage(fileName))
            return QStringLiteral("Die Datenbank %1 kann nicht gelesen werden (%2). Sie wird nicht "
                                  "verändert.")
                .arg(shown(fileName), isDamageCode(code) ? readError(fileName) : error);
        return QStringLiteral("Die Datenbank %1 ist beschädigt (%2). Sie wird nicht verändert; "
                              "stellen Sie sie aus einer Datensicherung wieder her.")
            .arg(shown(fileName), error);
    }
    QStringList findings;
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, compareIndexes ? "PRAGMA integrity_check(5)" : "PRAGMA quick_check(5)",
                                -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            findings << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    const int failure = sqlite3_errcode(db);
    sqlite3_close(db);
    if (rc != SQLITE_OK && isLockCode(failure)) {
        if (locked)
            *locked = true;
        return lockedText(fileName);
    }
    if (rc != SQLITE_OK && !isDamageCode(failure))
        return QStringLiteral("Die Datenbank %1 kann nicht gelesen werden (%2). Sie wird nicht "
                              "verändert.")
            .arg(shown(fileName), message);
    if (rc != SQLITE_OK || findings != QStringList{QStringLiteral("ok")}) {
        // Pages the check could not read say nothing about what the file holds.
        const QString pagesNotRead = readFailuresOnly(findings);
        if (rc == SQLITE_OK && !pagesNotRead.isEmpty())
            return QStringLiteral("Die Datenbank %1 kann nicht gelesen werden (%2). Sie wird "
                                  "nicht verändert.")
                .arg(shown(fileName), pagesNotRead);
        // Every connection of this process keeps from writing into it from now on; unless the
        // findings came from a read that failed.
        if (!reportDamage(fileName))
            return QStringLiteral("Die Datenbank %1 kann nicht gelesen werden (%2). Sie wird "
                                  "nicht verändert.")
                .arg(shown(fileName), readError(fileName));
        return QStringLiteral("Die Datenbank %1 ist beschädigt (%2). Sie wird nicht verändert; "
                              "stellen Sie sie aus einer Datensicherung wieder her.")
            .arg(shown(fileName), rc != SQLITE_OK ? message : findings.join(QStringLiteral("; ")));
    }
    return QString();
}

} // namespace

bool hasForeignJournal(const QString &fileName)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(DatabaseFile::nameOf(fileName, DatabaseFile::Kind::Journal)).constData(), &st) != 0
        || !S_ISREG(st.st_mode) || st.st_size == 0)
        return false;
    // Read as SQLite decides whether a journal is hot: under a shared lock on the database, and
    // only when no connection (of any program, this one included) has begun a write. The
    // journal of a transaction under way is no journal of another state; the file held for
    // writing is reported as locked where it is opened.
    DatabaseFile::Reader database(fileName);
    if (database.lockShared() != SQLITE_OK || database.writeBegunElsewhere())
        return false;
    DatabaseFile::Reader journal(fileName, DatabaseFile::Kind::Journal);
    static const char magic[8] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
    const QByteArray header = journal.read(0, 28);
    if (header.size() < 28 || std::memcmp(header.constData(), magic, 8) != 0)
        return false;
    const quint32 records = bigEndian32(header.constData() + 8);
    const quint32 sector = bigEndian32(header.constData() + 20);
    const quint32 pageSize = bigEndian32(header.constData() + 24);
    if (sector < 512 || sector > 65536 || pageSize < 512 || pageSize > 65536)
        return false;
    const QByteArray head = database.read(0, 28);
    if (head.size() < 28)
        return false;
    const quint32 counter = bigEndian32(head.constData() + 24);
    const qint64 recordSize = 4 + qint64(pageSize) + 4;
    const qint64 available = (journal.size() - sector) / recordSize;
    const qint64 count = records == 0 || records == 0xffffffffu ? available
                                                                : qMin<qint64>(records, available);
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray record = journal.read(sector + i * recordSize, 4 + 28);
        if (record.size() < 4 + 28)
            return false;
        if (bigEndian32(record.constData()) != 1)
            continue;
        const quint32 before = bigEndian32(record.constData() + 4 + 24);
        return counter != before && counter != before + 1;
    }
    return false;
}

QString foreignLogRefusal(const QString &fileName)
{
    if (hasForeignJournal(fileName))
        return QStringLiteral("Neben der Datenbank %1 liegt ein Journal eines abgebrochenen "
                              "Schreibvorgangs (%2), das nicht zu ihr gehört: es stammt von einem "
                              "anderen Stand der Datei. Die Datenbank wird nicht verändert; ist sie "
                              "die richtige, entfernen Sie das Journal.")
            .arg(shown(fileName), shown(fileName + QStringLiteral("-journal")));
    if (hasForeignWal(fileName)) {
        const QString shm = fileName + QStringLiteral("-shm");
        return QStringLiteral("Neben der Datenbank %1 liegt ein Write-Ahead-Log (%2), das nicht "
                              "zu ihr gehört: sie führt keines. Es wird nicht eingespielt, und die "
                              "Datenbank wird nicht verändert; ist sie die richtige, entfernen Sie "
                              "%3.")
            .arg(shown(fileName), shown(fileName + QStringLiteral("-wal")),
                 QFileInfo::exists(shm) ? QStringLiteral("%1 und %2").arg(shown(fileName + QStringLiteral("-wal")), shown(shm))
                                        : shown(fileName + QStringLiteral("-wal")));
    }
    return QString();
}

QString writeRefusal(const QString &fileName, Missing missing, WholeCheck whole)
{
    if (fileName.isEmpty())
        return QStringLiteral("Kein Datenbankname angegeben.");
    if (ProtectedFiles::isProtected(fileName))
        return QStringLiteral("Die Datenbank %1 wird nicht verändert: sie wurde als nicht in "
                              "Ordnung gemeldet. Stellen Sie sie aus einer Datensicherung wieder "
                              "her oder verbinden Sie eine andere Datenbank.")
            .arg(shown(fileName));
    switch (recordedDamage(fileName)) {
    case Recorded::None:
        break;
    case Recorded::Damage:
        ProtectedFiles::protect(fileName);
        return recordedDamageText(fileName);
    case Recorded::Locked:
        // Held by another program while a marked file that changed since is to be checked
        // again: nothing is known, nothing is kept from writing, the next write tries again.
        return lockedText(fileName);
    }
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) {
        if (missing == Missing::CreateAsked || (missing == Missing::Create && !wasSeen(fileName)))
            return QString();
        if (missing == Missing::Create)
            return QStringLiteral("Die Datenbankdatei %1 fehlt. Sie ist verschwunden, seit das "
                                  "Programm sie geöffnet hat (entfernt, umbenannt oder das "
                                  "Laufwerk nicht mehr da), und wird nicht neu angelegt: stellen "
                                  "Sie sie aus einer Datensicherung wieder her oder verbinden Sie "
                                  "eine andere Datenbank.")
                .arg(shown(fileName));
        return QStringLiteral("Die Datenbank %1 existiert nicht.").arg(shown(fileName));
    }
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("Die Datenbank %1 ist keine Datei.").arg(shown(fileName));
    {
        const QString log = foreignLogRefusal(fileName);
        if (!log.isEmpty())
            return log;
    }
    if (st.st_size == 0) {
        // A file just made for a new database is empty; one that should hold data is not.
        if (missing != Missing::Refuse)
            return QString();
        return QStringLiteral("Die Datenbank %1 ist leer (0 Bytes). Sie wird nicht verändert; "
                              "stellen Sie sie aus einer Datensicherung wieder her.")
            .arg(shown(fileName));
    }
    {
        const QByteArray head = DatabaseFile::head(fileName, 100);
        if (head.size() < 100 || std::memcmp(head.constData(), "SQLite format 3", 16) != 0)
            return QStringLiteral("Die Datei %1 ist keine vollständige SQLite-Datenbank. Sie wird "
                                  "nicht verändert; stellen Sie sie aus einer Datensicherung "
                                  "wieder her.")
                .arg(shown(fileName));
    }
    if (whole == WholeCheck::AtStart)
        return QString();
    FileStamp stamp;
    const bool stamped = stampOf(fileName, &stamp);
    if (stamped) {
        QMutexLocker lock(&soundLock);
        if (soundFiles().contains(stamp))
            return QString();
    }
    const QString problem = wholeCheckProblem(fileName);
    if (problem.isEmpty() && stamped) {
        QMutexLocker lock(&soundLock);
        soundFiles().insert(stamp);
    }
    return problem;
}

sqlite3 *openForWriting(const QString &fileName, Missing missing, WholeCheck whole, int busyTimeoutMs,
                        QString *error)
{
    const QString refusal = writeRefusal(fileName, missing, whole);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(fileName);
    int flags = SQLITE_OPEN_READWRITE | kOwnCache;
    if (missing != Missing::Refuse) {
        // SQLite would make it readable by everyone, and its journals take the mode of the file.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        flags |= SQLITE_OPEN_CREATE;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return db;
}

sqlite3 *openForCheck(const QString &fileName, int busyTimeoutMs, QString *error, int *code)
{
    if (code)
        *code = SQLITE_OK;
    for (int attempt = 0;; ++attempt) {
        const QString refusal = foreignLogRefusal(fileName);
        if (!refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return nullptr;
        }
        sqlite3 *db = openReadOnlyHandle(QFile::encodeName(fileName), 0, busyTimeoutMs, error, code);
        if (!db)
            return nullptr;
        markSeen(fileName);
        const int rc = probe(db);
        if (rc == SQLITE_OK)
            return db;
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        if (code)
            *code = rc;
        sqlite3_close(db);
        if (rc != SQLITE_READONLY_ROLLBACK || attempt > 0)
            return nullptr;
        if (ProtectedFiles::isProtected(fileName)) {
            if (error)
                *error = QStringLiteral("Neben der Datenbank %1 liegt das Journal eines "
                                        "abgebrochenen Schreibvorgangs (%2). Es wird nicht "
                                        "eingespielt, solange die Datenbank als nicht in Ordnung "
                                        "gilt.")
                             .arg(shown(fileName), shown(fileName + QStringLiteral("-journal")));
            if (code)
                *code = SQLITE_OK;
            return nullptr;
        }
        rollBackOwnJournal(fileName, busyTimeoutMs);
    }
}

sqlite3 *openForReading(const QString &fileName, int busyTimeoutMs, QString *error)
{
    if (foreignLogRefusal(fileName).isEmpty())
        return openReadOnlyHandle(QFile::encodeName(fileName), 0, busyTimeoutMs, error, nullptr);
    // immutable: the file as it lies, without its logs, without a lock or a file made beside it.
    const QByteArray uri = "file:" + QFile::encodeName(fileName).toPercentEncoding("/") + "?immutable=1";
    return openReadOnlyHandle(uri, SQLITE_OPEN_URI, busyTimeoutMs, error, nullptr);
}

bool isLockCode(int resultCode)
{
    return (resultCode & 0xff) == SQLITE_BUSY || (resultCode & 0xff) == SQLITE_LOCKED;
}

bool isDamageCode(int resultCode)
{
    return (resultCode & 0xff) == SQLITE_CORRUPT || (resultCode & 0xff) == SQLITE_NOTADB;
}

bool isReadFailure(int code)
{
    const int primary = code & 0xff;
    return (primary == SQLITE_IOERR && code != SQLITE_IOERR_NOMEM) || primary == SQLITE_CANTOPEN
           || primary == SQLITE_PERM;
}

QString readFailuresOnly(const QStringList &findings)
{
    static const QRegularExpression pageNotRead(
        QStringLiteral("^Page (\\d+): unable to get the page\\. error code=(\\d+)$"));
    QStringList pages;
    int code = SQLITE_OK;
    for (const QString &finding : findings) {
        for (const QString &line : finding.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString text = line.trimmed();
            if (text.startsWith(QLatin1String("*** in database ")))
                continue;
            const QRegularExpressionMatch m = pageNotRead.match(text);
            if (!m.hasMatch() || !isReadFailure(m.captured(2).toInt()))
                return QString();
            pages << m.captured(1);
            code = m.captured(2).toInt();
        }
    }
    if (pages.isEmpty())
        return QString();
    return QStringLiteral("%1, Seite%2 %3")
        .arg(QString::fromUtf8(sqlite3_errstr(code)),
             pages.size() == 1 ? QString() : QStringLiteral("n"), pages.join(QStringLiteral(", ")));
}

QString readError(const QString &fileName)
{
    // Read through SQLite's own file layer: the bytes SQLite read, the errors it met, and a
    // close that leaves the locks of the process's other connections to the file alone.
    return DatabaseFile::readError(fileName);
}

bool reportDamage(const QString &fileName)
{
    // A read that failed says nothing about the content: SQLite reports some as "malformed".
    if (!readError(fileName).isEmpty())
        return false;
    ProtectedFiles::protect(fileName);
    // Kept beyond this process: damage that the start's quick check does not see (an index that
    // lost rows) would otherwise be written into again after the next start. Where the mark
    // cannot be written, the file is still protected in this process.
    // The mark names the file as it is now: a mark of an earlier state, or of a file replaced
    // since, gives way to it.
    QByteArray text;
    if (markTextOf(fileName, &text)) {
        QFile mark(damageMarkOf(fileName));
        const bool same = mark.open(QIODevice::ReadOnly) && mark.readLine().trimmed() == text;
        mark.close();
        if (!same)
            (void)Platform::writeFileAtomically(damageMarkOf(fileName), text + '\n');
    }
    return true;
}

bool hasRecordedDamage(const QString &fileName)
{
    return recordedDamage(fileName) != Recorded::None;
}

Recorded recordedDamage(const QString &fileName)
{
    const QString markName = damageMarkOf(fileName);
    QFile mark(markName);
    if (!mark.exists())
        return Recorded::None;
    QMutexLocker lock(&markLock);
    if (!mark.exists())
        return Recorded::None; // lifted meanwhile by the check of another thread
    QByteArray now;
    if (!markTextOf(fileName, &now))
        return Recorded::None; // missing: the other checks speak
    if (!mark.open(QIODevice::ReadOnly))
        return Recorded::Damage; // unread, it may be this file's: left to the user, named
    const QByteArray recorded = mark.readLine().trimmed();
    if (mark.error() != QFileDevice::NoError)
        return Recorded::Damage;
    mark.close();
    if (unchangedSinceMarked(recorded, now))
        return Recorded::Damage;
    // The file changed since it was marked: a sound copy put over it (cp keeps the inode), a
    // restored file renamed into its place, or another damaged one. The whole check decides, with
    // the indexes compared against their tables (damage the quick check passes was marked too).
    // Damage found marks the file as it is now (reportDamage); a lock or a read that failed says
    // nothing, and the mark stays for the next check.
    bool locked = false;
    const QString problem = wholeCheckProblem(fileName, true, &locked);
    if (locked)
        return Recorded::Locked;
    if (!problem.isEmpty())
        return Recorded::Damage;
    if (!QFile::remove(markName) && mark.exists())
        return Recorded::Damage;
    ProtectedFiles::protect(fileName, false);
    liftedMarks().insert(keyOf(fileName),
                         QStringLiteral("Die Datenbank %1 war als beschädigt vermerkt (%2). Die "
                                        "Datei wurde seither ersetzt und hat die vollständige "
                                        "Prüfung bestanden; der Vermerk ist aufgehoben, und sie "
                                        "wird wieder verwendet.")
                             .arg(shown(fileName), shown(markName)));
    return Recorded::None;
}

QString takeLiftedMarkNotice(const QString &fileName)
{
    QMutexLocker lock(&markLock);
    return liftedMarks().take(keyOf(fileName));
}

void forgetDamage(const QString &fileName)
{
    QFile::remove(damageMarkOf(fileName));
}

QString recordedDamageText(const QString &fileName)
{
    return QStringLiteral("Die Datenbank %1 wurde bei einer früheren Prüfung oder einem Backup als "
                          "beschädigt erkannt (vermerkt in %2). Sie wird nicht verändert: stellen "
                          "Sie sie aus einer Datensicherung wieder her oder verbinden Sie eine "
                          "andere Datenbank. Eine Datei, die an ihre Stelle kopiert wird, prüft "
                          "der nächste Start vollständig und hebt den Vermerk auf, wenn sie in "
                          "Ordnung ist.")
        .arg(shown(fileName), shown(damageMarkOf(fileName)));
}

QString lockedText(const QString &fileName)
{
    return QStringLiteral("Die Datenbank %1 ist von einem anderen Programm gesperrt: schliessen "
                          "Sie es und versuchen Sie es erneut.")
        .arg(shown(fileName));
}

} // namespace DatabaseGuard
