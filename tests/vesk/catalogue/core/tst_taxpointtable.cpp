// The tax-point value tables on a real SQLite file: first row of a new table, save and reload,
// a failing save keeping the stored rows, quotes and open dates, deleting one row.
#include "psqlitedatabase.h"
#include "taxpointtable.h"
#include "testregistry.h"

#include <QtTest>

using Rows = QList<TaxPointRow>;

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

private slots:
    void init()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("p.db")));
        m_db = std::make_unique<PSQLiteDatabase>(m_dir.filePath(QStringLiteral("p.db")));
        QVERIFY(m_db->open());
    }
    void cleanup() { m_db.reset(); }

    void newTableGetsFirstRow()
    {
        QCOMPARE(load(QStringLiteral("KVG")), (Rows{{"0.97", "01.01.2003", "", "1"}}));
        QCOMPARE(load(QStringLiteral("Labor")), (Rows{{"1.00", "01.01.2003", "", "1"}}));
        QVERIFY(TaxPointTable::tableName(QStringLiteral("kvg; DROP TABLE x")).isEmpty());
        Rows rows;
        QString error;
        QVERIFY(!TaxPointTable::load(m_db.get(), QStringLiteral("x'y"), &rows, &error));
    }

    void saveAndReload()
    {
        load(QStringLiteral("UVG"));
        const Rows edited{{"0.92", "01.01.2003", "31.12.2017", "1"},
                          {"", "", "", ""},
                          {" 0.9'5 ", "01.01.2018", "", ""}};
        const auto result = TaxPointTable::save(m_db.get(), QStringLiteral("UVG"), edited);
        QVERIFY(result.ok);
        QCOMPARE(result.written, 2);
        // The skipped row leaves a gap in the numbers; the quote stays.
        QCOMPARE(load(QStringLiteral("UVG")),
                 (Rows{{"0.92", "01.01.2003", "31.12.2017", "1"}, {"0.9'5", "01.01.2018", "", "3"}}));
        m_db->exec(QStringLiteral("SELECT datum_von,datum_bis FROM tpw_uvg_vesk WHERE nr = 3;"));
        QCOMPARE(m_db->rows().value(0), (QStringList{"20180101", "99999999"}));

        // A row is removed by saving the list without it; a save over rows changed meanwhile
        // writes nothing.
        const Rows stored = load(QStringLiteral("UVG"));
        QVERIFY(TaxPointTable::save(m_db.get(), QStringLiteral("UVG"), {stored.at(1)}, &stored).ok);
        const Rows after = load(QStringLiteral("UVG"));
        QCOMPARE(after, (Rows{{"0.9'5", "01.01.2018", "", "1"}}));
        const auto stale = TaxPointTable::save(m_db.get(), QStringLiteral("UVG"), stored, &stored);
        QVERIFY(!stale.ok);
        QVERIFY(stale.changedUnderneath);
        QCOMPARE(load(QStringLiteral("UVG")), after);
    }

    void failingSaveKeepsOldRows()
    {
        const Rows before = load(QStringLiteral("KVG"));
        m_db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tpw_kvg_vesk WHEN NEW.wert = 'x' "
                                  "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;"));
        QVERIFY(m_db->lastError().isEmpty());
        const auto result = TaxPointTable::save(m_db.get(), QStringLiteral("KVG"),
                                                {{"0.89", "", "", ""}, {"x", "", "", ""}});
        QVERIFY(!result.ok);
        QCOMPARE(result.written, 0);
        QVERIFY(result.error.contains(QStringLiteral("abgelehnt")));
        QCOMPARE(load(QStringLiteral("KVG")), before);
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
