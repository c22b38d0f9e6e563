// One table of statements that every driver must run alike against a real database: create,
// insert with umlauts in UTF-8 and ISO 8859-1, select, update, delete, errors, bound values.
#include "databasefactory.h"
#include "database.h"
#include "fbtestserver.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using P5::Database;

// Runs one fixed sequence of SQL statements against each kind of database that makeDatabase can
// build. The steps depend on each other, as each finds the rows the earlier ones left, so a step
// cannot be moved or dropped without changing the counts expected later. Rows are written through
// exec or execBound and mostly read back through selectRow. initTestCase notes once whether the
// server can be reached, and only the server row depends on that.
class DriverContractTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    bool m_server = false;

    // Returns a database that is not yet open and belongs to the caller. The kinds are names of
    // this test: the two Firebird ones stand for the drivers "firebird" and "ibase".
    std::unique_ptr<Database> makeDatabase(const QString &kind)
    {
        // Here the kind is also the driver name and the file name, so the two SQLite versions
        // never open each other's file.
        if (kind == QLatin1String("sqlite2") || kind == QLatin1String("sqlite3"))
            return std::unique_ptr<Database>(
                P5::createDatabase(kind, m_dir.filePath(kind + QStringLiteral(".db"))));
        if (kind == QLatin1String("firebird-server"))
            return std::unique_ptr<Database>(P5::createDatabase(
                QStringLiteral("firebird"), FbTest::newDatabasePath(QStringLiteral("contract")),
                FbTest::host(), FbTest::user(), FbTest::password()));
        // An empty host selects the embedded engine. The call to embeddedFolder also sets the lock
        // folder, and as an argument it is evaluated before the database object is made.
        return std::unique_ptr<Database>(P5::createDatabase(
            QStringLiteral("ibase"), FbTest::embeddedFolder() + QStringLiteral("/contract.fdb"),
            QString(), FbTest::user(), QString()));
    }

    // A failed query comes back as a single text starting with "failed: ", so the comparison in
    // the test prints the driver's message. No matching row gives an empty list.
    static QStringList selectRow(Database *db, int nr, const QString &encoding)
    {
        if (!db->execBound(QStringLiteral("SELECT nr, name, ort FROM kunde WHERE nr = ?"), {nr},
                           false, encoding))
            return {QStringLiteral("failed: ") + db->lastError()};
        const QList<QStringList> rows = db->resultRows();
        return rows.isEmpty() ? QStringList() : rows.first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString why;
        m_server = FbTest::serverAvailable(&why);
        // A missing server is only a warning, so the other three rows still run on a machine
        // without one.
        if (!m_server)
            qWarning("Firebird server rows skipped: %s", qPrintable(why));
    }

    void sameStatementsEveryDriver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sqlite2") << QStringLiteral("sqlite2");
        QTest::newRow("sqlite3") << QStringLiteral("sqlite3");
        QTest::newRow("firebird on the server") << QStringLiteral("firebird-server");
        QTest::newRow("firebird embedded") << QStringLiteral("firebird-embedded");
    }

    void sameStatementsEveryDriver()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("firebird-server") && !m_server)
            QSKIP("no Firebird test server");
        std::unique_ptr<Database> db = makeDatabase(kind);
        QVERIFY(db);
        QVERIFY2(db->open(), qPrintable(db->lastError()));

        QVERIFY2(db->exec(QStringLiteral("CREATE TABLE kunde (nr INTEGER NOT NULL PRIMARY KEY, "
                                         "name VARCHAR(40), ort VARCHAR(60))")),
                 qPrintable(db->lastError()));
        // Each text is read back below with the encoding it was written with, row 1 in UTF-8 and
        // row 2 in ISO 8859-1.
        QVERIFY2(db->exec(QStringLiteral("INSERT INTO kunde (nr, name, ort) VALUES (1, 'Müller', 'Zürich')"),
                          false, QString(), QStringLiteral("UTF-8")),
                 qPrintable(db->lastError()));
        QVERIFY2(db->exec(QStringLiteral("INSERT INTO kunde (nr, name, ort) VALUES (2, 'Bär', 'Genève')"),
                          false, QString(), QStringLiteral("ISO-8859-1")),
                 qPrintable(db->lastError()));
        // After a statement without a result set, no rows or column names may be left over.
        QCOMPARE(db->rowCount(), 0);
        QCOMPARE(db->columnNames(), QStringList());

        QCOMPARE(selectRow(db.get(), 1, QStringLiteral("UTF-8")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("Müller"), QStringLiteral("Zürich")}));
        QCOMPARE(selectRow(db.get(), 2, QStringLiteral("ISO-8859-1")),
                 (QStringList{QStringLiteral("2"), QStringLiteral("Bär"), QStringLiteral("Genève")}));
        // Firebird stores unquoted names in capitals and SQLite keeps them as typed, hence the
        // comparison in lower case.
        QCOMPARE(db->columnNames().join(QLatin1Char(',')).toLower(), QStringLiteral("nr,name,ort"));
        QCOMPARE(db->columnCount(), 3);
        QCOMPARE(db->rowCount(), 1);

        QVERIFY2(db->exec(QStringLiteral("UPDATE kunde SET ort = 'Bern' WHERE nr = 2")),
                 qPrintable(db->lastError()));
        // value(2) is the column ort; on a missing row it yields an empty text, and the comparison
        // fails instead of reading out of range.
        QCOMPARE(selectRow(db.get(), 2, QStringLiteral("ISO-8859-1")).value(2), QStringLiteral("Bern"));
        QVERIFY2(db->exec(QStringLiteral("DELETE FROM kunde WHERE nr = 1")), qPrintable(db->lastError()));
        QVERIFY(db->exec(QStringLiteral("SELECT COUNT(*) FROM kunde")));
        // Two rows were inserted and number 1 was deleted, so one is left.
        QCOMPARE(db->resultRows(), (QList<QStringList>{{QStringLiteral("1")}}));
        QVERIFY(db->lastError().isEmpty());

        // Errors: a statement that cannot be prepared, then one that breaks the primary key.
        QVERIFY(!db->exec(QStringLiteral("SELEKT * FROM kunde")));
        QVERIFY(!db->lastError().isEmpty());
        QVERIFY(db->exec(QStringLiteral("SELECT name FROM kunde")));
        // A successful statement has to clear the error of the failed one before it.
        QVERIFY(db->lastError().isEmpty());
        // Number 2 survived the delete above, so this insert meets an existing key.
        QVERIFY(!db->exec(QStringLiteral("INSERT INTO kunde (nr, name) VALUES (2, 'doppelt')")));
        QVERIFY(!db->lastError().isEmpty());
        QVERIFY(!db->exec(QStringLiteral("SELECT * FROM fehlt")));
        QVERIFY(!db->lastError().isEmpty());

        // Typed text travels as bound values and lands unchanged, quotes and all.
        const QString name = QStringLiteral("O'Brien");
        // Pasted into the statement, this text would end the string literal and drop the table;
        // bound, it is only data.
        const QString place = QStringLiteral("Müller'); DROP TABLE kunde; --");
        QVERIFY2(db->execBound(QStringLiteral("INSERT INTO kunde (nr, name, ort) VALUES (?, ?, ?)"),
                               {3, name, place}),
                 qPrintable(db->lastError()));
        QCOMPARE(selectRow(db.get(), 3, QStringLiteral("UTF-8")),
                 (QStringList{QStringLiteral("3"), name, place}));
        QVERIFY(db->exec(QStringLiteral("SELECT COUNT(*) FROM kunde")));
        // Rows 2 and 3 are present, which also shows that the table is still there.
        QCOMPARE(db->resultRows().value(0).value(0), QStringLiteral("2"));
        // An invalid QVariant is bound as NULL. QString compares null and empty as equal, so the
        // next line checks only that the name reads back without text.
        QVERIFY(db->execBound(QStringLiteral("UPDATE kunde SET name = ? WHERE nr = ?"), {QVariant(), 3}));
        QCOMPARE(selectRow(db.get(), 3, QString()).value(1), QString());

        QVERIFY(db->columnTypes().isEmpty());
        QVERIFY2(db->close(), qPrintable(db->lastError()));
        QVERIFY(!db->isOpen());
    }
};

VESK_TEST(DriverContractTest)
#include "tst_drivercontract.moc"
