// The record of services deleted or corrected, kept by the practice database's triggers: every
// writer records alike, a service stored again, moved by billing or undoing, or corrected and put
// back records nothing.
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "servicedeletions.h"
#include "sqliterows.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The statements, each run on its own (a list joined by " | " runs in one transaction).
bool runAll(const QString &file, const QStringList &statements)
{
    PSQLiteDatabase db(file);
    if (!db.open())
        return false;
    for (const QString &step : statements) {
        const QStringList parts = step.split(QStringLiteral(" | "));
        if (parts.size() > 1)
            db.exec(QStringLiteral("BEGIN;"));
        for (const QString &sql : parts) {
            db.exec(sql);
            if (!db.lastError().isEmpty()) {
                qWarning() << sql << db.lastError();
                return false;
            }
        }
        if (parts.size() > 1)
            db.exec(QStringLiteral("COMMIT;"));
    }
    return true;
}

QStringList recorded(const QString &file)
{
    QStringList lines;
    for (const QStringList &row :
         sqliteRows(file, QStringLiteral("SELECT pat || '/' || fall, datum, pos_nr, anzahl FROM "
                                         "leistungen_geloescht_vesk ORDER BY lfd;")))
        lines << row.join(QLatin1Char(' '));
    return lines;
}

const char kColumns[] = "i, k_nr, k_f_nr, r_nr, datum, anzahl, pos_nr, total";

} // namespace

class ServiceDeletionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Open services A (1/1, 00.0010, 1) and B (1/1, 00.0020, 2) and the billed service C
    // (1/2 on invoice 5); what each way of writing leaves recorded.
    void everyWriterRecordsAlike_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("pos_nr = '00.0010' AND k_f_nr = 1");
        const QString undoC = QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i, k_nr, k_f_nr, datum, anzahl, pos_nr, total) SELECT "
            "i + 10, k_nr, k_f_nr, datum, anzahl, pos_nr, total FROM r_rechpos_1_vesk WHERE r_nr "
            "= 5");
        QTest::newRow("a service deleted")
            << QStringList{"DELETE FROM rechpos_1_vesk WHERE " + a}
            << QStringList{"1/1 20261201 00.0010 1"};
        QTest::newRow("a case deleted with its services")
            << QStringList{"DELETE FROM rechpos_1_vesk WHERE k_nr = 1 AND k_f_nr = 1"}
            << QStringList{"1/1 20261201 00.0010 1", "1/1 20261201 00.0020 2"};
        QTest::newRow("a billed service deleted")
            << QStringList{"DELETE FROM r_rechpos_1_vesk"}
            << QStringList{"1/2 20261115 00.0010 1"};
        QTest::newRow("quantity, date, position corrected: the content before")
            << QStringList{"UPDATE rechpos_1_vesk SET anzahl = 3 WHERE i = 2",
                           "UPDATE rechpos_1_vesk SET datum = '02.12.2026', pos_nr = '00.0030' "
                           "WHERE " + a,
                           "UPDATE r_rechpos_1_vesk SET k_f_nr = 3"}
            << QStringList{"1/1 20261201 00.0020 2", "1/1 20261201 00.0010 1",
                           "1/2 20261115 00.0010 1"};
        QTest::newRow("corrected and corrected back: the content in between; other columns")
            << QStringList{"UPDATE rechpos_1_vesk SET anzahl = 3 WHERE i = 2",
                           "UPDATE rechpos_1_vesk SET anzahl = '2' WHERE i = 2",
                           "UPDATE rechpos_1_vesk SET total = '9.00', i = i + 100, th_nr = 2",
                           "UPDATE rechpos_1_vesk SET datum = '01.12.2026' WHERE " + a}
            << QStringList{"1/1 20261201 00.0020 3"};
        QTest::newRow("a case stored again: deleted and inserted in one transaction")
            << QStringList{"CREATE TABLE kopie AS SELECT * FROM rechpos_1_vesk | DELETE FROM "
                           "rechpos_1_vesk | INSERT INTO rechpos_1_vesk SELECT * FROM kopie"}
            << QStringList{};
        QTest::newRow("deleted, entered again later")
            << QStringList{"CREATE TABLE kopie AS SELECT * FROM rechpos_1_vesk",
                           "DELETE FROM rechpos_1_vesk",
                           "INSERT INTO rechpos_1_vesk SELECT * FROM kopie WHERE " + a}
            << QStringList{"1/1 20261201 00.0020 2"};
        QTest::newRow("billed: the billed row first, then the open one deleted")
            << QStringList{QStringLiteral("INSERT INTO r_rechpos_1_vesk (%1) SELECT i, k_nr, "
                                          "k_f_nr, 6, datum, anzahl, pos_nr, total FROM "
                                          "rechpos_1_vesk | DELETE FROM rechpos_1_vesk")
                               .arg(QLatin1String(kColumns))}
            << QStringList{};
        QTest::newRow("billed the other way round")
            << QStringList{QStringLiteral(
                               "CREATE TABLE kopie AS SELECT * FROM rechpos_1_vesk | DELETE FROM "
                               "rechpos_1_vesk | INSERT INTO r_rechpos_1_vesk (%1) SELECT i, "
                               "k_nr, k_f_nr, 6, datum, anzahl, pos_nr, total FROM kopie")
                               .arg(QLatin1String(kColumns))}
            << QStringList{};
        QTest::newRow("undone: the open row first, then the billed one deleted")
            << QStringList{undoC + " | DELETE FROM r_rechpos_1_vesk WHERE r_nr = 5"}
            << QStringList{};
        QTest::newRow("undone, then the service deleted")
            << QStringList{undoC + " | DELETE FROM r_rechpos_1_vesk WHERE r_nr = 5",
                           "DELETE FROM rechpos_1_vesk WHERE k_f_nr = 2"}
            << QStringList{"1/2 20261115 00.0010 1"};
        // An invoice being changed holds open copies of its rows: they are no services.
        QTest::newRow("the open copies of an invoice being changed")
            << QStringList{QStringLiteral("INSERT INTO rechpos_1_vesk (%1) SELECT i + 10, k_nr, "
                                          "k_f_nr, 5, datum, 7, pos_nr, total FROM "
                                          "r_rechpos_1_vesk")
                               .arg(QLatin1String(kColumns)),
                           "DELETE FROM rechpos_1_vesk WHERE r_nr = 5"}
            << QStringList{};
        QTest::newRow("an open row that becomes a copy of a billed one")
            << QStringList{"UPDATE rechpos_1_vesk SET r_nr = 9 WHERE " + a}
            << QStringList{"1/1 20261201 00.0010 1"};
        QTest::newRow("two of the same content deleted, a third stored again")
            << QStringList{QStringLiteral("INSERT INTO rechpos_1_vesk (%1) SELECT i + 10, k_nr, "
                                          "k_f_nr, r_nr, datum, anzahl, pos_nr, total FROM "
                                          "rechpos_1_vesk WHERE %2")
                               .arg(QLatin1String(kColumns), a),
                           "DELETE FROM rechpos_1_vesk WHERE " + a,
                           "CREATE TABLE kopie AS SELECT * FROM rechpos_1_vesk | DELETE FROM "
                           "rechpos_1_vesk | INSERT INTO rechpos_1_vesk SELECT * FROM kopie"}
            << QStringList{"1/1 20261201 00.0010 1", "1/1 20261201 00.0010 1"};
        QTest::newRow("rolled back")
            << QStringList{"BEGIN", "DELETE FROM rechpos_1_vesk", "ROLLBACK"} << QStringList{};
    }
    void everyWriterRecordsAlike()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        QVERIFY(runAll(file, {QStringLiteral("INSERT INTO rechpos_1_vesk (%1) VALUES "
                                             "(1, 1, 1, NULL, '20261201', 1, '00.0010', '17.00'), "
                                             "(2, 1, 1, '', '20261201', 2, ' 00.0020', '34.00');")
                                  .arg(QLatin1String(kColumns)),
                              QStringLiteral("INSERT INTO r_rechpos_1_vesk (%1) VALUES "
                                             "(1, 1, 2, 5, '15.11.2026', 1, '00.0010', '17.00');")
                                  .arg(QLatin1String(kColumns))}));
        QCOMPARE(recorded(file), QStringList());
        QVERIFY(runAll(file, statements));
        QCOMPARE(recorded(file).join(QStringLiteral("; ")), expected.join(QStringLiteral("; ")));
    }

    // A file of an older version gets the record and its triggers once; a second run changes
    // nothing, a trigger written otherwise is written anew, and a record's number is never given
    // again (the rotation counts the records numbered after an older backup).
    void installOnceAndNumbersNeverAgain()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("alt.db"));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("CREATE TABLE rechpos_1_vesk (i INT8, k_nr INT4, k_f_nr INT4, "
                               "r_nr INT4, datum CHAR(18), anzahl FLOAT, pos_nr CHAR(20));"));
        db.exec(QStringLiteral("INSERT INTO rechpos_1_vesk VALUES (1, 4, 1, '', '20261201', 1, "
                               "'00.0010'), (2, 4, 1, '', '20261201', 1, '00.0020');"));
        QVERIFY(ServiceDeletions::install(db));
        const auto schema = [&] {
            return sqliteRows(file, QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                                   "ORDER BY name;"));
        };
        const QList<QStringList> first = schema();
        QStringList triggers;
        for (const QStringList &row : first)
            if (row.value(0) == QLatin1String("trigger"))
                triggers << row.value(1);
        QStringList names = ServiceDeletions::triggerNames();
        names.sort();
        QCOMPARE(triggers, names);
        QVERIFY(db.tableExists(QStringLiteral("r_rechpos_1_vesk")));
        QVERIFY(ServiceDeletions::install(db));
        QCOMPARE(schema(), first);

        db.exec(QStringLiteral("DROP TRIGGER leistungen_geloescht_vesk_offen_weg;"));
        db.exec(QStringLiteral("CREATE TRIGGER leistungen_geloescht_vesk_offen_weg AFTER DELETE "
                               "ON rechpos_1_vesk BEGIN SELECT 1; END;"));
        QVERIFY(ServiceDeletions::install(db));
        QCOMPARE(schema(), first);

        db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE i = 2;"));
        db.exec(QStringLiteral("INSERT INTO rechpos_1_vesk VALUES (2, 4, 1, '', '20261201', 1, "
                               "'00.0020');"));
        db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE i = 1;"));
        QVERIFY(db.lastError().isEmpty());
        db.close();
        QCOMPARE(sqliteRows(file, QStringLiteral("SELECT lfd, pos_nr, length(geloescht) FROM "
                                                 "leistungen_geloescht_vesk;")),
                 QList<QStringList>({{"2", "00.0010", "14"}}));
    }
};

VESK_TEST(ServiceDeletionsTest)
#include "tst_servicedeletions.moc"
