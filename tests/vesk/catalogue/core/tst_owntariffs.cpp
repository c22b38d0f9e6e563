// Own tariffs on a real SQLite file: new and changed entries, renumbering, the overwrite choice,
// prices, apostrophes, and a failing write that keeps the stored entry.
#include "owntariffs.h"
#include "psqlitedatabase.h"
#include "testregistry.h"

#include <QtTest>

using OwnTariffs::Outcome;

// Every test calls OwnTariffs::save with the number the entry was opened under (empty for a new
// one), the four typed fields and a callback that answers the overwrite question. It then checks
// the outcome and, through all(), the whole table, so a stray or doubled row fails too. The number
// returned in storedNumber is what a window passes to its next save. init() gives each test an
// empty database.
class TstOwnTariffs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the database object is gone before the
    // temporary directory is removed.
    std::unique_ptr<PSQLiteDatabase> m_db;

    QStringList all()
    {
        // The fixed order lets the tests compare whole lists. An empty price shows as nothing
        // between or after the bars, as in "101|Bericht|6.00|".
        m_db->exec(QStringLiteral("SELECT nr,text,tp,sfr FROM tarife_vesk ORDER BY nr;"));
        QStringList rows;
        for (const QStringList &r : m_db->rows())
            rows << r.join(QLatin1Char('|'));
        return rows;
    }

private slots:
    void init()
    {
        // The directory is shared by all tests of the object, so rows of the previous test would
        // still be there without this. The result is ignored because no file exists the first
        // time.
        QFile::remove(m_dir.filePath(QStringLiteral("p.db")));
        m_db = std::make_unique<PSQLiteDatabase>(m_dir.filePath(QStringLiteral("p.db")));
        QVERIFY(m_db->open());
    }
    void cleanup() { m_db.reset(); }

    void priceText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("whole") << "5" << "5.00";
        QTest::newRow("one decimal") << "12.5" << "12.50";
        QTest::newRow("comma") << "12,5" << "12.50";
        QTest::newRow("no number") << "abc" << "0.00";
        // A blank field means no price and stays empty, while unreadable text becomes 0.00.
        QTest::newRow("empty") << " " << "";
    }
    void priceText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(OwnTariffs::priceText(typed), stored);
    }

    void newAndChange()
    {
        // Blank number: refused, nothing written (the table is not even created).
        auto r = OwnTariffs::save(m_db.get(), QString(), {"  ", "x", "", ""}, {});
        QCOMPARE(r.outcome, Outcome::MissingNumber);
        QVERIFY(!m_db->tableExists(QStringLiteral("tarife_vesk")));

        r = OwnTariffs::save(m_db.get(), QString(), {"100", "Bericht d'Arzt", "5", ""}, {});
        QCOMPARE(r.outcome, Outcome::Saved);
        QCOMPARE(r.storedNumber, QStringLiteral("100"));
        // Saved a second time from the same window: replaced, not doubled.
        r = OwnTariffs::save(m_db.get(), r.storedNumber, {"100", "Bericht d'Arzt", "6", "12"}, {});
        QCOMPARE(all(), QStringList{"100|Bericht d'Arzt|6.00|12.00"});

        // Renumbered to a free number: the old row goes.
        r = OwnTariffs::save(m_db.get(), QStringLiteral("100"), {"101", "Bericht", "6", ""}, {});
        QCOMPARE(r.outcome, Outcome::Saved);
        QCOMPARE(all(), QStringList{"101|Bericht|6.00|"});

        // Deleted meanwhile: added again under the typed number.
        m_db->exec(QStringLiteral("DELETE FROM tarife_vesk;"));
        r = OwnTariffs::save(m_db.get(), QStringLiteral("101"), {"102", "Neu", "", "3"}, {});
        QCOMPARE(r.outcome, Outcome::Saved);
        QCOMPARE(all(), QStringList{"102|Neu||3.00"});

        OwnTariff found;
        // The blanks around the number must not prevent the match.
        QVERIFY(OwnTariffs::find(m_db.get(), QStringLiteral(" 102 "), &found));
        QCOMPARE(found.text, QStringLiteral("Neu"));
    }

    void numberOfAnotherEntry()
    {
        OwnTariffs::save(m_db.get(), QString(), {"1", "Eins", "1", ""}, {});
        OwnTariffs::save(m_db.get(), QString(), {"2", "Zwei", "2", ""}, {});
        // Counts across all three saves below, so the totals 2 and 3 show that each save asks
        // exactly once.
        int asked = 0;
        auto r = OwnTariffs::save(m_db.get(), QStringLiteral("1"), {"2", "Neu", "3", ""}, [&] {
            ++asked;
            return false;
        });
        QCOMPARE(r.outcome, Outcome::Cancelled);
        // After a refusal the window still belongs to entry 1, so its next save must start from
        // that number.
        QCOMPARE(r.storedNumber, QStringLiteral("1"));
        QCOMPARE(all(), (QStringList{"1|Eins|1.00|", "2|Zwei|2.00|"}));

        r = OwnTariffs::save(m_db.get(), QStringLiteral("1"), {"2", "Neu", "3", ""}, [&] {
            ++asked;
            return true;
        });
        QCOMPARE(r.outcome, Outcome::Saved);
        QCOMPARE(asked, 2);
        // Overwriting entry 2 leaves entry 1 in place, unlike renumbering to a free number, which
        // removes the old row.
        QCOMPARE(all(), (QStringList{"1|Eins|1.00|", "2|Neu|3.00|"}));

        // A change window whose entry is gone and whose number belongs to another: asked once.
        r = OwnTariffs::save(m_db.get(), QStringLiteral("9"), {"1", "Wieder", "", ""}, [&] {
            ++asked;
            return true;
        });
        QCOMPARE(r.outcome, Outcome::Saved);
        QCOMPARE(asked, 3);
        QCOMPARE(all(), (QStringList{"1|Wieder||", "2|Neu|3.00|"}));
    }

    void failingInsertKeepsEntry()
    {
        OwnTariffs::save(m_db.get(), QString(), {"1", "Eins", "1", ""}, {});
        // The trigger refuses inserts but not deletes. ABORT undoes only the failing statement, so
        // a save that deletes first and then inserts must roll back the delete itself to keep the
        // entry.
        m_db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tarife_vesk "
                                  "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;"));
        const auto r = OwnTariffs::save(m_db.get(), QStringLiteral("1"), {"1", "Geändert", "", ""}, {});
        QCOMPARE(r.outcome, Outcome::Failed);
        QVERIFY(r.error.contains(QStringLiteral("abgelehnt")));
        QCOMPARE(all(), QStringList{"1|Eins|1.00|"});
    }
};

VESK_TEST(TstOwnTariffs)
#include "tst_owntariffs.moc"
