// The tax-point value tables on a real SQLite file: reading an unkept list writes nothing, save and reload,
// a failing save keeping the stored rows, quotes and open dates, deleting one row.
#include "psqlitedatabase.h"
#include "taxpointtable.h"
#include "testregistry.h"

#include <QtTest>

using Rows = QList<TaxPointRow>;
Q_DECLARE_METATYPE(TaxPointRow)

class TstTaxPointTable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PSQLiteDatabase> m_db;

    Rows load(const QString &law)
    {
        Rows rows;
        QString error;
        [&] { QVERIFY2(TaxPointTable::load(m_db.get(), law, &rows, &error), qPrintable(error)); }();
        return rows;
    }

    // The list kept with its default row, as a save of the unkept row stores it.
    Rows kept(const QString &law)
    {
        [&] { QVERIFY(TaxPointTable::save(m_db.get(), law, {TaxPointTable::unkeptRow(law)}).ok); }();
        return load(law);
    }

private slots:
    void init()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("p.db")));
        m_db = std::make_unique<PSQLiteDatabase>(m_dir.filePath(QStringLiteral("p.db")));
        QVERIFY(m_db->open());
    }
    void cleanup() { m_db.reset(); }

    // Reading a list the practice does not keep writes nothing (no table, no row); the row it is
    // priced with is offered unstored, and a list without a default offers none.
    void readingWritesNothing()
    {
        QCOMPARE(load(QStringLiteral("KVG")), Rows{});
        QCOMPARE(load(QStringLiteral("Labor")), Rows{});
        QVERIFY(!m_db->tableExists(QStringLiteral("tpw_kvg_vesk")));
        QVERIFY(!m_db->tableExists(QStringLiteral("tpw_labor_vesk")));
        m_db->exec(QStringLiteral("CREATE TABLE tpw_uvg_vesk (wert CHAR(10), datum_von CHAR(8), "
                                  "datum_bis CHAR(8), nr INTEGER);"));
        QCOMPARE(load(QStringLiteral("UVG")), Rows{});
        m_db->exec(QStringLiteral("SELECT COUNT(*) FROM tpw_uvg_vesk;"));
        QCOMPARE(m_db->rows().value(0).value(0), QStringLiteral("0"));
        QCOMPARE(TaxPointTable::unkeptRow(QStringLiteral("KVG")), (TaxPointRow{"0.97", "01.01.2003", "", ""}));
        QCOMPARE(TaxPointTable::unkeptRow(QStringLiteral("Labor")), (TaxPointRow{"1.00", "01.01.2003", "", ""}));
        QString why;
        QCOMPARE(TaxPointTable::unkeptRow(QStringLiteral("VVG"), &why), TaxPointRow{});
        QVERIFY2(why.contains(QStringLiteral("VVG")), qPrintable(why));
        QCOMPARE(TaxPointTable::unkeptRow(QStringLiteral("Physiotherapie")), TaxPointRow{});
        QVERIFY(TaxPointTable::tableName(QStringLiteral("kvg; DROP TABLE x")).isEmpty());
        Rows rows;
        QString error;
        QVERIFY(!TaxPointTable::load(m_db.get(), QStringLiteral("x'y"), &rows, &error));
    }

    void saveAndReload()
    {
        load(QStringLiteral("UVG"));
        const Rows before = load(QStringLiteral("UVG"));
        // A value pricing would read as 0 is refused by row and column, and nothing is written.
        Rows edited{{"0.92", "01.01.2003", "31.12.2017", "1"},
                    {"", "", "", ""},
                    {" 0.9'5 ", "01.01.2018", "", ""}};
        auto result = TaxPointTable::save(m_db.get(), QStringLiteral("UVG"), edited);
        QVERIFY(!result.ok);
        QCOMPARE(result.written, 0);
        QVERIFY2(result.refusal.startsWith(QStringLiteral("Zeile 3, Spalte 'TPW': '0.9'5' ist keine Zahl")),
                 qPrintable(result.refusal));
        QCOMPARE(load(QStringLiteral("UVG")), before);

        edited[2].value = QStringLiteral(" 0,95 ");
        result = TaxPointTable::save(m_db.get(), QStringLiteral("UVG"), edited);
        QVERIFY(result.ok);
        QCOMPARE(result.written, 2);
        // The skipped row leaves a gap in the numbers; the value is stored with its point.
        QCOMPARE(load(QStringLiteral("UVG")),
                 (Rows{{"0.92", "01.01.2003", "31.12.2017", "1"}, {"0.95", "01.01.2018", "", "3"}}));
        m_db->exec(QStringLiteral("SELECT datum_von,datum_bis FROM tpw_uvg_vesk WHERE nr = 3;"));
        QCOMPARE(m_db->rows().value(0), (QStringList{"20180101", "99999999"}));

        // A row is removed by saving the list without it; a save over rows changed meanwhile
        // writes nothing.
        const Rows stored = load(QStringLiteral("UVG"));
        QVERIFY(TaxPointTable::save(m_db.get(), QStringLiteral("UVG"), {stored.at(1)}, &stored).ok);
        const Rows after = load(QStringLiteral("UVG"));
        QCOMPARE(after, (Rows{{"0.95", "01.01.2018", "", "1"}}));
        const auto stale = TaxPointTable::save(m_db.get(), QStringLiteral("UVG"), stored, &stored);
        QVERIFY(!stale.ok);
        QVERIFY(stale.changedUnderneath);
        QCOMPARE(load(QStringLiteral("UVG")), after);
    }

    void failingSaveKeepsOldRows()
    {
        const Rows before = kept(QStringLiteral("KVG"));
        m_db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tpw_kvg_vesk WHEN NEW.wert = '0.91' "
                                  "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;"));
        QVERIFY(m_db->lastError().isEmpty());
        const auto result = TaxPointTable::save(m_db.get(), QStringLiteral("KVG"),
                                                {{"0.89", "01.01.2003", "31.12.2019", ""},
                                                 {"0.91", "01.01.2020", "", ""}});
        QVERIFY(!result.ok);
        QCOMPARE(result.written, 0);
        QVERIFY(result.error.contains(QStringLiteral("abgelehnt")));
        QCOMPARE(load(QStringLiteral("KVG")), before);
    }

    // What the list may hold: each refusal names its row and column; an open period followed by
    // a later start is offered to be closed the day before.
    void checkRows_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("refusal");   // start of the refusal; "" = none
        QTest::addColumn<QStringList>("closing"); // "row:closeOn" of each open period
        const auto row = [](const char *v, const char *from, const char *to) {
            return TaxPointRow{QString::fromUtf8(v), QString::fromUtf8(from), QString::fromUtf8(to), QString()};
        };
        const auto value = [&](const char *v) { return Rows{row(v, "01.01.2003", "")}; };
        QTest::newRow("fine") << Rows{row("0.93", "01.01.2003", "31.12.2025"), row("0,89", "01.01.2026", "")}
                              << "" << QStringList();
        QTest::newRow("point forgotten") << value("092") << "Zeile 1, Spalte 'TPW': '092' ist als Taxpunktwert zu gross"
                                         << QStringList();
        QTest::newRow("ten") << value("10.00") << "Zeile 1, Spalte 'TPW': '10.00' ist als Taxpunktwert zu gross"
                             << QStringList();
        QTest::newRow("negative") << value("-0.89") << "Zeile 1, Spalte 'TPW': '-0.89' ist kein gültiger"
                                  << QStringList();
        QTest::newRow("zero") << value("0.000") << "Zeile 1, Spalte 'TPW': '0.000' ist kein gültiger"
                              << QStringList();
        QTest::newRow("letter O") << value("O.89") << "Zeile 1, Spalte 'TPW': 'O.89' ist keine Zahl"
                                  << QStringList();
        QTest::newRow("currency") << value("CHF 0.89") << "Zeile 1, Spalte 'TPW': 'CHF 0.89' ist keine Zahl"
                                  << QStringList();
        QTest::newRow("two points") << value("0.8.9") << "Zeile 1, Spalte 'TPW': '0.8.9' ist keine Zahl"
                                    << QStringList();
        QTest::newRow("dates without a value")
            << Rows{row("0.93", "01.01.2003", "31.12.2025"), row("", "01.01.2026", "")}
            << "Zeile 2, Spalte 'TPW': Es ist kein Taxpunktwert eingetragen." << QStringList();
        QTest::newRow("start-less") << Rows{row("0.92", "01.01.2003", "31.12.2019"), row("0.95", "", "")}
                                    << "Zeile 2, Spalte 'Datum von': Es ist kein Datum" << QStringList();
        QTest::newRow("short year reaches the core")
            << Rows{row("0.93", "01.01.2003", "31.12.25")}
            << "Zeile 1, Spalte 'Datum bis': '31.12.25' ist kein gültiges Datum" << QStringList();
        QTest::newRow("letter in the year") << Rows{row("0.93", "01.01.2003", "31.12.2O25")}
                                            << "Zeile 1, Spalte 'Datum bis': '31.12.2O25'" << QStringList();
        QTest::newRow("no such day") << Rows{row("0.93", "31.02.2025", "")}
                                     << "Zeile 1, Spalte 'Datum von': '31.02.2025'" << QStringList();
        QTest::newRow("reversed") << Rows{row("0.93", "01.01.2026", "31.12.2025")}
                                  << "Zeile 1: 'Datum bis' (31.12.2025) liegt vor 'Datum von'" << QStringList();
        QTest::newRow("overlapping closed")
            << Rows{row("0.95", "01.01.2024", ""), row("0.92", "01.01.2020", "31.12.2025")}
            << "Die Zeiträume der Zeile 2 (01.01.2020 bis 31.12.2025) und der Zeile 1 (01.01.2024 bis offen)"
            << QStringList();
        QTest::newRow("same start") << Rows{row("0.92", "01.01.2020", ""), row("0.95", "01.01.2020", "")}
                                    << "Die Zeile 1 und die Zeile 2 beginnen beide am 01.01.2020" << QStringList();
        QTest::newRow("new value while the old runs open")
            << Rows{row("0.92", "01.01.2020", ""), row("0.95", "01.01.2027", "")} << ""
            << QStringList{"0:31.12.2026"};
        // A day between two periods has no value: refused by name, not left for the default.
        QTest::newRow("year slip in 'Datum bis'")
            << Rows{row("0.93", "01.01.2003", "31.12.2024"), row("0.89", "01.01.2026", "")}
            << "Zwischen der Zeile 1 (bis 31.12.2024) und der Zeile 2 (ab 01.01.2026) gilt kein "
               "Taxpunktwert: vom 01.01.2025 bis 31.12.2025" << QStringList();
        QTest::newRow("one day left out")
            << Rows{row("0.89", "02.01.2026", ""), row("0.93", "01.01.2003", "31.12.2025")}
            << "Zwischen der Zeile 2 (bis 31.12.2025) und der Zeile 1 (ab 02.01.2026) gilt kein "
               "Taxpunktwert: vom 01.01.2026 bis 01.01.2026" << QStringList();
        // A temporary value typed into an open list: closing the open one at its start would
        // leave no value after the temporary one ends. What was open stays open.
        QTest::newRow("temporary value into an open list")
            << Rows{row("0.92", "01.01.2020", ""), row("0.95", "01.01.2024", "31.12.2025")}
            << "Der Taxpunktwert 0.92 (Zeile 1) gilt ohne Ende, der Taxpunktwert 0.95 (Zeile 2) endet "
               "am 31.12.2025. Endete 0.92 am 31.12.2023, gälte ab 01.01.2026 kein Taxpunktwert mehr."
            << QStringList();
        QTest::newRow("temporary value, the open one resumes")
            << Rows{row("0.92", "01.01.2020", ""), row("0.95", "01.01.2024", "31.12.2025"),
                    row("0.92", "01.01.2026", "")}
            << "" << QStringList{"0:31.12.2023"};
        // The practice may end its list or start it later; pricing names the days outside.
        QTest::newRow("closed last period") << Rows{row("0.90", "01.01.2020", "31.12.2026")} << ""
                                            << QStringList();
        QTest::newRow("list starting later") << Rows{row("0.95", "01.07.2025", "")} << "" << QStringList();
        QTest::newRow("update list of open periods, newest first")
            << Rows{row("0.92", "01.01.2024", ""), row("0.90", "01.03.2020", ""), row("0.89", "01.01.2018", "")}
            << "" << QStringList{"2:29.02.2020", "1:31.12.2023"};
    }
    void checkRows()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, refusal);
        QFETCH(QStringList, closing);
        const TaxPointTable::Check checked = TaxPointTable::check(rows);
        if (refusal.isEmpty())
            QVERIFY2(checked.refusal.isEmpty(), qPrintable(checked.refusal));
        else
            QVERIFY2(checked.refusal.startsWith(refusal), qPrintable(checked.refusal));
        QStringList closings;
        for (const auto &open : checked.openPeriods) {
            closings << QString::number(open.row) + QLatin1Char(':') + open.closeOn;
            QVERIFY2(open.question.contains(open.closeOn), qPrintable(open.question));
        }
        QCOMPARE(closings, closing);
        QCOMPARE(checked.storable(), refusal.isEmpty() && closing.isEmpty());
    }

    // The save refuses what the check refuses, an open period before a later start included;
    // closed the day before, the list is stored.
    void saveRefusesWhatTheCheckRefuses()
    {
        const Rows before = load(QStringLiteral("KVG"));
        Rows rows{{"0.92", "01.01.2020", "", ""}, {"0.95", "01.01.2027", "", ""}};
        auto result = TaxPointTable::save(m_db.get(), QStringLiteral("KVG"), rows, &before);
        QVERIFY(!result.ok);
        QVERIFY2(result.refusal.contains(QStringLiteral("31.12.2026")), qPrintable(result.refusal));
        QCOMPARE(load(QStringLiteral("KVG")), before);
        for (const char *bad : {"31.12.25", "1.1.2026", "31.12.2O25", "2025-12-31"}) {
            rows[0].to = QString::fromLatin1(bad);
            result = TaxPointTable::save(m_db.get(), QStringLiteral("KVG"), rows, &before);
            QVERIFY2(result.refusal.startsWith(QStringLiteral("Zeile 1, Spalte 'Datum bis'")),
                     qPrintable(result.refusal));
            QCOMPARE(load(QStringLiteral("KVG")), before);
        }
        rows[0].to = QStringLiteral("31.12.2026");
        QVERIFY(TaxPointTable::save(m_db.get(), QStringLiteral("KVG"), rows, &before).ok);
        m_db->exec(QStringLiteral("SELECT wert,datum_von,datum_bis,nr FROM tpw_kvg_vesk ORDER BY nr;"));
        QCOMPARE(m_db->rows(), (QList<QStringList>{{"0.92", "20200101", "20261231", "1"},
                                                   {"0.95", "20270101", "99999999", "2"}}));
    }

    // Rows an older version stored show as stored, never turned around by position ("31.12.25"
    // once showed as "25.2..31.1"), and a save of them unchanged is refused by name.
    void storedTextThatIsNoDayShowsAsStored()
    {
        kept(QStringLiteral("KVG"));
        m_db->exec(QStringLiteral("DELETE FROM tpw_kvg_vesk;"));
        m_db->exec(QStringLiteral("INSERT INTO tpw_kvg_vesk VALUES ('0.93','20030101','31.12.25',1);"));
        m_db->exec(QStringLiteral("INSERT INTO tpw_kvg_vesk VALUES ('0.89','1.1.26','99999999',2);"));
        const Rows stored = load(QStringLiteral("KVG"));
        QCOMPARE(stored, (Rows{{"0.93", "01.01.2003", "31.12.25", "1"}, {"0.89", "1.1.26", "", "2"}}));
        const auto result = TaxPointTable::save(m_db.get(), QStringLiteral("KVG"), stored, &stored);
        QVERIFY(!result.ok);
        QVERIFY2(result.refusal.startsWith(QStringLiteral("Zeile 1, Spalte 'Datum bis': '31.12.25'")),
                 qPrintable(result.refusal));
        QCOMPARE(load(QStringLiteral("KVG")), stored);
    }

    // Rows without any value are refused before anything is deleted: the stored values stay and
    // the next load does not put the default in their place.
    void emptySaveKeepsStoredRows()
    {
        load(QStringLiteral("VVG"));
        QVERIFY(TaxPointTable::save(m_db.get(), QStringLiteral("VVG"),
                                    {{"0.95", "01.01.2020", "", "1"}})
                    .ok);
        const Rows stored = load(QStringLiteral("VVG"));
        QCOMPARE(stored, (Rows{{"0.95", "01.01.2020", "", "1"}}));
        for (const Rows &blank : {Rows{{"", "01.01.2020", "", "1"}},
                                  Rows{{"  ", "", "", "1"}, {"", "", "", "2"}}, Rows{}}) {
            const auto result = TaxPointTable::save(m_db.get(), QStringLiteral("VVG"), blank);
            QVERIFY(!result.ok);
            QVERIFY(result.noValues);
            QCOMPARE(result.written, 0);
            QCOMPARE(load(QStringLiteral("VVG")), stored);
        }
    }
};

VESK_TEST(TstTaxPointTable)
#include "tst_taxpointtable.moc"
