// The guard reads database files beside the process's own connections: no check may release a
// lock a connection of this process holds (closing any descriptor of a file drops all of the
// process's record locks on it), and a file another program holds is reported locked, never
// damaged. Another program is a real second process (tests/bin/sqlite_locker).
#include "databasefile.h"
#include "databaseguard.h"
#include "foldercopy.h"
#include "protectedfiles.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// What the other program met trying BEGIN IMMEDIATE without waiting: 0 it got the lock, 5 busy.
int otherProgramTries(const QString &fileName)
{
    const TestSupport::RunResult r
        = TestSupport::runProgram(QStringLiteral(SQLITE_LOCKER), {QStringLiteral("try"), fileName}, {}, 20000);
    return r.crashed || r.timedOut ? -1 : r.exitCode;
}

bool lockTestExec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A sound database of a few pages, with no connection left open.
bool lockTestDatabase(const QString &fileName)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
              == SQLITE_OK;
    ok = ok && lockTestExec(db, "CREATE TABLE t (nr INTEGER PRIMARY KEY, text TEXT); CREATE INDEX t_text ON t(text)");
    ok = ok && lockTestExec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                        "INSERT INTO t (text) SELECT printf('Zeile %d', i) FROM n");
    sqlite3_close(db);
    return ok;
}

qint64 lockTestRows(const QString &fileName)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    qint64 count = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

// A second program holding the file with BEGIN EXCLUSIVE until it is let go.
class LockHolder
{
public:
    // sql: run inside the transaction, its changed pages written to the file at once.
    explicit LockHolder(const QString &fileName, const QString &sql = QString())
    {
        m_process.start(QStringLiteral(SQLITE_LOCKER),
                        sql.isEmpty() ? QStringList{QStringLiteral("hold"), fileName}
                                      : QStringList{QStringLiteral("hold-writing"), fileName, sql});
        m_held = m_process.waitForStarted(10000) && m_process.waitForReadyRead(10000)
                 && m_process.readLine().trimmed() == "held";
    }
    ~LockHolder() { release(); }
    bool held() const { return m_held; }
    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    bool m_held = false;
};

// Every way the guard reads a database file, with a file it needs beside the database ("" none).
struct GuardPath
{
    const char *name;
    const char *beside;
    void (*run)(const QString &fileName);
};

const GuardPath guardPaths[] = {
    {"header probe of a connection opened after the start's check", "",
     [](const QString &f) {
         (void)DatabaseGuard::writeRefusal(f, DatabaseGuard::Missing::Refuse, DatabaseGuard::WholeCheck::AtStart);
     }},
    {"pre-check of the first write, whole check included", "",
     [](const QString &f) { (void)DatabaseGuard::writeRefusal(f); }},
    {"pre-check of a write that may create the file", "",
     [](const QString &f) { (void)DatabaseGuard::writeRefusal(f, DatabaseGuard::Missing::Create); }},
    {"connection for writing", "",
     [](const QString &f) {
         QString error;
         sqlite3_close(DatabaseGuard::openForWriting(f, DatabaseGuard::Missing::Refuse,
                                                     DatabaseGuard::WholeCheck::AtFirstWrite, 0, &error));
     }},
    {"foreign journal test", "", [](const QString &f) { (void)DatabaseGuard::hasForeignJournal(f); }},
    {"foreign log refusal", "", [](const QString &f) { (void)DatabaseGuard::foreignLogRefusal(f); }},
    {"foreign log refusal with a write-ahead log beside", "-wal",
     [](const QString &f) { (void)DatabaseGuard::foreignLogRefusal(f); }},
    {"connection of a check (start, connection dialog, backup)", "",
     [](const QString &f) {
         QString error;
         sqlite3_close(DatabaseGuard::openForCheck(f, 0, &error));
     }},
    {"connection for reading", "",
     [](const QString &f) {
         QString error;
         sqlite3_close(DatabaseGuard::openForReading(f, 0, &error));
     }},
    {"connection for reading with a write-ahead log beside", "-wal",
     [](const QString &f) {
         QString error;
         sqlite3_close(DatabaseGuard::openForReading(f, 0, &error));
     }},
    {"read error test", "", [](const QString &f) { (void)DatabaseGuard::readError(f); }},
    {"damage check of a file changed since it was marked", ".vesk-beschaedigt",
     [](const QString &f) { (void)DatabaseGuard::hasRecordedDamage(f); }},
    {"copies of the database and its journal (the backup's check of a pair, the kept tariff list)", "",
     [](const QString &f) {
         QTemporaryDir copies;
         const QString copy = copies.filePath(QStringLiteral("kopie.db"));
         (void)DatabaseFile::copy(f, DatabaseFile::Kind::Database, copy, Platform::AtomicWriter::Access::OwnerOnly, nullptr);
         (void)DatabaseFile::copy(f, DatabaseFile::Kind::Journal, copy + QStringLiteral("-journal"),
                                  Platform::AtomicWriter::Access::OwnerOnly, nullptr);
     }},
    {"plain copy of the folder holding the database", "",
     [](const QString &f) {
         QTemporaryDir target;
         (void)Platform::copyFolderTreeWith(QFileInfo(f).absolutePath(), target.path(), {});
     }},
    {"raw reads of the database and its journal", "",
     [](const QString &f) {
         (void)DatabaseFile::head(f, 100);
         (void)DatabaseFile::head(f, 100, DatabaseFile::Kind::Journal);
         (void)DatabaseFile::readError(f);
     }},
};

// Every way the guard judges a file, with what it says while another program holds the file.
struct JudgingPath
{
    const char *name;
    bool marked;        // a damage mark of an earlier state of the file lies beside it
    const char *answer; // a part of the answer, "" for no refusal
    QString (*run)(const QString &fileName);
};

const JudgingPath judgingPaths[] = {
    {"pre-check of the first write", false, "gesperrt", [](const QString &f) { return DatabaseGuard::writeRefusal(f); }},
    {"header probe after the start's check", false, "",
     [](const QString &f) {
         return DatabaseGuard::writeRefusal(f, DatabaseGuard::Missing::Refuse, DatabaseGuard::WholeCheck::AtStart);
     }},
    {"connection for writing", false, "gesperrt",
     [](const QString &f) {
         QString error;
         sqlite3 *db = DatabaseGuard::openForWriting(f, DatabaseGuard::Missing::Refuse,
                                                     DatabaseGuard::WholeCheck::AtFirstWrite, 200, &error);
         sqlite3_close(db);
         return db ? QString() : error;
     }},
    {"connection of a check", false, "gesperrt",
     [](const QString &f) {
         QString error;
         int code = SQLITE_OK;
         sqlite3 *db = DatabaseGuard::openForCheck(f, 200, &error, &code);
         sqlite3_close(db);
         return db ? QString() : DatabaseGuard::isLockCode(code) ? DatabaseGuard::lockedText(f) : error;
     }},
    {"foreign log refusal", false, "", [](const QString &f) { return DatabaseGuard::foreignLogRefusal(f); }},
    {"pre-check of a file marked in an earlier state", true, "gesperrt",
     [](const QString &f) { return DatabaseGuard::writeRefusal(f); }},
};

} // namespace

class TestDatabaseLocks : public QObject
{
    Q_OBJECT
private slots:
    void guardKeepsTheLocksOfTheProcess_data()
    {
        QTest::addColumn<int>("path");
        for (int i = 0; i < int(sizeof(guardPaths) / sizeof(guardPaths[0])); ++i)
            QTest::newRow(guardPaths[i].name) << i;
    }

    // While a connection of this process is inside a write transaction, every check of the guard
    // on that file leaves its lock in place: another program stays locked out until the commit,
    // and what the transaction wrote is committed whole.
    void guardKeepsTheLocksOfTheProcess()
    {
        QFETCH(int, path);
        const QString beside = QString::fromLatin1(guardPaths[path].beside);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("praxis.db"));
        QVERIFY(lockTestDatabase(file));
        if (!beside.isEmpty())
            QVERIFY(TestSupport::writeFile(file + beside, beside == QLatin1String(".vesk-beschaedigt")
                                                              ? QByteArray("1 2 3 4 5 6 7 8 9\n")
                                                              : QByteArray()));
        QCOMPARE(otherProgramTries(file), 0); // free before

        sqlite3 *ours = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &ours, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // Without syncing, the journal carries its header from the first page it takes: the
        // guard then reads it and the database's header alike.
        QVERIFY(lockTestExec(ours, "PRAGMA synchronous = OFF"));
        QVERIFY(lockTestExec(ours, "BEGIN IMMEDIATE"));
        QVERIFY(lockTestExec(ours, "UPDATE t SET text = text || ' geändert'"));
        QVERIFY(QFile::exists(file + QStringLiteral("-journal")));
        QCOMPARE(otherProgramTries(file), 5);

        guardPaths[path].run(file);

        QCOMPARE(otherProgramTries(file), 5);
        QVERIFY(lockTestExec(ours, "INSERT INTO t (text) VALUES ('danach')"));
        QVERIFY2(lockTestExec(ours, "COMMIT"), sqlite3_errmsg(ours));
        sqlite3_close(ours);
        QCOMPARE(lockTestRows(file), qint64(301));
        QCOMPARE(otherProgramTries(file), 0);
        ProtectedFiles::protect(file, false);
    }

    void lockIsNoDamage_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<bool>("written");
        for (int i = 0; i < int(sizeof(judgingPaths) / sizeof(judgingPaths[0])); ++i) {
            QTest::addRow("%s, nothing written yet", judgingPaths[i].name) << i << false;
            QTest::addRow("%s, pages written", judgingPaths[i].name) << i << true;
        }
    }

    // Another program holding the file (BEGIN EXCLUSIVE, with or without changed pages already
    // in the file) is a lock: every check that answers says "gesperrt", none calls the file
    // damaged, marks it or keeps it from writing; once the lock is gone the file is written to.
    void lockIsNoDamage()
    {
        QFETCH(int, path);
        QFETCH(bool, written);
        const JudgingPath &p = judgingPaths[path];
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("praxis.db"));
        const QString mark = file + QStringLiteral(".vesk-beschaedigt");
        QVERIFY(lockTestDatabase(file));
        // A mark of the file as it was before a sound copy was put over it.
        const QByteArray earlier("1 2 3 4 5 6 7 8 9\n");
        if (p.marked)
            QVERIFY(TestSupport::writeFile(mark, earlier));
        {
            LockHolder holder(file, written ? QStringLiteral("UPDATE t SET text = text || ' neu'") : QString());
            QVERIFY(holder.held());
            if (written)
                QVERIFY(QFile::exists(file + QStringLiteral("-journal")));
            const QString answer = p.run(file);
            if (*p.answer)
                QVERIFY2(answer.contains(QLatin1String(p.answer)), qPrintable(answer));
            else
                QCOMPARE(answer, QString());
            QVERIFY2(!answer.contains(QStringLiteral("beschädigt")) && !answer.contains(QStringLiteral("Datensicherung")),
                     qPrintable(answer));
            QCOMPARE(TestSupport::readFile(mark), p.marked ? earlier : QByteArray("<missing>"));
            QVERIFY(!ProtectedFiles::isProtected(file));
        }
        // Rolled back by its program: the file is as it was, sound, and written to again.
        QCOMPARE(DatabaseGuard::writeRefusal(file), QString());
        QVERIFY(!QFile::exists(mark));
        QVERIFY(!ProtectedFiles::isProtected(file));
        QCOMPARE(otherProgramTries(file), 0);
        QCOMPARE(lockTestRows(file), qint64(300));
    }

    // The transfer program's database driver switches SQLite's shared cache on for the whole
    // process. The guard's own connections keep a cache of their own all the same: a connection
    // reading the file while another of the process writes in a transaction (as the sending's
    // hand-over reads what was sent inside its own) waits for the file's lock as between
    // programs, never fails with "database schema is locked".
    void guardConnectionsReadBesideAWriterOfTheProcess()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("praxis.db"));
        QVERIFY(lockTestDatabase(file));
        sqlite3_enable_shared_cache(1);
        QString error;
        sqlite3 *writer = DatabaseGuard::openForWriting(file, DatabaseGuard::Missing::Refuse,
                                                        DatabaseGuard::WholeCheck::AtFirstWrite, 2000, &error);
        QVERIFY2(writer, qPrintable(error));
        QVERIFY(lockTestExec(writer, "BEGIN IMMEDIATE"));
        QVERIFY(lockTestExec(writer, "CREATE TABLE IF NOT EXISTS neu (x TEXT)"));
        sqlite3 *reader = DatabaseGuard::openForReading(file, 2000, &error);
        QVERIFY2(reader, qPrintable(error));
        sqlite3_stmt *st = nullptr;
        const int prepared = sqlite3_prepare_v2(reader, "SELECT count(*) FROM t", -1, &st, nullptr);
        const int stepped = prepared == SQLITE_OK ? sqlite3_step(st) : prepared;
        const QString said = QString::fromUtf8(sqlite3_errmsg(reader));
        sqlite3_finalize(st);
        sqlite3_close(reader);
        QVERIFY(lockTestExec(writer, "COMMIT"));
        sqlite3_close(writer);
        sqlite3_enable_shared_cache(0);
        QVERIFY2(stepped == SQLITE_ROW, qPrintable(said));
    }
};

VESK_TEST(TestDatabaseLocks)
#include "tst_databaselocks.moc"
