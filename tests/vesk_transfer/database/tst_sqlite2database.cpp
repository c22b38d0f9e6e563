// The "SQLite 2" driver on the practice program's SQLite 3 files.
#include "sqlite2binary.h"
#include "sqlite2database.h"
#include "testregistry.h"

#ifdef VESK_PRACTICE_BINARY_HEADER
#include VESK_PRACTICE_BINARY_HEADER
#endif

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

using P5::SQLite2Database;

// Exercises SQLite2Database on SQLite 3 files in a temporary directory that the slots share, each
// slot taking new file names from newFile(). A slot opens the driver, runs statements with exec()
// and compares resultRows(), or resultRawRows() when the raw flag was set. Where the file's
// content must not depend on the driver, writeDirect() puts it there through the sqlite3 API.
// Statements need open() first, and each exec() replaces the result of the one before, so results
// are checked before the next statement runs.
class SQLite2DatabaseTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    // Only makes up a path (p1.db, p2.db and so on); the file appears when something opens it for
    // writing.
    QString newFile() { return m_dir.filePath(QStringLiteral("p%1.db").arg(++m_files)); }

    // Writes through the sqlite3 API directly, as the practice program does: texts bound as UTF-8.
    static void writeDirect(const QString &file, const char *sql, const QList<QByteArray> &texts = {})
    {
        sqlite3 *db = nullptr;
        // A failing QCOMPARE leaves only this helper: the failure is recorded, but the calling
        // slot carries on.
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK);
        // SQL parameters count from 1, the list from 0. The explicit byte length lets texts
        // through that are not valid UTF-8, and SQLITE_TRANSIENT makes SQLite take its own copy.
        for (int i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(st, i + 1, texts.at(i).constData(), texts.at(i).size(), SQLITE_TRANSIENT);
        // SQLITE_DONE means the statement ran to its end without giving a row, so this helper
        // suits CREATE and INSERT but not a SELECT that finds something.
        QCOMPARE(sqlite3_step(st), SQLITE_DONE);
        // The statement goes before the connection, since sqlite3_close() refuses to close while a
        // prepared statement is left.
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

private slots:
    // When this fails, Qt Test skips the other slots, so none of them works with paths in a
    // directory that does not exist.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The practice program's columns keep their declared types; values read back as it reads them.
    void valuesReadAsThePracticeProgramReadsThem()
    {
        SQLite2Database db(newFile());
        QVERIFY(db.open());
        // The declared types decide what SQLite stores: INTEGER turns '007' into 7, FLOAT turns
        // '1.50' into 1.5, and DATE has numeric affinity, so 20240101 stays a number while
        // '2024-01-01' stays text.
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE r (nr INTEGER, anzahl FLOAT, valid_from DATE, name CHAR(20), big INT8)")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO r VALUES ('007', '1', 20240101, 'a', 4294967297)")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO r VALUES (2, '1.50', 101, '2024-01-01', 0)")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO r VALUES (3, 0.1, '2024-01-01', NULL, -5)")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO r VALUES (4, 2.0/3, 0, 'x', NULL)")));
        QVERIFY(db.exec(QStringLiteral("SELECT nr, anzahl, valid_from, name, big FROM r ORDER BY nr")));
        // Numbers in the DATE column are padded to eight digits (101 gives 00000101, 0 gives
        // 00000000), but its text is left alone. 2.0/3 has 15 significant digits, where the SQLite
        // 3 driver's test expects 12. NULL reads as an empty string.
        const QList<QStringList> expected = {
            {"2", "1.5", "00000101", "2024-01-01", "0"},
            {"3", "0.1", "2024-01-01", "", "-5"},
            {"4", "0.666666666666667", "00000000", "x", ""},
            {"7", "1", "20240101", "a", "4294967297"},
        };
        const QList<QStringList> rows = db.resultRows();
        // The sizes are compared first because the loop indexes both lists.
        QCOMPARE(rows.size(), expected.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i), expected.at(i));
    }

    void resultShapes()
    {
        SQLite2Database db(newFile());
        QVERIFY(db.exec(QStringLiteral("SELECT 1")) == false);
        QVERIFY(db.open());
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t (a TEXT, b TEXT)")));
        QVERIFY(db.exec(QStringLiteral("SELECT a, b AS bee FROM t")));
        // A SELECT without rows still reports its columns, under the alias where there is one.
        QCOMPARE(db.rowCount(), 0);
        QCOMPARE(db.columnNames(), (QStringList{QStringLiteral("a"), QStringLiteral("bee")}));
        QCOMPARE(db.columnCount(), 2);
        // Only the first statement of the string takes effect, although exec() reports success:
        // the SELECT further down finds the row 'x' and no 'y'.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t VALUES ('x', NULL); INSERT INTO t VALUES ('y', 'z')")));
        QCOMPARE(db.columnNames(), QStringList());
        QCOMPARE(db.columnCount(), 0);
        QVERIFY(db.exec(QStringLiteral("SELECT a, b FROM t")));
        QCOMPARE(db.resultRows(), (QList<QStringList>{{QStringLiteral("x"), QString()}}));
        // With the raw flag the rows land in resultRawRows() and resultRows() stays empty;
        // rowCount() counts them all the same.
        QVERIFY(db.exec(QStringLiteral("SELECT a, b FROM t"), true));
        QVERIFY(db.resultRows().isEmpty());
        QCOMPARE(db.rowCount(), 1);
        QCOMPARE(db.resultRawRows(), (QList<P5::RawRow>{{QByteArray("x"), QByteArray()}}));
        // A blank statement succeeds and resets the row count, which was 1 before.
        QVERIFY(db.exec(QStringLiteral("   ")));
        QCOMPARE(db.rowCount(), 0);
        // Catalogue operations beyond tables() stay empty on an open connection.
        QVERIFY(db.views().isEmpty());
        QVERIFY(db.procedures().isEmpty());
        QVERIFY(db.tableStructure(QStringLiteral("t")).isEmpty());
        QVERIFY(db.domainSource(QStringLiteral("t")).isEmpty());
        // Creating a database is refused even though the connection is open.
        QVERIFY(!db.createDatabase());
    }

    // Another program holding the file's lock for a moment (the practice program writing, a
    // backup): the query waits for it, as the sqlite3 driver does, instead of failing at once.
    void lockHeldElsewhereIsWaitedFor()
    {
        const QString file = newFile();
        writeDirect(file, "CREATE TABLE r_vesk (nr TEXT)");
        writeDirect(file, "INSERT INTO r_vesk VALUES ('42')");
        SQLite2Database db(file);
        QVERIFY(db.open());

        // Two signals order the threads: locked tells this thread that the other connection has
        // tried to take its lock, and release tells the holder that the query is about to start.
        std::promise<void> locked;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::thread holder([&file, &locked, released] {
            // A connection of its own, as another program's is (never the process's shared cache).
            sqlite3 *other = nullptr;
            sqlite3_open_v2(file.toUtf8().constData(), &other,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE, nullptr);
            // An exclusive transaction keeps other connections from reading too, so the SELECT
            // below cannot get through before the COMMIT.
            sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            locked.set_value();
            // Held until the reader has started waiting; then given back.
            released.wait();
            // release is set just before the query starts, not once it waits. The pause gives the
            // query time to run into the lock; without it the COMMIT could come first and nothing
            // would be tested.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        });
        locked.get_future().wait();
        release.set_value();
        const bool ok = db.execBound(QStringLiteral("SELECT nr FROM r_vesk WHERE nr = ?"), {QStringLiteral("42")});
        // The join comes before any check. A failing QVERIFY returns from the slot at once, and
        // destroying a std::thread that is still joinable ends the process.
        holder.join();
        QVERIFY2(ok, qPrintable(db.lastError()));
        QCOMPARE(db.resultRows(), (QList<QStringList>{{QStringLiteral("42")}}));
    }

    void errors()
    {
        SQLite2Database db(newFile());
        QVERIFY(!db.exec(QStringLiteral("SELECT 1")));
        QVERIFY(!db.exec(QStringLiteral("SELECT 1")));
        // Messages from failed calls on a closed connection pile up without a separator, so two
        // calls give the text twice.
        QCOMPARE(db.lastError(), QStringLiteral("ERROR: database is not open.ERROR: database is not open."));
        QVERIFY(db.open());
        // 7 + 900 = 907 characters, more than the 800 that the error message quotes. The check for
        // 801 characters proves the cut.
        const QString longStatement = QStringLiteral("SELEKT ") + QString(900, QLatin1Char('x'));
        QVERIFY(!db.exec(longStatement));
        QVERIFY(db.lastError().startsWith(QStringLiteral("\n-----------ERROR in SQL statement SQLite ----------\n")
                                          + longStatement.left(800) + QStringLiteral("\nERROR: ")));
        QVERIFY(!db.lastError().contains(longStatement.left(801)));
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE u (a INTEGER UNIQUE)")));
        // A successful statement clears the error text.
        QVERIFY(db.lastError().isEmpty());
        QVERIFY(db.exec(QStringLiteral("INSERT INTO u VALUES (1)")));
        QVERIFY(!db.exec(QStringLiteral("INSERT INTO u VALUES (1)")));
        QVERIFY(db.lastError().contains(QStringLiteral("UNIQUE")));
        QVERIFY(db.close());
        // Closing twice counts as success here, whereas the SQLite 3 driver returns false when
        // there is no connection.
        QVERIFY(db.close());
    }

    // Opened for reading, a missing database is reported and no empty file takes its place; an
    // existing one is read but not written.
    void readOnlyOpenCreatesNothing()
    {
        const QString missing = m_dir.filePath(QStringLiteral("nicht_da.db"));
        SQLite2Database absent(missing);
        // The argument true asks for read-only access.
        QVERIFY(!absent.open(true));
        QVERIFY(!QFileInfo::exists(missing));
        const QString file = newFile();
        {
            SQLite2Database db(file);
            QVERIFY(db.open());
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE t (a)")));
            QVERIFY(db.exec(QStringLiteral("INSERT INTO t VALUES (7)")));
            // The writer is closed and its block ends before the reader opens the same file.
            QVERIFY(db.close());
        }
        SQLite2Database reader(file);
        QVERIFY(reader.open(true));
        QVERIFY(reader.exec(QStringLiteral("SELECT a FROM t")));
        QCOMPARE(reader.resultRows(), (QList<QStringList>{{QStringLiteral("7")}}));
        QVERIFY(!reader.exec(QStringLiteral("INSERT INTO t VALUES (8)")));
    }

    void encodings()
    {
        const QString file = newFile();
        SQLite2Database db(file);
        QVERIFY(db.open());
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE n (id INTEGER, name TEXT)")));
        // Empty names: the library's own encoding, UTF-8, both ways.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO n VALUES (1, 'Jörg')")));
        // ISO 8859-1 by name: "ä" is one of its characters and reaches the file as the library
        // keeps text, in UTF-8.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO n VALUES (2, 'Bär')"), false, QString(), QStringLiteral("iso8859-1")));
        QVERIFY(db.exec(QStringLiteral("SELECT name FROM n WHERE id = 1")));
        QCOMPARE(db.resultRows().value(0).value(0), QStringLiteral("Jörg"));
        // The third argument of exec() names the encoding for reading results, the fourth the one
        // for the statement text. Here the stored bytes are UTF-8 and must still read correctly
        // under the ISO 8859-1 name, just like the single byte 0xE4 further down.
        QVERIFY(db.exec(QStringLiteral("SELECT name FROM n WHERE id = 2"), false, QStringLiteral("ISO8859-1")));
        QCOMPARE(db.resultRows().value(0).value(0), QStringLiteral("Bär"));
        // The cast to BLOB shows the bytes as they lie in the file, free of any text conversion.
        QVERIFY(db.exec(QStringLiteral("SELECT CAST(name AS BLOB) FROM n WHERE id = 2"), true));
        QCOMPARE(db.resultRawRows().value(0).value(0), QByteArray("B\xC3\xA4r"));
        // 8-bit text an older writer left (the byte 0xE4) reads as "ä" in ISO 8859-1.
        writeDirect(file, "INSERT INTO n VALUES (3, ?)", {QByteArray("K\xE4se")});
        // The row was written through a second connection while db stayed open, and db sees it
        // without being reopened.
        QVERIFY(db.exec(QStringLiteral("SELECT name FROM n WHERE id = 3"), false, QStringLiteral("iso8859-1")));
        QCOMPARE(db.resultRows().value(0).value(0), QStringLiteral("Käse"));
        QVERIFY(db.exec(QStringLiteral("SELECT name FROM n WHERE id = 1"), false, QStringLiteral("UTF-8")));
        QCOMPARE(db.resultRows().value(0).value(0), QStringLiteral("Jörg"));
        // Outside ISO 8859-1 a character becomes a question mark.
        QVERIFY(db.exec(QStringLiteral("SELECT 'a€'"), false, QString(), QStringLiteral("latin1")));
        QCOMPARE(db.resultRows().value(0).value(0), QStringLiteral("a?"));
    }

    void tablesInTheLibrarysOrder()
    {
        SQLite2Database db(newFile());
        // Without a connection tables() gives an empty list; the SQLite 3 driver's catalogue calls
        // work without open().
        QVERIFY(db.tables().isEmpty());
        QVERIFY(db.open());
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t2 (a)")));
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t1 (a)")));
        QVERIFY(db.exec(QStringLiteral("CREATE VIEW v AS SELECT a FROM t1")));
        QVERIFY(db.exec(QStringLiteral("SELECT 42")));
        // t2 comes before t1 because it was created first, so the list is not sorted, and the view
        // is left out.
        QCOMPARE(db.tables(), (QStringList{QStringLiteral("t2"), QStringLiteral("t1")}));
        // The result of SELECT 42 survives the call to tables(), so callers may list tables
        // between a query and reading its rows.
        QCOMPARE(db.resultRows().value(0).value(0), QStringLiteral("42"));
    }

    // A PDF stored the way the practice program stores it (its encoding as text, bound as UTF-8)
    // comes back byte-exact through raw rows and the decoder, into a buffer of the stored length.
    void storedPdfDecodesByteExact()
    {
        QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        QRandomGenerator gen(99);
        for (int i = 0; i < 20000; ++i)
            pdf.append(char(gen.bounded(256)));
        pdf.append("%%EOF\n");
#ifdef VESK_PRACTICE_BINARY_HEADER
        const QString encoded = ::sqliteEncodeBinary(pdf);
#else
        const QString encoded = P5::encodeSqliteBinaryText(pdf);
#endif
        const QString file = newFile();
        writeDirect(file, "CREATE TABLE r_pdf_vesk (nr INT4, pdf_orig TEXT, laenge_orig CHAR(20))");
        // In UTF-8 each encoded character above 0x7F takes two bytes, so the stored text has more
        // bytes than the encoder produced.
        writeDirect(file, "INSERT INTO r_pdf_vesk VALUES (17, ?, ?)",
                    {encoded.toUtf8(), QByteArray::number(pdf.size())});

        SQLite2Database db(file);
        QVERIFY(db.open());
        // nr holds the number 17. The column's integer affinity converts the quoted '17' before
        // comparing, so the row is found.
        QVERIFY(db.exec(QStringLiteral("SELECT pdf_orig, laenge_orig FROM r_pdf_vesk WHERE nr = '17';"), true));
        const P5::RawRow row = db.resultRawRows().value(0);
        QCOMPARE(row.size(), 2);
        const int length = row.at(1).toInt();
        QCOMPARE(length, pdf.size());
        // The decoder is not told the buffer size, so the buffer takes the larger of the stored
        // length and the encoded text's length.
        QByteArray buffer(qMax(length, row.at(0).size()), '\0');
        // This works only if the raw row holds one byte per encoded character; the two-byte UTF-8
        // forms from the file would decode to something else.
        const int n = P5::decodeSqliteBinary(reinterpret_cast<const unsigned char *>(row.at(0).constData()),
                                             reinterpret_cast<unsigned char *>(buffer.data()));
        QCOMPARE(n, length);
        QCOMPARE(buffer.left(n), pdf);
        // The same value read as ordinary text must also survive the way through QString.
        QVERIFY(db.exec(QStringLiteral("SELECT pdf_orig FROM r_pdf_vesk")));
        QCOMPARE(P5::decodeSqliteBinaryText(db.resultRows().value(0).value(0)), pdf);
    }
};

VESK_TEST(SQLite2DatabaseTest)
#include "tst_sqlite2database.moc"
