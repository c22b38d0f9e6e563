// The form window hands its values to a stored procedure on the Firebird test server: values
// are bound, so apostrophes and SQL in them arrive as text; failures are reported, not hidden.
#include "database.h"
#include "databasefactory.h"
#include "datastruct.h"
#include "fbtestserver.h"
#include "inputview.h"
#include "inputwindow.h"
#include "message.h"
#include "tabledata.h"
#include "testregistry.h"

#include <QPointer>
#include <QtTest>

#include <memory>

using P5::InputWindow;

namespace {
// The database name is the label in lower case, so "Ort" becomes "ort"; the type and all other
// members keep the defaults of FieldDef.
P5::FieldDef textField(const QString &label)
{
    P5::FieldDef f;
    f.fieldname = label;
    f.dbname = label.toLower();
    return f;
}
} // namespace

// The tests share one database, built once in initTestCase, and check each result over a
// connection of their own, apart from the one the window opens. The table keeps its rows from one
// test to the next.
class TestProcedureCall : public QObject
{
    Q_OBJECT

private:
    // Empty until initTestCase sets it; connect() and makeWindow() both read it, so window and
    // checks meet in the same database.
    QString m_database;
    // Texts of the message boxes shown since init(), oldest first.
    QStringList m_messages;

    // Returns an open connection owned by the caller, or null when the driver cannot be created or
    // the database does not open. Inside this class the name hides QObject::connect.
    std::unique_ptr<P5::Database> connect()
    {
        std::unique_ptr<P5::Database> db(P5::createDatabase(QStringLiteral("firebird"), m_database,
                                                            FbTest::host(), FbTest::user(),
                                                            FbTest::password()));
        if (db && !db->open(false))
            db.reset();
        return db;
    }

    // A form of two titles with two fields each, its record filled with the values.
    QPointer<InputWindow> makeWindow(const QStringList &values)
    {
        auto *view = new P5::InputView;
        auto *ds = new P5::DataStruct;
        ds->addTitle({textField(QStringLiteral("Name")), textField(QStringLiteral("Ort"))}, QStringLiteral("Person"));
        ds->addTitle({textField(QStringLiteral("Betrag")), textField(QStringLiteral("Notiz"))}, QStringLiteral("Rechnung"));
        view->setDataStruct(ds);
        auto *data = new P5::TableData;
        // One flat record covers both titles, so "Betrag", the first field of the second title, is
        // column 2.
        data->appendValues(values);
        view->setTableData(data, true);
        auto *window = new InputWindow(view);
        window->setConnection(QStringLiteral("firebird"), m_database, FbTest::host(), FbTest::user(),
                              FbTest::password());
        return window;
    }

    // Reads over a new connection, which in Firebird sees only committed rows, so a match also
    // shows that the window's call was committed. A failure comes back as a row holding a text,
    // which then shows up in the comparison.
    QList<QStringList> storedRows()
    {
        auto db = connect();
        if (!db || !db->exec(QStringLiteral("SELECT NAME, ORT, BETRAG, NOTIZ FROM FORM_WERTE ORDER BY NR")))
            return {{QStringLiteral("select failed")}};
        return db->resultRows();
    }

private slots:
    void initTestCase()
    {
        QString why;
        // A skip here, in initTestCase, skips every test of the class.
        if (!FbTest::serverAvailable(&why))
            QSKIP(qPrintable(why));
        m_database = FbTest::newDatabasePath(QStringLiteral("formprocedure"));
        auto db = connect();
        QVERIFY(db);
        QVERIFY2(db->exec(QStringLiteral("CREATE TABLE FORM_WERTE (NR INTEGER NOT NULL PRIMARY KEY, "
                                         "NAME VARCHAR(200), ORT VARCHAR(200), BETRAG VARCHAR(20), "
                                         "NOTIZ VARCHAR(200))")),
                 qPrintable(db->lastError()));
        QVERIFY2(db->exec(QStringLiteral("CREATE GENERATOR GEN_FORM_WERTE")), qPrintable(db->lastError()));
        // Created last, because its body names the table and the generator. The caller passes only
        // the four values; NR comes from the generator, so sorting by NR gives the order of the
        // calls.
        QVERIFY2(db->exec(QStringLiteral(
                     "CREATE PROCEDURE SET_OPTIONS (P1 VARCHAR(200), P2 VARCHAR(200), P3 VARCHAR(20), "
                     "P4 VARCHAR(200)) AS BEGIN INSERT INTO FORM_WERTE (NR, NAME, ORT, BETRAG, NOTIZ) "
                     "VALUES (GEN_ID(GEN_FORM_WERTE, 1), :P1, :P2, :P3, :P4); END")),
                 qPrintable(db->lastError()));
    }

    void init()
    {
        m_messages.clear();
        // Every box is noted and closed at once, so the run never waits for somebody to press a
        // button.
        P5::Message::setShowHook([this](P5::Message *box) {
            m_messages << box->text();
            box->close();
        });
    }

    void cleanup()
    {
        // The hook captures this test object and must not stay behind; cleanup() runs after a
        // failed test too.
        P5::Message::setShowHook({});
    }

    void valuesArriveAsTyped()
    {
        // Pasted into SQL text, the first value would end its literal after the O, and the last
        // would shrink or break. "12.50" keeps its zero because the column is text.
        const QStringList values{QStringLiteral("O'Brien"), QStringLiteral("Zürich'); DROP TABLE FORM_WERTE; --"),
                                 QStringLiteral("12.50"), QStringLiteral("''")};
        QPointer<InputWindow> window = makeWindow(values);
        // The blanks around the name are deliberate: the call has to work in spite of them.
        window->inputView()->setUpdateProcedure(QStringLiteral(" SET_OPTIONS "));
        window->saveData_procedure_update();
        // Checked before the rows, so that a refused call shows its own error text.
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
        // Expects exactly one row, so this test needs the table still empty; Qt Test runs the
        // slots in the order of declaration.
        QCOMPARE(storedRows(), QList<QStringList>{values});
        delete window;
    }

    void failuresAreReported()
    {
        // Counted rather than fixed, since it depends on whether valuesArriveAsTyped ran before.
        const int before = storedRows().size();
        QPointer<InputWindow> window = makeWindow({QStringLiteral("a"), QStringLiteral("b"),
                                                   QStringLiteral("c"), QStringLiteral("d")});
        // No procedure name: nothing happens at all.
        window->saveData_procedure_update();
        QVERIFY(m_messages.isEmpty());

        // A name that is no identifier never reaches the database.
        QVERIFY(!window->saveWithProcedure(QStringLiteral("SET_OPTIONS ('x','y','z','w'); --")));
        // The list is not cleared between the steps, so the expected size grows by one with each
        // failure; QTRY_COMPARE keeps the event loop running until the box has appeared.
        QTRY_COMPARE(m_messages.size(), 1);

        // A procedure the database does not know.
        QVERIFY(!window->saveWithProcedure(QStringLiteral("GIBT_ES_NICHT")));
        QTRY_COMPARE(m_messages.size(), 2);

        // Too long for the column: the database refuses, the window says so.
        window->inputView()->tableData()->setValue(0, 2, QString(40, QLatin1Char('9')));
        QVERIFY(!window->saveWithProcedure(QStringLiteral("SET_OPTIONS")));
        QTRY_COMPARE(m_messages.size(), 3);
        // The refused call must not leave a row behind.
        QCOMPARE(storedRows().size(), before);

        // An unknown driver.
        window->setConnection(QStringLiteral("keiner"), m_database, QString(), QString(), QString());
        QVERIFY(!window->saveWithProcedure(QStringLiteral("SET_OPTIONS")));
        QTRY_COMPARE(m_messages.size(), 4);
        delete window;
    }
};

VESK_TEST(TestProcedureCall)
#include "tst_procedurecall.moc"
