// The Firebird driver's connection, statements and value texts, on the test server and embedded.
#include "databasefactory.h"
#include "fbtestserver.h"
#include "ibdatabase.h"
#include "testregistry.h"

#include <QTemporaryFile>
#include <QtTest>

#include <memory>

using P5::IBDataBase;

// Runs the Firebird driver against real databases and compares its states, rows and error texts.
// Most tests come in pairs: the data function calls modes() for a server row and an embedded row,
// then the test body gets its object from make(), opens it, runs statements and closes it.
// m_server is set once before the tests and lets init() skip the server rows; the two server tests
// without data rows ask it themselves. The texts of the connection and the behaviour of an
// unopened object need no database and use only m_existing. Results and error text belong to the
// latest statement, so each check stands directly after its call.
class IBDataBaseTest : public QObject
{
    Q_OBJECT

private:
    // Stays false until initTestCase() has asked for the server, so nothing may rely on it before
    // that.
    bool m_server = false;
    // Opened once and kept as a member, so that the file stays on disk while tests pass its name
    // to the driver.
    QTemporaryFile m_existing;

    // The caller owns the object and still has to open it. An empty host selects the embedded
    // mode. All embedded files lie in one folder under their stem, so each test needs a stem of
    // its own: two tests using "select" would share select.fdb.
    std::unique_ptr<IBDataBase> make(bool remote, const QString &stem)
    {
        if (remote)
            return std::make_unique<IBDataBase>(FbTest::newDatabasePath(stem), FbTest::host(),
                                                FbTest::user(), FbTest::password(), 0);
        return std::make_unique<IBDataBase>(FbTest::embeddedFolder() + QLatin1Char('/') + stem
                                                + QStringLiteral(".fdb"),
                                            QString(), FbTest::user(), QString(), 0);
    }

    // The tag "server" is compared literally in init(); renaming this row would let it run without
    // a server.
    void modes()
    {
        QTest::addColumn<bool>("remote");
        QTest::newRow("server") << true;
        QTest::newRow("embedded") << false;
    }

private slots:
    void initTestCase()
    {
        QString why;
        m_server = FbTest::serverAvailable(&why);
        FbTest::embeddedFolder();
        QVERIFY(m_existing.open());
    }

    // Qt Test calls this before every data row, and a skip here leaves out the test body. The tag
    // is null for tests without rows. The whole tag is compared, so "server and user" in
    // connectionTexts still runs when there is no server.
    void init()
    {
        if (QTest::currentDataTag() && qstrcmp(QTest::currentDataTag(), "server") == 0 && !m_server)
            QSKIP("no Firebird test server");
    }

    // Built for a file that exists locally, so the constructor runs no statement; the texts are
    // then taken from the changed parameters.
    void connectionTexts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("creation");
        QTest::newRow("local") << QString() << QStringLiteral("/data/praxis.fdb") << QString() << QString()
                               << QStringLiteral("/data/praxis.fdb")
                               << QStringLiteral("CREATE DATABASE '/data/praxis.fdb'");
        // The host goes in front of the name with a colon, and the same joined text stands inside
        // the quotes of the creation statement.
        QTest::newRow("server and user") << QStringLiteral("srv") << QStringLiteral("C:/data/praxis.fdb")
                                         << QStringLiteral("SYSDBA") << QStringLiteral("geheim")
                                         << QStringLiteral("srv:C:/data/praxis.fdb")
                                         << QStringLiteral("CREATE DATABASE 'srv:C:/data/praxis.fdb' USER 'SYSDBA' PASSWORD 'geheim'");
        // A password counts only together with a user: without one, neither clause appears in the
        // statement.
        QTest::newRow("password without user") << QString() << QStringLiteral("/a.fdb") << QString()
                                               << QStringLiteral("geheim") << QStringLiteral("/a.fdb")
                                               << QStringLiteral("CREATE DATABASE '/a.fdb'");
        QTest::newRow("host without name") << QStringLiteral("srv") << QString() << QString() << QString()
                                           << QStringLiteral("srv:") << QStringLiteral("CREATE DATABASE 'srv:");
        // Only the quoted SQL literals double the apostrophe, so o'neil becomes o''neil there,
        // while the connection text keeps the name as given.
        QTest::newRow("apostrophes doubled") << QString() << QStringLiteral("/tmp/o'neil.fdb")
                                             << QStringLiteral("o'neil") << QStringLiteral("a'b")
                                             << QStringLiteral("/tmp/o'neil.fdb")
                                             << QStringLiteral("CREATE DATABASE '/tmp/o''neil.fdb' USER 'o''neil' PASSWORD 'a''b'");
    }

    void connectionTexts()
    {
        QFETCH(QString, host);
        QFETCH(QString, name);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, connection);
        QFETCH(QString, creation);
        // Must be registered before the calls that may write the line. Qt Test also fails the test
        // if no matching message arrives.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^---> createDbFileStr: ")));
        IBDataBase db(m_existing.fileName(), QString(), QString(), QString(), 0);
        db.setConnection(name, host, user, password, 0);
        QCOMPARE(db.connectionString(), connection);
        QCOMPARE(db.createStatement(), creation);
        // With false the statement must leave the password out. This tells something in the
        // "server and user" row, where the full statement does contain it.
        QVERIFY(!db.createStatement(false).contains(QStringLiteral("geheim")));
    }

    // Without a connection every call must fail in an orderly way: close() returns false with a
    // text, exec() returns false, and tables() gives an empty list.
    void neverOpenedObjectDoesNotClose()
    {
        IBDataBase db(m_existing.fileName(), QString(), QString(), QString(), 0);
        QVERIFY(!db.isOpen());
        QVERIFY(!db.close());
        QCOMPARE(db.lastError(), QStringLiteral("Connection not closed. No connection."));
        QVERIFY(!db.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")));
        QVERIFY(db.tables().isEmpty());
    }

    void createOpenSelect_data() { modes(); }
    void createOpenSelect()
    {
        QFETCH(bool, remote);
        std::unique_ptr<IBDataBase> db = make(remote, QStringLiteral("select"));
        QVERIFY2(db->open(), qPrintable(db->lastError()));
        // RDB$DATABASE is Firebird's system table with exactly one row, so selecting a constant
        // from it yields one row.
        QVERIFY(db->exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")));
        QCOMPARE(db->resultRows(), (QList<QStringList>{{QStringLiteral("1")}}));
        QCOMPARE(db->columnCount(), 1);
        QCOMPARE(db->rowCount(), 1);
        // Firebird itself gives an unnamed literal column the name CONSTANT.
        QCOMPARE(db->columnNames(), QStringList{QStringLiteral("CONSTANT")});
        // Opening again keeps a working connection.
        QVERIFY(db->open());
        QVERIFY(db->exec(QStringLiteral("SELECT 2 FROM RDB$DATABASE")));
        QVERIFY(db->close());
        QVERIFY(!db->isOpen());
        // The file exists now: a second object opens it without creating anything.
        const QString name = db->databaseName();
        // Takes name and host from the first object, so both modes reach the same file. In
        // embedded mode this passes a password where make() gave none, and opening must still
        // work.
        IBDataBase again(name, db->host(), FbTest::user(), FbTest::password(), 0);
        QVERIFY(again.open());
        QVERIFY(again.close());
    }

    void valueTexts_data() { modes(); }
    void valueTexts()
    {
        QFETCH(bool, remote);
        std::unique_ptr<IBDataBase> db = make(remote, QStringLiteral("values"));
        QVERIFY2(db->open(), qPrintable(db->lastError()));
        // One column for each kind of value whose text form is checked below; the order matters,
        // because the checks go by column index.
        QVERIFY2(db->exec(QStringLiteral(
                     "CREATE TABLE werte (c CHAR(5), v VARCHAR(5), i INTEGER, n NUMERIC(4,2), "
                     "b NUMERIC(15,2), d DOUBLE PRECISION, dt DATE, t TIME, ts TIMESTAMP, "
                     "tx BLOB SUB_TYPE TEXT, s SMALLINT)")),
                 qPrintable(db->lastError()));
        QVERIFY2(db->exec(QStringLiteral(
                     "INSERT INTO werte VALUES ('ab', 'ab', 7, 12.34, -0.05, 0.1, '2024-03-01', "
                     "'13:45:00', '2024-03-01 13:45:00', 'Grüezi', -3)")),
                 qPrintable(db->lastError()));
        // Column i gets its NULL explicitly, the columns not named get theirs by omission.
        QVERIFY(db->exec(QStringLiteral("INSERT INTO werte (c, i) VALUES ('x', NULL)")));

        // The second argument asks for raw bytes: the rows then arrive in resultRawRows() and
        // resultRows() stays empty, while rowCount() counts them either way. Sorting by c puts
        // 'ab' before 'x', so the filled row comes first and the NULLs follow it.
        QVERIFY(db->exec(QStringLiteral("SELECT * FROM werte ORDER BY c"), true));
        QCOMPARE(db->rowCount(), 2);
        QVERIFY(db->resultRows().isEmpty());
        // CHAR(5) is padded by the server, so 'ab' comes back with three blanks. value() gives an
        // empty entry for a missing row, which fails the comparison instead of stopping the
        // program.
        QCOMPARE(db->resultRawRows().value(0).value(0), QByteArray("ab   "));
        QCOMPARE(db->resultRawRows().value(0).value(9), QByteArray("Grüezi"));

        // The same query without the flag must also clear the raw rows of the previous call.
        QVERIFY(db->exec(QStringLiteral("SELECT * FROM werte ORDER BY c")));
        QVERIFY(db->resultRawRows().isEmpty());
        const QList<QStringList> rows = db->resultRows();
        QCOMPARE(rows.size(), 2);
        // The VARCHAR keeps its two characters where the CHAR is padded. -0.05 is the case in
        // which the whole part is zero and the sign must still appear, and 0.1 must read without
        // the digits of its binary approximation.
        QCOMPARE(rows.at(0), (QStringList{QStringLiteral("ab   "), QStringLiteral("ab"), QStringLiteral("7"),
                                          QStringLiteral("12.34"), QStringLiteral("-0.05"), QStringLiteral("0.1"),
                                          QStringLiteral("2024-03-01"), QStringLiteral("13:45:00"),
                                          QStringLiteral("2024-03-01 13:45:00"), QStringLiteral("Grüezi"),
                                          QStringLiteral("-3")}));
        // A NULL after a row that held a value reads empty; every row has all its entries.
        QCOMPARE(rows.at(1).size(), 11);
        QCOMPARE(rows.at(1).at(0), QStringLiteral("x    "));
        // QCOMPARE treats a null and an empty QString as equal, so this fixes only that the text
        // is empty.
        QCOMPARE(rows.at(1).at(2), QString());
        QVERIFY(db->close());
    }

    void failures_data() { modes(); }
    void failures()
    {
        QFETCH(bool, remote);
        std::unique_ptr<IBDataBase> db = make(remote, QStringLiteral("failures"));
        QVERIFY(db->open());
        QVERIFY(db->exec(QStringLiteral("CREATE TABLE t (a INTEGER NOT NULL)")));
        QVERIFY(!db->exec(QStringLiteral("UPDATE fehlt SET a = 1")));
        // Firebird turns unquoted names into capitals, so its message names the table FEHLT.
        QVERIFY(db->lastError().contains(QStringLiteral("FEHLT")));
        // Executed, but refused by the server: reported as a failure, and the next one works.
        QVERIFY(!db->exec(QStringLiteral("INSERT INTO t (a) VALUES (NULL)")));
        QVERIFY(!db->lastError().isEmpty());
        QVERIFY(db->exec(QStringLiteral("INSERT INTO t (a) VALUES (1)")));
        // A successful statement must clear the text left by the refused one.
        QVERIFY(db->lastError().isEmpty());
        QVERIFY(db->exec(QStringLiteral("UPDATE t SET a = 2")));
        // An UPDATE returns no columns, so nothing of an earlier result may remain either.
        QCOMPARE(db->columnCount(), 0);
        QVERIFY(db->resultRows().isEmpty());
        QVERIFY(db->close());
    }

    // Some statements are checked only when their transaction commits: the refusal is a failure
    // with the server's text, the statement took no effect, and the next one runs.
    void failureAtCommit_data() { modes(); }
    void failureAtCommit()
    {
        QFETCH(bool, remote);
        std::unique_ptr<IBDataBase> db = make(remote, QStringLiteral("commit"));
        QVERIFY(db->open());
        QVERIFY(db->exec(QStringLiteral("CREATE TABLE d (a INTEGER)")));
        // No commit is called in between: exec() must already have committed the new table for
        // this row to go in. The two equal rows are what the unique index later fails on.
        QVERIFY(db->exec(QStringLiteral("INSERT INTO d VALUES (1)")));
        QVERIFY(db->exec(QStringLiteral("INSERT INTO d VALUES (1)")));
        QVERIFY(!db->exec(QStringLiteral("CREATE UNIQUE INDEX d_a ON d (a)")));
        QVERIFY2(db->lastError().startsWith(QStringLiteral("ERROR: "))
                     && db->lastError().contains(QStringLiteral("duplicate")),
                 qPrintable(db->lastError()));
        // The system table stores the unquoted index name in capitals. COUNT(*) returns a row even
        // when nothing matches, so "0" proves that the index is absent.
        QVERIFY(db->exec(
            QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'D_A'")));
        QCOMPARE(db->resultRows(), (QList<QStringList>{{QStringLiteral("0")}}));
        QVERIFY(db->lastError().isEmpty());
        QVERIFY(db->close());
    }

    // A column in ISO 8859-1: umlauts are stored one byte each and compare and convert as
    // characters. The connection names no character set, so the column's own bytes come back.
    void isoColumnKeepsUmlauts_data() { modes(); }
    void isoColumnKeepsUmlauts()
    {
        QFETCH(bool, remote);
        std::unique_ptr<IBDataBase> db = make(remote, QStringLiteral("iso"));
        QVERIFY(db->open());
        QVERIFY2(db->exec(QStringLiteral(
                     "CREATE TABLE namen (nr INTEGER, name VARCHAR(20) CHARACTER SET ISO8859_1)")),
                 qPrintable(db->lastError()));
        // The _UTF8 prefix tells the server how to read the literal's bytes, which it then
        // converts to the column's character set.
        QVERIFY2(db->exec(QStringLiteral("INSERT INTO namen VALUES (1, _UTF8 'Müller-Lüdenscheid')")),
                 qPrintable(db->lastError()));
        QVERIFY(db->exec(QStringLiteral("INSERT INTO namen VALUES (2, _UTF8 'Muller')")));
        // The name has 18 characters. Equal octet and character lengths show one byte for each
        // umlaut; in UTF-8 it would take 20 bytes. The cast makes the server return UTF-8, so the
        // text can be compared.
        QVERIFY(db->exec(QStringLiteral(
            "SELECT nr, OCTET_LENGTH(name), CHAR_LENGTH(name), "
            "CAST(name AS VARCHAR(20) CHARACTER SET UTF8) FROM namen "
            "WHERE name = _UTF8 'Müller-Lüdenscheid'")));
        QCOMPARE(db->resultRows(),
                 (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("18"), QStringLiteral("18"),
                                      QStringLiteral("Müller-Lüdenscheid")}}));
        QVERIFY(db->exec(QStringLiteral("SELECT name FROM namen WHERE nr = 1"), true));
        // The literal is split after the second \xFC because the following "de" are hexadecimal
        // digits and would be read as part of the escape.
        QCOMPARE(db->resultRawRows().value(0).value(0), QByteArray("M\xFCller-L\xFC" "denscheid"));
        QVERIFY(db->close());
    }

    // A bound value is stored whole or the statement is refused: a value longer than a
    // placeholder carries is not cut, and a placeholder without a value is not filled with NULL.
    void boundValuesAreWholeOrRefused_data() { modes(); }
    void boundValuesAreWholeOrRefused()
    {
        QFETCH(bool, remote);
        std::unique_ptr<IBDataBase> db = make(remote, QStringLiteral("bound"));
        QVERIFY(db->open());
        QVERIFY(db->exec(QStringLiteral(
            "CREATE TABLE notiz (nr INTEGER, text BLOB SUB_TYPE TEXT, b VARCHAR(10), c VARCHAR(10))")));
        // 40000 characters exceed the 32767 that are accepted further down, and the error must
        // name the length that was given.
        QVERIFY(!db->execBound(QStringLiteral("INSERT INTO notiz (nr, text) VALUES (?, ?)"),
                               {1, QString(40000, QLatin1Char('x'))}));
        QVERIFY2(db->lastError().contains(QStringLiteral("40000")), qPrintable(db->lastError()));
        // Three placeholders and one value here, one placeholder and two values below: both
        // mismatches must be refused.
        QVERIFY(!db->execBound(QStringLiteral("INSERT INTO notiz (nr, b, c) VALUES (?, ?, ?)"), {2}));
        QVERIFY2(db->lastError().contains(QStringLiteral("Platzhalter")), qPrintable(db->lastError()));
        QVERIFY(!db->execBound(QStringLiteral("INSERT INTO notiz (nr) VALUES (?)"), {3, 4}));
        // Zero rows show that none of the three refused statements stored anything, not even a
        // shortened text.
        QVERIFY(db->exec(QStringLiteral("SELECT COUNT(*) FROM notiz")));
        QCOMPARE(db->resultRows(), (QList<QStringList>{{QStringLiteral("0")}}));

        // The longest value and a NULL given as such are stored.
        QVERIFY2(db->execBound(QStringLiteral("INSERT INTO notiz (nr, text, b) VALUES (?, ?, ?)"),
                               {5, QString(32767, QLatin1Char('y')), QVariant()}),
                 qPrintable(db->lastError()));
        // The length is counted by the server, so 32767 shows that the text arrived whole.
        QVERIFY(db->exec(QStringLiteral("SELECT nr, CHAR_LENGTH(text), b FROM notiz")));
        QCOMPARE(db->resultRows(),
                 (QList<QStringList>{{QStringLiteral("5"), QStringLiteral("32767"), QString()}}));
        QVERIFY(db->close());
    }

    void wrongPasswordIsRefused()
    {
        if (!m_server)
            QSKIP("no Firebird test server");
        std::unique_ptr<IBDataBase> db = make(true, QStringLiteral("password"));
        // Replaces the password from make() before the first open(); the error text must then not
        // repeat it.
        db->setPassword(QStringLiteral("falsch"));
        QVERIFY(!db->open());
        QVERIFY(!db->isOpen());
        QVERIFY(!db->lastError().isEmpty());
        QVERIFY(!db->lastError().contains(QStringLiteral("falsch")));
    }

    void defaultCredentialsWithoutUser()
    {
        if (!m_server)
            QSKIP("no Firebird test server");
        const QString path = FbTest::newDatabasePath(QStringLiteral("defaults"));
        // Firebird's client library takes the credentials from these two variables when the
        // connection names none, so they must be set before the driver is made.
        qputenv("ISC_USER", FbTest::user().toUtf8());
        qputenv("ISC_PASSWORD", FbTest::password().toUtf8());
        std::unique_ptr<P5::Database> db(P5::createDatabase(QStringLiteral("FireBird"), path, FbTest::host()));
        // The result is kept and checked only after the variables are removed: QVERIFY2 leaves the
        // function on failure, and the credentials would otherwise stay set for later tests.
        const bool opened = db->open();
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
        QVERIFY2(opened, qPrintable(db->lastError()));
        QVERIFY(db->close());
    }
};

VESK_TEST(IBDataBaseTest)
#include "tst_ibdatabase.moc"
