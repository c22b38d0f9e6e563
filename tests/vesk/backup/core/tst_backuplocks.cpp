// The backup's checks of the practice database run while the program may be writing into it:
// none of them may release the lock of a write under way (closing any descriptor of the file
// drops every lock the process holds on it). Another workstation is a program of its own.
#include "backuprules.h"
#include "databasesnapshot.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

namespace {

// 1: another program gets the write lock at once; 0: it is busy; -1: something else failed.
int backupLockTry(const QString &file)
{
    const TestSupport::RunResult r
        = TestSupport::runProgram(QStringLiteral(SQLITE_LOCKER), {QStringLiteral("try"), file}, {}, 20000);
    if (r.crashed || r.timedOut)
        return -1;
    return r.exitCode == 0 ? 1 : r.exitCode == 5 ? 0 : -1;
}

bool backupLockExec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

class TestBackupLocks : public QObject
{
    Q_OBJECT
private slots:
    void checksKeepTheLocksOfAWriteUnderWay_data()
    {
        QTest::addColumn<int>("path");
        QTest::newRow("pre-check of a backup") << 0;
        QTest::newRow("database test of the packing") << 1;
        QTest::newRow("check of a database with its journal") << 2;
    }
    void checksKeepTheLocksOfAWriteUnderWay()
    {
        QFETCH(int, path);
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                 SQLITE_OK);
        const auto closing = qScopeGuard([db] { sqlite3_close(db); });
        QVERIFY(backupLockExec(db, "CREATE TABLE patienten_1_vesk (nr INT4); INSERT INTO patienten_1_vesk VALUES (1)"));
        // Unsynced, the journal carries its header at once and the checks read it.
        QVERIFY(backupLockExec(db, "PRAGMA synchronous = OFF"));
        QVERIFY(backupLockExec(db, "BEGIN IMMEDIATE"));
        QVERIFY(backupLockExec(db, "UPDATE patienten_1_vesk SET nr = 2"));
        QCOMPARE(backupLockTry(file), 0);
        switch (path) {
        case 0:
            // Checked to the end: the file lacks the other tables of a practice.
            QVERIFY(Backup::practiceDatabaseRefusal(QStringLiteral("praxis.db"), folder.path())
                        .contains(QStringLiteral("Tabellen")));
            break;
        case 1:
            QVERIFY(Container::DatabaseSnapshot::isDatabase(QFile::encodeName(file), true));
            break;
        case 2:
            (void)Container::DatabaseSnapshot::damageOfPair(QFile::encodeName(file));
            break;
        }
        QCOMPARE(backupLockTry(file), 0);
        QVERIFY(backupLockExec(db, "COMMIT"));
        QCOMPARE(backupLockTry(file), 1);
    }
};

VESK_TEST(TestBackupLocks)
#include "tst_backuplocks.moc"
