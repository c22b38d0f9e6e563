// A table window built from a definition file whose SELECT runs on the Firebird test server.
#include "database.h"
#include "databasefactory.h"
#include "fbtestserver.h"
#include "tablewindow.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Creates a patient table on the Firebird test server, writes a column definition file and an ini
// file that names it, and opens a table window from the ini path alone. The first connection only
// prepares the data; the window finds the database through the [db_connect] entries. Both must
// therefore use the same path and encoding.
class TestTableWindowFirebird : public QObject
{
    Q_OBJECT

private slots:
    void selectOnServer()
    {
        QString why;
        if (!FbTest::serverAvailable(&why))
            QSKIP(qPrintable(why));
        const QString dbPath = FbTest::newDatabasePath(QStringLiteral("tablewindow"));
        {
            // The inner scope destroys this connection before the window is created, so the window
            // cannot depend on it.
            std::unique_ptr<P5::Database> db(P5::createDatabase(QStringLiteral("firebird"), dbPath,
                                                                FbTest::host(), FbTest::user(),
                                                                FbTest::password()));
            QVERIFY(db);
            QVERIFY2(db->open(), qPrintable(db->lastError()));
            QVERIFY2(db->exec(QStringLiteral("CREATE TABLE patient (nr INTEGER, name VARCHAR(40), ort VARCHAR(40))")),
                     qPrintable(db->lastError()));
            // The inserts name UTF-8, as the ini does; with differing encodings the umlauts
            // compared below could change.
            QVERIFY(db->exec(QStringLiteral("INSERT INTO patient VALUES (1, 'Müller', 'Zürich')"), false,
                             QString(), QStringLiteral("UTF-8")));
            QVERIFY(db->exec(QStringLiteral("INSERT INTO patient VALUES (2, 'Meier', 'Bern')"), false,
                             QString(), QStringLiteral("UTF-8")));
            db->close();
        }
        QTemporaryDir dir;
        QFile cols(dir.filePath(QStringLiteral("cols.txt")));
        QVERIFY(cols.open(QIODevice::WriteOnly));
        // The expected titles Nr, Name and Ort are spelled as here, not as in the lower-case
        // SELECT.
        cols.write("fieldname\ttype\nNr\tnumber\nName\ttext\nOrt\ttext\n");
        cols.close();
        QFile ini(dir.filePath(QStringLiteral("fb.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // This form of arg() fills all places in one pass, so a percent sign in a path or password
        // is not replaced again.
        ini.write(QStringLiteral("[datastruct]\r\npath = %1\r\n[data]\r\nselect = select nr, name, ort from patient order by nr\r\n"
                                 "[db_connect]\r\ndriver = Firebird\r\ndbname = %2\r\nhost = %3\r\nuser = %4\r\n"
                                 "password = %5\r\nencoding = UTF-8\r\n")
                      .arg(cols.fileName(), dbPath, FbTest::host(), FbTest::user(), FbTest::password())
                      .toLatin1());
        ini.close();

        std::unique_ptr<P5::TableWindow> w(P5::createTableWindow(ini.fileName()));
        QVERIFY(w);
        // The order by nr makes the row numbers below reliable.
        QCOMPARE(w->rowCount(), 2);
        QCOMPARE(w->cellText(0, 1), QStringLiteral("Müller"));
        QCOMPARE(w->cellText(0, 2), QStringLiteral("Zürich"));
        QCOMPARE(w->cellText(1, 0), QStringLiteral("2"));
        QCOMPARE(w->headerTitles(), QStringList({"Nr", "Name", "Ort"}));
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("Data of table: select nr, name, ort from patient order by nr;, ") + dbPath);
    }
};

VESK_TEST(TestTableWindowFirebird)
#include "tst_tablewindowfirebird.moc"
