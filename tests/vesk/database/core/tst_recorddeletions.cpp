// The record of deleted records in a practice database: read with the cases that older versions
// recorded, and told apart by table and key.
#include "psqlitedatabase.h"
#include "recorddeletions.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

class RecordDeletionsTest : public QObject
{
    Q_OBJECT

private slots:
    // A database whose journal an older version made (cases only, no table column): its cases
    // still count, the first deletion of another record adds the column, and a record of one key
    // is never taken for a case, nor one table's record for another's.
    void olderJournalAndOtherTables()
    {
        QTemporaryDir dir;
        PSQLiteDatabase db(dir.filePath(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        db.exec(QStringLiteral("CREATE TABLE faelle_geloescht_vesk (pat TEXT, fall TEXT, geloescht TEXT);"));
        const RecordDeletions::Stamp before = RecordDeletions::stamp(db);
        QCOMPARE(before.stored, qint64(0));
        db.exec(QStringLiteral("INSERT INTO faelle_geloescht_vesk (pat, fall, geloescht) VALUES (' 2', '1 ', "
                               "'20261201120000');"));
        QVERIFY(db.lastError().isEmpty());

        const auto deleted = [&db](const RecordDeletions::Stamp &stamp, const QString &table,
                                   const QStringList &key) {
            bool ok = false;
            const bool found = RecordDeletions::deletedSince(stamp, db, table, key, &ok);
            return ok ? (found ? 1 : 0) : -1;
        };
        QCOMPARE(deleted(before, QStringLiteral("patienten_1_vesk"), {"2", "1"}), 1);
        QCOMPARE(deleted(before, QStringLiteral("therapeuten_1_vesk"), {"2"}), 0);

        QVERIFY(RecordDeletions::recordIn(db, QStringLiteral("r_patienten_1_vesk"), {" 2 "}));
        QVERIFY(RecordDeletions::recordIn(db, QStringLiteral("therapeuten_1_vesk"), {"7"}));
        QVERIFY(RecordDeletions::recordIn(db, QStringLiteral("r_therapeuten_1_vesk"), {"5"}));
        // Older versions write on without the column.
        db.exec(QStringLiteral("INSERT INTO faelle_geloescht_vesk (pat, fall, geloescht) VALUES ('3', '1', "
                               "'20261201120500');"));
        QVERIFY(db.lastError().isEmpty());

        const struct
        {
            const char *table;
            QStringList key;
            int expected;
        } rows[] = {
            {"patienten_1_vesk", {"2", "1"}, 1},
            {"PATIENTEN_1_VESK", {"3", "1"}, 1},
            {"r_patienten_1_vesk", {"2"}, 1},
            {"r_zahler_1_vesk", {"2"}, 0},
            {"patienten_1_vesk", {"2", ""}, 0},
            {"patienten_1_vesk", {"2"}, 0},
            {"therapeuten_1_vesk", {"7"}, 1},
            {"zahler_2_vesk", {"7"}, 0},
            // A deletion by the first key values covers every record under them, and only those.
            {"r_therapeuten_1_vesk", {"5", "Rechnungssteller"}, 1},
            {"r_therapeuten_1_vesk", {"5", ""}, 1},
            {"r_therapeuten_1_vesk", {"50", "Rechnungssteller"}, 0},
            {"patienten_1_vesk", {"2", "12"}, 0},
            {"patienten_1_vesk", {"2", "1", "x"}, 1},
        };
        for (const auto &row : rows)
            QVERIFY2(deleted(before, QLatin1String(row.table), row.key) == row.expected, row.table);

        // This program's own deletions match alike.
        const RecordDeletions::Stamp inMemory = RecordDeletions::stamp(db);
        RecordDeletions::record(QStringLiteral("r_zahler_1_vesk"), {"9"});
        QCOMPARE(deleted(inMemory, QStringLiteral("r_zahler_1_vesk"), {"9", "Kasse"}), 1);
        QCOMPARE(deleted(inMemory, QStringLiteral("r_zahler_1_vesk"), {"90", "Kasse"}), 0);
        QVERIFY(RecordDeletions::covers(QStringLiteral("r_zahler_1_vesk"), {" 9"}, {"9 ", "Kasse"}));
        QVERIFY(!RecordDeletions::covers(QStringLiteral("r_zahler_1_vesk"), {"9", "Kasse"}, {"9"}));

        // A stamp taken after the deletions sees none of them.
        const RecordDeletions::Stamp after = RecordDeletions::stamp(db);
        QCOMPARE(deleted(after, QStringLiteral("patienten_1_vesk"), {"3", "1"}), 0);
        QCOMPARE(deleted(after, QStringLiteral("therapeuten_1_vesk"), {"7"}), 0);
        db.close();
    }
};

VESK_TEST(RecordDeletionsTest)
#include "tst_recorddeletions.moc"
