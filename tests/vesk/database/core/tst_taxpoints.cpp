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
        // KVG: an old closed value, and two open rows as an older version saved them: the one
        // that started last decides from its start, whatever the numbers say (nr 1 comes first).
        const QList<QVariantList> kvg = {{"0.89", "00000000", "20171231", 3},
                                         {"0.95", "20180101", "99999999", 1},
                                         {"0.92", "20200101", "99999999", 2}};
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
        QTest::newRow("first day of the open value") << "20180101" << "KVG" << "0.95";
        QTest::newRow("dotted, list in lower case") << "31.12.2019" << "kvg" << "0.95";
        QTest::newRow("the later start wins, not the lower nr") << "1.1.2020" << "KVG" << "0.92";
        QTest::newRow("empty date is today") << "" << "KVG" << "0.92";
        QTest::newRow("physio in range") << "15.06.2020" << "Physiotherapie" << "1.05";
        // The practice keeps a physiotherapy list: a day it leaves out has no value, not 1.00.
        QTest::newRow("physio out of range") << "15.06.2021" << "Physiotherapie" << "";
        QTest::newRow("UVG row without value") << "20200101" << "UVG" << "1.070";
        QTest::newRow("IVG without table") << "20200101" << "IVG" << "1.080";
        QTest::newRow("MVG without table") << "20200101" << "MVG" << "1.090";
        QTest::newRow("Labor without table") << "20200101" << "Labor" << "1.00";
        // A list the practice keeps no values of and that has no default: no value is invented.
        QTest::newRow("VVG without table") << "20200101" << "VVG" << "";
        QTest::newRow("not a table name") << "20200101" << "kvg_vesk; DROP TABLE tpw_kvg_vesk; --"
            << "";
        // A date that is no day lies in no period: neither the default nor today's value.
        QTest::newRow("not a date") << "gestern" << "KVG" << "";
        QTest::newRow("short year") << "31.12.25" << "KVG" << "";
    }
    void lookup()
    {
        QFETCH(QString, date);
        QFETCH(QString, list);
        QFETCH(QString, expected);
        QString error;
        QCOMPARE(taxPointValue(date, list, &error), expected);
        QCOMPARE(lookupTaxPointValue(date, list, false), expected);
        QCOMPARE(error.isEmpty(), !expected.isEmpty());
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

    // The rows of a list as stored, older versions' and hand-made rows among them: the period
    // covering the day decides; a row that may cover it and cannot be read is named, never read
    // as 0, and the default never stands in for it.
    void storedRows_data()
    {
        QTest::addColumn<QString>("rows"); // wert|von|bis per row, ";" between rows, nr = position
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expected"); // "" = no value
        QTest::addColumn<QString>("named");    // in the error
        const QString split = QStringLiteral("0.93|20030101|20251231;0.89|20260101|99999999");
        QTest::newRow("closed, then open") << split << "15.12.2025" << "0.93" << "";
        QTest::newRow("the open one") << split << "20260101" << "0.89" << "";
        QTest::newRow("in reverse order") << "0.89|20260101|99999999;0.93|20030101|20251231"
                                          << "20251215" << "0.93" << "";
        // A day the practice's list leaves out is named, never priced at the default: before the
        // list's start, between two periods (a year slip in "Datum bis"), after a closed end.
        QTest::newRow("before every period") << split << "20021231" << "" << "bis 31.12.2002";
        QTest::newRow("list starting later") << "0.95|20250701|99999999" << "15.06.2025" << ""
                                             << "kein Wert bis 30.06.2025";
        QTest::newRow("year slip between periods") << "0.93|20030101|20241231;0.89|20260101|99999999"
                                                   << "15.06.2025" << ""
                                                   << "vom 01.01.2025 bis 31.12.2025";
        QTest::newRow("one day between periods") << "0.93|20030101|20251231;0.89|20260102|99999999"
                                                 << "01.01.2026" << "" << "vom 01.01.2026 bis 01.01.2026";
        QTest::newRow("after a closed last period") << "0.90|20200101|20261231" << "05.01.2027" << ""
                                                    << "ab 01.01.2027";
        QTest::newRow("the day after the gap is priced")
            << "0.93|20030101|20241231;0.89|20260101|99999999" << "01.01.2026" << "0.89" << "";
        // Rows without a value: the practice keeps no list; VVG has no default to stand in.
        QTest::newRow("no row with a value: no default") << "|20030101|99999999" << "15.06.2025" << ""
                                                        << "Für die Liste VVG ist kein Taxpunktwert eingetragen";
        // "0" as the end is shown by the list as an open end, and priced so.
        QTest::newRow("end 0 is open") << "0.93|20030101|0" << "20251215" << "0.93" << "";
        QTest::newRow("short year kept by an older version")
            << "0.93|20030101|31.12.25;0.89|1.1.26|99999999" << "20251215" << "" << "31.12.25";
        QTest::newRow("letter O") << "O.89|20030101|99999999" << "20251215" << "" << "O.89";
        QTest::newRow("currency") << "CHF 0.89|20030101|99999999" << "20251215" << "" << "CHF 0.89";
        QTest::newRow("point forgotten") << "092|20030101|99999999" << "20251215" << "" << "092";
        QTest::newRow("point slipped right") << "09.2|20030101|99999999" << "20251215" << "" << "'09.2' ist als Taxpunktwert zu gross";
        QTest::newRow("point slipped left") << "0.092|20030101|99999999" << "20251215" << "" << "'0.092' ist als Taxpunktwert zu klein";
        QTest::newRow("negative") << "-0.89|20030101|99999999" << "20251215" << "" << "-0.89";
        QTest::newRow("zero") << "0|20030101|99999999" << "20251215" << "" << "grösser als 0";
        QTest::newRow("letter in a year") << "0.93|20030101|2O251231" << "20251215" << "" << "2O251231";
        QTest::newRow("start-less as stored before") << "0.95|99999999|99999999;0.92|20200101|99999999"
                                                     << "20270101" << "" << "kein Datum 'von'";
        QTest::newRow("reversed") << "0.95|20270101|20261231" << "20270101" << "" << "endet vor";
        QTest::newRow("unreadable value outside the day")
            << "O.89|20100101|20111231;0.92|20120101|99999999" << "20251215" << "0.92" << "";
        QTest::newRow("same start, two values") << "0.92|20200101|99999999;0.95|20200101|99999999"
                                                << "20251215" << "" << "0.92 und 0.95";
        QTest::newRow("later open start wins") << "0.92|20200101|99999999;0.95|20270101|99999999"
                                               << "20270101" << "0.95" << "";
    }
    void storedRows()
    {
        QFETCH(QString, rows);
        QFETCH(QString, date);
        QFETCH(QString, expected);
        QFETCH(QString, named);
        PSQLiteDatabase db(m_folder.file(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        db.exec(QStringLiteral("DROP TABLE IF EXISTS tpw_vvg_vesk;"));
        db.exec(createTableSql(QStringLiteral("tpw_vvg_vesk")));
        const QStringList list = rows.split(QLatin1Char(';'));
        for (int i = 0; i < list.size(); ++i) {
            const QStringList f = list.at(i).split(QLatin1Char('|'));
            db.exec(QStringLiteral("INSERT INTO tpw_vvg_vesk (wert,datum_von,datum_bis,nr) VALUES (?,?,?,?);"),
                    {f.at(0), f.at(1), f.at(2), i + 1});
            QCOMPARE(db.lastError(), QString());
        }
        db.close();
        QString error;
        const QString value = taxPointValue(date, QStringLiteral("VVG"), &error);
        QCOMPARE(value, expected);
        QCOMPARE(value.isNull(), expected.isEmpty());
        if (!named.isEmpty())
            QVERIFY2(error.contains(named), qPrintable(error));
        else
            QVERIFY2(error.isEmpty(), qPrintable(error));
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

    // rwerte could not be read at start (its ten lines empty): a list priced from its default
    // gets no value, neither the built-in one nor any other; a list the practice keeps is priced.
    void unreadableBillingValuesGiveNoDefault()
    {
        billingValues = QStringList();
        for (int i = 0; i < 10; ++i)
            billingValues << QString();
        QString error;
        const QString value = taxPointValue(QStringLiteral("20200101"), QStringLiteral("IVG"), &error);
        QVERIFY2(value.isNull(), qPrintable(value));
        QVERIFY2(error.contains(QStringLiteral("'rwerte'")), qPrintable(error));
        QCOMPARE(taxPointValue(QStringLiteral("20171231"), QStringLiteral("KVG")), QStringLiteral("0.89"));
        QCOMPARE(defaultTaxPointValue(QStringLiteral("Labor")), QStringLiteral("1.00"));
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
