// Opening a tariff database of the program folder: a real file opens, a missing one is neither
// opened nor created, and a file that is not a database is refused.
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "tariffdatabase.h"
#include "testregistry.h"

#include <QtTest>

// Points the program folder at a temporary directory, fills it once, and lets each test open files
// there by paths relative to that folder. The tests share these files but each uses its own
// connection. The folder setting outlives the class, so it is saved first and put back at the end.
class TstTariffDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_oldFolder;

private slots:
    // The junk bytes reach the disk when the local QFile is destroyed on return, before any test
    // reads them.
    void initTestCase()
    {
        m_oldFolder = programFolder();
        setProgramFolder(m_dir.path());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("tariffs")));
        PSQLiteDatabase db(m_dir.filePath(QStringLiteral("tariffs/tariffs.db")));
        QVERIFY(db.open());
        db.exec(QStringLiteral("CREATE TABLE t (a TEXT);"));
        db.exec(QStringLiteral("INSERT INTO t VALUES ('x');"));
        QVERIFY(db.lastError().isEmpty());
        QFile junk(m_dir.filePath(QStringLiteral("tariffs/tarmed_UVG.db")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'j'));
    }
    void cleanupTestCase() { setProgramFolder(m_oldFolder); }

    // No path is passed, so reading back 'x' proves that the default is tariffs/tariffs.db.
    void opensTheDefaultTariffs()
    {
        PSQLiteDatabase db;
        QVERIFY(TariffDatabase::open(db));
        db.exec(QStringLiteral("SELECT a FROM t;"));
        QCOMPARE(db.rows().value(0).value(0), QStringLiteral("x"));
    }

    // The last check passes a directory, which exists but must be refused too.
    void missingFileIsNotCreated()
    {
        PSQLiteDatabase db;
        QVERIFY(!TariffDatabase::open(db, QStringLiteral("tariffs/tarmed_KVG.db")));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("tariffs/tarmed_KVG.db"))));
        QVERIFY(!TariffDatabase::open(db, QStringLiteral("tariffs")));
    }

    // SQLite may read the header only at the first statement, so either open() fails or the first
    // query must report an error.
    void fileThatIsNoDatabaseIsRefused()
    {
        PSQLiteDatabase db;
        const bool opened = TariffDatabase::open(db, QStringLiteral("tariffs/tarmed_UVG.db"));
        if (opened) {
            db.exec(QStringLiteral("SELECT name FROM sqlite_master;"));
            QVERIFY(!db.lastError().isEmpty());
        }
    }
};

VESK_TEST(TstTariffDatabase)
#include "tst_tariffdatabase.moc"
