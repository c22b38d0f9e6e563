// The loaded state of a record: taken by a store, compared inside the write transaction with what
// is stored now and with the record of deletions.
#include "psqlitedatabase.h"
#include "recordstamp.h"
#include "sqltransaction.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A store of the test's table; stores alone may take and compare stamps.
class CaseTestStore : public RecordStore
{
public:
    // The case is addressed by both key columns. Only name and ort are loaded, so a later change
    // of geb stays outside the comparison. The stamp of the deletions is an argument, so it is
    // taken before take() runs.
    static RecordStamp read(PSQLiteDatabase &db, const QString &nr, const QString &caseNr)
    {
        return take(db, QStringLiteral("patienten_1_vesk"), {QStringLiteral("nr"), QStringLiteral("f_nr")},
                    {nr, caseNr}, {QStringLiteral("name"), QStringLiteral("ort")}, RecordDeletions::stamp(db));
    }
    // Keeps the key at case 1 of number 1 and varies only the column list, so that a test can pass
    // names the table does not have, or none.
    static RecordStamp readColumns(PSQLiteDatabase &db, const QStringList &columns)
    {
        return take(db, QStringLiteral("patienten_1_vesk"), {QStringLiteral("nr"), QStringLiteral("f_nr")},
                    {QStringLiteral("1"), QStringLiteral("1")}, columns, RecordDeletions::stamp(db));
    }
    using RecordStore::changeSince;
};

} // namespace

class RecordStampTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the SQL run after loading, whether a deletion of case 1/1 is recorded as
    // well, and the expected answer: deleted, and the columns that differ.
    void changeSinceTheStamp_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("recordDeletion");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("unchanged") << QString() << false << false << QStringList();
        // Without a WHERE this reaches case 1 too: 'Bern' becomes ' Bern ', which must still
        // compare as equal.
        QTest::newRow("blanks only") << "UPDATE patienten_1_vesk SET ort = ' Bern ';" << false << false << QStringList();
        QTest::newRow("another case changed")
            << "UPDATE patienten_1_vesk SET ort = 'Chur' WHERE f_nr = 2;" << false << false << QStringList();
        // The statement sets ort first, yet name is expected first: the lists are compared in
        // order, and name comes first among the loaded columns. The doubled quote is SQL's way of
        // writing O'Neill.
        QTest::newRow("changed") << "UPDATE patienten_1_vesk SET ort = 'Chur', name = 'O''Neill' WHERE f_nr = 1;"
                                 << false << false << QStringList({"name", "ort"});
        QTest::newRow("column not loaded")
            << "UPDATE patienten_1_vesk SET geb = '19600201' WHERE f_nr = 1;" << false << false << QStringList();
        QTest::newRow("gone") << "DELETE FROM patienten_1_vesk WHERE f_nr = 1;" << false << true << QStringList();
        // The update writes the values already stored, so the row looks untouched and only the
        // recorded deletion can tell that the case was gone in between.
        QTest::newRow("deleted and given again")
            << "UPDATE patienten_1_vesk SET name = 'Muster', ort = 'Bern' WHERE f_nr = 1;" << true << true
            << QStringList();
    }
    void changeSinceTheStamp()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, recordDeletion);
        QFETCH(bool, deleted);
        QFETCH(QStringList, columns);
        QTemporaryDir dir;
        PSQLiteDatabase db(dir.filePath(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        db.exec(QStringLiteral("CREATE TABLE patienten_1_vesk (nr INT4, f_nr INT4, name TEXT, ort TEXT, geb TEXT);"));
        // Two cases share number 1, so a comparison by nr alone could not keep them apart.
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk VALUES (1, 1, 'Muster', 'Bern', ''), "
                               "(1, 2, 'Muster', 'Bern', '');"));
        QVERIFY(db.lastError().isEmpty());
        const RecordStamp loaded = CaseTestStore::read(db, QStringLiteral("1"), QStringLiteral("1"));
        QVERIFY(loaded.isValid());
        QCOMPARE(loaded.value(QStringLiteral("ort")), QStringLiteral("Bern"));
        if (!meanwhile.isEmpty()) {
            db.exec(meanwhile);
            // A statement that failed would leave the row as it was, and the rows expecting no
            // change would pass without testing anything.
            QVERIFY(db.lastError().isEmpty());
        }
        // Recorded after the stamp was taken, since only later deletions count against it.
        if (recordDeletion)
            QVERIFY(RecordDeletions::recordIn(db, RecordDeletions::caseTable(), {"1", "1"}));
        // Declared outside the block so that the result outlives the transaction, which ends at
        // the closing brace before the checks.
        RecordStore::Change change;
        {
            SqlTransaction transaction(&db);
            QVERIFY(transaction.isActive());
            change = CaseTestStore::changeSince(db, loaded);
        }
        QVERIFY2(change.ok, qPrintable(change.error));
        QCOMPARE(change.deleted, deleted);
        QCOMPARE(change.columns, columns);
    }

    // Nothing loaded, or names that are no identifiers of our schema: nothing can be written over.
    void invalidStampsRefuse()
    {
        QTemporaryDir dir;
        PSQLiteDatabase db(dir.filePath(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        db.exec(QStringLiteral("CREATE TABLE patienten_1_vesk (nr INT4, f_nr INT4, name TEXT, ort TEXT);"));
        QVERIFY(!CaseTestStore::readColumns(db, {QStringLiteral("name; DROP TABLE patienten_1_vesk")}).isValid());
        QVERIFY(!CaseTestStore::readColumns(db, {}).isValid());
        QVERIFY(!CaseTestStore::readColumns(db, {QStringLiteral("nosuchcolumn")}).isValid());
        // The table still stands, so the text after the semicolon in the column name was not run
        // as a statement.
        QVERIFY(db.tableExists(QStringLiteral("patienten_1_vesk")));
        // A default stamp holds no record. It must come back as deleted and not as unchanged, so a
        // caller testing either one stops.
        const RecordStore::Change change = CaseTestStore::changeSince(db, RecordStamp());
        QVERIFY(change.deleted);
        QVERIFY(!change.unchanged());
    }
};

VESK_TEST(RecordStampTest)
#include "tst_recordstamp.moc"
