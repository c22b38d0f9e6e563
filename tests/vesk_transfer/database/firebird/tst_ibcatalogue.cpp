// The Firebird catalogue queries on a database with tables, views, procedures, triggers,
// generators and domains; the rebuilt definitions are run on a second database to show they hold.
#include "fbtestserver.h"
#include "ibdatabase.h"
#include "testregistry.h"

#include <QtTest>

#include <memory>

using P5::ColumnInfo;
using P5::IBDataBase;

namespace {

// Builds one Firebird database from these statements and checks what IBDataBase reads back from
// the catalogue: name lists, source texts and column records. The statements run in this order
// because later ones use earlier objects, such as KUNDE its domains and the triggers their tables.
// The tests share that database and only read it, so they do not depend on each other. The last
// one turns what was read into statements again, with createTable for the tables, runs them on a
// second database and compares both.
const char *const schema[] = {
    "CREATE DOMAIN BETRAG AS NUMERIC(9,2) NOT NULL",
    "CREATE DOMAIN NAME40 AS VARCHAR(40)",
    "CREATE DOMAIN ANZAHL AS INTEGER DEFAULT 1 CHECK (VALUE > 0)",
    "CREATE DOMAIN NOTIZ AS BLOB SUB_TYPE TEXT",
    "CREATE GENERATOR GEN_RECHNUNG",
    "CREATE TABLE KUNDE (NR INTEGER NOT NULL, FILIALE SMALLINT NOT NULL, NAME NAME40, "
    "KURZ CHAR(10) NOT NULL, SALDO NUMERIC(15,2), OFFEN BETRAG, MENGE ANZAHL, BEMERKUNG NOTIZ, "
    "PRIMARY KEY (FILIALE, NR))",
    "CREATE TABLE RECHNUNG (ID INTEGER NOT NULL PRIMARY KEY, KUNDE_NR INTEGER, TOTAL DOUBLE PRECISION)",
    "CREATE VIEW V_KUNDE (NR, NAME) AS SELECT NR, NAME FROM KUNDE",
    "CREATE TRIGGER TRG_RECHNUNG_ID FOR RECHNUNG ACTIVE BEFORE INSERT POSITION 0 AS "
    "BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_RECHNUNG, 1); END",
    "CREATE TRIGGER TRG_KUNDE_UPD FOR KUNDE INACTIVE BEFORE UPDATE POSITION 5 AS "
    "BEGIN NEW.NAME = UPPER(NEW.NAME); END",
    "CREATE TRIGGER TRG_KUNDE_ALL FOR KUNDE ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 1 AS "
    "BEGIN END",
    "CREATE PROCEDURE SUMME_KUNDE (KNR INTEGER, FAKTOR INTEGER) RETURNS (TOTAL DOUBLE PRECISION) AS "
    "DECLARE VARIABLE X INTEGER; BEGIN X = FAKTOR; "
    "SELECT SUM(TOTAL) * :X FROM RECHNUNG WHERE KUNDE_NR = :KNR INTO :TOTAL; SUSPEND; END",
    "CREATE EXCEPTION KEIN_KUNDE 'Kunde fehlt'",
    "CREATE ROLE BUCHHALTUNG",
};

// CREATE TABLE from the column records, as far as they describe a column.
QString createTable(const QString &table, const QList<ColumnInfo> &columns, const QStringList &key)
{
    QStringList parts;
    for (const ColumnInfo &c : columns) {
        // The order of the cases matters. A domain the user named is used as it is, because it
        // brings its own type, default and check: MENGE becomes "MENGE ANZAHL". Names starting
        // with RDB$ are made by Firebird for columns declared with a plain type, so those are
        // spelled out: SALDO becomes NUMERIC(15,2) from precision and scale, KURZ becomes CHAR(10)
        // from its length, and a column with neither keeps the bare type.
        QString type;
        if (!c.domain.startsWith(QLatin1String("RDB$")))
            type = c.domain;
        else if (!c.numericKind.isEmpty())
            type = c.numericKind + QLatin1Char('(') + c.precision + QLatin1Char(',') + c.scale + QLatin1Char(')');
        else if (!c.length.isEmpty())
            type = c.type + QLatin1Char('(') + c.length + QLatin1Char(')');
        else
            type = c.type;
        // The record holds the text "not null" or nothing, so being filled is what counts.
        parts << c.name + QLatin1Char(' ') + type + (c.notNull.isEmpty() ? QString() : QStringLiteral(" NOT NULL"));
    }
    // Written as a clause of its own, because a key over several columns cannot be attached to one
    // column: KUNDE gets PRIMARY KEY (FILIALE, NR).
    if (!key.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + parts.join(QStringLiteral(", "))
           + QLatin1Char(')');
}

} // namespace

class IBCatalogueTest : public QObject
{
    Q_OBJECT

private:
    // Opened and filled in initTestCase and closed in cleanupTestCase; the tests in between rely
    // on its schema staying unchanged.
    std::unique_ptr<IBDataBase> m_db;

    // The caller has to open the result. The stem must differ between databases of this program,
    // since the embedded path is made of the stem alone, without the counter that newDatabasePath
    // adds.
    std::unique_ptr<IBDataBase> newDatabase(const QString &stem)
    {
        QString why;
        if (FbTest::serverAvailable(&why))
            return std::make_unique<IBDataBase>(FbTest::newDatabasePath(stem), FbTest::host(),
                                                FbTest::user(), FbTest::password(), 0);
        // Without the server the catalogue still runs on an embedded database.
        return std::make_unique<IBDataBase>(FbTest::embeddedFolder() + QLatin1Char('/') + stem
                                                + QStringLiteral(".fdb"),
                                            QString(), FbTest::user(), QString(), 0);
    }

private slots:
    void initTestCase()
    {
        // Called for its effect, the lock folder, which has to be set before the embedded engine
        // is first used.
        FbTest::embeddedFolder();
        m_db = newDatabase(QStringLiteral("catalogue"));
        QVERIFY2(m_db->open(), qPrintable(m_db->lastError()));
        // A failing statement is printed as the message. Qt Test then skips the test slots, as
        // they would have no complete schema to read.
        for (const char *statement : schema)
            QVERIFY2(m_db->exec(QString::fromUtf8(statement)), statement);
    }

    void cleanupTestCase()
    {
        // The pointer is still null if the setup ended before a database was made.
        if (m_db)
            m_db->close();
    }

    void nameLists()
    {
        QStringList tables = m_db->tables();
        // Sorted here, so the test does not rely on the order of tables(). The triggers and
        // domains below are compared as they come, so those lists must arrive in order of name.
        tables.sort();
        QCOMPARE(tables, (QStringList{QStringLiteral("KUNDE"), QStringLiteral("RECHNUNG")}));
        // The view appears here and not among the tables above, although both are relations to
        // Firebird.
        QCOMPARE(m_db->views(), QStringList{QStringLiteral("V_KUNDE")});
        // Only membership is checked, here and for the roles, so further names in these lists do
        // no harm.
        QVERIFY(m_db->procedures().contains(QStringLiteral("SUMME_KUNDE")));
        QCOMPARE(m_db->triggers(), (QStringList{QStringLiteral("TRG_KUNDE_ALL"), QStringLiteral("TRG_KUNDE_UPD"),
                                                QStringLiteral("TRG_RECHNUNG_ID")}));
        QCOMPARE(m_db->generators(), QStringList{QStringLiteral("GEN_RECHNUNG")});
        QCOMPARE(m_db->exceptions(), QStringList{QStringLiteral("KEIN_KUNDE")});
        QVERIFY(m_db->roles().contains(QStringLiteral("BUCHHALTUNG")));
        QVERIFY(m_db->functions().isEmpty());
        // Only the user's domains: neither the generated RDB$ ones nor Firebird's own.
        QCOMPARE(m_db->domains(), (QStringList{QStringLiteral("ANZAHL"), QStringLiteral("BETRAG"),
                                               QStringLiteral("NAME40"), QStringLiteral("NOTIZ")}));
        // The flag chooses between input parameters (true) and returned ones (false). KNR before
        // FAKTOR is the declared order, not the alphabetical one.
        QCOMPARE(m_db->procedureParameters(QStringLiteral("SUMME_KUNDE"), true),
                 (QStringList{QStringLiteral("KNR"), QStringLiteral("FAKTOR")}));
        QCOMPARE(m_db->procedureParameters(QStringLiteral("SUMME_KUNDE"), false),
                 QStringList{QStringLiteral("TOTAL")});
        // Key columns in key order, found also for a table name in lower case.
        QCOMPARE(m_db->primaryKey(QStringLiteral("kunde")),
                 (QStringList{QStringLiteral("FILIALE"), QStringLiteral("NR")}));
    }

    void sources()
    {
        // The schema has no generator of this name, so the text is built from the name alone
        // without asking whether it exists.
        QCOMPARE(m_db->generatorSource(QStringLiteral("GEN_ID")), QStringLiteral("CREATE GENERATOR GEN_ID;\n"));
        // Blanks and line breaks are part of the expected text, including the two blanks after AS;
        // a change in the layout has to be made here too.
        QCOMPARE(m_db->domainSource(QStringLiteral("BETRAG")),
                 QStringLiteral("CREATE DOMAIN BETRAG\n AS  NUMERIC(9,2)\n NOT NULL\n;"));
        QCOMPARE(m_db->domainSource(QStringLiteral("NAME40")),
                 QStringLiteral("CREATE DOMAIN NAME40\n AS  VARCHAR(40)\n;"));
        // The default has to stand before the check, the order in which CREATE DOMAIN accepts
        // them.
        QCOMPARE(m_db->domainSource(QStringLiteral("ANZAHL")),
                 QStringLiteral("CREATE DOMAIN ANZAHL\n AS  INTEGER\n DEFAULT 1\n CHECK (VALUE > 0)\n;"));
        QCOMPARE(m_db->domainSource(QStringLiteral("NOTIZ")), QStringLiteral("CREATE DOMAIN NOTIZ\n AS  BLOB\n;"));
        // The heading is put together from catalogue values, while the text from AS onwards is the
        // stored source.
        QCOMPARE(m_db->triggerSource(QStringLiteral("TRG_KUNDE_UPD")),
                 QStringLiteral("CREATE TRIGGER TRG_KUNDE_UPD FOR KUNDE INACTIVE\nBEFORE UPDATE POSITION 5\n"
                                "AS BEGIN NEW.NAME = UPPER(NEW.NAME); END\n;"));
        QCOMPARE(m_db->triggerSource(QStringLiteral("TRG_KUNDE_ALL")).section(QLatin1Char('\n'), 0, 1),
                 QStringLiteral("CREATE TRIGGER TRG_KUNDE_ALL FOR KUNDE ACTIVE\nBEFORE INSERT OR UPDATE OR DELETE POSITION 1"));
        QVERIFY(m_db->procedureSource(QStringLiteral("SUMME_KUNDE")).endsWith(QStringLiteral("END\n;")));
        // Unknown names and names with an apostrophe find nothing and break nothing.
        QCOMPARE(m_db->procedureSource(QStringLiteral("FEHLT")), QString());
        QCOMPARE(m_db->triggerSource(QStringLiteral("O'NEIL")), QString());
        QCOMPARE(m_db->domainSource(QStringLiteral("x' OR '1'='1")), QString());
        QVERIFY(m_db->tableStructure(QStringLiteral("KUNDE' OR ''='")).isEmpty());
    }

    void triggerTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << QStringLiteral("BEFORE INSERT");
        QTest::newRow("2") << 2 << QStringLiteral("AFTER INSERT");
        QTest::newRow("3") << 3 << QStringLiteral("BEFORE UPDATE");
        QTest::newRow("6") << 6 << QStringLiteral("AFTER DELETE");
        // Firebird packs the events into type + 1: the lowest bit is 0 for BEFORE and 1 for AFTER,
        // and each pair of bits above it names an event, 1 insert, 2 update, 3 delete. 17 + 1 = 18
        // is binary 10010: BEFORE, then 01 for insert and 10 for update.
        QTest::newRow("17") << 17 << QStringLiteral("BEFORE INSERT OR UPDATE");
        // 113 + 1 = 114 is binary 1110010, so the pairs from the right are 01, 10 and 11: insert,
        // update and delete.
        QTest::newRow("113") << 113 << QStringLiteral("BEFORE INSERT OR UPDATE OR DELETE");
        // 8192 + 1 has the lowest bit set and no event in the next three pairs, so only "AFTER "
        // with its blank is left.
        QTest::newRow("database trigger") << 8192 << QStringLiteral("AFTER ");
    }

    void triggerTypes()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QCOMPARE(IBDataBase::triggerTypeText(type), text);
    }

    void tableStructure()
    {
        // Asked for in lower case although the catalogue stores KUNDE. The columns come in
        // declared order, so index 3 is KURZ, 4 SALDO, 5 OFFEN, 6 MENGE and 7 BEMERKUNG.
        const QList<ColumnInfo> columns = m_db->tableStructure(QStringLiteral("kunde"));
        QCOMPARE(columns.size(), 8);
        const ColumnInfo &kurz = columns.at(3);
        QCOMPARE(kurz.name, QStringLiteral("KURZ"));
        QCOMPARE(kurz.type, QStringLiteral("CHAR"));
        QCOMPARE(kurz.numericKind, QString());
        QCOMPARE(kurz.length, QStringLiteral("10"));
        // The scale is filled even for text, so it cannot tell a numeric column from others;
        // createTable asks numericKind for that.
        QCOMPARE(kurz.scale, QStringLiteral("0"));
        QCOMPARE(kurz.precision, QString());
        QCOMPARE(kurz.notNull, QStringLiteral("not null"));
        QVERIFY(kurz.domain.startsWith(QStringLiteral("RDB$")));
        const ColumnInfo &saldo = columns.at(4);
        QCOMPARE(saldo.type, QStringLiteral("NUMERIC"));
        QCOMPARE(saldo.numericKind, QStringLiteral("NUMERIC"));
        // A numeric column leaves the length empty and describes its size by precision and scale
        // instead.
        QCOMPARE(saldo.length, QString());
        // Firebird's catalogue keeps the scale as a negative number, -2 for this column; the
        // record gives it as written in the declaration.
        QCOMPARE(saldo.scale, QStringLiteral("2"));
        QCOMPARE(saldo.precision, QStringLiteral("15"));
        QCOMPARE(saldo.notNull, QString());
        QCOMPARE(columns.at(5).domain, QStringLiteral("BETRAG"));
        // MENGE has no default of its own; this one comes from its domain ANZAHL.
        QCOMPARE(columns.at(6).defaultSource, QStringLiteral("DEFAULT 1"));
        QCOMPARE(columns.at(7).type, QStringLiteral("BLOB"));
        QVERIFY(m_db->tableStructure(QStringLiteral("FEHLT")).isEmpty());
    }

    void rebuiltDefinitionsRunOnASecondDatabase()
    {
        std::unique_ptr<IBDataBase> copy = newDatabase(QStringLiteral("rebuilt"));
        QVERIFY2(copy->open(), qPrintable(copy->lastError()));

        // Collected in order of dependence: tables need their domains, triggers need their table
        // and the generator, and the procedure reads RECHNUNG. Another order would make the loop
        // below stop at a statement that refers to something not yet created.
        QStringList statements;
        for (const QString &d : m_db->domains())
            statements << m_db->domainSource(d);
        for (const QString &g : m_db->generators())
            statements << m_db->generatorSource(g);
        for (const QString &t : {QStringLiteral("KUNDE"), QStringLiteral("RECHNUNG")})
            statements << createTable(t, m_db->tableStructure(t), m_db->primaryKey(t));
        for (const QString &t : m_db->triggers())
            statements << m_db->triggerSource(t);
        // The stored source is the body after AS; the heading comes from the parameters.
        QString body = m_db->procedureSource(QStringLiteral("SUMME_KUNDE"));
        statements << QStringLiteral("CREATE PROCEDURE SUMME_KUNDE (KNR INTEGER, FAKTOR INTEGER) "
                                     "RETURNS (TOTAL DOUBLE PRECISION) AS\n") + body;
        // The statement and the engine's message are printed together, as a generated text cannot
        // be looked up in this source.
        for (const QString &s : statements)
            QVERIFY2(copy->exec(s), qPrintable(s + QLatin1Char('\n') + copy->lastError()));

        for (const QString &d : {QStringLiteral("BETRAG"), QStringLiteral("NAME40"), QStringLiteral("ANZAHL")})
            QCOMPARE(copy->domainSource(d), m_db->domainSource(d));
        // Comparing the texts read from both databases shows that reading and running a definition
        // changes nothing in it.
        for (const QString &t : m_db->triggers())
            QCOMPARE(copy->triggerSource(t), m_db->triggerSource(t));
        QCOMPARE(copy->procedureSource(QStringLiteral("SUMME_KUNDE")), body);
        QCOMPARE(copy->generators(), m_db->generators());
        QCOMPARE(copy->primaryKey(QStringLiteral("KUNDE")), m_db->primaryKey(QStringLiteral("KUNDE")));
        const QList<ColumnInfo> before = m_db->tableStructure(QStringLiteral("KUNDE"));
        const QList<ColumnInfo> after = copy->tableStructure(QStringLiteral("KUNDE"));
        // Checked first, so that the index below is valid in both lists. Columns are then compared
        // by position, which also requires the same column order.
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after.at(i).type, before.at(i).type);
            QCOMPARE(after.at(i).length, before.at(i).length);
            QCOMPARE(after.at(i).precision, before.at(i).precision);
            QCOMPARE(after.at(i).notNull, before.at(i).notNull);
        }

        // The rebuilt objects work: the trigger numbers, the procedure sums.
        QVERIFY(copy->exec(QStringLiteral("INSERT INTO RECHNUNG (KUNDE_NR, TOTAL) VALUES (7, 10.5)")));
        // The insert gave no ID, so the trigger fills it from GEN_RECHNUNG. A new generator starts
        // at 0 and GEN_ID adds 1 before returning, hence the 1.
        QVERIFY(copy->exec(QStringLiteral("SELECT ID FROM RECHNUNG")));
        QCOMPARE(copy->resultRows(), (QList<QStringList>{{QStringLiteral("1")}}));
        QVERIFY(copy->exec(QStringLiteral("SELECT TOTAL FROM SUMME_KUNDE(7, 2)")));
        // The one invoice of customer 7 has a total of 10.5, and the factor 2 makes it 21, which
        // is expected as text without decimals.
        QCOMPARE(copy->resultRows(), (QList<QStringList>{{QStringLiteral("21")}}));
        QVERIFY(copy->close());
    }
};

VESK_TEST(IBCatalogueTest)
#include "tst_ibcatalogue.moc"
