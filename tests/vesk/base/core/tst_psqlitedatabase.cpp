// PSQLiteDatabase on real temporary database files.
#include "psqlitedatabase.h"
#include "databaseguard.h"
#include "protectedfiles.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

namespace {

using Rows = QList<QStringList>;

// A database in its own temporary program folder, opened; closed and deleted with the fixture.
struct Db {
    TestSupport::TempProgramFolder folder;
    std::unique_ptr<PSQLiteDatabase> db;
    Db()
        : db(new PSQLiteDatabase(folder.file(QStringLiteral("praxis.db"))))
    {
        db->open();
    }
    ~Db() { db->close(); }
    PSQLiteDatabase *operator->() { return db.get(); }
};

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}


// Runs sql on a plain SQLite connection of the test's own (no guard in between).
bool plainExec(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// praxis.db with one patient in a folder, and beside it the write-ahead log of another state of
// it (three other patients), as a copy of another workstation's files would leave it.
struct ForeignLog {
    TestSupport::TempProgramFolder folder;
    QString file = folder.file(QStringLiteral("praxis.db"));
    QByteArray database;
    QByteArray log;
    bool make()
    {
        if (!plainExec(file, "CREATE TABLE patienten_1_vesk (nr INT4, name TEXT);"
                             "INSERT INTO patienten_1_vesk VALUES (1, 'Muster');"))
            return false;
        database = folder.read(QStringLiteral("praxis.db"));
        const QString other = folder.file(QStringLiteral("anders.db"));
        if (!folder.write(QStringLiteral("anders.db"), database))
            return false;
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(other).constData(), &db);
        const bool ok = sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                         "DELETE FROM patienten_1_vesk;"
                                         "INSERT INTO patienten_1_vesk VALUES (7, 'A'), (8, 'B'), (9, 'C');",
                                     nullptr, nullptr, nullptr)
                        == SQLITE_OK;
        log = folder.read(QStringLiteral("anders.db-wal"));
        sqlite3_close(db);
        return ok && !log.isEmpty() && folder.write(QStringLiteral("praxis.db-wal"), log);
    }
    // Both files as they were, and nothing made beside them.
    bool untouched() const
    {
        return folder.read(QStringLiteral("praxis.db")) == database
            && folder.read(QStringLiteral("praxis.db-wal")) == log
            && !QFileInfo::exists(file + QStringLiteral("-shm"))
            && !QFileInfo::exists(file + QStringLiteral("-journal"));
    }
};

// A process of its own that holds the file with BEGIN EXCLUSIVE until release() (or the end).

namespace {

// A read error of the medium (EIO), made in SQLite's own file layer: the default file system is
// wrapped while a FailingReads lives, and every read of the main database file whose name ends
// in `name` at or past `fromOffset` fails as a failing disk makes it fail.
class FailingReads
{
public:
    // With afterReads >= 0, every read past that many reads of the file fails, wherever it
    // reads (as a disk fails from some moment on).
    FailingReads(const QByteArray &name, sqlite3_int64 fromOffset, int afterReads = -1)
    {
        s_name = name;
        s_from = fromOffset;
        s_after = afterReads;
        s_reads = 0;
        s_base = sqlite3_vfs_find(nullptr);
        s_vfs = *s_base;
        s_vfs.zName = "failing-reads";
        s_vfs.xOpen = &open;
        sqlite3_vfs_register(&s_vfs, 1);
    }
    ~FailingReads()
    {
        sqlite3_vfs_unregister(&s_vfs);
        sqlite3_vfs_register(s_base, 1);
    }

private:
    static int open(sqlite3_vfs *, const char *zName, sqlite3_file *file, int flags, int *outFlags)
    {
        const int rc = s_base->xOpen(s_base, zName, file, flags, outFlags);
        if (rc != SQLITE_OK || !(flags & SQLITE_OPEN_MAIN_DB) || !zName
            || !QByteArray(zName).endsWith(s_name) || !file->pMethods)
            return rc;
        // The base's own methods, with its read replaced; the file stays the base's.
        s_realMethods = file->pMethods;
        s_methods = *file->pMethods;
        s_methods.xRead = &read;
        file->pMethods = &s_methods;
        return rc;
    }
    static int read(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
    {
        if (s_after >= 0 ? s_reads++ >= s_after : offset + amount > s_from)
            return SQLITE_IOERR_READ;
        return s_realMethods->xRead(file, buffer, amount, offset);
    }

    static inline QByteArray s_name;
    static inline sqlite3_int64 s_from = 0;
    static inline int s_after = -1;
    static inline int s_reads = 0;
    static inline sqlite3_vfs *s_base = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline const sqlite3_io_methods *s_realMethods = nullptr;
    static inline sqlite3_io_methods s_methods{};
};

// A read error of the medium one level lower: the system calls with which SQLite's unix file
// layer reads fail with EIO after `afterReads` reads of files whose name ends in `name`.
class FailingSystemReads
{
public:
    FailingSystemReads(const QByteArray &name, int afterReads)
    {
        s_name = name;
        s_after = afterReads;
        s_reads = 0;
        s_unix = sqlite3_vfs_find("unix");
        for (const char *call : {"pread", "pread64", "read"})
            s_unix->xSetSystemCall(s_unix, call, nullptr); // the real ones, as a start
        s_pread = reinterpret_cast<PreadCall>(s_unix->xGetSystemCall(s_unix, "pread"));
        s_pread64 = reinterpret_cast<PreadCall>(s_unix->xGetSystemCall(s_unix, "pread64"));
        s_read = reinterpret_cast<ReadCall>(s_unix->xGetSystemCall(s_unix, "read"));
        if (s_pread)
            s_unix->xSetSystemCall(s_unix, "pread", reinterpret_cast<sqlite3_syscall_ptr>(&pread));
        if (s_pread64)
            s_unix->xSetSystemCall(s_unix, "pread64",
                                   reinterpret_cast<sqlite3_syscall_ptr>(&pread64));
        if (s_read)
            s_unix->xSetSystemCall(s_unix, "read", reinterpret_cast<sqlite3_syscall_ptr>(&read));
    }
    ~FailingSystemReads() { s_unix->xSetSystemCall(s_unix, nullptr, nullptr); }

private:
    using PreadCall = ssize_t (*)(int, void *, size_t, off_t);
    using ReadCall = ssize_t (*)(int, void *, size_t);
    static bool fails(int fd)
    {
        char link[512] = {};
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t n = ::readlink(proc.constData(), link, sizeof link - 1);
        if (n <= 0 || !QByteArray(link, int(n)).endsWith(s_name))
            return false;
        return s_reads++ >= s_after;
    }
    static ssize_t pread(int fd, void *b, size_t n, off_t at)
    {
        if (fails(fd)) {
            errno = EIO;
            return -1;
        }
        return s_pread(fd, b, n, at);
    }
    static ssize_t pread64(int fd, void *b, size_t n, off_t at)
    {
        if (fails(fd)) {
            errno = EIO;
            return -1;
        }
        return s_pread64(fd, b, n, at);
    }
    static ssize_t read(int fd, void *b, size_t n)
    {
        if (fails(fd)) {
            errno = EIO;
            return -1;
        }
        return s_read(fd, b, n);
    }
    static inline QByteArray s_name;
    static inline int s_after = 0;
    static inline int s_reads = 0;
    static inline sqlite3_vfs *s_unix = nullptr;
    static inline PreadCall s_pread = nullptr;
    static inline PreadCall s_pread64 = nullptr;
    static inline ReadCall s_read = nullptr;
};

} // namespace

// Whether another program gets the write lock of the file at once (BEGIN IMMEDIATE without
// waiting): 1 it does, 0 it is busy, -1 something else failed. A program of its own, not a fork:
// a forked child keeps SQLite's record of this process's locks and never asks the system.
int otherProcessGetsWriteLock(const QString &file)
{
    const TestSupport::RunResult r
        = TestSupport::runProgram(QStringLiteral(SQLITE_LOCKER), {QStringLiteral("try"), file}, {}, 20000);
    if (r.crashed || r.timedOut)
        return -1;
    return r.exitCode == 0 ? 1 : r.exitCode == 5 ? 0 : -1;
}

class ExclusiveHolder
{
public:
    explicit ExclusiveHolder(const QString &file)
    {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(up[0]);
            ::close(down[1]);
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(file).constData(), &db);
            const bool held = sqlite3_exec(db, "BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master;",
                                           nullptr, nullptr, nullptr)
                              == SQLITE_OK;
            const char answer = held ? 'h' : 'x';
            (void)!::write(up[1], &answer, 1);
            char go;
            (void)!::read(down[0], &go, 1);
            sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_release = down[1];
        char answer = 0;
        m_held = m_child > 0 && ::read(up[0], &answer, 1) == 1 && answer == 'h';
        ::close(up[0]);
    }
    ~ExclusiveHolder() { release(); }
    bool isHeld() const { return m_held; }
    void release()
    {
        if (m_child <= 0)
            return;
        (void)!::write(m_release, "g", 1);
        ::close(m_release);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_held = false;
};

} // namespace

class TestPSQLiteDatabase : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { PSQLiteDatabase::setEchoSink(nullptr); }

    // Values written as SQL text literals, the way the program writes them, come back as written
    // where the column stores text, and in the documented number form where it stores numbers.
    void valuesReadBack_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QStringList>("expected"); // INT4, INT8, FLOAT, DATE, CHAR, TEXT, VARCHAR
        auto same = [](const QString &v) { return QStringList{v, v, v, v, v, v, v}; };
        QTest::newRow("007") << "'007'" << QStringList{"7", "7", "7", "00000007", "007", "007", "007"};
        QTest::newRow("1") << "'1'" << QStringList{"1", "1", "1", "00000001", "1", "1", "1"};
        QTest::newRow("1.50") << "'1.50'" << QStringList{"1.5", "1.5", "1.5", "1.5", "1.50", "1.50", "1.50"};
        QTest::newRow("empty") << "''" << same("");
        QTest::newRow("NULL") << "NULL" << same("");
        QTest::newRow("00000000") << "'00000000'"
                                  << QStringList{"0", "0", "0", "00000000", "00000000", "00000000", "00000000"};
        QTest::newRow("20240101") << "'20240101'" << same("20240101");
        QTest::newRow("99999999") << "'99999999'" << same("99999999");
        QTest::newRow("amount") << "'1234567.85'"
                                << QStringList{"1234567.85", "1234567.85", "1234567.85", "1234567.85",
                                               "1234567.85", "1234567.85", "1234567.85"};
        QTest::newRow("text") << "'Müller AG'" << same("Müller AG");
        QTest::newRow("2024-01-01") << "'2024-01-01'" << same("2024-01-01");
    }
    void valuesReadBack()
    {
        QFETCH(QString, literal);
        QFETCH(QStringList, expected);
        Db db;
        QCOMPARE(db->exec("CREATE TABLE t (id INT4, i4 INT4, i8 INT8, f FLOAT, d DATE, c CHAR(10), "
                          "tx TEXT, vc VARCHAR(20));"),
                 0);
        QCOMPARE(db->lastError(), QString());
        db->exec(QStringLiteral("INSERT INTO t VALUES (1, %1, %1, %1, %1, %1, %1, %1);").arg(literal));
        QCOMPARE(db->lastError(), QString());
        QCOMPARE(db->exec("SELECT id, i4, i8, f, d, c, tx, vc FROM t;"), 1);
        QCOMPARE(db->rows().first().mid(1), expected);
    }

    void numericOrderAndMaxOnIntColumns()
    {
        Db db;
        db->exec("CREATE TABLE r (nr INT4, name CHAR(20));");
        for (const char *nr : {"9", "100", "10"})
            db->exec(QStringLiteral("INSERT INTO r VALUES ('%1', 'x');").arg(QLatin1String(nr)));
        db->exec("SELECT nr FROM r ORDER BY nr;");
        QCOMPARE(db->rows(), (Rows{{"9"}, {"10"}, {"100"}}));
        db->exec("SELECT MAX(nr) FROM r;");
        QCOMPARE(db->rows(), (Rows{{"100"}}));
    }

    void onlyFirstStatementRuns()
    {
        Db db;
        db->exec("CREATE TABLE x (a INT4); INSERT INTO x VALUES (1);");
        QVERIFY(db->tableExists("x"));
        QCOMPARE(db->exec("SELECT * FROM x;"), 0);
        db->exec("INSERT INTO x VALUES (1); INSERT INTO x VALUES (2);");
        db->exec("SELECT a FROM x; DROP TABLE x;");
        QCOMPARE(db->rows(), (Rows{{"1"}}));
        QVERIFY(db->tableExists("x"));
        // A text of white space or comments runs nothing and is no error.
        QCOMPARE(db->exec("  -- nichts\n"), 0);
        QCOMPARE(db->lastError(), QString());
    }

    // A row of NULLs is a row like any other: a stored row whose values are all missing is read
    // back, so no caller loses it.
    void allNullRowsKeptAndQueryKeepsRowZero()
    {
        Db db;
        db->exec("CREATE TABLE p (a CHAR(5), b INT4);");
        db->exec("INSERT INTO p VALUES (NULL, NULL);");
        db->exec("INSERT INTO p VALUES ('x', NULL);");
        db->exec("INSERT INTO p VALUES (NULL, 2);");
        QCOMPARE(db->exec("SELECT a, b FROM p ORDER BY rowid;"), 3);
        QCOMPARE(db->rows(), (Rows{{"", ""}, {"x", ""}, {"", "2"}}));
        QCOMPARE(db->rowCount(), 3);
        QCOMPARE(db->columnCount(), 2);
        QCOMPARE(db->exec("SELECT a FROM p ORDER BY rowid;", true), 3);
        QCOMPARE(db->rows(), (Rows{{"", "x", ""}}));

        // A maximum over no rows is one row of an empty text, with exec as with query.
        QCOMPARE(db->exec("SELECT MAX(b) FROM p WHERE b > 5;"), 1);
        QCOMPARE(db->rows(), (Rows{{""}}));
        QCOMPARE(db->query("SELECT MAX(b) FROM p WHERE b > 5;"), 1);
        QCOMPARE(db->rows(), (Rows{{""}}));
        QCOMPARE(db->query("SELECT a, b FROM p WHERE 0;"), 1);
        QCOMPARE(db->rows(), (Rows{{"", ""}}));
        QCOMPARE(db->columnNames(), (QStringList{"a", "b"}));
        QCOMPARE(db->query("SELECT a, b FROM p ORDER BY rowid;"), 3);
    }

    void errors()
    {
        Db db;
        db->exec("CREATE TABLE p (a CHAR(5), b INT4);");
        db->exec("INSERT INTO p VALUES ('x', 1);");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^SQLite-Fehler in .*praxis\\.db$"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Befehl: SELECT a, b FROM fehlt;$"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Meldung: no such table: fehlt$"));
        QCOMPARE(db->exec("SELECT a, b FROM fehlt;"), 0);
        QCOMPARE(db->lastError(), QStringLiteral("no such table: fehlt"));
        QCOMPARE(db->rows(), Rows());
        QCOMPARE(db->rowCount(), 0);

        // After a failed prepare, query keeps one empty text per item of the select list.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("SQLite-Fehler"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Befehl"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Meldung"));
        QCOMPARE(db->query("SELECT a, substr(b, 1, 2), 'x,y' FROM fehlt WHERE a IN (1, 2);"), 1);
        QVERIFY(!db->lastError().isEmpty());
        QCOMPARE(db->rows(), (Rows{{"", "", ""}}));

        // The next statement clears the error.
        QCOMPARE(db->exec("SELECT a FROM p;"), 1);
        QCOMPARE(db->lastError(), QString());

        // Not open: no crash, an error text.
        PSQLiteDatabase closed(db.folder.file("praxis.db"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("SQLite-Fehler"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Befehl"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Meldung"));
        QCOMPARE(closed.exec("SELECT a FROM p;"), 0);
        QVERIFY(!closed.lastError().isEmpty());
        QVERIFY(!closed.tableExists("p"));
    }

    void byColumnsAndSimplified()
    {
        Db db;
        db->exec("CREATE TABLE k (nr INT4, name CHAR(30));");
        db->exec("INSERT INTO k VALUES (1, '  Anna   Muster ');");
        db->exec("INSERT INTO k VALUES (2, 'Beat\tBrunner');");
        QCOMPARE(db->exec("SELECT nr, name FROM k ORDER BY nr;", true), 2);
        QCOMPARE(db->rows(), (Rows{{"1", "2"}, {"  Anna   Muster ", "Beat\tBrunner"}}));
        QCOMPARE(db->execSimplified("SELECT nr, name FROM k ORDER BY nr;"), 2);
        QCOMPARE(db->rows(), (Rows{{"1", "Anna Muster"}, {"2", "Beat Brunner"}}));
        QCOMPARE(db->querySimplified("SELECT name FROM k WHERE nr = 3;"), 1);
        QCOMPARE(db->rows(), (Rows{{""}}));
        QCOMPARE(db->exec("SELECT nr AS Nummer, name FROM k WHERE 0;"), 0);
        QCOMPARE(db->columnNames(), (QStringList{"Nummer", "name"}));
    }

    void boundParametersAndQuote_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
        QTest::newRow("injection") << QStringLiteral("Müller'); DROP TABLE x; --");
        QTest::newRow("quotes and question mark") << QStringLiteral("\"?\" ''");
        QTest::newRow("leading zeros") << QStringLiteral("007");
        // U+FEFF is a character of the value, not a byte-order mark to drop on reading.
        QTest::newRow("byte-order mark first") << QStringLiteral("\uFEFFM\u00fcller");
        QTest::newRow("two byte-order marks") << QStringLiteral("\uFEFF\uFEFFa");
    }
    void boundParametersAndQuote()
    {
        QFETCH(QString, value);
        Db db;
        db->exec("CREATE TABLE x (nr INT4, name CHAR(40));");
        QCOMPARE(db->exec("INSERT INTO x VALUES (?, ?);", QVariantList{1, value}), 0);
        QCOMPARE(db->lastError(), QString());
        db->exec("INSERT INTO x VALUES (2, " + PSQLiteDatabase::quote(value) + ");");
        QCOMPARE(db->lastError(), QString());
        QVERIFY(db->tableExists("x"));
        QCOMPARE(db->exec("SELECT name FROM x WHERE name = ? ORDER BY nr;", QVariantList{value}), 2);
        QCOMPARE(db->rows(), (Rows{{value}, {value}}));
    }

    void boundParameterKinds()
    {
        QCOMPARE(PSQLiteDatabase::quote("O'Brien"), QStringLiteral("'O''Brien'"));
        QCOMPARE(PSQLiteDatabase::quote(""), QStringLiteral("''"));
        Db db;
        db->exec("CREATE TABLE v (a INT4, b FLOAT, c CHAR(5), d CHAR(5));");
        db->exec("INSERT INTO v VALUES (?, ?, ?, ?);", QVariantList{qint64(12), 2.5, QVariant(), QString("x")});
        db->exec("SELECT a, b, c, d FROM v;");
        QCOMPARE(db->rows(), (Rows{{"12", "2.5", "", "x"}}));
        // A count of values that does not fit the placeholders is an error, not a NULL.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("SQLite-Fehler"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Befehl"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Meldung"));
        QCOMPARE(db->exec("INSERT INTO v (a, c) VALUES (?, ?);", QVariantList{1}), 0);
        QVERIFY(!db->lastError().isEmpty());
        db->exec("SELECT COUNT(*) FROM v;");
        QCOMPARE(db->rows(), (Rows{{"1"}}));
    }

    // Stored doubles read back in the form of QString::number(v, 'g', 15), amounts of cents as well
    // as any other value (those take a shorter road than the rest).
    void realsReadBackAsNumberGives()
    {
        QList<double> values{0.1, 0.05, -0.05, 1.5, -1.5, 10.0, 21.2, 18.55, 14.58, 33.13, 0.01, -0.01, 100.0, 1e12,
                             9999999999999.99, -9999999999999.99, 1e13, 1e13 + 0.5, 12345678901234.5, 1e15, 1e20,
                             0.001, 0.125, 1.0 / 3, 2.675, 1.005, 0.1 + 0.2, 1e-5, -1e-300, 4.35, 8.2, 99.99,
                             5e-324, 1.7976931348623157e308, 3.0000000000000004, 0.30000000000000004};
        QRandomGenerator random(4711);
        for (int i = 0; i < 3000; ++i) {
            const qint64 cents = qint64(random.bounded(2000000000)) * (i % 3 == 0 ? 1 : 1000) - 1000000000;
            values << double(cents) / 100.0;                                 // amounts
            values << double(cents) / 100.0 + (random.generateDouble() - 0.5) * 1e-9; // near amounts
            values << (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(30) - 10); // anything
        }
        Db db;
        db->exec("CREATE TABLE r (id INT4, f FLOAT);");
        db->exec("BEGIN;");
        for (int i = 0; i < values.size(); ++i)
            db->exec("INSERT INTO r VALUES (?, ?);", QVariantList{i, values.at(i)});
        db->exec("COMMIT;");
        QCOMPARE(db->exec("SELECT f FROM r ORDER BY id;"), values.size());
        const Rows rows = db->rows();
        for (int i = 0; i < values.size(); ++i) {
            const double v = values.at(i);
            const QString expected = v == 0.0 ? QStringLiteral("0") : QString::number(v, 'g', 15);
            QVERIFY2(rows.at(i).first() == expected,
                     qPrintable(QString::number(v, 'g', 17) + QStringLiteral(": ") + rows.at(i).first()));
        }
    }

    // forEachRow gives the values exec keeps, also where a value repeats the one above it in its
    // column (its text is then taken again) or looks like it with another storage kind, and where
    // a column was not asked for in the rows between.
    // One prepared statement for many rows: texts stored as given (ASCII, Latin-1 and other
    // letters, empty and null as ""), a refused row named by its index while the others go in.
    void execEachBindsEveryRow()
    {
        Db db;
        db->exec("CREATE TABLE e (nr INTEGER PRIMARY KEY, t CHAR(20), u CHAR(20));");
        const Rows rows{{"1", "Müller", "plain"},
                        {"2", QString(), ""},
                        {"1", "doppelt", "x"},
                        {"3", "Zoë €", "a\tb"},
                        {"4", "zu wenig"}};
        QList<int> refused;
        QCOMPARE(db->execEach("INSERT INTO e VALUES (?, ?, ?);", rows,
                              [&refused](int index, const QString &) { refused << index; }),
                 3);
        QCOMPARE(refused, (QList<int>{2, 4}));
        QVERIFY(!db->lastError().isEmpty());
        db->exec("SELECT nr, t, u, t IS NULL FROM e ORDER BY nr;");
        QCOMPARE(
            db->rows(),
            (Rows{{"1", "Müller", "plain", "0"}, {"2", "", "", "0"}, {"3", "Zoë €", "a\tb", "0"}}));
        QCOMPARE(db->execEach("UPDATE e SET t = ? WHERE nr = ?;", Rows{{"neu", "3"}}, {}), 1);
        QVERIFY(db->lastError().isEmpty());
    }

    // The bytes stored are those QString::toUtf8 gives: two-, three- and four-byte letters, a
    // surrogate pair and a lone surrogate (which has no letter of its own) at every place.
    void execEachStoresUtf8()
    {
        Db db;
        db->exec("CREATE TABLE b (nr INTEGER PRIMARY KEY, t TEXT);");
        const QChar high(0xd83d), low(0xde00);
        const QStringList texts{QStringLiteral("Zürich"),
                                QStringLiteral("€ und ß"),
                                QString::fromUtf8("\xf0\x9f\x98\x80 Gesicht"),
                                QStringLiteral("a") + high,
                                QStringLiteral("a") + low + QStringLiteral("b"),
                                QString(high) + QStringLiteral("b"),
                                QString(low) + high,
                                QString(QChar(0x7ff)) + QChar(0x800) + QChar(0xffff)};
        Rows rows;
        for (int i = 0; i < texts.size(); ++i)
            rows << QStringList{QString::number(i), texts.at(i)};
        QCOMPARE(db->execEach("INSERT INTO b VALUES (?, ?);", rows, {}), texts.size());
        db->exec("SELECT hex(CAST(t AS BLOB)) FROM b ORDER BY nr;");
        const Rows stored = db->rows();
        QCOMPARE(stored.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(stored.at(i).value(0), QString::fromLatin1(texts.at(i).toUtf8().toHex().toUpper()));
    }

    // A statement run again is taken prepared from before: each run must still see its own
    // values, the schema as it is now, and a run of the same text inside a running one.
    void statementsRunAgain()
    {
        Db db;
        db->exec("CREATE TABLE k (nr INTEGER PRIMARY KEY, t CHAR(20));");
        const QString insert = "INSERT INTO k VALUES (?, ?);";
        QCOMPARE(db->execEach(insert, Rows{{"1", "eins"}, {"2", "zwei"}}, {}), 2);
        // Bound without a copy by execEach: the next run binds its own values, a missing one is
        // refused, not taken from the run before.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("SQLite-Fehler"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Befehl"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Meldung"));
        QCOMPARE(db->exec(insert, QVariantList{3}), 0);
        QVERIFY(!db->lastError().isEmpty());
        QCOMPARE(db->exec(insert, QVariantList{3, "drei"}), 0);
        QVERIFY(db->lastError().isEmpty());
        // A refused row (a number taken) leaves the statement usable.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("SQLite-Fehler"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Befehl"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Meldung"));
        QCOMPARE(db->exec(insert, QVariantList{3, "doppelt"}), 0);
        QVERIFY(!db->lastError().isEmpty());
        QCOMPARE(db->exec(insert, QVariantList{4, "vier"}), 0);
        QVERIFY(db->lastError().isEmpty());

        const QString select = "SELECT * FROM k WHERE nr >= ? ORDER BY nr;";
        QCOMPARE(db->exec(select, QVariantList{3}), 2);
        QCOMPARE(db->rows(), (Rows{{"3", "drei"}, {"4", "vier"}}));
        // The same text run inside a run of it.
        Rows inner;
        PSQLiteDatabase *handle = db.db.get();
        QCOMPARE(handle->forEachRow(select, QVariantList{4},
                                    [handle, &select, &inner](const PSQLiteDatabase::Row &row) {
                                        handle->exec(select,
                                                     QVariantList{row.value(0).toInt() - 1});
                                        inner << handle->rows();
                                    }),
                 1);
        QCOMPARE(inner, (Rows{{"3", "drei"}, {"4", "vier"}}));
        // A column added since: the statement sees it.
        db->exec("ALTER TABLE k ADD COLUMN u CHAR(5) DEFAULT 'x';");
        QCOMPARE(db->exec(select, QVariantList{4}), 1);
        QCOMPARE(db->rows(), (Rows{{"4", "vier", "x"}}));
        QCOMPARE(db->columnNames(), (QStringList{"nr", "t", "u"}));
        // A statement kept holds no read transaction: another connection writes meanwhile.
        QVERIFY(plainExec(db.folder.file(QStringLiteral("praxis.db")),
                          "INSERT INTO k VALUES (5, 'fünf', 'y');"));
        QCOMPARE(db->exec(select, QVariantList{5}), 1);
        // Closed with statements kept, the file is opened again and read as it is.
        db->close();
        QVERIFY(db->open());
        QCOMPARE(db->exec(select, QVariantList{0}), 5);
    }

    void forEachRowReadsAsExec()
    {
        Db db;
        // x has no declared type, so each value keeps the kind it was stored with.
        db->exec("CREATE TABLE f (id INT4, n INT4, r FLOAT, d DATE, c CHAR(20), x);");
        const QList<QVariantList> rows{
            {1, 7, 21.2, 20240101, "Müller", 5},
            {2, 7, 21.2, 20240101, "Müller", "5"},
            {3, 7, 21.20, "20240101", "Muller", 5.0},
            {4, QVariant(), 0.0, QVariant(), "", QByteArray("5")},
            {5, QVariant(), -0.0, 20240101, QVariant(), QByteArray("5")},
            {6, 8, -0.0, 101, "", ""},
            {7, 8, 1.0 / 3, 101, "Zoë", QVariant()},
            {8, 8, 1.0 / 3, 101, "Zoë", QVariant()},
            {9, "8", 14.58, "101", "zoë", 5},
        };
        for (const QVariantList &r : rows)
            QCOMPARE(db->exec("INSERT INTO f VALUES (?, ?, ?, ?, ?, ?);", r), 0);
        db->exec("INSERT INTO f VALUES (NULL, NULL, NULL, NULL, NULL, NULL);"); // kept, as by exec
        const QString sql = "SELECT id, n, r, d, c, x FROM f WHERE id > ? OR id IS NULL ORDER BY id;";
        QCOMPARE(db->exec(sql, QVariantList{0}), rows.size() + 1);
        const Rows expected = db->rows();

        Rows all;
        QCOMPARE(db->forEachRow(sql, QVariantList{0},
                                [&all](const PSQLiteDatabase::Row &row) {
                                    QStringList values;
                                    for (int c = 0; c < row.columnCount(); ++c)
                                        values << row.value(c);
                                    all << values;
                                }),
                 rows.size() + 1);
        QCOMPARE(all, expected);
        QCOMPARE(db->rowCount(), rows.size() + 1);
        QCOMPARE(db->columnNames(), (QStringList{"id", "n", "r", "d", "c", "x"}));
        for (int r = 0; r < all.size(); ++r) // NULL reads as a null text, as exec's
            for (int c = 0; c < all.at(r).size(); ++c)
                QCOMPARE(all.at(r).at(c).isNull(), expected.at(r).at(c).isNull());

        // Every other row, and a value asked for twice.
        Rows some;
        int at = 0;
        db->forEachRow(sql, QVariantList{0}, [&](const PSQLiteDatabase::Row &row) {
            if (at++ % 2 == 0) {
                QStringList values;
                for (int c = 0; c < row.columnCount(); ++c)
                    values << row.value(c) << row.value(c);
                some << values;
            }
        });
        for (int r = 0; r < some.size(); ++r)
            for (int c = 0; c < expected.at(2 * r).size(); ++c)
                QCOMPARE(some.at(r).mid(2 * c, 2), (QStringList{expected.at(2 * r).at(c), expected.at(2 * r).at(c)}));

        // Errors are reported as by exec, and no row is handed over.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("SQLite-Fehler"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Befehl"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Meldung"));
        bool called = false;
        QCOMPARE(db->forEachRow(sql, QVariantList(), [&called](const PSQLiteDatabase::Row &) { called = true; }), 0);
        QVERIFY(!called);
        QVERIFY(!db->lastError().isEmpty());
        QCOMPARE(db->forEachRow("SELECT id FROM f WHERE id > ?;", QVariantList{100},
                                [&called](const PSQLiteDatabase::Row &) { called = true; }),
                 0);
        QVERIFY(!called);
        QCOMPARE(db->lastError(), QString());
    }

    void tableExistsOpenCloseAndEcho()
    {
        Db db;
        QStringList echoed;
        PSQLiteDatabase::setEchoSink([&echoed](const QString &sql) { echoed << sql; });
        db->exec("CREATE TABLE a (x INT4);");
        QVERIFY(db->tableExists("a"));
        QVERIFY(!db->tableExists("b"));
        QVERIFY(!db->tableExists("a' OR '1'='1"));
        QCOMPARE(echoed.first(), QStringLiteral("CREATE TABLE a (x INT4);"));
        QCOMPARE(echoed.size(), 4);

        db->close();
        QCOMPARE(db->rows(), Rows());
        db->close();
        QVERIFY(!db->tableExists("a"));
        QVERIFY(db->open());
        QVERIFY(db->tableExists("a"));

        PSQLiteDatabase unnamed((QString()));
        QVERIFY(!unnamed.open());
        QVERIFY(!unnamed.lastError().isEmpty());
        PSQLiteDatabase nowhere(db.folder.file("fehlt/praxis.db"));
        QVERIFY(!nowhere.open());
        QVERIFY(!nowhere.isOpen());
    }

    // Another process holding a write lock for a moment makes a write wait, not fail.
    // A database may hold patient data: a new file and its journal are readable by their owner
    // only, whatever the umask; restrictToOwner takes group and others from an existing one and
    // leaves the owner's rights as they are.
    void databaseFilesAreOwnerOnly()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("neu.db"));
        const mode_t oldMask = ::umask(022);
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("CREATE TABLE t (a TEXT);"));
        QVERIFY(db.lastError().isEmpty());
        db.close();
        ::umask(oldMask);
        QCOMPARE(modeOf(file), 0600);

        const QString old = folder.file(QStringLiteral("alt.db"));
        QVERIFY(folder.write(QStringLiteral("alt.db"), QByteArray()));
        QVERIFY(folder.write(QStringLiteral("alt.db-journal"), QByteArray()));
        QVERIFY(::chmod(QFile::encodeName(old).constData(), 0664) == 0);
        QVERIFY(::chmod(QFile::encodeName(old + QStringLiteral("-journal")).constData(), 0644) == 0);
        QVERIFY(PSQLiteDatabase::restrictToOwner(old));
        QCOMPARE(modeOf(old), 0600);
        QCOMPARE(modeOf(old + QStringLiteral("-journal")), 0600);
        QVERIFY(::chmod(QFile::encodeName(old).constData(), 0444) == 0);
        QVERIFY(PSQLiteDatabase::restrictToOwner(old));
        QCOMPARE(modeOf(old), 0400);
        QVERIFY(PSQLiteDatabase::restrictToOwner(folder.file(QStringLiteral("fehlt.db"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("fehlt.db"))));
    }

    // integrityProblem: a sound file passes; an empty, a cut, a table-less and a foreign file
    // are each named; a missing file is not created.
    void integrityProblem()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        {
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            db.exec(QStringLiteral("CREATE TABLE t (a TEXT);"));
            for (int i = 0; i < 60; ++i)
                db.exec(QStringLiteral("INSERT INTO t VALUES (?);"), {QString(8000, QLatin1Char('x'))});
            QVERIFY(db.lastError().isEmpty());
        }
        QCOMPARE(PSQLiteDatabase::integrityProblem(file), QString());
        const QByteArray whole = folder.read(QStringLiteral("praxis.db"));

        QVERIFY(folder.write(QStringLiteral("praxis.db"), whole.left(whole.size() / 2)));
        QVERIFY2(PSQLiteDatabase::integrityProblem(file).contains(QStringLiteral("beschädigt")),
                 qPrintable(PSQLiteDatabase::integrityProblem(file)));
        // A page in the middle overwritten: the file keeps its length.
        QByteArray overwritten = whole;
        overwritten.replace(4096 * 3, 4096, QByteArray(4096, '\x5a'));
        QVERIFY(folder.write(QStringLiteral("praxis.db"), overwritten));
        QVERIFY(PSQLiteDatabase::integrityProblem(file).contains(QStringLiteral("beschädigt")));
        QVERIFY(folder.write(QStringLiteral("praxis.db"), QByteArray()));
        QCOMPARE(PSQLiteDatabase::integrityProblem(file), QStringLiteral("Die Datei ist leer (0 Bytes)."));
        QVERIFY(folder.write(QStringLiteral("praxis.db"), QByteArray(5000, 'a')));
        QVERIFY(PSQLiteDatabase::integrityProblem(file).contains(QStringLiteral("beschädigt")));
        // The damage found above keeps the program from writing into that file: another one.
        const QString empty = folder.file(QStringLiteral("leer.db"));
        QVERIFY(folder.write(QStringLiteral("leer.db"), QByteArray()));
        {
            PSQLiteDatabase db(empty);
            QVERIFY(db.open());
            db.exec(QStringLiteral("PRAGMA user_version = 3;"));
        }
        QCOMPARE(PSQLiteDatabase::integrityProblem(empty), QStringLiteral("Die Datei enthält keine Tabellen."));
        const QString missing = folder.file(QStringLiteral("fehlt.db"));
        QCOMPARE(PSQLiteDatabase::integrityProblem(missing), QStringLiteral("Die Datei existiert nicht."));
        QVERIFY(!QFile::exists(missing));
    }

    // checkFile tells damage from a lock: a damaged header (bytes 16-31), a file without a
    // required table and one another connection holds exclusively.
    void checkFileFindings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("finding");
        using F = PSQLiteDatabase::Finding;
        QTest::newRow("sound") << "sound" << int(F::Sound);
        QTest::newRow("page size, byte 16") << "16" << int(F::Damaged);
        QTest::newRow("payload fraction, byte 21") << "21" << int(F::Damaged);
        QTest::newRow("required table missing") << "required" << int(F::Damaged);
        QTest::newRow("held by another writer") << "locked" << int(F::Locked);
    }
    void checkFileFindings()
    {
        QFETCH(QString, kind);
        QFETCH(int, finding);
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        {
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            db.exec(QStringLiteral("CREATE TABLE patienten (a TEXT);"));
            QVERIFY(db.lastError().isEmpty());
        }
        if (kind == QLatin1String("16") || kind == QLatin1String("21")) {
            QByteArray bytes = folder.read(QStringLiteral("praxis.db"));
            bytes[kind.toInt()] = char(bytes.at(kind.toInt()) ^ 0x5a);
            QVERIFY(folder.write(QStringLiteral("praxis.db"), bytes));
        }
        const QStringList required = {QStringLiteral("patienten"),
                                      kind == QLatin1String("required") ? QStringLiteral("zahler")
                                                                        : QStringLiteral("patienten")};
        PSQLiteDatabase holder(file);
        if (kind == QLatin1String("locked")) {
            QVERIFY(holder.open());
            holder.exec(QStringLiteral("BEGIN EXCLUSIVE;"));
            QVERIFY(holder.lastError().isEmpty());
        }
        const PSQLiteDatabase::Check check = PSQLiteDatabase::checkFile(file, required);
        QCOMPARE(int(check.finding), finding);
        QCOMPARE(check.text.isEmpty(), finding == int(PSQLiteDatabase::Finding::Sound));
        if (kind == QLatin1String("required"))
            QVERIFY2(check.text.contains(QStringLiteral("zahler")), qPrintable(check.text));
        if (kind == QLatin1String("locked"))
            QVERIFY2(check.text.contains(QStringLiteral("gesperrt")), qPrintable(check.text));
    }

    // A read that fails (EIO) is no finding about the content: the check says the file cannot
    // be read, names the read error and marks nothing, whether the read fails at the first page
    // or in the middle of the check. Only real damage is Damaged.
    void readErrorIsNoDamage_data()
    {
        QTest::addColumn<qint64>("failFrom");
        QTest::addColumn<int>("afterReads");
        QTest::addColumn<bool>("malformed");
        QTest::newRow("first page") << qint64(0) << -1 << false;
        QTest::newRow("in the middle of the check") << qint64(8 * 4096) << -1 << false;
        QTest::newRow("while the schema is read") << qint64(4096) << -1 << false;
        for (int reads = 1; reads <= 6; ++reads)
            QTest::addRow("every read after %d", reads) << qint64(0) << reads << false;
        // The same one level lower, in the system calls: SQLite answered some "malformed".
        for (int reads = 1; reads <= 6; ++reads)
            QTest::addRow("every system read after %d", reads) << qint64(-1) << reads << false;
        // SQLite answers "malformed" while reads of the file fail: the answer says nothing.
        QTest::newRow("malformed answer, file unreadable") << qint64(40 * 4096) << -1 << true;
    }
    void readErrorIsNoDamage()
    {
        QFETCH(qint64, failFrom);
        QFETCH(int, afterReads);
        QFETCH(bool, malformed);
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        {
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            // A schema of several pages, as the practice's is.
            for (int t = 0; t < 60; ++t)
                db.exec(QStringLiteral("CREATE TABLE tabelle_mit_langem_namen_%1 (spalte_eins TEXT, "
                                       "spalte_zwei TEXT, spalte_drei INTEGER);")
                            .arg(t));
            db.exec(QStringLiteral("CREATE TABLE patienten (a TEXT);"));
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < 2000) INSERT INTO patienten SELECT printf('%0100d', i) "
                                   "FROM n;"));
            QVERIFY(db.lastError().isEmpty());
        }
        QVERIFY(QFileInfo(file).size() > 48 * 4096);
        if (malformed) {
            sqlite3 *raw = nullptr;
            sqlite3_open(QFile::encodeName(file).constData(), &raw);
            QCOMPARE(sqlite3_exec(raw,
                                  "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                  "'CREATE TABLE x(' WHERE name = 'tabelle_mit_langem_namen_5';",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(raw);
            QCOMPARE(PSQLiteDatabase::checkFile(file).finding, PSQLiteDatabase::Finding::Damaged);
            PSQLiteDatabase::protectFile(file, PSQLiteDatabase::Check());
        }
        const QByteArray before = folder.read(QStringLiteral("praxis.db"));
        PSQLiteDatabase::Check check;
        {
            if (failFrom >= 0) {
                FailingReads eio("praxis.db", failFrom, afterReads);
                check = PSQLiteDatabase::checkFile(file, {QStringLiteral("patienten")});
                PSQLiteDatabase::protectFile(file, check);
            } else {
                FailingSystemReads eio("praxis.db", afterReads);
                check = PSQLiteDatabase::checkFile(file, {QStringLiteral("patienten")});
                PSQLiteDatabase::protectFile(file, check);
            }
        }
        auto lift = qScopeGuard([&] { PSQLiteDatabase::protectFile(file, PSQLiteDatabase::Check()); });
        QVERIFY2(check.finding == PSQLiteDatabase::Finding::Unreadable, qPrintable(check.text));
        QVERIFY2(check.text.contains(QStringLiteral("kann nicht gelesen werden"))
                     && (malformed || check.text.contains(QStringLiteral("I/O"))),
                 qPrintable(check.text));
        QVERIFY2(!check.text.contains(QStringLiteral("beschädigt")), qPrintable(check.text));
        QVERIFY(!PSQLiteDatabase::isProtected(file));
        QCOMPARE(folder.read(QStringLiteral("praxis.db")), before);
        // Readable again, the same file is what it is.
        QCOMPARE(PSQLiteDatabase::checkFile(file, {QStringLiteral("patienten")}).finding,
                 malformed ? PSQLiteDatabase::Finding::Damaged : PSQLiteDatabase::Finding::Sound);
    }

    // A protected file is only read: every write fails in German and changes no byte, a missing
    // one is not created, and a file put in its place (a restore) is written again.
    void protectedFileIsOnlyRead()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(folder.write(QStringLiteral("praxis.db"), QByteArray()));
        PSQLiteDatabase::protectFile(file, {PSQLiteDatabase::Finding::Damaged, QStringLiteral("leer")});
        auto lift = qScopeGuard([&] { PSQLiteDatabase::protectFile(file, PSQLiteDatabase::Check()); });
        QVERIFY(PSQLiteDatabase::isProtected(folder.path() + QStringLiteral("./praxis.db")));
        {
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            db.exec(QStringLiteral("CREATE TABLE patienten_1_vesk (nr INT4);"));
            QVERIFY2(db.lastError().contains(QStringLiteral("wird nicht verändert")),
                     qPrintable(db.lastError()));
            db.exec(QStringLiteral("PRAGMA user_version = 9;"));
            QVERIFY(!db.lastError().isEmpty());
        }
        QCOMPARE(folder.read(QStringLiteral("praxis.db")), QByteArray());

        // Made before the old file goes, so that it cannot take the old file's inode.
        const QString restored = folder.file(QStringLiteral("neu.db"));
        {
            PSQLiteDatabase db(restored);
            QVERIFY(db.open());
            db.exec(QStringLiteral("CREATE TABLE t (a TEXT);"));
        }
        QVERIFY(QFile::rename(file, folder.file(QStringLiteral("alt.db"))));
        {
            PSQLiteDatabase db(file);
            QVERIFY(!db.open());
        }
        QVERIFY(!QFile::exists(file));

        // A restored file takes its place by a rename.
        QVERIFY(QFile::rename(restored, file));
        QVERIFY(!PSQLiteDatabase::isProtected(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("INSERT INTO t VALUES ('x');"));
        QCOMPARE(db.lastError(), QString());
    }

    // A journal left by a writer that died is rolled back into its own file, as by any
    // connection. The same journal beside a file copied in by hand in place of the crashed one
    // (another state of it) is never rolled in: both keep their bytes and the check names it.
    void journalOfAnotherStateIsNotRolledIn()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        const QByteArray name = QFile::encodeName(file);
        auto run = [&name](const char *sql) {
            sqlite3 *db = nullptr;
            sqlite3_open(name.constData(), &db);
            const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            return ok;
        };
        QVERIFY(run("PRAGMA page_size=1024; CREATE TABLE t (x TEXT);"
                    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 5000)"
                    " INSERT INTO t SELECT 'Alt' || i FROM k;"));
        const QByteArray copy = folder.read(QStringLiteral("praxis.db"));
        QVERIFY(run("UPDATE t SET x = 'Mitte' WHERE rowid < 10;"));
        QVERIFY(run("UPDATE t SET x = 'Mitte2' WHERE rowid < 10;"));
        // A writer dies after its pages spilled into the file.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            sqlite3 *db = nullptr;
            sqlite3_open(name.constData(), &db);
            sqlite3_exec(db, "PRAGMA cache_size = 10; BEGIN; CREATE TABLE z (y);"
                             "UPDATE t SET x = 'Neu' || x || x;",
                         nullptr, nullptr, nullptr);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        const QByteArray journal = folder.read(QStringLiteral("praxis.db-journal"));
        QVERIFY(!journal.isEmpty());

        // Its own file: rolled back.
        QCOMPARE(PSQLiteDatabase::checkFile(file).text, QString());
        {
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            QCOMPARE(db.firstRow(QStringLiteral("SELECT x FROM t WHERE rowid = 1;")),
                     QStringList{QStringLiteral("Mitte2")});
        }
        QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));

        // The copy in place of the crashed file, the journal left beside it.
        QVERIFY(folder.write(QStringLiteral("praxis.db"), copy));
        QVERIFY(folder.write(QStringLiteral("praxis.db-journal"), journal));
        const PSQLiteDatabase::Check check = PSQLiteDatabase::checkFile(file);
        QCOMPARE(check.finding, PSQLiteDatabase::Finding::Damaged);
        QVERIFY2(check.text.contains(QStringLiteral("praxis.db-journal")), qPrintable(check.text));
        {
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            db.exec(QStringLiteral("INSERT INTO t VALUES ('x');"));
            QVERIFY(!db.lastError().isEmpty());
        }
        QCOMPARE(folder.read(QStringLiteral("praxis.db")), copy);
        QCOMPARE(folder.read(QStringLiteral("praxis.db-journal")), journal);
    }

    // Another program holding the file while the start checks it is reported as a lock, and
    // the lock marks nothing: while it lasts a write says "gesperrt", once it is gone the next
    // write through the same class goes in.
    void lockAtStartMarksNothing()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(plainExec(file, "CREATE TABLE patienten_1_vesk (nr INT4);"));
        ExclusiveHolder holder(file);
        QVERIFY(holder.isHeld());
        const PSQLiteDatabase::Check check = PSQLiteDatabase::checkFile(file, {QStringLiteral("patienten_1_vesk")});
        QCOMPARE(check.finding, PSQLiteDatabase::Finding::Locked);
        PSQLiteDatabase::protectFile(file, check);
        QVERIFY(!PSQLiteDatabase::isProtected(file));
        {
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk VALUES (1);"));
            QVERIFY2(db.lastError().contains(QStringLiteral("gesperrt"))
                         && db.lastError().contains(QStringLiteral("praxis.db")),
                     qPrintable(db.lastError()));
            QVERIFY2(!db.lastError().contains(QStringLiteral("Datensicherung")), qPrintable(db.lastError()));
        }
        holder.release();
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk VALUES (2);"));
        QCOMPARE(db.lastError(), QString());
        QCOMPARE(db.firstRow(QStringLiteral("SELECT group_concat(nr) FROM patienten_1_vesk;")),
                 QStringList{QStringLiteral("2")});
        QCOMPARE(PSQLiteDatabase::checkFile(file).finding, PSQLiteDatabase::Finding::Sound);
    }

    // The start's check and a second connection opened beside a write under way leave the
    // write's lock in place: another workstation stays locked out until the commit.
    void checksKeepTheLocksOfAWriteUnderWay_data()
    {
        QTest::addColumn<int>("path");
        QTest::newRow("start's check") << 0;
        QTest::newRow("whole check") << 1;
        QTest::newRow("second connection of the program") << 2;
    }
    void checksKeepTheLocksOfAWriteUnderWay()
    {
        QFETCH(int, path);
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(plainExec(file, "CREATE TABLE patienten_1_vesk (nr INT4); INSERT INTO patienten_1_vesk VALUES (1);"));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        // Unsynced, the journal carries its header at once and the checks read it.
        db.exec(QStringLiteral("PRAGMA synchronous = OFF;"));
        db.exec(QStringLiteral("BEGIN IMMEDIATE;"));
        db.exec(QStringLiteral("UPDATE patienten_1_vesk SET nr = 2;"));
        QCOMPARE(db.lastError(), QString());
        QCOMPARE(otherProcessGetsWriteLock(file), 0);
        if (path == 2) {
            PSQLiteDatabase second(file);
            QVERIFY(second.open());
        } else {
            QCOMPARE(PSQLiteDatabase::checkFile(file, {QStringLiteral("patienten_1_vesk")},
                                                path == 1 ? PSQLiteDatabase::Depth::Whole : PSQLiteDatabase::Depth::Quick)
                         .finding,
                     PSQLiteDatabase::Finding::Sound);
        }
        QCOMPARE(otherProcessGetsWriteLock(file), 0);
        db.exec(QStringLiteral("COMMIT;"));
        QCOMPARE(db.lastError(), QString());
        QCOMPARE(otherProcessGetsWriteLock(file), 1);
    }

    // A file marked damaged in an earlier state (a sound copy put over it since) is checked
    // again at start; another program holding it meanwhile makes that a lock: the start says
    // "gesperrt", keeps the mark for the next check and keeps nothing from writing. Once the lock
    // is gone the check lifts the mark.
    void lockWhileAMarkedFileIsCheckedAgain()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        const QString mark = file + QStringLiteral(".vesk-beschaedigt");
        QVERIFY(plainExec(file, "CREATE TABLE patienten_1_vesk (nr INT4);"));
        QVERIFY(folder.write(QStringLiteral("praxis.db.vesk-beschaedigt"), "1 2 3 4 5 6 7 8 9\n"));
        {
            ExclusiveHolder holder(file);
            QVERIFY(holder.isHeld());
            // The start's own reads pass before the holder takes the file: the re-check meets it.
            const QString refusal = DatabaseGuard::writeRefusal(file);
            QVERIFY2(refusal.contains(QStringLiteral("gesperrt")), qPrintable(refusal));
            QVERIFY(QFile::exists(mark));
            QVERIFY(!PSQLiteDatabase::isProtected(file));
        }
        const PSQLiteDatabase::Check check = PSQLiteDatabase::checkFile(file, {QStringLiteral("patienten_1_vesk")});
        QCOMPARE(check.finding, PSQLiteDatabase::Finding::Sound);
        QVERIFY(!QFile::exists(mark));
    }

    // A write-ahead log of another state beside the database is never read into it, on every
    // way the programs open the file: each names the log, the file and the log keep every byte,
    // no shared-memory file is made, and what is read is the file's own state.
    void foreignWriteAheadLogIsNeverTakenIn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("start check") << "check";
        QTest::newRow("backup pre-check (the same check)") << "integrity";
        QTest::newRow("check open of the guard") << "guard check";
        QTest::newRow("first write of the other programs") << "first write";
        QTest::newRow("connection, write") << "write";
        QTest::newRow("connection probe, read") << "read";
        QTest::newRow("handle opened ahead at start") << "ahead";
    }
    void foreignWriteAheadLogIsNeverTakenIn()
    {
        QFETCH(QString, path);
        ForeignLog files;
        QVERIFY(files.make());
        const QString file = files.file;
        QString said;
        if (path == QLatin1String("check")) {
            const PSQLiteDatabase::Check check = PSQLiteDatabase::checkFile(file, {QStringLiteral("patienten_1_vesk")});
            QCOMPARE(check.finding, PSQLiteDatabase::Finding::Damaged);
            said = check.text;
        } else if (path == QLatin1String("integrity")) {
            said = PSQLiteDatabase::integrityProblem(file);
        } else if (path == QLatin1String("guard check")) {
            int code = -1;
            QVERIFY(!DatabaseGuard::openForCheck(file, 100, &said, &code));
            QCOMPARE(code, SQLITE_OK);
        } else if (path == QLatin1String("first write")) {
            QVERIFY(!DatabaseGuard::openForWriting(file, DatabaseGuard::Missing::Refuse,
                                                   DatabaseGuard::WholeCheck::AtFirstWrite, 100, &said));
        } else if (path == QLatin1String("write") || path == QLatin1String("read")) {
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            QCOMPARE(db.firstRow(QStringLiteral("SELECT group_concat(nr) FROM patienten_1_vesk;")),
                     QStringList{QStringLiteral("1")});
            if (path == QLatin1String("write")) {
                db.exec(QStringLiteral("INSERT INTO patienten_1_vesk VALUES (2, 'Neu');"));
                said = db.lastError();
            } else {
                said = DatabaseGuard::writeRefusal(file);
            }
        } else if (path == QLatin1String("ahead")) {
            PSQLiteDatabase::KeptHandles kept;
            kept.openAhead(file);
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            QCOMPARE(db.firstRow(QStringLiteral("SELECT count(*) FROM patienten_1_vesk;")),
                     QStringList{QStringLiteral("1")});
            db.close();
            said = DatabaseGuard::writeRefusal(file);
        }
        QVERIFY2(said.contains(QStringLiteral("praxis.db-wal")), qPrintable(said));
        QVERIFY(files.untouched());
    }

    // A file that keeps a write-ahead log of its own is checked and written with it.
    void ownWriteAheadLogIsRead()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(plainExec(file, "PRAGMA journal_mode = WAL; CREATE TABLE t (x INT4);"
                                "INSERT INTO t VALUES (1);"));
        QCOMPARE(PSQLiteDatabase::checkFile(file).text, QString());
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("INSERT INTO t VALUES (2);"));
        QCOMPARE(db.lastError(), QString());
    }

    // Only the start's question makes the practice database: once a check of this process found
    // the file (the start's), a file gone missing is refused by name and not made again; a name
    // never checked is made, and so is one the user asks for anew.
    void fileGoneMissingIsNotMadeAgain()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        {
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            db.exec(QStringLiteral("CREATE TABLE patienten_1_vesk (nr INT4);"));
            QCOMPARE(db.lastError(), QString());
        }
        QCOMPARE(PSQLiteDatabase::checkFile(file).finding, PSQLiteDatabase::Finding::Sound);
        QVERIFY(QFile::remove(file));
        PSQLiteDatabase db(file);
        QVERIFY(!db.open());
        QVERIFY2(db.lastError().startsWith(QStringLiteral("Die Datenbankdatei"))
                     && db.lastError().contains(QStringLiteral("praxis.db"))
                     && db.lastError().contains(QStringLiteral("fehlt")),
                 qPrintable(db.lastError()));
        db.exec(QStringLiteral("CREATE TABLE patienten_1_vesk (nr INT4);"));
        QVERIFY(!db.lastError().isEmpty());
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!DatabaseGuard::openForWriting(file, DatabaseGuard::Missing::Create,
                                               DatabaseGuard::WholeCheck::AtStart, 100, nullptr));
        QVERIFY(!QFileInfo::exists(file));

        PSQLiteDatabase fresh(folder.file(QStringLiteral("neu.db")));
        QVERIFY(fresh.open());
        QVERIFY(QFileInfo::exists(folder.file(QStringLiteral("neu.db"))));

        PSQLiteDatabase asked(file);
        QVERIFY(asked.create());
        asked.exec(QStringLiteral("CREATE TABLE patienten_1_vesk (nr INT4);"));
        QCOMPARE(asked.lastError(), QString());
        QCOMPARE(modeOf(file), 0600);
    }

    // Damage met by a statement while the program runs marks the file: from then on every write
    // (of any connection of the process) is refused by name and changes no byte.
    void damageMetWhileRunningStopsWrites()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(plainExec(file, "PRAGMA page_size = 1024; CREATE TABLE a (x TEXT); CREATE TABLE b (y TEXT);"
                                "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300)"
                                " INSERT INTO a SELECT 'Zeile ' || i FROM k;"
                                "INSERT INTO b VALUES ('heil');"));
        // A leaf page of table a overwritten; the header, the schema and table b stay whole.
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &raw);
        sqlite3_stmt *stmt = nullptr;
        QCOMPARE(sqlite3_prepare_v2(raw, "SELECT rootpage FROM sqlite_master WHERE name = 'b'", -1, &stmt, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        const int rootOfB = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        QByteArray bytes = folder.read(QStringLiteral("praxis.db"));
        const int leaf = rootOfB == 3 ? 4 : 3; // a page of table a (the schema is page 1)
        bytes.replace(1024 * (leaf - 1), 1024, QByteArray(1024, '\x5a'));
        QVERIFY(folder.write(QStringLiteral("praxis.db"), bytes));

        {
            PSQLiteDatabase db(file);
            QVERIFY(db.open());
            db.exec(QStringLiteral("UPDATE a SET x = x || '!';"));
            QVERIFY2(db.lastError().contains(QStringLiteral("beschädigt"))
                         && db.lastError().contains(QStringLiteral("praxis.db")),
                     qPrintable(db.lastError()));
            db.exec(QStringLiteral("INSERT INTO b VALUES ('gleiche Verbindung');"));
            QVERIFY(!db.lastError().isEmpty());
        }
        QVERIFY(PSQLiteDatabase::isProtected(file));
        PSQLiteDatabase other(file);
        QVERIFY(other.open());
        other.exec(QStringLiteral("INSERT INTO b VALUES ('andere Verbindung');"));
        QVERIFY2(other.lastError().contains(QStringLiteral("nicht in Ordnung")), qPrintable(other.lastError()));
        QCOMPARE(folder.read(QStringLiteral("praxis.db")), bytes);
    }

    // An index that no longer matches its table passes the quick check, and writes go on
    // without a word; the whole check finds it and marks the file, and writes are refused.
    void indexDamageFoundByTheWholeCheck()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(plainExec(file, "CREATE TABLE t (x INT4); CREATE INDEX i1 ON t (x);"
                                "CREATE TABLE u (x INT4); CREATE INDEX i2 ON u (x);"
                                "INSERT INTO t VALUES (1), (2), (3); INSERT INTO u VALUES (7), (8), (9), (10);"));
        // The two indexes swap their pages: each is a sound index, of the other table.
        QStringList roots;
        {
            PSQLiteDatabase read(file);
            QVERIFY(read.open());
            roots = read.firstRow(QStringLiteral("SELECT (SELECT rootpage FROM sqlite_master WHERE name = 'i1'),"
                                                 " (SELECT rootpage FROM sqlite_master WHERE name = 'i2');"));
            QCOMPARE(roots.size(), 2);
        }
        QVERIFY(plainExec(file, QStringLiteral("PRAGMA writable_schema = ON;"
                                               "UPDATE sqlite_master SET rootpage = %1 WHERE name = 'i2';"
                                               "UPDATE sqlite_master SET rootpage = %2 WHERE name = 'i1';")
                                    .arg(roots.at(0), roots.at(1))
                                    .toUtf8()
                                    .constData()));
        QCOMPARE(PSQLiteDatabase::checkFile(file).finding, PSQLiteDatabase::Finding::Sound);
        QVERIFY(!PSQLiteDatabase::isProtected(file));
        const PSQLiteDatabase::Check whole = PSQLiteDatabase::checkFile(file, {}, PSQLiteDatabase::Depth::Whole);
        QCOMPARE(whole.finding, PSQLiteDatabase::Finding::Damaged);
        QVERIFY2(whole.text.contains(QStringLiteral("index")), qPrintable(whole.text));
        QVERIFY(PSQLiteDatabase::isProtected(file));
        const QByteArray before = folder.read(QStringLiteral("praxis.db"));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("DELETE FROM t WHERE x = 2;"));
        QVERIFY2(db.lastError().contains(QStringLiteral("nicht in Ordnung")), qPrintable(db.lastError()));
        QCOMPARE(folder.read(QStringLiteral("praxis.db")), before);
        db.close();

        // After a restart (another process) the start's quick check still passes the file: the
        // damage found stays recorded, the start reports it and no write goes in.
        QProcess restart;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESK_DAMAGED_FILE"), file);
        restart.setProcessEnvironment(env);
        restart.setProcessChannelMode(QProcess::MergedChannels);
        restart.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("-only"), QStringLiteral("TestPSQLiteDatabase"),
                       QStringLiteral("recordedDamageAfterARestart")});
        QVERIFY(restart.waitForFinished(60000));
        const QByteArray said = restart.readAll();
        QVERIFY2(restart.exitCode() == 0 && said.contains("PASS   : TestPSQLiteDatabase::recordedDamageAfterARestart"),
                 said.constData());
        QCOMPARE(folder.read(QStringLiteral("praxis.db")), before);

        // A restored file in its place is written again, and the mark of the old one goes.
        const QString restored = folder.file(QStringLiteral("restored.db"));
        QVERIFY(plainExec(restored, "CREATE TABLE t (x INT4); INSERT INTO t VALUES (5);"));
        QVERIFY(::rename(QFile::encodeName(restored).constData(), QFile::encodeName(file).constData()) == 0);
        const PSQLiteDatabase::Check again = PSQLiteDatabase::checkFile(file);
        QCOMPARE(again.finding, PSQLiteDatabase::Finding::Sound);
        PSQLiteDatabase::protectFile(file, again);
        PSQLiteDatabase after(file);
        QVERIFY(after.open());
        after.exec(QStringLiteral("INSERT INTO t VALUES (6);"));
        QCOMPARE(after.lastError(), QString());
        QVERIFY(!DatabaseGuard::hasRecordedDamage(file));
    }

    // A file marked damaged and then mended by a copy put over it (cp keeps the inode and the
    // time the file was made) is checked whole at the next start: a sound copy lifts the mark,
    // said once; a damaged copy, or the file left as it was, keeps it.
    void damageMarkLiftedWhenASoundCopyIsPutOver()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        const QString sound = folder.file(QStringLiteral("kopie.db"));
        const char *schema = "CREATE TABLE t (x INT4); CREATE INDEX i1 ON t (x);"
                             "CREATE TABLE u (x INT4); CREATE INDEX i2 ON u (x);"
                             "INSERT INTO t VALUES (1), (2), (3); INSERT INTO u VALUES (7), (8), (9), (10);";
        QVERIFY(plainExec(file, schema));
        QVERIFY(plainExec(sound, schema));
        const QByteArray soundBytes = folder.read(QStringLiteral("kopie.db"));
        // The two indexes swap their pages: damage only the whole check sees.
        QVERIFY(plainExec(file, "CREATE TEMP TABLE r AS SELECT name, rootpage FROM sqlite_master"
                                " WHERE name IN ('i1', 'i2');"
                                "PRAGMA writable_schema = ON;"
                                "UPDATE sqlite_master SET rootpage = (SELECT r.rootpage FROM r WHERE r.name"
                                " = CASE sqlite_master.name WHEN 'i1' THEN 'i2' ELSE 'i1' END)"
                                " WHERE name IN ('i1', 'i2');"));
        QCOMPARE(PSQLiteDatabase::checkFile(file).finding, PSQLiteDatabase::Finding::Sound);
        const PSQLiteDatabase::Check whole = PSQLiteDatabase::checkFile(file, {}, PSQLiteDatabase::Depth::Whole);
        QCOMPARE(whole.finding, PSQLiteDatabase::Finding::Damaged);
        const QString markName = file + QStringLiteral(".vesk-beschaedigt");
        QVERIFY(QFile::exists(markName));
        const QByteArray damagedBytes = folder.read(QStringLiteral("praxis.db"));
        struct stat marked {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &marked), 0);

        // Each pass is the next start of the program: what this process kept goes first.
        auto nextStart = [&] {
            ProtectedFiles::protect(file, false);
            const PSQLiteDatabase::Check check = PSQLiteDatabase::checkFile(file);
            PSQLiteDatabase::protectFile(file, check);
            return check;
        };
        auto copyOver = [&](const QByteArray &bytes) {
            QFile target(file);
            QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(target.write(bytes), qint64(bytes.size()));
            target.close();
            struct stat now {};
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &now), 0);
            QCOMPARE(now.st_ino, marked.st_ino);
        };

        PSQLiteDatabase::Check check = nextStart();
        QCOMPARE(check.finding, PSQLiteDatabase::Finding::Damaged);
        QVERIFY(QFile::exists(markName));

        copyOver(damagedBytes);
        check = nextStart();
        QCOMPARE(check.finding, PSQLiteDatabase::Finding::Damaged);
        QVERIFY2(check.notice.isEmpty(), qPrintable(check.notice));
        QVERIFY(QFile::exists(markName));
        QVERIFY(!DatabaseGuard::writeRefusal(file).isEmpty());

        copyOver(soundBytes);
        check = nextStart();
        QCOMPARE(check.finding, PSQLiteDatabase::Finding::Sound);
        QVERIFY2(check.text.isEmpty(), qPrintable(check.text));
        QVERIFY2(check.notice.contains(QStringLiteral("aufgehoben")), qPrintable(check.notice));
        QVERIFY(!QFile::exists(markName));
        check = nextStart();
        QCOMPARE(check.finding, PSQLiteDatabase::Finding::Sound);
        QVERIFY2(check.notice.isEmpty(), qPrintable(check.notice)); // said once
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("INSERT INTO t VALUES (4);"));
        QCOMPARE(db.lastError(), QString());
    }

    // Run by indexDamageFoundByTheWholeCheck as the next start of the program.
    void recordedDamageAfterARestart()
    {
        const QString file = qEnvironmentVariable("VESK_DAMAGED_FILE");
        if (file.isEmpty())
            QSKIP("started by indexDamageFoundByTheWholeCheck");
        QVERIFY(!PSQLiteDatabase::isProtected(file));
        const PSQLiteDatabase::Check check = PSQLiteDatabase::checkFile(file);
        PSQLiteDatabase::protectFile(file, check);
        QCOMPARE(check.finding, PSQLiteDatabase::Finding::Damaged);
        QVERIFY2(check.text.contains(QStringLiteral("beschädigt")), qPrintable(check.text));
        QVERIFY(!DatabaseGuard::writeRefusal(file).isEmpty());
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("DELETE FROM t WHERE x = 2;"));
        QVERIFY2(!db.lastError().isEmpty(), "written into a file found damaged");
    }

    void waitsForAnotherWriter()
    {
        Db db;
        db->exec("CREATE TABLE w (x INT4);");
        PSQLiteDatabase other(db.folder.file("praxis.db"));
        QVERIFY(other.open());
        other.exec("BEGIN IMMEDIATE;");
        other.exec("INSERT INTO w VALUES (1);");
        QCOMPARE(other.lastError(), QString());
        std::unique_ptr<QThread> releaser(QThread::create([&other] {
            QThread::msleep(300);
            other.exec("COMMIT;");
        }));
        releaser->start();
        db->exec("INSERT INTO w VALUES (2);");
        releaser->wait();
        other.close();
        QCOMPARE(db->lastError(), QString());
        db->exec("SELECT COUNT(*) FROM w;");
        QCOMPARE(db->rows(), (Rows{{"2"}}));
    }

    // Within KeptHandles a closed connection's handle serves the next open of the same file (a
    // TEMP table, private to one handle, shows it); an open transaction is rolled back first, a
    // file replaced in between gets a handle of its own, and the scope's end closes them.
    void keptHandles()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file("praxis.db");
        const QString mark = QStringLiteral("SELECT name FROM sqlite_temp_master WHERE name = 'handle_mark';");
        {
            PSQLiteDatabase::KeptHandles kept;
            PSQLiteDatabase a(file);
            QVERIFY(a.open());
            a.exec("CREATE TABLE t (x INT4);");
            a.exec("CREATE TEMP TABLE handle_mark (x INT4);");
            a.exec("BEGIN;");
            a.exec("INSERT INTO t VALUES (1);");
            a.close();

            PSQLiteDatabase b(folder.path() + "./praxis.db");
            QVERIFY(b.open());
            QCOMPARE(b.exec(mark), 1);
            b.exec("SELECT COUNT(*) FROM t;");
            QCOMPARE(b.rows(), (Rows{{"0"}}));
            b.exec("INSERT INTO t VALUES (2);");
            QCOMPARE(b.lastError(), QString());
            b.close();

            // Another file put in its place (a restore renames it there).
            {
                PSQLiteDatabase make(folder.file("neu.db"));
                QVERIFY(make.open());
                make.exec("CREATE TABLE neu (x INT4);");
            }
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(folder.file("neu.db"), file));
            PSQLiteDatabase c(file);
            QVERIFY(c.open());
            QVERIFY(c.tableExists("neu"));
            QVERIFY(!c.tableExists("t"));
            QCOMPARE(c.exec(mark), 0);
            c.close();
        }
        PSQLiteDatabase d(file);
        QVERIFY(d.open());
        QVERIFY(d.tableExists("neu"));
        QCOMPARE(d.exec(mark), 0);
        d.close();
    }

    // A handle opened ahead on another thread serves this thread: it sees what another
    // connection wrote meanwhile (also a new table), a file replaced in between is opened anew,
    // a missing file is not created by it, and a scope that never used it ends cleanly.
    void handleOpenedAhead()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file("praxis.db");
        {
            PSQLiteDatabase make(file);
            QVERIFY(make.open());
            make.exec("CREATE TABLE t (x INT4);");
            make.close();
        }
        {
            PSQLiteDatabase::KeptHandles kept;
            kept.openAhead(file);
            PSQLiteDatabase other(file);
            QVERIFY(other.open());
            other.exec("CREATE TABLE later (x INT4);");
            other.exec("INSERT INTO later VALUES (7);");
            QCOMPARE(other.lastError(), QString());
            other.close();
            PSQLiteDatabase a(file);
            QVERIFY(a.open());
            a.exec("SELECT x FROM later;");
            QCOMPARE(a.rows(), (Rows{{"7"}}));
            a.close();
        }
        {
            PSQLiteDatabase::KeptHandles kept;
            kept.openAhead(file);
            {
                PSQLiteDatabase make(folder.file("neu.db"));
                QVERIFY(make.open());
                make.exec("CREATE TABLE neu (x INT4);");
            }
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(folder.file("neu.db"), file));
            PSQLiteDatabase b(file);
            QVERIFY(b.open());
            QVERIFY(!b.tableExists("t"));
            QVERIFY(b.tableExists("neu"));
            b.close();
        }
        const QString missing = folder.file("fehlt.db");
        {
            PSQLiteDatabase::KeptHandles kept;
            kept.openAhead(missing);
            kept.openAhead(file);
        }
        QVERIFY(!QFileInfo::exists(missing));
    }
};

VESK_TEST(TestPSQLiteDatabase)
#include "tst_psqlitedatabase.moc"
