// The driver factory: names, letter case, and the file checks that only write debug lines.
#include "databasefactory.h"
#include "ibdatabase.h"
#include "sqlite2database.h"
#include "sqlite3database.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

// Checks which driver class createDatabase() returns for a name and what it reports on the way.
// The name tests use a data table and find the class by dynamic_cast; the other two expect exact
// debug lines, registered before the call that writes them. An unknown name gives a null pointer,
// while a missing file is only reported and the driver is still usable.
class DatabaseFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    void driverNames_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("made");
        // Plain "sqlite" stands for the version 2 driver; version 3 has to be named.
        QTest::newRow("sqlite") << QStringLiteral("sqlite") << QStringLiteral("sqlite2");
        QTest::newRow("SQLite2") << QStringLiteral("SQLite2") << QStringLiteral("sqlite2");
        QTest::newRow("SQLITE3") << QStringLiteral("SQLITE3") << QStringLiteral("sqlite3");
        QTest::newRow("FireBird") << QStringLiteral("FireBird") << QStringLiteral("firebird");
        QTest::newRow("IBase") << QStringLiteral("IBase") << QStringLiteral("firebird");
        // Names are compared whole and untrimmed, only letter case is ignored: a trailing blank or
        // "mysqlite", which merely contains a valid name, gives no driver.
        QTest::newRow("blank after sqlite3") << QStringLiteral("sqlite3 ") << QString();
        QTest::newRow("mysql") << QStringLiteral("mysql") << QString();
        QTest::newRow("mysqlite") << QStringLiteral("mysqlite") << QString();
    }

    void driverNames()
    {
        QFETCH(QString, driver);
        QFETCH(QString, made);
        // An existing file: the Firebird driver then runs no statement.
        QTemporaryFile file;
        QVERIFY(file.open());
        std::unique_ptr<P5::Database> db(P5::createDatabase(driver, file.fileName()));
        // Stays empty if all casts fail, as they do for a null pointer, and so matches the empty
        // entry of the unknown names.
        QString kind;
        if (dynamic_cast<P5::SQLite2Database *>(db.get()))
            kind = QStringLiteral("sqlite2");
        else if (dynamic_cast<P5::SQLite3Database *>(db.get()))
            kind = QStringLiteral("sqlite3");
        else if (dynamic_cast<P5::IBDataBase *>(db.get()))
            kind = QStringLiteral("firebird");
        QCOMPARE(kind, made);
        if (db)
            QVERIFY(db->columnTypes().isEmpty());
    }

    void missingFileStillGivesADriver()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("neu.db"));
        // Both texts must match to the character, including the double blank, and the test fails
        // if either line does not come.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("<font color=#aa0000>Database file  doesn't exist: </font><font color=#000088>")
                                                    + name + QStringLiteral("</font>")));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Database-File: ") + name
                                                    + QStringLiteral(" doesn't have all user permissions free !!")));
        std::unique_ptr<P5::Database> db(P5::createDatabase(QStringLiteral("sqlite3"), name, QStringLiteral("host"),
                                                            QStringLiteral("user"), QStringLiteral("pw"), 3050));
        QVERIFY(db);
        QCOMPARE(db->databaseName(), name);
        // The SQLite drivers keep only the name.
        QCOMPARE(db->host(), QString());
        QCOMPARE(db->user(), QString());
        QCOMPARE(db->port(), 0);
        // After open() the file reported as missing must exist.
        QVERIFY(db->open());
        QVERIFY(QFile::exists(name));
    }

    void unknownDriverIsNull()
    {
        // The message repeats the name in the caller's spelling, not in lower case.
        QTest::ignoreMessage(QtDebugMsg, "DataBase driver does not exist: MySQL");
        QVERIFY(!P5::createDatabase(QStringLiteral("MySQL"), QStringLiteral("x.db")));
    }
};

VESK_TEST(DatabaseFactoryTest)
#include "tst_databasefactory.moc"
