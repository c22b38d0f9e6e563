// PSQLiteDatabase on the sqlite3 C API.
#include "psqlitedatabase.h"

#include "databaseguard.h"
#include "protectedfiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QVector>

#include <sqlite3.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>
#include <thread>

namespace {

std::function<void(const QString &)> &echoSink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}

// Other processes (the transfer program, a second vesk) read the same files.
constexpr int BusyTimeoutMs = 5000;

// QString::number(v, 'g', 15) for a non-zero value. Amounts (a value that is the double nearest
// to a number of cents below 10^13) are put together from their cents, without the general
// conversion's arithmetic: the 15 significant digits of such a value are those cents.
QString realText(double v)
{
    if (std::fabs(v) < 1e13) {
        const double scaled = v * 100.0;
        const long long cents = std::llround(scaled);
        if (double(cents) / 100.0 == v) {
            const unsigned long long a = cents < 0 ? 0ULL - (unsigned long long)cents : (unsigned long long)cents;
            char buffer[32];
            char *end = buffer + sizeof buffer;
            char *p = end;
            const unsigned frac = unsigned(a % 100);
            if (frac != 0) {
                if (frac % 10 != 0)
                    *--p = char('0' + frac % 10);
                *--p = char('0' + frac / 10);
                *--p = '.';
            }
            unsigned long long whole = a / 100;
            do {
                *--p = char('0' + whole % 10);
                whole /= 10;
            } while (whole != 0);
            if (cents < 0)
                *--p = '-';
            return QString::fromLatin1(p, int(end - p));
        }
    }
    return QString::number(v, 'g', 15);
}

// SQLite 3 stores values by the column's declared type. Read-back keeps the forms the program
// wrote: integers as decimal text, dates of DATE columns as yyyyMMdd, amounts without ".0".
// dateColumn: the column's declared type holds "DATE" (see dateColumns).
// The value is one of a statement's current row (sqlite3_column_value), read without the
// connection's lock: a statement is used by one thread only.
QString columnText(sqlite3_value *value, bool dateColumn, bool *isNull)
{
    *isNull = false;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        *isNull = true;
        return QString();
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(value);
        if (dateColumn && v >= 0 && v <= 99999999)
            return QStringLiteral("%1").arg(v, 8, 10, QLatin1Char('0'));
        return QString::number(v);
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_value_double(value);
        if (v == 0.0)
            return QStringLiteral("0");
        return realText(v);
    }
    case SQLITE_BLOB: {
        // Byte for byte, so binary-encoded data comes back as it went in.
        const char *data = static_cast<const char *>(sqlite3_value_blob(value));
        return QString::fromLatin1(data, sqlite3_value_bytes(value));
    }
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        const int size = sqlite3_value_bytes(value);
        // QString::fromUtf8 drops a byte-order mark at the start; here it is a character of the
        // stored text (a value that began with U+FEFF would come back without it).
        int marks = 0;
        while (size - 3 * marks >= 3 && std::memcmp(text + 3 * marks, "\xEF\xBB\xBF", 3) == 0)
            ++marks;
        if (marks == 0)
            return QString::fromUtf8(text, size);
        return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(text + 3 * marks, size - 3 * marks);
    }
    }
}

// Per result column of a prepared statement: whether its declared type holds "DATE". The
// declared types belong to the statement, so they are read once, not for every value.
QVector<bool> dateColumns(sqlite3_stmt *stmt, int columns)
{
    QVector<bool> dates(columns, false);
    for (int c = 0; c < columns; ++c) {
        const char *declType = sqlite3_column_decltype(stmt, c);
        dates[c] = declType && QByteArray(declType).toUpper().contains("DATE");
    }
    return dates;
}

// The number of top-level items of a SELECT list, for the row that query() keeps after a
// statement that could not even be prepared.
int selectListItems(const QString &sql)
{
    const QString s = sql.trimmed();
    if (!s.startsWith(QLatin1String("select"), Qt::CaseInsensitive))
        return 1;
    int depth = 0;
    int items = 1;
    QChar quote;
    for (int i = 6; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            ++items;
        } else if (c == QLatin1Char(';') && depth == 0) {
            break;
        } else if (depth == 0 && !s.at(i - 1).isLetterOrNumber() && s.at(i - 1) != QLatin1Char('_')
                   && s.midRef(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0
                   && (i + 4 == s.size() || !s.at(i + 4).isLetterOrNumber())) {
            break;
        }
    }
    return items;
}

// The file on disk a name stands for (device and inode); identify() is false when it does not
// exist.
struct FileNode
{
    dev_t device = 0;
    ino_t inode = 0;
};

bool identify(const QString &fileName, FileNode *id)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    id->device = st.st_dev;
    id->inode = st.st_ino;
    return true;
}

struct KeptHandle {
    sqlite3 *db;
    FileNode file;
};

// The kept handles of this thread; null when no KeptHandles object lives.
thread_local QList<KeptHandle> *t_kept = nullptr;
thread_local PSQLiteDatabase::KeptHandles *t_keeper = nullptr;

// A handle being opened by KeptHandles::openAhead. The thread writes db, the owner reads it only
// after joining.
struct HandleAhead {
    std::thread thread;
    sqlite3 *db = nullptr;
    FileNode file;
    // Also when the program ends before the handle was used.
    ~HandleAhead()
    {
        if (thread.joinable())
            thread.join();
        if (db)
            sqlite3_close_v2(db);
    }
};
thread_local std::unique_ptr<HandleAhead> t_ahead;

// Waits for the handle opened ahead and adds it to the kept ones.
void settleHandleAhead()
{
    if (!t_ahead)
        return;
    std::unique_ptr<HandleAhead> ahead = std::move(t_ahead);
    if (ahead->thread.joinable())
        ahead->thread.join();
    if (ahead->db && t_kept) {
        t_kept->append({ahead->db, ahead->file});
        ahead->db = nullptr;
    }
}

sqlite3 *takeKeptHandle(const QString &fileName)
{
    settleHandleAhead();
    FileNode id;
    if (!t_kept || !identify(fileName, &id))
        return nullptr;
    for (int i = 0; i < t_kept->size(); ++i) {
        const KeptHandle &k = t_kept->at(i);
        if (k.file.device != id.device || k.file.inode != id.inode)
            continue;
        sqlite3 *db = t_kept->takeAt(i).db;
        // The file was removed or renamed since (its inode number may be in use again).
        int moved = 1;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved) {
            sqlite3_close_v2(db);
            return nullptr;
        }
        return db;
    }
    return nullptr;
}

} // namespace

PSQLiteDatabase::KeptHandles::KeptHandles()
    : m_outer(t_keeper)
{
    // An inner object changes nothing; the outermost one closes the handles.
    if (!m_outer) {
        t_keeper = this;
        t_kept = new QList<KeptHandle>;
    }
}

void PSQLiteDatabase::KeptHandles::openAhead(const QString &fileName)
{
    FileNode id;
    // A handle may pass to another thread only in a thread-safe SQLite.
    if (m_outer || t_ahead || !sqlite3_threadsafe() || !identify(fileName, &id))
        return;
    auto ahead = std::make_unique<HandleAhead>();
    ahead->file = id;
    HandleAhead *target = ahead.get();
    try {
        ahead->thread = std::thread([target, fileName] {
            // Not created when it went missing meanwhile: open() decides that as it always does.
            sqlite3 *db = DatabaseGuard::openForWriting(fileName, DatabaseGuard::Missing::Refuse,
                                                        DatabaseGuard::WholeCheck::AtStart,
                                                        BusyTimeoutMs, nullptr);
            if (!db)
                return;
            // Preparing any statement reads the schema.
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master LIMIT 0", -1, &stmt, nullptr) == SQLITE_OK)
                sqlite3_finalize(stmt);
            target->db = db;
        });
    } catch (const std::system_error &) {
        return; // no thread to be had: the file is opened when it is needed
    }
    t_ahead = std::move(ahead);
}

PSQLiteDatabase::KeptHandles::~KeptHandles()
{
    if (m_outer)
        return;
    settleHandleAhead();
    for (const KeptHandle &k : qAsConst(*t_kept))
        sqlite3_close_v2(k.db);
    delete t_kept;
    t_kept = nullptr;
    t_keeper = nullptr;
}

void PSQLiteDatabase::finalizeKept()
{
    for (sqlite3_stmt *stmt : qAsConst(m_kept))
        sqlite3_finalize(stmt);
    m_kept.clear();
    m_keptOrder.clear();
}

void PSQLiteDatabase::finish(sqlite3_stmt *stmt)
{
    const auto text = m_keptText.constFind(stmt);
    if (text == m_keptText.constEnd()) {
        sqlite3_finalize(stmt);
        return;
    }
    const QByteArray key = text.value();
    m_keptText.erase(text);
    // Reset, it holds no lock and no read transaction; unbound, it points at no caller's bytes.
    // One of the text is kept already (this one ran inside another run of it): this one goes.
    if (sqlite3_reset(stmt) != SQLITE_OK || m_kept.contains(key)) {
        sqlite3_finalize(stmt);
        return;
    }
    // Full: the statement kept longest goes, so that the statements of the work at hand are
    // kept, not only those of the first work the connection did.
    while (m_kept.size() >= KeptStatements && !m_keptOrder.isEmpty()) {
        if (sqlite3_stmt *old = m_kept.take(m_keptOrder.takeFirst()))
            sqlite3_finalize(old);
    }
    sqlite3_clear_bindings(stmt);
    m_kept.insert(key, stmt);
    m_keptOrder.removeOne(key);
    m_keptOrder.append(key);
}

void PSQLiteDatabase::releaseHandle()
{
    // Kept statements belong to the handle: they go before it is closed or passed on.
    finalizeKept();
    if (!m_db)
        return;
    sqlite3 *db = m_db;
    m_db = nullptr;
    settleHandleAhead();
    FileNode id;
    if (t_kept && identify(m_fileName, &id)) {
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        const bool known = std::any_of(t_kept->cbegin(), t_kept->cend(), [&](const KeptHandle &k) {
            return k.file.device == id.device && k.file.inode == id.inode;
        });
        if (sqlite3_get_autocommit(db) && !known) {
            t_kept->append({db, id});
            return;
        }
    }
    sqlite3_close_v2(db);
}

PSQLiteDatabase::PSQLiteDatabase(const QString &fileName)
    : m_fileName(fileName)
{
}

PSQLiteDatabase::~PSQLiteDatabase()
{
    // Callers close first; closing here as well means a forgotten close() leaks no handle.
    releaseHandle();
}

void PSQLiteDatabase::setDatabaseName(const QString &fileName)
{
    m_fileName = fileName;
}

QString PSQLiteDatabase::databaseName() const
{
    return m_fileName;
}

bool PSQLiteDatabase::open()
{
    return openFile(DatabaseGuard::Missing::Create);
}

bool PSQLiteDatabase::create()
{
    return openFile(DatabaseGuard::Missing::CreateAsked);
}

bool PSQLiteDatabase::openFile(DatabaseGuard::Missing missing)
{
    releaseHandle();
    if (m_fileName.isEmpty()) {
        // SQLite would open a private temporary database and everything written would be lost.
        m_lastError = QStringLiteral("Kein Datenbankname angegeben.");
        return false;
    }
    // Every connection that may write passes the guard shared with the other programs: a file
    // the start-up check warned about, one with the journal of another state beside it or one
    // that is no database is only read. The whole file was checked at start.
    m_refusal = DatabaseGuard::writeRefusal(m_fileName, missing, DatabaseGuard::WholeCheck::AtStart);
    m_protected = !m_refusal.isEmpty();
    if (!m_protected) {
        if (sqlite3 *kept = takeKeptHandle(m_fileName)) {
            m_db = kept;
            return true;
        }
        m_db = DatabaseGuard::openForWriting(m_fileName, missing, DatabaseGuard::WholeCheck::AtStart,
                                             BusyTimeoutMs, &m_lastError);
        if (m_db)
            return true;
        // The guard may have refused the file meanwhile (a check on another thread found it
        // damaged): it is read as any refused file is, not reported as missing.
        m_refusal = DatabaseGuard::writeRefusal(m_fileName, missing, DatabaseGuard::WholeCheck::AtStart);
        m_protected = !m_refusal.isEmpty();
        if (!m_protected)
            return false;
    }
    // Read as it lies: a log of another state beside it is neither read nor taken in, and a
    // file that went missing is not made again.
    m_db = DatabaseGuard::openForReading(m_fileName, BusyTimeoutMs, &m_lastError);
    if (!m_db)
        m_lastError = m_refusal;
    return m_db != nullptr;
}

void PSQLiteDatabase::protectFile(const QString &fileName, const Check &check)
{
    switch (check.finding) {
    case Finding::Sound:
        ProtectedFiles::protect(fileName, false);
        DatabaseGuard::forgetDamage(fileName);
        break;
    case Finding::Locked:
    case Finding::Unreadable:
        // Nothing is known about the content: the next write tries again and names the lock or
        // the read error.
        break;
    case Finding::Missing:
    case Finding::Damaged:
        ProtectedFiles::protect(fileName, true);
        break;
    }
}

bool PSQLiteDatabase::isProtected(const QString &fileName)
{
    return ProtectedFiles::isProtected(fileName);
}

namespace {

using DatabaseGuard::isReadFailure;
using DatabaseGuard::readFailuresOnly;

} // namespace

PSQLiteDatabase::Check PSQLiteDatabase::checkFile(const QString &fileName,
                                                  const QStringList &requiredTables, Depth depth)
{
    auto found = [](Finding finding, const QString &text) { return Check{finding, text}; };
    // A read that failed (EIO of a failing disk or network share, no permission) tells nothing
    // about the content: advising a restore, or marking the file, would be wrong.
    auto unreadable = [&found](const QString &error) {
        return found(Finding::Unreadable,
                     QStringLiteral("Die Datei kann nicht gelesen werden (Lesefehler des "
                                    "Datenträgers oder keine Berechtigung): %1")
                         .arg(error));
    };
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return found(Finding::Missing, QStringLiteral("Die Datei existiert nicht."));
    if (st.st_size == 0)
        return found(Finding::Damaged, QStringLiteral("Die Datei ist leer (0 Bytes)."));
    QString error;
    int code = SQLITE_OK;
    // Read-only: the check never writes the file, nor takes a log beside it into it.
    sqlite3 *db = DatabaseGuard::openForCheck(fileName, BusyTimeoutMs, &error, &code);
    if (!db) {
        if (DatabaseGuard::isLockCode(code))
            return found(Finding::Locked,
                         QStringLiteral("Die Datei ist von einem anderen Programm gesperrt: %1").arg(error));
        if (code == SQLITE_OK) // a log of another state beside it, named
            return found(Finding::Damaged, error);
        if (DatabaseGuard::isDamageCode(code)) {
            if (!DatabaseGuard::reportDamage(fileName))
                return unreadable(DatabaseGuard::readError(fileName));
            return found(Finding::Damaged, QStringLiteral("Die Datei ist beschädigt: %1").arg(error));
        }
        if (isReadFailure(code))
            return unreadable(error);
        return found(Finding::Damaged,
                     QStringLiteral("Die Datei kann nicht geöffnet werden: %1").arg(error));
    }
    QStringList findings;
    QStringList tableNames;
    bool tablesRead = false;
    int rc;
    sqlite3_stmt *stmt = nullptr;
    // quick_check reads every page once but leaves out the comparison of indexes with their
    // tables: it finds a cut file, overwritten pages and broken page links. integrity_check
    // compares them as well (an index that lost or kept rows), at several times the cost.
    rc = sqlite3_prepare_v2(db, depth == Depth::Whole ? "PRAGMA integrity_check(5)" : "PRAGMA quick_check(5)",
                            -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            findings.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (rc == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1,
                              &stmt, nullptr)
               == SQLITE_OK) {
        int step;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
            tableNames << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        tablesRead = step == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    const int failure = sqlite3_errcode(db);
    sqlite3_close_v2(db);

    if (rc != SQLITE_OK || !tablesRead) {
        if (DatabaseGuard::isLockCode(failure))
            return found(Finding::Locked,
                         QStringLiteral("Die Datei ist von einem anderen Programm gesperrt: %1")
                             .arg(message));
        if (isReadFailure(failure))
            return unreadable(message);
        // Damage found by any check (the backup's among them) keeps every connection of this
        // process from writing into the file. A read error while SQLite loads the schema comes
        // back as "malformed": the file is read through before it is called damaged.
        if (DatabaseGuard::isDamageCode(failure) && !DatabaseGuard::reportDamage(fileName))
            return unreadable(DatabaseGuard::readError(fileName));
        return found(Finding::Damaged, QStringLiteral("Die Datei ist beschädigt: %1").arg(message));
    }
    if (findings != QStringList{QStringLiteral("ok")}) {
        const QString readError = readFailuresOnly(findings);
        if (!readError.isEmpty())
            return unreadable(readError);
        if (!DatabaseGuard::reportDamage(fileName))
            return unreadable(DatabaseGuard::readError(fileName));
        return found(Finding::Damaged, QStringLiteral("Die Datei ist beschädigt: %1")
                                           .arg(findings.join(QStringLiteral("; "))));
    }
    if (tableNames.isEmpty())
        return found(Finding::Damaged, QStringLiteral("Die Datei enthält keine Tabellen."));
    QStringList missing;
    for (const QString &table : requiredTables)
        if (!tableNames.contains(table))
            missing << table;
    if (!missing.isEmpty())
        return found(Finding::Damaged,
                     QStringLiteral("Der Datei fehlen Tabellen der Praxis-Datenbank (%1).")
                         .arg(missing.join(QStringLiteral(", "))));
    // Damage an earlier process found that this check does not see (an index that lost rows,
    // which only the whole check compares).
    switch (DatabaseGuard::recordedDamage(fileName)) {
    case DatabaseGuard::Recorded::None:
        break;
    case DatabaseGuard::Recorded::Damage:
        return found(Finding::Damaged, DatabaseGuard::recordedDamageText(fileName));
    case DatabaseGuard::Recorded::Locked:
        // The marked file changed since and is to be checked again, but another program holds it.
        return found(Finding::Locked, DatabaseGuard::lockedText(fileName));
    }
    Check sound;
    sound.notice = DatabaseGuard::takeLiftedMarkNotice(fileName);
    return sound;
}

QString PSQLiteDatabase::integrityProblem(const QString &fileName)
{
    return checkFile(fileName).text;
}

bool PSQLiteDatabase::restrictToOwner(const QString &fileName)
{
    bool allOwnerOnly = true;
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        const QByteArray path = QFile::encodeName(fileName + QLatin1String(suffix));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if ((st.st_mode & 077) == 0)
            continue;
        if (::chmod(path.constData(), st.st_mode & 0700) != 0)
            allOwnerOnly = false;
    }
    return allOwnerOnly;
}

bool PSQLiteDatabase::isOpen() const
{
    return m_db != nullptr;
}

void PSQLiteDatabase::interrupt()
{
    if (m_db)
        sqlite3_interrupt(m_db);
}

void PSQLiteDatabase::close()
{
    releaseHandle();
    m_rows.clear();
    m_columnNames.clear();
    m_rowCount = 0;
    m_columnCount = 0;
}

void PSQLiteDatabase::clearResult()
{
    m_lastError.clear();
    m_rows.clear();
    m_columnNames.clear();
    m_rowCount = 0;
    m_columnCount = 0;
}

void PSQLiteDatabase::failOnHandle(const QString &sql)
{
    fail(sql, QString::fromUtf8(sqlite3_errmsg(m_db)), sqlite3_extended_errcode(m_db));
}

void PSQLiteDatabase::fail(const QString &sql, const QString &message, int code)
{
    m_lastError = message;
    if (m_protected && m_db) {
        // Every failure on a file the guard keeps from writing names the reason: a write is
        // refused, and a table a form would have made on first use is missing.
        m_lastError = QStringLiteral("%1 (%2)").arg(m_refusal, message);
        if (DatabaseGuard::isDamageCode(code))
            DatabaseGuard::reportDamage(m_fileName);
    } else if (m_db && DatabaseGuard::isLockCode(code)) {
        // Held by another program: nothing is known about the content, the next write tries again.
        m_lastError = QStringLiteral("%1 (%2)").arg(DatabaseGuard::lockedText(m_fileName), message);
    } else if (m_db && DatabaseGuard::isDamageCode(code) && !DatabaseGuard::reportDamage(m_fileName)) {
        // "Malformed" from a read that failed: nothing is known about the content.
        m_lastError = QStringLiteral("Die Datenbank %1 kann nicht gelesen werden (%2: %3).")
                          .arg(QDir::toNativeSeparators(m_fileName), message,
                               DatabaseGuard::readError(m_fileName));
    } else if (m_db && DatabaseGuard::isDamageCode(code)) {
        // Damage found while the program runs (and recorded above): from now on no connection of
        // this process writes into the file, this one included.
        m_protected = true;
        m_refusal = DatabaseGuard::writeRefusal(m_fileName);
        sqlite3_exec(m_db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
        m_lastError = QStringLiteral("Die Datenbank %1 ist beschädigt (%2). Sie wird von nun an "
                                     "nicht mehr verändert; stellen Sie sie aus einer "
                                     "Datensicherung wieder her oder verbinden Sie eine andere "
                                     "Datenbank.")
                          .arg(QDir::toNativeSeparators(m_fileName), message);
    }
    m_rows.clear();
    m_rowCount = 0;
    qDebug().noquote() << "SQLite-Fehler in" << m_fileName;
    qDebug().noquote() << "  Befehl:" << sql;
    qDebug().noquote() << "  Meldung:" << message;
}

int PSQLiteDatabase::exec(const QString &sql, bool byColumns)
{
    return run(sql, nullptr, byColumns, false);
}

int PSQLiteDatabase::exec(const QString &sql, const QVariantList &params, bool byColumns)
{
    return run(sql, &params, byColumns, false);
}

int PSQLiteDatabase::execSimplified(const QString &sql, bool byColumns)
{
    return run(sql, nullptr, byColumns, true);
}

namespace {

// A PRAGMA given a value may take effect while it is compiled (for every connection of the
// program with soft_heap_limit, hard_heap_limit or temp_store_directory): compiled to be looked
// at only, it does nothing.
int pragmaDoesNothing(void *, int action, const char *, const char *, const char *, const char *)
{
    return action == SQLITE_PRAGMA ? SQLITE_IGNORE : SQLITE_OK;
}

bool holdsSecondStatement(sqlite3 *db, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    const char *end = text.constData() + text.size();
    const char *tail = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), text.size(), &stmt, &tail) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_finalize(stmt);
    // A lone ";" compiles to no statement and moves the tail on; anything else is a statement,
    // also one that does not compile yet (it may name a table the first one makes).
    while (tail && tail < end) {
        const char *from = tail;
        stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db, from, int(end - from), &stmt, &tail);
        if (rc != SQLITE_OK || stmt) {
            sqlite3_finalize(stmt);
            return true;
        }
        if (tail == from)
            break;
    }
    return false;
}

} // namespace

namespace {

// Statements that may be kept prepared: queries and changes of rows, by their first word.
bool keepableStatement(const QByteArray &text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\n' || text.at(i) == '\t'
                               || text.at(i) == '\r'))
        ++i;
    int end = i;
    while (end < text.size() && ((text.at(end) >= 'a' && text.at(end) <= 'z')
                                 || (text.at(end) >= 'A' && text.at(end) <= 'Z')))
        ++end;
    const QByteArray word = text.mid(i, end - i).toUpper();
    return word == "SELECT" || word == "INSERT" || word == "UPDATE" || word == "DELETE"
           || word == "REPLACE" || word == "WITH";
}

} // namespace

bool PSQLiteDatabase::hasSecondStatement(const QString &sql)
{
    if (!m_db)
        return false;
    sqlite3_set_authorizer(m_db, &pragmaDoesNothing, nullptr);
    const bool second = holdsSecondStatement(m_db, sql);
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    return second;
}

sqlite3_stmt *PSQLiteDatabase::prepareBound(const QString &sql, const QVariantList *params)
{
    clearResult();
    if (echoSink())
        echoSink()(sql);

    if (!m_db) {
        fail(sql, QString::fromUtf8(sqlite3_errstr(SQLITE_MISUSE)));
        return nullptr;
    }

    // Only the first statement runs; the tail is ignored.
    const QByteArray text = sql.toUtf8();
    // A query or a change of rows is kept prepared when done and taken again for the same text
    // (SQLite compiles it anew itself where the schema changed since); statements that act
    // while they are compiled (a PRAGMA with a value) or that begin and end transactions are
    // prepared each time.
    const bool keepable = keepableStatement(text);
    sqlite3_stmt *stmt = keepable ? m_kept.take(text) : nullptr;
    // Compiled again by SQLite at its first step where the schema changed since: its columns
    // are read again then (see readColumnsAgain).
    m_reusedStatement = stmt != nullptr;
    int rc = SQLITE_OK;
    if (!stmt)
        rc = sqlite3_prepare_v2(m_db, text.constData(), text.size(), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_columnCount = selectListItems(sql);
        failOnHandle(sql);
        if (stmt)
            finish(stmt);
        return nullptr;
    }
    if (!stmt) // only white space or comments
        return nullptr;
    if (keepable)
        m_keptText.insert(stmt, text);

    readColumns(stmt);

    if (params) {
        const int expected = sqlite3_bind_parameter_count(stmt);
        if (expected != params->size()) {
            fail(sql, QStringLiteral("Der Befehl erwartet %1 Werte, übergeben wurden %2.")
                          .arg(expected)
                          .arg(params->size()));
            finish(stmt);
            return nullptr;
        }
        for (int i = 0; i < params->size(); ++i) {
            const QVariant &v = params->at(i);
            int brc;
            if (v.isNull()) {
                brc = sqlite3_bind_null(stmt, i + 1);
            } else if (v.type() == QVariant::ByteArray) {
                const QByteArray b = v.toByteArray();
                brc = sqlite3_bind_blob(stmt, i + 1, b.constData(), b.size(), SQLITE_TRANSIENT);
            } else if (v.type() == QVariant::Int || v.type() == QVariant::LongLong
                       || v.type() == QVariant::UInt || v.type() == QVariant::Bool) {
                brc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            } else if (v.type() == QVariant::Double) {
                brc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
            } else {
                const QByteArray t = v.toString().toUtf8();
                brc = sqlite3_bind_text(stmt, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
            }
            if (brc != SQLITE_OK) {
                failOnHandle(sql);
                finish(stmt);
                return nullptr;
            }
        }
    }
    return stmt;
}

void PSQLiteDatabase::readColumns(sqlite3_stmt *stmt)
{
    m_columnNames.clear();
    m_columnCount = sqlite3_column_count(stmt);
    for (int c = 0; c < m_columnCount; ++c)
        m_columnNames << QString::fromUtf8(sqlite3_column_name(stmt, c));
}

bool PSQLiteDatabase::readColumnsAgain(sqlite3_stmt *stmt)
{
    if (!m_reusedStatement)
        return false;
    readColumns(stmt);
    return true;
}

int PSQLiteDatabase::run(const QString &sql, const QVariantList *params, bool byColumns,
                         bool simplified)
{
    sqlite3_stmt *stmt = prepareBound(sql, params);
    if (!stmt)
        return 0;

    QList<QStringList> rows;
    QVector<bool> dates = dateColumns(stmt, m_columnCount);
    int step = sqlite3_step(stmt);
    if (readColumnsAgain(stmt))
        dates = dateColumns(stmt, m_columnCount);
    for (; step == SQLITE_ROW; step = sqlite3_step(stmt)) {
        QStringList row;
        row.reserve(m_columnCount);
        for (int c = 0; c < m_columnCount; ++c) {
            bool isNull;
            QString value = columnText(sqlite3_column_value(stmt, c), dates.at(c), &isNull);
            row << (simplified ? value.simplified() : value);
        }
        rows << row;
    }
    if (step != SQLITE_DONE) {
        failOnHandle(sql);
        finish(stmt);
        return 0;
    }
    finish(stmt);

    m_rowCount = rows.size();
    if (byColumns) {
        for (int c = 0; c < m_columnCount; ++c) {
            QStringList column;
            column.reserve(rows.size());
            for (const QStringList &row : qAsConst(rows))
                column << row.at(c);
            m_rows << column;
        }
    } else {
        m_rows = rows;
    }
    return m_rowCount;
}

// The statement of a forEachRow call, and per column the value of the row above with its text.
struct PSQLiteDatabase::Row::Reader
{
    struct Above
    {
        bool known = false;
        int type = SQLITE_NULL;
        sqlite3_int64 integer = 0;
        double real = 0;
        QByteArray bytes; // of a text or blob
        QString text;
    };
    sqlite3_stmt *stmt;
    int columns;
    QVector<bool> dates;
    mutable QVector<Above> above;
};

int PSQLiteDatabase::Row::columnCount() const
{
    return m_reader->columns;
}

const QString &PSQLiteDatabase::Row::value(int column) const
{
    static const QString null;
    const Reader &r = *m_reader;
    if (column < 0 || column >= r.columns)
        return null;
    sqlite3_stmt *stmt = r.stmt;
    Reader::Above &above = r.above[column];
    sqlite3_value *value = sqlite3_column_value(stmt, column);
    const int type = sqlite3_value_type(value);
    const bool sameType = above.known && above.type == type;
    switch (type) {
    case SQLITE_NULL:
        return null;
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(value);
        if (sameType && above.integer == v)
            return above.text;
        above.integer = v;
        break;
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_value_double(value);
        // Compared bit for bit: 0.0 and -0.0 are not taken for each other.
        if (sameType && std::memcmp(&above.real, &v, sizeof v) == 0)
            return above.text;
        above.real = v;
        break;
    }
    default: {
        // A text or a blob; the pointer first, then the byte count, as SQLite asks.
        const char *data = type == SQLITE_BLOB ? static_cast<const char *>(sqlite3_value_blob(value))
                                               : reinterpret_cast<const char *>(sqlite3_value_text(value));
        const int size = sqlite3_value_bytes(value);
        if (sameType && above.bytes.size() == size && (size == 0 || std::memcmp(above.bytes.constData(), data, size_t(size)) == 0))
            return above.text;
        above.bytes.resize(size);
        if (size > 0)
            std::memcpy(above.bytes.data(), data, size_t(size));
        break;
    }
    }
    bool isNull;
    above.text = columnText(value, r.dates.at(column), &isNull);
    above.type = type;
    above.known = true;
    return above.text;
}

int PSQLiteDatabase::forEachRow(const QString &sql, const QVariantList &params,
                                const std::function<void(const Row &)> &rowFn)
{
    sqlite3_stmt *stmt = prepareBound(sql, &params);
    if (!stmt)
        return 0;
    int step = sqlite3_step(stmt);
    readColumnsAgain(stmt);
    Row::Reader reader{stmt, m_columnCount, dateColumns(stmt, m_columnCount), QVector<Row::Reader::Above>(m_columnCount)};
    const Row row(&reader);
    int count = 0;
    for (; step == SQLITE_ROW; step = sqlite3_step(stmt)) {
        ++count;
        rowFn(row);
    }
    if (step != SQLITE_DONE) {
        failOnHandle(sql);
        finish(stmt);
        return 0;
    }
    finish(stmt);
    m_rowCount = count;
    return count;
}

int PSQLiteDatabase::execEach(const QString &sql, const QList<QStringList> &rows,
                              const std::function<void(int, const QString &)> &failFn)
{
    sqlite3_stmt *stmt = prepareBound(sql, nullptr);
    if (!stmt)
        return 0;
    const int expected = sqlite3_bind_parameter_count(stmt);
    QByteArray buffer;
    QVector<int> ends;
    int done = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        QString error;
        int code = SQLITE_OK;
        if (row.size() != expected) {
            error = QStringLiteral("Der Befehl erwartet %1 Werte, übergeben wurden %2.")
                        .arg(expected)
                        .arg(row.size());
        } else {
            // The row's texts in UTF-8 one after the other in one buffer, bound without a copy.
            int length = 0;
            for (const QString &t : row)
                length += t.size();
            buffer.resize(length * 3);
            ends.resize(expected);
            char *out = buffer.data();
            for (int c = 0; c < expected; ++c) {
                const QString &t = row.at(c);
                const QChar *in = t.constData();
                const int n = t.size();
                // UTF-8 written in place (three bytes at most per UTF-16 unit, a pair four);
                // a lone surrogate becomes "?" as QString::toUtf8 writes it.
                for (int k = 0; k < n; ++k) {
                    const uint u = in[k].unicode();
                    if (u < 0x80) {
                        *out++ = char(u);
                    } else if (u < 0x800) {
                        *out++ = char(0xc0 | (u >> 6));
                        *out++ = char(0x80 | (u & 0x3f));
                    } else if (QChar::isHighSurrogate(u) && k + 1 < n
                               && QChar::isLowSurrogate(in[k + 1].unicode())) {
                        const uint c = QChar::surrogateToUcs4(ushort(u), in[++k].unicode());
                        *out++ = char(0xf0 | (c >> 18));
                        *out++ = char(0x80 | ((c >> 12) & 0x3f));
                        *out++ = char(0x80 | ((c >> 6) & 0x3f));
                        *out++ = char(0x80 | (c & 0x3f));
                    } else if (QChar::isSurrogate(u)) {
                        *out++ = '?';
                    } else {
                        *out++ = char(0xe0 | (u >> 12));
                        *out++ = char(0x80 | ((u >> 6) & 0x3f));
                        *out++ = char(0x80 | (u & 0x3f));
                    }
                }
                ends[c] = int(out - buffer.constData());
            }
            for (int c = 0; c < expected; ++c) {
                const int begin = c == 0 ? 0 : ends.at(c - 1);
                sqlite3_bind_text(stmt, c + 1, buffer.constData() + begin, ends.at(c) - begin,
                                  SQLITE_STATIC);
            }
            if (sqlite3_step(stmt) == SQLITE_DONE) {
                ++done;
            } else {
                error = QString::fromUtf8(sqlite3_errmsg(m_db));
                code = sqlite3_extended_errcode(m_db);
            }
            sqlite3_reset(stmt);
        }
        if (!error.isEmpty()) {
            fail(sql, error, code);
            if (failFn)
                failFn(i, error);
        }
    }
    finish(stmt);
    if (done == rows.size())
        m_lastError.clear();
    return done;
}

int PSQLiteDatabase::query(const QString &sql)
{
    exec(sql);
    keepRowZero();
    return m_rowCount;
}

int PSQLiteDatabase::querySimplified(const QString &sql)
{
    execSimplified(sql);
    keepRowZero();
    return m_rowCount;
}

void PSQLiteDatabase::keepRowZero()
{
    if (!m_rows.isEmpty())
        return;
    // At least one text, so that callers reading value 0 of row 0 never read out of range.
    m_rows << QStringList();
    for (int c = 0; c < qMax(m_columnCount, 1); ++c)
        m_rows.first() << QString();
    m_rowCount = 1;
}

QList<QStringList> PSQLiteDatabase::rows() const
{
    return m_rows;
}

QStringList PSQLiteDatabase::firstRow(const QString &sql, const QVariantList &params)
{
    if (exec(sql, params) < 1)
        return QStringList();
    return m_rows.value(0);
}

int PSQLiteDatabase::rowCount() const
{
    return m_rowCount;
}

int PSQLiteDatabase::columnCount() const
{
    return m_columnCount;
}

QStringList PSQLiteDatabase::columnNames() const
{
    return m_columnNames;
}

QString PSQLiteDatabase::lastError() const
{
    return m_lastError;
}

bool PSQLiteDatabase::tableExists(const QString &table)
{
    if (!m_db)
        return false;
    // Only a real table: a view of the name is no table (and may be anything).
    return exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ")
                + quote(table) + QLatin1Char(';'))
        > 0;
}

QString PSQLiteDatabase::quote(const QString &value)
{
    QString q = value;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

void PSQLiteDatabase::setEchoSink(std::function<void(const QString &)> sink)
{
    echoSink() = std::move(sink);
}
