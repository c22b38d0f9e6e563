// The SQLite 3 driver.
#include "sqlite2database.h"
#include "sqlite3database.h"
#include "testregistry.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using P5::SQLite3Database;

// Exercises SQLite3Database on files in a temporary directory, a new file name for each database
// needed. Slots open the driver, run statements with exec() and read rows, raw rows, column names
// or the error text; single() shortens this to one value. Several expectations differ on purpose
// from those for SQLite2Database: number texts, column names, stored encodings, error texts and
// the order of tables. Code that moves from one driver to the other cannot rely on the same
// answers.
class SQLite3DatabaseTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    QString newFile() { return m_dir.filePath(QStringLiteral("d%1.db").arg(++m_files)); }

    static QString single(SQLite3Database &db, const QString &sql, const QString &encoding = QString())
    {
        // The error becomes the return value, so a failed statement shows its reason in the
        // caller's QCOMPARE output.
        if (!db.exec(sql, false, encoding))
            return QStringLiteral("failed: ") + db.lastError();
        // value(0) gives an empty string when there is no row, so a missing row and a NULL look
        // the same here.
        return db.resultRows().value(0).value(0);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A database either driver creates (and its journal) is readable by its owner only: it may
    // hold patient data.
    void createdDatabaseIsOwnerOnly()
    {
        const QString three = newFile();
        const QString two = newFile();
        SQLite3Database db3(three);
        P5::SQLite2Database db2(two);
        QVERIFY(db3.open());
        QVERIFY(db2.open());
        QVERIFY(db3.exec(QStringLiteral("CREATE TABLE t (a)"), false));
        QVERIFY(db2.exec(QStringLiteral("CREATE TABLE t (a)"), false));
        db3.close();
        db2.close();
        // Read and write for the owner are masked out, and what remains must be empty: a single
        // group, other or execute bit fails the check.
        for (const QString &file : {three, two})
            QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser
                                                        | QFile::ReadOwner | QFile::WriteOwner),
                     QFileDevice::Permissions());
    }

    void valueTexts_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        // All 64 bits of an integer are kept.
        QTest::newRow("above 32 bits") << QStringLiteral("SELECT 4294967297") << QStringLiteral("4294967297");
        // One more than a signed 32-bit integer can hold; cut to 32 bits it would turn negative.
        QTest::newRow("2^31") << QStringLiteral("SELECT 2147483648") << QStringLiteral("2147483648");
        QTest::newRow("0.1") << QStringLiteral("SELECT 0.1") << QStringLiteral("0.1");
        QTest::newRow("1e20") << QStringLiteral("SELECT 1e20") << QStringLiteral("1e+20");
        // Twelve significant digits, which is also why 0.1 comes out short and 1e20 in exponent
        // form.
        QTest::newRow("2/3") << QStringLiteral("SELECT 2.0/3") << QStringLiteral("0.666666666667");
        // The bytes are 41 00 42; the text ends at the zero byte, so only the A is left.
        QTest::newRow("blob with zero byte") << QStringLiteral("SELECT x'410042'") << QStringLiteral("A");
        QTest::newRow("null") << QStringLiteral("SELECT NULL") << QString();
        QTest::newRow("umlaut") << QStringLiteral("SELECT 'Käse'") << QStringLiteral("Käse");
    }

    void valueTexts()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        SQLite3Database db(newFile());
        QVERIFY(db.open());
        QCOMPARE(single(db, sql), text);
    }

    void columnsAndStructure()
    {
        SQLite3Database db(newFile());
        QVERIFY(db.open());
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t (nr INTEGER UNIQUE, name VARCHAR(20), b BLOB, l blob)")));
        QVERIFY(db.exec(QStringLiteral("SELECT * FROM t")));
        // Unlike the SQLite2 driver, this one reports no columns when a SELECT finds no rows, and
        // tableStructure() is empty as well.
        QCOMPARE(db.columnNames(), QStringList());
        QCOMPARE(db.columnCount(), 0);
        QVERIFY(db.tableStructure(QStringLiteral("t")).isEmpty());
        // The cast stores a text with a zero byte inside the BLOB column, which the reads further
        // down depend on.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'eins', CAST(x'410042' AS TEXT), 'zwei')")));
        QCOMPARE(db.rowCount(), 0);
        QVERIFY(!db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'doppelt', NULL, NULL)")));
        QVERIFY(db.lastError().startsWith(QStringLiteral("ERROR: UNIQUE")));
        QVERIFY(db.exec(QStringLiteral("SELECT nr AS number, count(*) FROM t")));
        // Names are those of the table's columns, not the aliases: "nr AS number" stays nr, and
        // count(*), which belongs to no column, has an empty name.
        QCOMPARE(db.columnNames(), (QStringList{QStringLiteral("nr"), QString()}));
        QVERIFY(db.lastError().isEmpty());

        // A text in a column declared exactly "BLOB" is read up to its zero byte; "blob" is text.
        QVERIFY(db.exec(QStringLiteral("SELECT * FROM t")));
        const QStringList row = db.resultRows().value(0);
        QCOMPARE(row.value(2), QStringLiteral("A"));
        QCOMPARE(row.value(3), QStringLiteral("zwei"));
        // The table name passed in plays no part: the structure describes the columns of the last
        // SELECT, so that query has to run first.
        const QList<P5::ColumnInfo> structure = db.tableStructure(QStringLiteral("anything"));
        QCOMPARE(structure.size(), 4);
        QCOMPARE(structure.at(1).name, QStringLiteral("name"));
        QCOMPARE(structure.at(1).type, QStringLiteral("VARCHAR(20)"));
        QVERIFY(db.exec(QStringLiteral("SELECT b FROM t"), true));
        QCOMPARE(db.resultRawRows().value(0).value(0), QByteArray("A"));
        // Only the first statement runs. The DROP after the semicolon is ignored without an error,
        // and the table is still listed.
        QVERIFY(db.exec(QStringLiteral("SELECT 1; DROP TABLE t")));
        QCOMPARE(db.tables(), QStringList{QStringLiteral("t")});
        QVERIFY(db.exec(QStringLiteral("  ")));
        QCOMPARE(db.rowCount(), 0);
    }

    void encodings()
    {
        SQLite3Database db(newFile());
        QVERIFY(db.open());
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE n (id INTEGER, name TEXT)")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO n VALUES (1, 'ä')")));
        // Here the statement's encoding reaches the file: ä is stored as the single byte E4, where
        // the SQLite2 driver stores C3 A4.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO n VALUES (2, 'ä')"), false, QString(), QStringLiteral("ISO-8859-1")));
        QVERIFY(db.exec(QStringLiteral("SELECT CAST(name AS BLOB) FROM n ORDER BY id"), true));
        QCOMPARE(db.resultRawRows(), (QList<P5::RawRow>{{QByteArray("\xC3\xA4")}, {QByteArray("\xE4")}}));
        // One column can hold rows in both encodings, so the reader must name the one its row was
        // written with.
        QCOMPARE(single(db, QStringLiteral("SELECT name FROM n WHERE id = 2"), QStringLiteral("iso8859-1")),
                 QStringLiteral("ä"));
        QCOMPARE(single(db, QStringLiteral("SELECT name FROM n WHERE id = 1"), QStringLiteral("UTF-8")),
                 QStringLiteral("ä"));
    }

    void openAndCloseFailures()
    {
        const QString missing = m_dir.filePath(QStringLiteral("fehlt.db"));
        SQLite3Database db(missing);
        // Closing without a connection is an error in this driver.
        QVERIFY(!db.close());
        QCOMPARE(db.lastError(), QStringLiteral("Not closed. No connection."));
        QVERIFY(!db.exec(QStringLiteral("SELECT 1")));
        // The text is compared whole: each failure replaces the message before it instead of
        // adding to it.
        QCOMPARE(db.lastError(), QStringLiteral("ERROR: Database connection was closed when sending SQL statement."));
        // The empty statement is noticed before the missing connection, since the database is
        // still closed here.
        QVERIFY(!db.exec(QString()));
        QCOMPARE(db.lastError(), QStringLiteral("ERROR: SQL statement is empty."));
        // A read-only open of a missing file fails and must not create it. The same object can
        // then be opened for writing, which does.
        QVERIFY(!db.open(true));
        QVERIFY(db.lastError().startsWith(QStringLiteral("ERROR: Can't open database: ")));
        QVERIFY(db.lastError().endsWith(QStringLiteral("\nPath: ") + missing));
        QVERIFY(!QFile::exists(missing));
        QVERIFY(db.open(false));
        QVERIFY(QFile::exists(missing));
        QVERIFY(db.close());
        QVERIFY(!db.isOpen());
    }

    void cataloguesWithoutOpen()
    {
        const QString file = newFile();
        {
            // The writer lives only in this block, so it is destroyed before the second object
            // looks at the file.
            SQLite3Database writer(file);
            QVERIFY(writer.open());
            for (const char *sql : {"CREATE TABLE zeta (a)", "CREATE TABLE alpha (a)", "CREATE VIEW v2 AS SELECT 1", "CREATE VIEW v1 AS SELECT 2"})
                QVERIFY(writer.exec(QString::fromUtf8(sql)));
        }
        SQLite3Database db(file);
        // Tables and views come sorted by name, not in the order they were created.
        QCOMPARE(db.tables(), (QStringList{QStringLiteral("alpha"), QStringLiteral("zeta")}));
        QCOMPARE(db.views(), (QStringList{QStringLiteral("v1"), QStringLiteral("v2")}));
        QVERIFY(db.procedures().isEmpty());
        // The catalogue calls got their answers without open() and leave the object closed, so a
        // statement would still need open() first.
        QVERIFY(!db.isOpen());
    }
};

VESK_TEST(SQLite3DatabaseTest)
#include "tst_sqlite3database.moc"
