// The record of services deleted or corrected, kept by the practice database's triggers: every
// writer records alike, a service stored again, moved by billing or undoing, or corrected and put
// back records nothing.
#include "cppsource.h"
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
    // One connection serves the whole list, so a BEGIN given as a step of its own stays open for
    // the steps after it; the "rolled back" case depends on that.
    PSQLiteDatabase db(file);
    if (!db.open())
        return false;
    for (const QString &step : statements) {
        // The separator needs a blank on both sides of a single bar, so SQL's own "||" is never
        // split.
        const QStringList parts = step.split(QStringLiteral(" | "));
        // A step with one part gets no BEGIN, and SQLite then commits that statement by itself
        // unless a transaction is already open.
        if (parts.size() > 1)
            db.exec(QStringLiteral("BEGIN;"));
        for (const QString &sql : parts) {
            db.exec(sql);
            // The error is read after every part, so a failing one stops the run before its COMMIT
            // and the caller's QVERIFY fails, instead of a later comparison giving a puzzling
            // result.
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

// Gives one text per record in the order of lfd, such as "1/1 20261201 00.0010 1" for patient and
// case, date, position and quantity. The expected lists must therefore follow the order in which
// the statements cause the records.
QStringList recorded(const QString &file)
{
    QStringList lines;
    for (const QStringList &row :
         sqliteRows(file, QStringLiteral("SELECT pat || '/' || fall, datum, pos_nr, anzahl FROM "
                                         "leistungen_geloescht_vesk ORDER BY lfd;")))
        lines << row.join(QLatin1Char(' '));
    return lines;
}

// The order matters: the VALUES and SELECT lists put beside these names fill them by place, with
// r_nr fourth. A column left out here, such as th_nr, is not set by those inserts.
const char kColumns[] = "i, k_nr, k_f_nr, r_nr, datum, anzahl, pos_nr, total";

// The places in source that create a service table other than through the record's install(): a
// call of createTableSql with a service table's name among the tokens just before it (its
// argument, or the list a loop takes it from), or a literal CREATE TABLE of one. Line numbers.
QList<int> serviceTableCreations(const QString &source)
{
    using CppSource::Token;
    const QList<Token> all = CppSource::tokens(source);
    // This compares the whole trimmed literal, so a longer text that merely mentions a table does
    // not count as its name.
    const auto serviceTable = [](const Token &t) {
        return t.kind == Token::String
               && (t.text.trimmed() == QLatin1String("rechpos_1_vesk")
                   || t.text.trimmed() == QLatin1String("r_rechpos_1_vesk"));
    };
    QList<int> found;
    for (int i = 0; i < all.size(); ++i) {
        const Token &t = all.at(i);
        // One search covers both tables, because "r_rechpos_1_vesk" contains "rechpos_1_vesk". The
        // statement and the name must stand in the same token, so this relies on neighbouring
        // literals being joined by the tokenizer.
        if (t.kind == Token::String
            && t.text.contains(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive)
            && t.text.contains(QLatin1String("rechpos_1_vesk"), Qt::CaseInsensitive)) {
            found << t.line;
            continue;
        }
        // value() gives an empty token past the end of the list, where at() would not be allowed;
        // a source ending in the bare word is thus skipped.
        if (t.kind != Token::Word || t.text != QLatin1String("createTableSql")
            || all.value(i + 1).text != QLatin1String("("))
            continue;
        // "QString createTableSql(...)" declares or defines it.
        if (i > 0 && all.at(i - 1).kind == Token::Word && all.at(i - 1).text != QLatin1String("return"))
            continue;
        // The argument up to its closing parenthesis, and the 40 tokens before the call.
        int depth = 0;
        // Counting starts on the opening parenthesis itself, so depth is 1 after the first pass.
        // For createTableSql(QStringLiteral("x")) it runs 1, 2, 1, 0 and end stops on the outer
        // closing one. Without a closing one, end is the size of the list.
        int end = i + 1;
        for (; end < all.size(); ++end) {
            depth += all.at(end).text == QLatin1String("(") ? 1 : 0;
            depth -= all.at(end).text == QLatin1String(")") ? 1 : 0;
            if (depth == 0)
                break;
        }
        // The look back finds the name when the argument is a loop variable. The break keeps a
        // call to one entry even if both table names stand in this range.
        for (int k = qMax(0, i - 40); k < end && k < all.size(); ++k)
            if (serviceTable(all.at(k))) {
                found << t.line;
                break;
            }
    }
    return found;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the rows
// of its namesake. The first pair checks what the triggers record, the second checks the source
// scan on small texts, and the scan is then turned on the program's own sources; the last test
// installs into an old file.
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
        // Service A is picked by content and not by i, so the condition still finds it after i has
        // been changed, and it also takes in copies with the same content.
        const QString a = QStringLiteral("pos_nr = '00.0010' AND k_f_nr = 1");
        // r_nr is left out, so the copy has none and counts as open. Service C has i = 1 and
        // becomes 11, apart from the open rows 1 and 2.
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
        // C was stored with the date 15.11.2026; the record holds it as 20261115, the same form as
        // for the other services.
        QTest::newRow("a billed service deleted")
            << QStringList{"DELETE FROM r_rechpos_1_vesk"}
            << QStringList{"1/2 20261115 00.0010 1"};
        // B's quantity goes from 2 to 3 and the record keeps the 2. The second statement changes
        // two columns of A at once and still leaves one record. Moving C to case 3 records it
        // under its former case, 1/2.
        QTest::newRow("quantity, date, position corrected: the content before")
            << QStringList{"UPDATE rechpos_1_vesk SET anzahl = 3 WHERE i = 2",
                           "UPDATE rechpos_1_vesk SET datum = '02.12.2026', pos_nr = '00.0030' "
                           "WHERE " + a,
                           "UPDATE r_rechpos_1_vesk SET k_f_nr = 3"}
            << QStringList{"1/1 20261201 00.0020 2", "1/1 20261201 00.0010 1",
                           "1/2 20261115 00.0010 1"};
        // B goes from 2 to 3 and back to 2: the content with 2 exists again, so just the one with
        // 3 stays recorded. The quantity '2' as text and the date 01.12.2026 for 20261201 are
        // other spellings of the same content, and total, i and th_nr are not part of it.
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
        // The steps are separate transactions here. A's return still takes its record away, while
        // B, which does not come back, keeps its own.
        QTest::newRow("deleted, entered again later")
            << QStringList{"CREATE TABLE kopie AS SELECT * FROM rechpos_1_vesk",
                           "DELETE FROM rechpos_1_vesk",
                           "INSERT INTO rechpos_1_vesk SELECT * FROM kopie WHERE " + a}
            << QStringList{"1/1 20261201 00.0020 2"};
        // The 6 stands in the place of r_nr, so the services move to invoice 6. Their content is
        // already in the billed table when the open rows go.
        QTest::newRow("billed: the billed row first, then the open one deleted")
            << QStringList{QStringLiteral("INSERT INTO r_rechpos_1_vesk (%1) SELECT i, k_nr, "
                                          "k_f_nr, 6, datum, anzahl, pos_nr, total FROM "
                                          "rechpos_1_vesk | DELETE FROM rechpos_1_vesk")
                               .arg(QLatin1String(kColumns))}
            << QStringList{};
        // Between the DELETE and the INSERT the services are in neither service table, so the
        // insert into the billed table has to clear what the delete recorded.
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
        // The undoing must leave no record and the later deletion exactly one, although both
        // deletes concern the same content.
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
        // The row itself stays in the table, but with an invoice number it no longer counts as an
        // open service, so A is recorded as if it had been deleted.
        QTest::newRow("an open row that becomes a copy of a billed one")
            << QStringList{"UPDATE rechpos_1_vesk SET r_nr = 9 WHERE " + a}
            << QStringList{"1/1 20261201 00.0010 1"};
        // The copy gives A's content twice, and deleting both rows must leave two equal records,
        // not one. The row left to be stored again is B; its return must not clear a record of A.
        QTest::newRow("two of the same content deleted, a third stored again")
            << QStringList{QStringLiteral("INSERT INTO rechpos_1_vesk (%1) SELECT i + 10, k_nr, "
                                          "k_f_nr, r_nr, datum, anzahl, pos_nr, total FROM "
                                          "rechpos_1_vesk WHERE %2")
                               .arg(QLatin1String(kColumns), a),
                           "DELETE FROM rechpos_1_vesk WHERE " + a,
                           "CREATE TABLE kopie AS SELECT * FROM rechpos_1_vesk | DELETE FROM "
                           "rechpos_1_vesk | INSERT INTO rechpos_1_vesk SELECT * FROM kopie"}
            << QStringList{"1/1 20261201 00.0010 1", "1/1 20261201 00.0010 1"};
        // These are three steps rather than one joined text, since runAll would end a joined one
        // with COMMIT. The records are written in the deleting transaction and vanish with it.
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
        // The rows differ in spelling on purpose of the comparison: r_nr is NULL in one open row
        // and empty in the other, B's position has a leading blank, and C's date is written with
        // dots. The expected records show one form for them.
        QVERIFY(runAll(file, {QStringLiteral("INSERT INTO rechpos_1_vesk (%1) VALUES "
                                             "(1, 1, 1, NULL, '20261201', 1, '00.0010', '17.00'), "
                                             "(2, 1, 1, '', '20261201', 2, ' 00.0020', '34.00');")
                                  .arg(QLatin1String(kColumns)),
                              QStringLiteral("INSERT INTO r_rechpos_1_vesk (%1) VALUES "
                                             "(1, 1, 2, 5, '15.11.2026', 1, '00.0010', '17.00');")
                                  .arg(QLatin1String(kColumns))}));
        // Storing new services must record nothing; from here on, whatever is recorded comes from
        // the statements of the case.
        QCOMPARE(recorded(file), QStringList());
        QVERIFY(runAll(file, statements));
        // Joined into one text, a mismatch shows the records themselves and not just the index
        // where two lists differ.
        QCOMPARE(recorded(file).join(QStringLiteral("; ")), expected.join(QStringLiteral("; ")));
    }

    // The scan below: what it takes for the creation of a service table.
    void scanFindsServiceTableCreations_data()
    {
        QTest::addColumn<QString>("source");
        // Lines count from 1, so 0 is free to mean that nothing may be found.
        QTest::addColumn<int>("line");
        QTest::newRow("named in the call")
            << "db.exec(createTableSql(QStringLiteral(\"rechpos_1_vesk\")));" << 1;
        // The call's argument is just t, so the name is found by looking back. The expected line
        // is 4, that of the call, not 2, where the name stands.
        QTest::newRow("taken from a list")
            << "for (const QString &t : {QStringLiteral(\"r_vesk\"),\n QStringLiteral("
               "\"r_rechpos_1_vesk\")}) {\n if (!db.tableExists(t))\n db.exec(createTableSql(t));\n}"
            << 4;
        QTest::newRow("a text of its own")
            << "db.exec(\"CREATE TABLE IF NOT EXISTS \"\n \"rechpos_1_vesk (i INT8);\");" << 1;
        QTest::newRow("another table") << "db.exec(createTableSql(QStringLiteral(\"r_vesk\")));"
                                       << 0;
        // The table name is close enough before the word to be found; the type name QString
        // directly in front is what keeps the definition out.
        QTest::newRow("its definition beside the texts")
            << "{\"r_rechpos_1_vesk\", \"i INT8\"}};\nQString createTableSql(const QString &t)\n{"
            << 0;
        // "return" is a word in front of the name too, but what follows it is a call, so it must
        // not be taken for a definition.
        QTest::newRow("returned") << "return createTableSql(QStringLiteral(\"rechpos_1_vesk\"));"
                                  << 1;
        QTest::newRow("a column list")
            << "tableColumnList(QStringLiteral(\"rechpos_1_vesk\"));" << 0;
        QTest::newRow("in a comment")
            << "// db.exec(createTableSql(QStringLiteral(\"rechpos_1_vesk\")));" << 0;
    }
    void scanFindsServiceTableCreations()
    {
        QFETCH(QString, source);
        QFETCH(int, line);
        QCOMPARE(serviceTableCreations(source), line ? QList<int>{line} : QList<int>{});
    }

    // No program creates a service table but through the record's install(), which gives it its
    // triggers in the same transaction: no service table stands without them. (A new practice
    // database makes every table of the schema and then installs, in one transaction: the
    // upgrade test reads its triggers.)
    void everyServiceTableIsMadeWithItsTriggers()
    {
        QStringList outside;
        int scanned = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            ++scanned;
            // This is the one file allowed to create the tables. The comparison is by path, so it
            // must follow if the file is moved or renamed.
            if (file.name == QLatin1String("vesk/database/core/servicedeletions.cpp"))
                continue;
            for (const int line : serviceTableCreations(CppSource::read(file)))
                outside << QStringLiteral("%1:%2").arg(file.name).arg(line);
        }
        // A scan that finds no sources would report nothing and pass; the lower bound makes a
        // wrong folder list fail.
        QVERIFY(scanned > 100);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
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
        // The older file has the open table alone, with fewer columns than kColumns names;
        // install() must cope with that and, as checked below, add the billed table.
        db.exec(QStringLiteral("CREATE TABLE rechpos_1_vesk (i INT8, k_nr INT4, k_f_nr INT4, "
                               "r_nr INT4, datum CHAR(18), anzahl FLOAT, pos_nr CHAR(20));"));
        db.exec(QStringLiteral("INSERT INTO rechpos_1_vesk VALUES (1, 4, 1, '', '20261201', 1, "
                               "'00.0010'), (2, 4, 1, '', '20261201', 1, '00.0020');"));
        QVERIFY(ServiceDeletions::install(db));
        // The sql column is compared as well, so a changed trigger body shows. Sorting by name
        // keeps the result the same when a trigger is dropped and created again.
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
        // The query returns the triggers by name, so the expected names are sorted before the two
        // lists are compared.
        names.sort();
        QCOMPARE(triggers, names);
        QVERIFY(db.tableExists(QStringLiteral("r_rechpos_1_vesk")));
        QVERIFY(ServiceDeletions::install(db));
        QCOMPARE(schema(), first);

        db.exec(QStringLiteral("DROP TRIGGER leistungen_geloescht_vesk_offen_weg;"));
        // The name and event stay valid but the body records nothing. An install() that looked
        // just at names would leave it, and the comparison with first would fail.
        db.exec(QStringLiteral("CREATE TRIGGER leistungen_geloescht_vesk_offen_weg AFTER DELETE "
                               "ON rechpos_1_vesk BEGIN SELECT 1; END;"));
        QVERIFY(ServiceDeletions::install(db));
        QCOMPARE(schema(), first);

        // This deletion gets number 1, and storing the same content again removes that record. The
        // table is then empty, yet the next deletion must get 2: the number 1 is not reused.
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

// The moc include must follow here, because a class with Q_OBJECT declared in a .cpp file needs
// its generated code in the same file.
VESK_TEST(ServiceDeletionsTest)
#include "tst_servicedeletions.moc"
