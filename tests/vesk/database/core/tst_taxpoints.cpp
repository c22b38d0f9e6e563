// Tax-point values by date and list from a real practice database, and the defaults behind them.
#include "taxpoints.h"

#include "messagesink.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDate>
#include <QtTest>

class TestTaxPoints : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        PSQLiteDatabase db(m_folder.file(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        for (const char *table : {"tpw_kvg_vesk", "tpw_uvg_vesk", "tpw_physiotherapie_vesk"}) {
            db.exec(createTableSql(QLatin1String(table)));
            QCOMPARE(db.lastError(), QString());
        }
        // KVG: an old closed value, and from 2018 two overlapping open rows of which nr 2 wins
        // (nr 10 is inserted first and sorts after 2 only as a number).
        const QList<QVariantList> kvg = {{"0.89", "00000000", "20171231", 1},
                                         {"0.95", "20180101", "99999999", 10},
                                         {"0.92", "20180101", "99999999", 2}};
        for (const QVariantList &row : kvg)
            db.exec(QStringLiteral(
                        "INSERT INTO tpw_kvg_vesk (wert,datum_von,datum_bis,nr) VALUES (?,?,?,?);"),
                    row);
        db.exec(QStringLiteral("INSERT INTO tpw_physiotherapie_vesk (wert,datum_von,datum_bis,nr) "
                               "VALUES (?,?,?,?);"),
                {"1.05", "20200101", "20201231", 1});
        // A row without a value is no tax-point value.
        db.exec(QStringLiteral(
                    "INSERT INTO tpw_uvg_vesk (wert,datum_von,datum_bis,nr) VALUES (?,?,?,?);"),
                {"", "00000000", "99999999", 1});
        QCOMPARE(db.lastError(), QString());
        db.close();
    }

    void init()
    {
        m_savedFolder = programFolder();
        m_savedSettings = connectionSettings;
        m_savedBilling = billingValues;
        setProgramFolder(m_folder.path());
        connectionSettings = ConnectionSettings();
        connectionSettings.databaseFile = QStringLiteral("praxis.db");
        // Distinct from the built-in defaults, so the source of a fallback shows.
        billingValues = QStringList{"0.800", "0.930", "0.000", "0.000", "0.000",
                                    "0.000", "0.000", "1.070", "1.080", "1.090"};
        m_notices.clear();
        m_savedSink = Messages::setSink([this](const Messages::Notice &n) { m_notices << n.text; });
    }
    void cleanup()
    {
        Messages::setSink(m_savedSink);
        setProgramFolder(m_savedFolder);
        connectionSettings = m_savedSettings;
        billingValues = m_savedBilling;
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("expected");
        QTest::newRow("old value") << "15.06.2017" << "KVG" << "0.89";
        QTest::newRow("last day of the old value") << "20171231" << "KVG" << "0.89";
        QTest::newRow("first day of the new value") << "20180101" << "KVG" << "0.92";
        QTest::newRow("dotted, list in lower case") << "01.01.2018" << "kvg" << "0.92";
        QTest::newRow("empty date is today") << "" << "KVG" << "0.92";
        QTest::newRow("physio in range") << "15.06.2020" << "Physiotherapie" << "1.05";
        QTest::newRow("physio out of range") << "15.06.2021" << "Physiotherapie" << "1.00";
        QTest::newRow("UVG row without value") << "20200101" << "UVG" << "1.070";
        QTest::newRow("IVG without table") << "20200101" << "IVG" << "1.080";
        QTest::newRow("MVG without table") << "20200101" << "MVG" << "1.090";
        QTest::newRow("Labor without table") << "20200101" << "Labor" << "1.00";
        QTest::newRow("VVG without table") << "20200101" << "VVG" << "1.00";
        QTest::newRow("not a table name") << "20200101" << "kvg_vesk; DROP TABLE tpw_kvg_vesk; --"
            << "1.00";
        QTest::newRow("not a date") << "gestern" << "KVG" << "0.930";
    }
    void lookup()
    {
        QFETCH(QString, date);
        QFETCH(QString, list);
        QFETCH(QString, expected);
        QCOMPARE(taxPointValue(date, list), expected);
        QCOMPARE(lookupTaxPointValue(date, list, false), expected);
        QVERIFY(m_notices.isEmpty());
    }

    void currentDateMeansKvgToday()
    {
        QCOMPARE(lookupTaxPointValue(QStringLiteral("15.06.2017"), QStringLiteral("Physiotherapie"),
                                     true),
                 QStringLiteral("0.92"));
        // The table survived the hostile list name of the table above.
        QCOMPARE(taxPointValue(QStringLiteral("20171231"), QStringLiteral("KVG")),
                 QStringLiteral("0.89"));
    }

    // Another workstation holds the database beyond the wait: the stored value cannot be read, and
    // the built-in one (another amount) is not taken in its place.
    void lockedDatabaseGivesNoValue()
    {
        PSQLiteDatabase other(m_folder.file(QStringLiteral("praxis.db")));
        QVERIFY(other.open());
        other.exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        QCOMPARE(other.lastError(), QString());
        QString error;
        const QString value = taxPointValue(QStringLiteral("15.06.2017"), QStringLiteral("KVG"), &error);
        other.exec(QStringLiteral("ROLLBACK;"));
        QVERIFY2(value.isNull(), qPrintable(value));
        QVERIFY2(error.startsWith(QStringLiteral("Der Taxpunktwert (KVG) konnte nicht gelesen werden")),
                 qPrintable(error));
        QCOMPARE(taxPointValue(QStringLiteral("15.06.2017"), QStringLiteral("KVG"), &error),
                 QStringLiteral("0.89"));
    }

    void withoutDatabaseTheDefaultsApply_data()
    {
        QTest::addColumn<bool>("billingLoaded");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("expected");
        QTest::newRow("KVG from rwerte") << true << "KVG" << "0.930";
        QTest::newRow("KVG built in") << false << "KVG" << "0.97";
        QTest::newRow("UVG built in") << false << "UVG" << "1.00";
        QTest::newRow("Labor") << true << "Labor" << "1.00";
    }
    void withoutDatabaseTheDefaultsApply()
    {
        QFETCH(bool, billingLoaded);
        QFETCH(QString, list);
        QFETCH(QString, expected);
        if (!billingLoaded)
            billingValues.clear();
        connectionSettings.driver = QStringLiteral("QIBASE");
        QCOMPARE(taxPointValue(QStringLiteral("20180101"), list), expected);
        QCOMPARE(m_notices,
                 QStringList({QStringLiteral(" Datenbankverbindung nicht hergestellt! ")}));
    }

private:
    TestSupport::TempProgramFolder m_folder;
    QString m_savedFolder;
    ConnectionSettings m_savedSettings;
    QStringList m_savedBilling;
    Messages::Sink m_savedSink;
    QStringList m_notices;
};

VESK_TEST(TestTaxPoints)
#include "tst_taxpoints.moc"
