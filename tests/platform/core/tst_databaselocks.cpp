// The guard reads database files beside the process's own connections: no check may release a
// lock a connection of this process holds (closing any descriptor of a file drops all of the
// process's record locks on it), and a file another program holds is reported locked, never
// damaged. Another program is a real second process (tests/bin/sqlite_locker).
#include "databasefile.h"
#include "databaseguard.h"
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
    explicit LockHolder(const QString &fileName)
    {
        m_process.start(QStringLiteral(SQLITE_LOCKER), {QStringLiteral("hold"), fileName});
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
    {"raw reads of the database and its journal", "",
     [](const QString &f) {
         (void)DatabaseFile::head(f, 100);
         (void)DatabaseFile::head(f, 100, DatabaseFile::Kind::Journal);
         (void)DatabaseFile::readError(f);
     }},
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
};

VESK_TEST(TestDatabaseLocks)
#include "tst_databaselocks.moc"
