// A page the guard's whole check cannot read at that moment (a failing disk or share) is a read
// error, not damage: the file is neither marked nor is a restore advised. Reads fail through a
// file layer of this test put in front of SQLite's own.
#include "databaseguard.h"
#include "protectedfiles.h"
#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>

namespace {

sqlite3_vfs *g_real = nullptr;
bool g_failPages = false; // reads of single pages beyond the first four fail
sqlite3_io_methods g_methods;
const sqlite3_io_methods *g_realMethods = nullptr;

struct FaultFile {
    sqlite3_file base;
    // the real file follows
};

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + sizeof(FaultFile));
}

int faultRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    if (g_failPages && amount == 4096 && offset >= 4 * 4096)
        return SQLITE_IOERR_READ;
    return g_realMethods->xRead(realOf(f), buffer, amount, offset);
}


int faultOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    sqlite3_file *real = realOf(f);
    const int rc = g_real->xOpen(g_real, name, real, flags, outFlags);
    if (rc != SQLITE_OK || !real->pMethods) {
        f->pMethods = nullptr;
        return rc;
    }
    g_realMethods = real->pMethods;
    g_methods = *real->pMethods;
    g_methods.xClose = [](sqlite3_file *file) { return g_realMethods->xClose(realOf(file)); };
    g_methods.xRead = faultRead;
    g_methods.xWrite = [](sqlite3_file *file, const void *b, int n, sqlite3_int64 o) { return g_realMethods->xWrite(realOf(file), b, n, o); };
    g_methods.xTruncate = [](sqlite3_file *file, sqlite3_int64 s) { return g_realMethods->xTruncate(realOf(file), s); };
    g_methods.xSync = [](sqlite3_file *file, int fl) { return g_realMethods->xSync(realOf(file), fl); };
    g_methods.xFileSize = [](sqlite3_file *file, sqlite3_int64 *s) { return g_realMethods->xFileSize(realOf(file), s); };
    g_methods.xLock = [](sqlite3_file *file, int l) { return g_realMethods->xLock(realOf(file), l); };
    g_methods.xUnlock = [](sqlite3_file *file, int l) { return g_realMethods->xUnlock(realOf(file), l); };
    g_methods.xCheckReservedLock = [](sqlite3_file *file, int *r) { return g_realMethods->xCheckReservedLock(realOf(file), r); };
    g_methods.xFileControl = [](sqlite3_file *file, int op, void *arg) { return g_realMethods->xFileControl(realOf(file), op, arg); };
    g_methods.xSectorSize = [](sqlite3_file *file) { return g_realMethods->xSectorSize(realOf(file)); };
    g_methods.xDeviceCharacteristics = [](sqlite3_file *file) { return g_realMethods->xDeviceCharacteristics(realOf(file)); };
    g_methods.iVersion = 1; // no shared memory or mapping: every page is read through xRead
    f->pMethods = &g_methods;
    return SQLITE_OK;
}

sqlite3_vfs g_fault;

} // namespace

class TestGuardReadErrors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        g_real = sqlite3_vfs_find(nullptr);
        QVERIFY(g_real);
        g_fault = *g_real;
        g_fault.iVersion = 1;
        g_fault.zName = "vesk-test-fault";
        g_fault.szOsFile = int(sizeof(FaultFile)) + g_real->szOsFile;
        g_fault.pAppData = nullptr;
        g_fault.xOpen = faultOpen;
        QCOMPARE(sqlite3_vfs_register(&g_fault, 1), SQLITE_OK);
    }

    void cleanupTestCase() { sqlite3_vfs_unregister(&g_fault); }

    void pagesNotReadAreNoDamage()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("praxis.db"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "PRAGMA page_size=4096; CREATE TABLE t(a, b); CREATE INDEX ti ON t(b);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200)"
                              " INSERT INTO t SELECT i, randomblob(300) FROM n;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        QVERIFY(QFileInfo(file).size() > 16 * 4096);

        g_failPages = true;
        const QString refusal = DatabaseGuard::writeRefusal(file, DatabaseGuard::Missing::Refuse,
                                                            DatabaseGuard::WholeCheck::AtFirstWrite);
        g_failPages = false;
        QVERIFY2(refusal.contains(QStringLiteral("kann nicht gelesen werden")), qPrintable(refusal));
        QVERIFY2(!refusal.contains(QStringLiteral("beschädigt")) && !refusal.contains(QStringLiteral("Datensicherung")),
                 qPrintable(refusal));
        QVERIFY(!ProtectedFiles::isProtected(file));
        QVERIFY(!DatabaseGuard::hasRecordedDamage(file));
    }

    // The mark of recorded damage names the file by its inode and birth, not by the device number
    // under which this workstation reaches it: another workstation on a share, or the disk mounted
    // again, sees another device and still the damaged file. A sound file put in its place is
    // checked and lifts the mark.
    void damageMarkHoldsUnderAnotherDevice()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("praxis.db"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        QVERIFY(DatabaseGuard::reportDamage(file));
        const QString markName = file + QStringLiteral(".vesk-beschaedigt");
        QFile mark(markName);
        QVERIFY(mark.open(QIODevice::ReadOnly));
        QList<QByteArray> fields = mark.readLine().trimmed().split(' ');
        mark.close();
        QCOMPARE(fields.size(), 9);
        fields[0] = QByteArray::number(fields.at(0).toULongLong() + 77);
        QVERIFY(mark.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mark.write(fields.join(' ') + '\n');
        mark.close();
        QVERIFY(DatabaseGuard::hasRecordedDamage(file));
        QVERIFY(QFile::exists(markName));

        const QString restored = dir.filePath(QStringLiteral("restored.db"));
        QVERIFY(QFile::copy(file, restored));
        QVERIFY(::rename(QFile::encodeName(restored).constData(), QFile::encodeName(file).constData()) == 0);
        QVERIFY(!DatabaseGuard::hasRecordedDamage(file));
        QVERIFY(!QFile::exists(markName));
        ProtectedFiles::protect(file, false);
    }
};

VESK_TEST(TestGuardReadErrors)
#include "tst_guardreaderrors.moc"
