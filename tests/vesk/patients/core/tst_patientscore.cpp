// The patient area's logic on a real practice database: list queries and the phone pattern, case
// numbers, discharge and deletion checks, card intake and the export texts.
#include "cardintake.h"
#include "listtexts.h"
#include "patientcases.h"
#include "patientlistquery.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// A patient case with the columns the tests look at; the others stay NULL.
void addCase(PSQLiteDatabase *db, int nr, int caseNr, const QString &name, const QString &phone = QString(),
             const QString &discharge = QString())
{
    // The values are bound, so names and phone numbers holding a quote or a percent sign reach the
    // table unchanged. natel gets an empty string literal while a3_tel gets a null QString. exec
    // reports success as 0. A failed check ends just this helper: Qt Test marks the test as
    // failed, but the caller goes on.
    QVERIFY(db->exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,telP,natel,a3_tel,austritt) "
                                    "VALUES (?,?,?,'Eva',?,'',?,?);"),
                     {nr, caseNr, name, phone, QString(), discharge})
                 == 0);
    QCOMPARE(db->lastError(), QString());
}

// Runs a list query and turns each row into "nr/f_nr" from its first two columns, so case 2 of
// patient 1 reads "1/2". The rows keep the order the query gave them, so a comparison with the
// result also checks the sorting.
QStringList numbers(PSQLiteDatabase *db, const PatientList::Query &q)
{
    db->exec(q.sql, q.params);
    QStringList out;
    for (const QStringList &row : db->rows())
        out << row.value(0) + QLatin1Char('/') + row.value(1);
    return out;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, and a slot with a matching
// _data function once per data row. The tests share the temporary folder and the path of the
// newest database. Each database test starts by calling freshDatabase(), so rows written by one
// test or data row don't reach the next.
class PatientsCoreTest : public QObject
{
    Q_OBJECT

private:
    // Holds the databases as well as the text files. What a test writes here stays for the tests
    // after it, unlike the database, which is new each time.
    TestSupport::TempProgramFolder m_folder;
    // Path of the database made last. Tests use it to open a second connection to the same file
    // and to tell CardIntake which database to read, so it is valid for that only after
    // freshDatabase() has run in the same test.
    QString m_db;
    // Counts up before use and is not reset, so the files are praxis1.db, praxis2.db and so on,
    // and no data row meets a file left by an earlier one.
    int m_n = 0;

    // Makes a new practice database and returns its path, or a null string if creating it failed.
    // m_db is set before the creation, so after a failure it still names the file that was tried.
    QString freshDatabase()
    {
        m_db = m_folder.file(QStringLiteral("praxis%1.db").arg(++m_n));
        if (!createPracticeDatabase(m_db))
            return QString();
        return m_db;
    }

private slots:
    // Qt Test runs this slot once before the others, and a failure here skips them. The folder has
    // to be set before the first database is created.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        setProgramFolder(m_folder.path());
        // Pairs postal codes with cantons. cardFill passes this folder on and feeds postal code
        // 8001, for which it expects the canton ZH.
        QVERIFY(m_folder.write(QStringLiteral("plz_kt.txt"), "8001 ZH Zürich\n3000 BE Bern\n"));
    }

    // The pattern starts with a percent sign and puts one behind each typed character. With LIKE,
    // the digits then match in their order whatever stands between them: "0441" finds
    // "044/123.45".
    void phonePattern_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("digits") << "0441" << "%0%4%4%1%";
        // The blank is treated as a character to be found, so this entry matches only numbers
        // written with a blank at that place. listQueries shows the effect on stored numbers.
        QTest::newRow("blank is part of it") << "044 12" << "%0%4%4% %1%2%";
        QTest::newRow("typed wildcards are literal") << "5%_\\" << "%5%\\%%\\_%\\\\%";
        // Nothing typed leaves the single wildcard, which in LIKE matches any text that is not
        // NULL.
        QTest::newRow("empty") << "" << "%";
    }
    void phonePattern()
    {
        QFETCH(QString, entry);
        QFETCH(QString, pattern);
        QCOMPARE(PatientList::phonePattern(entry), pattern);
    }

    // The modes on one small table: three cases of one patient, a discharged one, phone numbers
    // written with blanks, dots and slashes, and one with a quote and a percent sign.
    void listQueries()
    {
        PSQLiteDatabase db(freshDatabase());
        QVERIFY(db.open());
        // The one case here with a discharge date. It has to be missing from Mode::Treat, be the
        // sole row of Mode::Out, and still turn up in the phone search.
        addCase(&db, 1, 1, QStringLiteral("Abt"), QStringLiteral("044 123 4"), QStringLiteral("20200101"));
        addCase(&db, 1, 2, QStringLiteral("Abt"), QStringLiteral("044 123 4"));
        addCase(&db, 1, 3, QStringLiteral("Abt"), QStringLiteral("044 123 4"));
        addCase(&db, 2, 1, QStringLiteral("Bär"), QStringLiteral("044/123.45"));
        addCase(&db, 3, 1, QStringLiteral("O'Neil"), QStringLiteral("50% 044'1"));
        addCase(&db, 4, 1, QStringLiteral("Zaugg"), QStringLiteral("0441234"), QString());
        // Makes sure that a true NULL in austritt also counts as not discharged, next to the cases
        // whose discharge was bound from a null QString.
        QVERIFY(db.exec(QStringLiteral("UPDATE patienten_1_vesk SET austritt = NULL WHERE nr = 4;")) == 0);

        using PatientList::Mode;
        // Sorted by patient and then case number, discharged cases included.
        QCOMPARE(numbers(&db, PatientList::query(Mode::All, QString())),
                 QStringList({"1/1", "1/2", "1/3", "2/1", "3/1", "4/1"}));
        QCOMPARE(numbers(&db, PatientList::query(Mode::Treat, QString())), QStringList({"1/2", "1/3", "2/1", "3/1", "4/1"}));
        QCOMPARE(numbers(&db, PatientList::query(Mode::Out, QString())), QStringList({"1/1"}));
        // The pattern %0%4%4%1%2%3%4% skips blanks, slashes and dots, so three spellings of the
        // number match. Patient 3 has "50% 044'1", where no 2 follows the 1, and drops out. The
        // discharged case 1/1 is found too.
        QCOMPARE(numbers(&db, PatientList::query(Mode::Tel, QStringLiteral("0441234"))),
                 QStringList({"1/1", "1/2", "1/3", "2/1", "4/1"}));
        // The typed blank must be present between 044 and 12. Patient 2 has a slash there and
        // patient 4 nothing, so just the three cases of patient 1 remain.
        QCOMPARE(numbers(&db, PatientList::query(Mode::Tel, QStringLiteral("044 12"))), QStringList({"1/1", "1/2", "1/3"}));
        // A typed percent sign is no wildcard, a quote is just a character.
        QCOMPARE(numbers(&db, PatientList::query(Mode::Tel, QStringLiteral("%"))), QStringList({"3/1"}));
        // The quote goes to the database as a parameter value, so it can't end the SQL text.
        // Patient 3's number is the one that holds it.
        QCOMPARE(numbers(&db, PatientList::query(Mode::Tel, QStringLiteral("4'1"))), QStringList({"3/1"}));
        // An unknown mode gives an empty statement, not a fallback to one of the other lists.
        QCOMPARE(PatientList::query(Mode::Unknown, QString()).sql, QString());
        // The message repeats the entry as typed, not the pattern with its percent signs.
        QCOMPARE(PatientList::texts(Mode::Tel, QStringLiteral("0441")).emptyText,
                 QStringLiteral("Die Telefon-Nr: 0441 konnte nicht gefunden werden."));
        db.close();
    }

    void caseNumbersAndDischarge()
    {
        PSQLiteDatabase db(freshDatabase());
        QVERIFY(db.open());
        addCase(&db, 7, 1, QStringLiteral("A"));
        // Leaves a gap at case 2. The next number is still 4, one above the highest, so a freed
        // number below it is not handed out again.
        addCase(&db, 7, 3, QStringLiteral("A"));
        addCase(&db, 8, 10, QStringLiteral("B"));
        QCOMPARE(PatientCases::nextCaseNumber(&db, QStringLiteral("7")), QStringLiteral("4"));
        // From 10 follows 11, which needs a numeric comparison and a two-digit carry through the
        // text arguments.
        QCOMPARE(PatientCases::nextCaseNumber(&db, QStringLiteral("8")), QStringLiteral("11"));
        // A patient without any case starts at 1, so the empty result is not an error.
        QCOMPARE(PatientCases::nextCaseNumber(&db, QStringLiteral("99")), QStringLiteral("1"));

        // Reads the case's stamp from the database at the moment of the call, as if a list had
        // just been loaded. For case 7/2, which doesn't exist, the calls below still work with
        // what it returns: the case is reported as not found.
        const auto stamp = [&db](const char *nr, const char *caseNr) {
            return PatientCases::caseStamp(&db, QLatin1String(nr), QLatin1String(caseNr));
        };
        QVERIFY(PatientCases::dischargeOf(&db, stamp("7", "1")).found);
        QVERIFY(!PatientCases::dischargeOf(&db, stamp("7", "2")).found);
        // The stamp in loaded is what setDischarge compares with the stored case, so the discharge
        // is read first and written with exactly that stamp.
        const PatientCases::Discharge before = PatientCases::dischargeOf(&db, stamp("7", "3"));
        // The quote in the time is deliberate: it must come back unchanged, as any other character
        // would. Shown::Same means that the case was still as loaded and that the discharge was
        // written.
        QCOMPARE(PatientCases::setDischarge(&db, before.loaded, QStringLiteral("20240131"), QStringLiteral("10:'5")),
                 PatientCases::Shown::Same);
        const PatientCases::Discharge d = PatientCases::dischargeOf(&db, stamp("7", "3"));
        QCOMPARE(d.date, QStringLiteral("20240131"));
        QCOMPARE(d.time, QStringLiteral("10:'5"));
        // A case that isn't there gives Shown::Changed, the same answer as for a case altered
        // elsewhere, so callers need no separate branch for it.
        QCOMPARE(PatientCases::setDischarge(&db, PatientCases::dischargeOf(&db, stamp("7", "2")).loaded, QString(),
                                            QString()),
                 PatientCases::Shown::Changed);
        db.close();
    }

    // The discharge and the deletion act only on the case a list showed: what happened to it on
    // another connection after the list was read decides. A case deleted and its number given to
    // another patient, or rewritten to another person, is refused; an address or a name corrected
    // is no conflict (the same person, as the forms judge it); a discharge set elsewhere is shown
    // by the dialog, and one set while the dialog is open is not written over.
    void actionsOnTheCaseShown_data()
    {
        // SQL run on a second connection after the list was read. A leading "DELETE:" is a mark of
        // this test, not SQL: it asks for deletion through PatientCases first, and whatever
        // follows it is then executed.
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("dischargeRefused"); // at the dialog's opening
        QTest::addColumn<bool>("deleteRefused");
        QTest::newRow("nothing") << QString() << false << false;
        QTest::newRow("address corrected") << "UPDATE patienten_1_vesk SET strasse = 'Weg 9' WHERE nr = 3;" << false
                                           << false;
        // Not refused, since the dialog reads the discharge afresh when it opens and then carries
        // a stamp that already includes the foreign date.
        QTest::newRow("discharged elsewhere")
            << "UPDATE patienten_1_vesk SET austritt = '20260101' WHERE nr = 3;" << false << false;
        // The new row has the same key, 3/1, so looking at the numbers alone would take it for the
        // listed case. The person's data have to decide.
        QTest::newRow("number given again")
            << "DELETE:INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (3,1,'Keller','Bruno');" << true
            << true;
        QTest::newRow("deleted") << "DELETE:" << true << true;
        QTest::newRow("name corrected") << "UPDATE patienten_1_vesk SET name = 'Zahnd' WHERE nr = 3;" << false
                                        << false;
        // Name and first name change together while the birth date stays. In the row before, the
        // name alone changed and the case still counted as the same person.
        QTest::newRow("other person, same birth date")
            << "UPDATE patienten_1_vesk SET name = 'Keller', vorname = 'Bruno' WHERE nr = 3;" << true << true;
        // A different birth date is enough for another person even with both names unchanged.
        QTest::newRow("other birth date") << "UPDATE patienten_1_vesk SET geb = '19700101' WHERE nr = 3;" << true << true;
        // A name and a date compare as every import compares persons: the same person.
        QTest::newRow("same birth date written otherwise, name with umlaut in capitals")
            << "UPDATE patienten_1_vesk SET geb = '01.02.1960', name = 'ZÄHN', vorname = 'ANNA' WHERE nr = 3;"
            << false << false;
    }
    // Follows one case through a whole session: the list is read, another connection changes the
    // case, then the discharge dialog, its saving and the deletion run with the stamp from the
    // list. The steps depend on this order, because each compares the stamp with what the steps
    // before it left in the table.
    void actionsOnTheCaseShown()
    {
        QFETCH(QString, elsewhere);
        QFETCH(bool, dischargeRefused);
        QFETCH(bool, deleteRefused);
        PSQLiteDatabase db(freshDatabase());
        QVERIFY(db.open());
        QVERIFY(db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,strasse) "
                                       "VALUES (3,1,'Zahn','Anna','19600201','Gasse 1');"))
                == 0);
        // The stamp columns are added behind the four visible ones. listCases keeps them apart:
        // the rows hold just the four asked for, and the stamp is fetched by key.
        const PatientCases::Listed listed = PatientCases::listCases(
            &db, QStringLiteral("SELECT nr,f_nr,name,vorname,") + PatientCases::stampedColumns()
                     + QStringLiteral(" FROM patienten_1_vesk;"), {});
        QVERIFY(listed.ok);
        QCOMPARE(listed.rows, QList<QStringList>({{"3", "1", "Zahn", "Anna"}}));
        // caseKey is given " 3" with a leading blank and still has to lead to the row read as "3",
        // so keys don't depend on how a number is padded.
        const RecordStamp shown = listed.stamp(PatientCases::caseKey(QStringLiteral(" 3"), QStringLiteral("1")));
        QVERIFY(shown.isValid());

        // Another workstation, on its own connection.
        {
            // Opened only after the stamp was taken, on the same file, so that the stamp describes
            // the state before the change.
            PSQLiteDatabase other(m_db);
            QVERIFY(other.open());
            QString sql = elsewhere;
            if (sql.startsWith(QLatin1String("DELETE:"))) {
                // Deletes through the program's own function with a freshly read stamp, as a
                // second workstation would, and not with a bare DELETE statement.
                QCOMPARE(PatientCases::deleteCase(&other, PatientCases::caseStamp(&other, QStringLiteral("3"),
                                                                                  QStringLiteral("1"))),
                         PatientCases::DeleteCheck::Allowed);
                // "DELETE:" has seven characters. For the row "deleted" nothing is left after
                // them, and the check below then runs no SQL.
                sql = sql.mid(7);
            }
            if (!sql.isEmpty()) {
                other.exec(sql);
                QCOMPARE(other.lastError(), QString());
            }
            other.close();
        }
        // Reads the table again on each call. Columns 4 and 5 are the discharge date and time,
        // which is why the checks below take mid(4).
        const auto stored = [&db]() {
            db.exec(QStringLiteral("SELECT nr,f_nr,name,vorname,austritt,austrittT FROM patienten_1_vesk;"));
            return db.rows();
        };
        // Taken after the other connection's change, so a refused action is measured against that
        // state and not against the list.
        const QList<QStringList> before = stored();

        // Opening the dialog compares the list's stamp with the stored case, and returns in loaded
        // a new stamp for saving.
        const PatientCases::Discharge d = PatientCases::dischargeOf(&db, shown);
        QCOMPARE(d.shown, dischargeRefused ? PatientCases::Shown::Changed : PatientCases::Shown::Same);
        // Saves with d.loaded, not with the list's stamp. After a refusal at opening the save has
        // to be refused as well, so a caller that ignores the first answer still can't write to
        // another person's case.
        QCOMPARE(PatientCases::setDischarge(&db, d.loaded, QStringLiteral("20261216"), QStringLiteral("10:30")),
                 dischargeRefused ? PatientCases::Shown::Changed : PatientCases::Shown::Same);
        if (dischargeRefused) {
            QCOMPARE(stored(), before);
        } else {
            QCOMPARE(stored().value(0).mid(4), QStringList({"20261216", "10:30"}));
            // A discharge written elsewhere while the dialog was open is not written over.
            const PatientCases::Discharge again = PatientCases::dischargeOf(&db, shown);
            // Changes only the time, from 10:30 to 11:00, after the second dialog has loaded. That
            // small difference must be enough to refuse the save, and the date stays 20261216
            // instead of becoming 20261217.
            QVERIFY(db.exec(QStringLiteral("UPDATE patienten_1_vesk SET austrittT = '11:00';")) == 0);
            QCOMPARE(PatientCases::setDischarge(&db, again.loaded, QStringLiteral("20261217"), QString()),
                     PatientCases::Shown::Changed);
            QCOMPARE(stored().value(0).mid(4), QStringList({"20261216", "11:00"}));
        }

        const QList<QStringList> beforeDelete = stored();
        // Uses the stamp from the first list although the discharge has been written since. For
        // the same person this is still Allowed: a changed discharge does not stand in the way of
        // a deletion.
        QCOMPARE(PatientCases::checkDelete(&db, shown),
                 deleteRefused ? PatientCases::DeleteCheck::Changed : PatientCases::DeleteCheck::Allowed);
        // deleteCase has to reach the same verdict as the check before it, since it is what really
        // acts. A refusal leaves the table as it was, a permission leaves it empty.
        QCOMPARE(PatientCases::deleteCase(&db, shown),
                 deleteRefused ? PatientCases::DeleteCheck::Changed : PatientCases::DeleteCheck::Allowed);
        QCOMPARE(stored(), deleteRefused ? beforeDelete : QList<QStringList>());
        // An action on a case the list did not show is refused.
        QCOMPARE(PatientCases::deleteCase(&db, RecordStamp()), PatientCases::DeleteCheck::Changed);
        db.close();
    }

    // Every later case blocks the deletion, not only the next number; services block it too.
    void deleteChecks()
    {
        PSQLiteDatabase db(freshDatabase());
        QVERIFY(db.open());
        // Three situations: patient 1 has consecutive cases, patient 2 has a gap at case 2, and
        // patient 3 has a single case that carries a service.
        addCase(&db, 1, 1, QStringLiteral("A"));
        addCase(&db, 1, 2, QStringLiteral("A"));
        addCase(&db, 2, 1, QStringLiteral("B"));
        addCase(&db, 2, 3, QStringLiteral("B"));
        addCase(&db, 3, 1, QStringLiteral("C"));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (k_nr,k_f_nr) VALUES ('3','1');")) == 0);
        QCOMPARE(db.lastError(), QString());

        using C = PatientCases::DeleteCheck;
        // Takes the overload that gets plain numbers and no stamp. With no earlier state to
        // compare, an absent case is reported as Missing here, not as Changed.
        auto check = [&db](const char *nr, const char *caseNr) {
            return PatientCases::checkDelete(&db, QLatin1String(nr), QLatin1String(caseNr));
        };
        QCOMPARE(check("1", "1"), C::LaterCase);
        // The last case of a patient may go although an earlier one exists; only later cases
        // block.
        QCOMPARE(check("1", "2"), C::Allowed);
        QCOMPARE(check("2", "1"), C::LaterCase); // case 2 is gone, case 3 still depends on it
        QCOMPARE(check("3", "1"), C::HasServices);
        QCOMPARE(check("9", "1"), C::Missing);

        // Deleting applies the same rules as checking. Of the two attempts only 1/2 is removed, as
        // the rows read back below confirm.
        QCOMPARE(PatientCases::deleteCase(&db, PatientCases::caseStamp(&db, QStringLiteral("2"), QStringLiteral("1"))), C::LaterCase);
        QCOMPARE(PatientCases::deleteCase(&db, PatientCases::caseStamp(&db, QStringLiteral("1"), QStringLiteral("2"))), C::Allowed);
        db.exec(QStringLiteral("SELECT nr,f_nr FROM patienten_1_vesk ORDER BY nr,f_nr;"));
        QCOMPARE(db.rows(), QList<QStringList>({{"1", "1"}, {"2", "1"}, {"2", "3"}, {"3", "1"}}));
        db.close();
    }

    // A case that was billed keeps its number: invoices, their options and case copies, and
    // archived positions each block the deletion, also with numbers stored as text; a table an
    // older database lacks blocks nothing.
    void deleteRefusedForBilledCases_data()
    {
        QTest::addColumn<QString>("insert");
        // Each row puts a trace of case 5/2 into a different table, so that each table is shown to
        // block the deletion by itself.
        QTest::newRow("archived position") << "INSERT INTO r_rechpos_1_vesk (k_nr,k_f_nr,r_nr) VALUES (5,2,1);";
        QTest::newRow("invoice") << "INSERT INTO r_vesk (nr,pat_nr,pat_fallnr) VALUES (1,5,2);";
        QTest::newRow("invoice with copies") << "INSERT INTO rechnung_1_vesk (nr,pat_nr,pat_fallnr) VALUES (1,'5','2');";
        QTest::newRow("invoice options") << "INSERT INTO r_opt_vesk (nr,pat_nr,pat_fallnr) VALUES (1,5,2);";
        // The numbers are stored as text with a blank before or behind them and must still match 5
        // and 2.
        QTest::newRow("case copy") << "INSERT INTO r_patienten_1_vesk (r_nr,nr,f_nr) VALUES (1,' 5','2 ');";
    }
    void deleteRefusedForBilledCases()
    {
        QFETCH(QString, insert);
        PSQLiteDatabase db(freshDatabase());
        QVERIFY(db.open());
        addCase(&db, 5, 1, QStringLiteral("A"));
        // Case 2 is the patient's last, so LaterCase can't apply and the refusal must come from
        // the billing tables.
        addCase(&db, 5, 2, QStringLiteral("A"));
        addCase(&db, 6, 1, QStringLiteral("B"));
        db.exec(insert);
        QCOMPARE(db.lastError(), QString());
        // Another patient's invoice of the same case number does not count.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO r_vesk (nr,pat_nr,pat_fallnr) VALUES (2,6,2);")) == 0);

        using C = PatientCases::DeleteCheck;
        QCOMPARE(PatientCases::checkDelete(&db, QStringLiteral("5"), QStringLiteral("2")), C::Billed);
        QCOMPARE(PatientCases::deleteCase(&db, PatientCases::caseStamp(&db, QStringLiteral("5"), QStringLiteral("2"))), C::Billed);
        // Patient 6 has an invoice, but for case 2, while case 1 is being deleted. Patient and
        // case number both have to match before an invoice blocks.
        QCOMPARE(PatientCases::deleteCase(&db, PatientCases::caseStamp(&db, QStringLiteral("6"), QStringLiteral("1"))), C::Allowed);
        db.exec(QStringLiteral("SELECT nr,f_nr FROM patienten_1_vesk ORDER BY nr,f_nr;"));
        QCOMPARE(db.rows(), QList<QStringList>({{"5", "1"}, {"5", "2"}}));
        // The deletion is recorded with it, for windows still open on the case elsewhere.
        db.exec(QStringLiteral("SELECT pat,fall FROM faelle_geloescht_vesk;"));
        // Only the deletion that took place is recorded. The refused one of 5/2 leaves no entry.
        QCOMPARE(db.rows(), QList<QStringList>({{"6", "1"}}));

        // Imitates an older database by removing one of the tables searched. The check must go on
        // with the remaining tables instead of failing.
        QVERIFY(db.exec(QStringLiteral("DROP TABLE rechnung_1_vesk;")) == 0);
        QCOMPARE(db.lastError(), QString());
        // Where the invoice stood in the dropped table, the only obstacle went with it and the
        // case becomes deletable. In the other rows the trace lies elsewhere and still counts.
        QCOMPARE(PatientCases::checkDelete(&db, QStringLiteral("5"), QStringLiteral("2")),
                 insert.contains(QLatin1String("rechnung_1_vesk")) ? C::Allowed : C::Billed);
        db.close();
    }

    // Medical history, medication and any other table keyed by patient and case number keep the
    // case (and so its number); another patient's rows of the same case number do not count.
    void deleteRefusedForHistory_data()
    {
        // May hold several statements, separated by a semicolon and a blank. The test splits at
        // exactly that pair, so it must not occur inside a text value.
        QTest::addColumn<QString>("insert");
        QTest::newRow("medical history") << "INSERT INTO kg_verlauf_vesk (nr,k_nr,k_f_nr,text) VALUES (1,5,2,'HIV positiv');";
        QTest::newRow("medication") << "INSERT INTO kg_medi_vesk (nr,k_nr,k_f_nr,text) VALUES (1,'5','2','Kivexa');";
        // The table is created by the test itself, so the check can't know it by name. It has to
        // be found by its patient and case columns, here written in capitals.
        QTest::newRow("table of the practice") << "CREATE TABLE notizen_vesk (K_NR INT4, K_F_NR INT4, text TEXT); "
                                                  "INSERT INTO notizen_vesk VALUES (' 5', '2', 'Notiz');";
        // A second pair of column names, in mixed case and with text columns. The following rows
        // add further pairs, and a new spelling to be recognised belongs here as another row.
        QTest::newRow("patnr and fallnr") << "CREATE TABLE praxis_labor (id INTEGER, PatNr TEXT, FallNr TEXT, wert TEXT); "
                                             "INSERT INTO praxis_labor VALUES (1, '5', '2', 'Ferritin 12');";
        QTest::newRow("patient_nr and fall_nr") << "CREATE TABLE praxis_briefe (patient_nr INT, fall_nr INT, brief TEXT); "
                                                   "INSERT INTO praxis_briefe VALUES (5, 2, 'Bericht');";
        QTest::newRow("pat_nr and pat_f_nr") << "CREATE TABLE praxis_bilder (r_nr INT, pat_nr INT, pat_f_nr INT); "
                                                "INSERT INTO praxis_bilder VALUES (3, 5, 2);";
    }
    void deleteRefusedForHistory()
    {
        QFETCH(QString, insert);
        PSQLiteDatabase db(freshDatabase());
        QVERIFY(db.open());
        addCase(&db, 5, 1, QStringLiteral("A"));
        addCase(&db, 5, 2, QStringLiteral("A"));
        addCase(&db, 6, 2, QStringLiteral("B"));
        // Runs the statements one by one so that lastError is looked at after each, and a failed
        // CREATE TABLE is not hidden by what follows.
        for (const QString &sql : insert.split(QStringLiteral("; "))) {
            db.exec(sql);
            QCOMPARE(db.lastError(), QString());
        }
        // History of patient 7 under case number 2. It must not keep case 6/2, which is deleted
        // below.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO kg_verlauf_vesk (nr,k_nr,k_f_nr) VALUES (9,7,2);")) == 0);

        using C = PatientCases::DeleteCheck;
        // The answer is History, not Billed, so the caller can tell the user which kind of record
        // holds the case.
        QCOMPARE(PatientCases::checkDelete(&db, QStringLiteral("5"), QStringLiteral("2")), C::History);
        QCOMPARE(PatientCases::deleteCase(&db, PatientCases::caseStamp(&db, QStringLiteral("5"), QStringLiteral("2"))), C::History);
        QCOMPARE(PatientCases::deleteCase(&db, PatientCases::caseStamp(&db, QStringLiteral("6"), QStringLiteral("2"))), C::Allowed);
        db.exec(QStringLiteral("SELECT nr,f_nr FROM patienten_1_vesk ORDER BY nr,f_nr;"));
        QCOMPARE(db.rows(), QList<QStringList>({{"5", "1"}, {"5", "2"}}));
        db.close();
    }

    void cardNumber_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("error");
        // The blank and the 12 in front of 80756 go, and the rest is cut to 20 digits: 80756 and
        // fifteen zeros remain, and the closing 123 is dropped.
        QTest::newRow("blank and prefix") << " 1280756000000000000000123" << "80756000000000000000"
                                          << "";
        // This entry is also too short, but the message about characters comes first. The text is
        // compared whole, with its leading blank and line feed.
        QTest::newRow("letters") << "80756A" << "80756A"
                                 << " FEHLER: Die Nummer enthält ungültige Zeichen. Es dürfen nur Zahlen sein. \n";
        // Has exactly 20 digits, so the wrong beginning is the only thing to report. The number
        // itself is left as entered.
        QTest::newRow("wrong start") << "12345678901234567890" << "12345678901234567890"
                                     << "FEHLER: Die Nummer beginnt nicht mit 80756.";
        // Begins correctly and holds only digits, which leaves the length of 6 as the sole error.
        QTest::newRow("short") << "807561" << "807561" << "FEHLER: Die Nummer enthält nicht 20 Zeichen.";
    }
    void cardNumber()
    {
        QFETCH(QString, entry);
        QFETCH(QString, number);
        QFETCH(QString, error);
        QCOMPARE(CardIntake::normaliseNumber(entry), number);
        QCOMPARE(CardIntake::numberError(number), error);
    }

    // The rule depends on the key as well as the value: names, streets and places written in
    // capitals are changed, other items are passed through.
    void capitalised_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("result");
        // A value that already has small letters is taken as written on purpose, so "def" gets no
        // capital.
        QTest::newRow("already mixed") << "Client Name" << "Abc def" << "Abc def";
        QTest::newRow("street") << "Client Strasse" << "BAHNHOFSTRASSE 1" << "Bahnhofstrasse 1";
        // The two-letter canton at the end stays in capitals and the double blank before it
        // shrinks to one.
        QTest::newRow("place with canton") << "Client Ort" << "ST. ABC  ZH" << "St. Abc ZH";
        // Two characters are too few to tell a shouted name from an abbreviation, so they stay.
        QTest::newRow("two characters") << "Client Vorname" << "AB" << "AB";
        QTest::newRow("other key") << "Client Staat" << "SCHWEIZ" << "SCHWEIZ";
    }
    void capitalised()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, result);
        QCOMPARE(CardIntake::capitalised(key, value), result);
    }

    void outputAndGlnList()
    {
        // An older card program wrote Windows-1252: "Š" is 0x8A there.
        const QByteArray out
            = "replyFinished 0 x \r\n \r\nClient Name\t \"M\xdcLLER\" \r\n \r\nbad\tline\tthree\r\n"
              "Client Vorname\t \"\x8a"
              "ARA\" \r\n";
        const QStringList lines = CardIntake::outputLines(out);
        // The blank lines between the items count as lines, while the line break at the very end
        // adds no empty seventh one.
        QCOMPARE(lines.size(), 6);
        const QList<CardIntake::Datum> data = CardIntake::data(lines);
        // Two lines have the form key, tab, quoted value. The status line, the blank ones and the
        // one with three fields are passed over without an error.
        QCOMPARE(data.size(), 2);
        QCOMPARE(data.first().value, QString::fromLatin1("M\xdcLLER"));
        // Tells Windows-1252 from Latin-1, where 0x8A is a control character. The literal above is
        // split after \x8a because C++ would otherwise read the A of ARA as a further hex digit.
        QCOMPARE(data.last().value, QStringLiteral("ŠARA"));

        // The card program writes UTF-8 behind a byte-order mark: names beyond the 8-bit page
        // reach the form whole; valid UTF-8 without the mark reads the same.
        const QByteArray utf8 = "Client Name\t \"Dvo\xc5\x99\xc3\xa1k-Petrovi\xc4\x87\" \r\n \r\n"
                                "Client Vorname\t \"\xc5\x81ukasz\" \r\n \r\n";
        for (const QByteArray &bytes : {QByteArray(QByteArray("\xef\xbb\xbf") + utf8), utf8}) {
            const QList<CardIntake::Datum> names = CardIntake::data(CardIntake::outputLines(bytes));
            QCOMPARE(names.size(), 2);
            // Checks the first key exactly: a byte-order mark left in front of it would make the
            // key unknown.
            QCOMPARE(names.first().key, QStringLiteral("Client Name"));
            QCOMPARE(names.first().value, QStringLiteral("Dvořák-Petrović"));
            QCOMPARE(names.last().value, QStringLiteral("Łukasz"));
        }

        // The identification stands in the seventh column and the GLN in the eighth. The lines
        // cover a comment with a matching number, blanks around both values, a plain entry and a
        // line with too few columns.
        QVERIFY(m_folder.write(QStringLiteral("Liste_Ass_GLN.txt"),
                               "# a\tb\tc\td\te\tf\t1509\t0000000000000\n"
                               "a\tb\tc\td\te\tf\t 15090 \t 7601003000015 \n"
                               "a\tb\tc\td\te\tf\t1509\t7601003000022\n"
                               "short\tline\n"));
        const QString list = m_folder.file(QStringLiteral("Liste_Ass_GLN.txt"));
        // The comment line also carries 1509 and comes first, but must be skipped. The entry 15090
        // begins with 1509 and must not answer for it either.
        QCOMPARE(CardIntake::glnFromList(list, QStringLiteral("1509")), QStringLiteral("7601003000022"));
        QCOMPARE(CardIntake::glnFromList(list, QStringLiteral("15090")), QStringLiteral("7601003000015"));
        // 150977 has no entry of its own and gets that of 1509, with which it begins. The lookup
        // of 15090 above shows that an exact entry is still used when there is one.
        QCOMPARE(CardIntake::glnFromList(list, QStringLiteral("150977")), QStringLiteral("7601003000022"));
        QCOMPARE(CardIntake::glnFromList(list, QStringLiteral("9999")), QString());
        // A missing file gives the same empty result as an unknown number, so callers have one
        // case to handle.
        QCOMPARE(CardIntake::glnFromList(m_folder.file(QStringLiteral("none.txt")), QStringLiteral("1509")), QString());

        // The list as a spreadsheet saves it: UTF-16 with byte-order mark and CR LF.
        const QString wide = QStringLiteral("a\tb\tc\td\te\tf\t1509\t7601003000022\r\n");
        QByteArray utf16("\xff\xfe");
        // Writes each character as two bytes, the low one first, to agree with the mark FF FE.
        // Building it by hand keeps the bytes the same on any machine.
        for (const QChar c : wide)
            utf16
                += QByteArray(1, char(c.unicode() & 0xff)) + QByteArray(1, char(c.unicode() >> 8));
        // Replaces the list and leaves it in the shared folder with 1509 as its single entry.
        // cardFill runs later, passes on the same folder and uses that identification, so keep the
        // order of the slots in mind when changing this content.
        QVERIFY(m_folder.write(QStringLiteral("Liste_Ass_GLN.txt"), utf16));
        QCOMPARE(CardIntake::glnFromList(list, QStringLiteral("1509")),
                 QStringLiteral("7601003000022"));
    }

    // The payer found by GLN and name (name line after the identification), the tiers payant
    // switch, the lead therapist's canton and a name that holds a quote.
    void cardFill()
    {
        PSQLiteDatabase db(freshDatabase());
        QVERIFY(db.open());
        const char *insert = "INSERT INTO zahler_2_vesk (nr,ean,firma_bez,ort,gesetz,MP,TGTP,TP) VALUES (?,?,?,?,?,?,?,?);";
        // Three payers share GLN and name. 30002 differs in gesetz, 20003 in the range of its
        // number, and the lookup is expected to settle on 30001.
        db.exec(QLatin1String(insert), {"30001", "7601003000022", "CSS Kranken-Versicherung AG", "Luzern", "0", "1", "1", "1"});
        db.exec(QLatin1String(insert), {"30002", "7601003000022", "CSS Kranken-Versicherung AG", "Bern", "1", "1", "1", "1"});
        db.exec(QLatin1String(insert), {"20003", "7601003000022", "CSS Kranken-Versicherung AG", "Chur", "0", "1", "1", "1"});
        // Has a GLN of its own and TP 0, for the lookup by name and the missing tiers payant
        // further down.
        db.exec(QLatin1String(insert), {"30004", "7601003000039", "O'Kasse", "Sion", "0", "1", "1", "0"});
        // The blanks around the canton must be trimmed: the form is expected to get "ZH".
        db.exec(QStringLiteral("INSERT INTO therapeuten_1_vesk (nr,kanton,spez) VALUES ('1',' ZH ','Psychiatrie');"));
        db.exec(QStringLiteral("INSERT INTO therapeuten_1_vesk (nr,kanton,spez) VALUES ('2','ZHX','');"));
        QCOMPARE(db.lastError(), QString());
        db.close();

        CardIntake::Context context;
        context.programFolder = m_folder.path();
        context.databaseFile = m_db;
        context.leadTherapistNr = QStringLiteral("1");
        // Gives the value the form would receive for a key. If a key was set twice the last one
        // counts, and a missing key gives an empty string, so comparing with QString() means "not
        // filled".
        auto value = [](const CardIntake::Fill &fill, const QString &key) {
            QString v;
            for (const auto &line : fill.lines) {
                if (line.first == key)
                    v = line.second;
            }
            return v;
        };

        const QList<CardIntake::Datum> found = {{"Ofac ID", "1509"},          {"Client Name", "MEIER"},
                                                {"Client PLZ", "8001"},       {"Client Geschlecht", "männlich"},
                                                {"Versicherer Name", "CSS"},  {"Client Ort", ""}};
        CardIntake::Fill fill = CardIntake::fill(found, context);
        QVERIFY(!fill.payerNotFound);
        QCOMPARE(value(fill, "name"), QStringLiteral("Meier"));
        // No item on the card names a canton; it follows from the postal code 8001 and the list
        // written in initTestCase.
        QCOMPARE(value(fill, "kanton"), QStringLiteral("ZH"));
        QCOMPARE(value(fill, "anrede"), QStringLiteral("Herr"));
        QCOMPARE(value(fill, "zahl_nr"), QStringLiteral("30001"));
        QCOMPARE(value(fill, "zahl_ort"), QStringLiteral("Luzern"));
        // The payer's gesetz value 0 becomes the text KVG, and its TP value 1 becomes "Tiers
        // payant" in the next check.
        QCOMPARE(value(fill, "zahl_gesetz"), QStringLiteral("KVG"));
        QCOMPARE(value(fill, "gesetz_typ"), QStringLiteral("Tiers payant"));
        QCOMPARE(value(fill, "gesetz_kanton"), QStringLiteral("ZH"));
        // None of the items handed in holds a diagnosis code, so fill adds this one by itself.
        QCOMPARE(value(fill, "diag_code"), QStringLiteral("M2"));
        QCOMPARE(value(fill, "ort"), QString()); // empty values are skipped

        // A name with a quote is a value like any other; TP 0 sets no tiers payant; a canton of
        // three characters is not taken.
        context.leadTherapistNr = QStringLiteral("2");
        // Here the name comes before the identification, and 4711 is not in the GLN list, so the
        // payer has to be found by its name alone.
        fill = CardIntake::fill({{"Versicherer Name", "O'Kasse"}, {"Ofac ID", "4711"}}, context);
        QCOMPARE(value(fill, "zahl_nr"), QStringLiteral("30004"));
        QCOMPARE(value(fill, "gesetz_typ"), QString());
        QCOMPARE(value(fill, "gesetz_kanton"), QString());

        // Neither GLN nor name: the notice, after the day-clinic defaults.
        context.dayClinic = true;
        // The context is reused with the second therapist still set; only the day-clinic switch is
        // new.
        fill = CardIntake::fill({{"Ofac ID", "4711"}, {"Client Name", "Muster"}}, context);
        QVERIFY(fill.payerNotFound);
        // The default is filled in even though the payer lookup failed, so the user gets the
        // notice and a usable form together.
        QCOMPARE(value(fill, "erb_spital"), QStringLiteral("Spital"));
        QCOMPARE(value(fill, "zahl_nr"), QString());
        // Without an identification no payer is looked up and nothing is reported.
        fill = CardIntake::fill({{"Client Name", "Muster"}}, context);
        QVERIFY(!fill.payerNotFound);
    }

    // The card's person stored already is named with the stored number, however the card writes
    // the name (capitals, a decomposed umlaut) and the birth date; another birth date or another
    // AHV number is another person.
    void cardNamesAStoredPatient_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("ahv");
        QTest::addColumn<bool>("stored");
        // The card writes the date with dashes and year first, the database as 19610403. Both must
        // be read as the same day, and capitals with umlauts as the same name.
        QTest::newRow("capitals") << "MÜLLER" << "JÜRG" << "1961-04-03" << "" << true;
        // The umlaut is a plain letter followed by the combining mark U+0308. It looks the same
        // but has other code points, so a plain string comparison would miss the patient.
        QTest::newRow("decomposed") << "MU\u0308LLER" << "Ju\u0308rg" << "03.04.1961" << "" << true;
        QTest::newRow("same AHV number") << "Müller" << "Jürg" << "03.04.1961" << "7561234567897" << true;
        // This number passes the check-digit rule of EAN-13: the weighted sum of the first twelve
        // digits is 199, and 1 more makes 200. A valid number that differs from the stored one
        // means another person despite equal name and date.
        QTest::newRow("another AHV number") << "Müller" << "Jürg" << "03.04.1961" << "756.9999.9999.91" << false;
        // A number that is no valid one (its check digit wrong) tells nobody apart: the person is
        // found, and the number named.
        QTest::newRow("invalid AHV number") << "Müller" << "Jürg" << "03.04.1961" << "756.9999.9999.99" << true;
        // Without an AHV number on the card, name and birth date decide, and one day's difference
        // is enough to make it another person.
        QTest::newRow("another day") << "MÜLLER" << "JÜRG" << "1961-04-04" << "" << false;
        // The same valid AHV number is the same person under another name or date: named with
        // what differs.
        QTest::newRow("same AHV number, married name") << "Meier" << "Jürg" << "03.04.1961" << "756.1234.5678.97"
                                                       << true;
        QTest::newRow("same AHV number, another day") << "Müller" << "Jürg" << "04.04.1961" << "7561234567897"
                                                      << true;
    }
    void cardNamesAStoredPatient()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, birth);
        QFETCH(QString, ahv);
        QFETCH(bool, stored);
        PSQLiteDatabase db(freshDatabase());
        QVERIFY(db.open());
        // One stored patient for every data row, with the AHV number written with dots; some rows
        // give it without them.
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,gesetz_ahv) "
                               "VALUES (3,1,'Müller','Jürg','19610403','756.1234.5678.97');"));
        QCOMPARE(db.lastError(), QString());
        db.close();
        CardIntake::Context context;
        context.programFolder = m_folder.path();
        context.databaseFile = m_db;
        // fill turns the card's items into form values, and storedPatientNotice then works from
        // these and the database in the context, not from the raw items.
        const CardIntake::Fill fill = CardIntake::fill(
            {{"Client Name", name}, {"Client Vorname", first}, {"Client Geburtsdatum", birth}, {"Client AHV", ahv}},
            context);
        const QString notice = CardIntake::storedPatientNotice(fill, context);
        QCOMPARE(notice.startsWith("Diese Person ist bereits als Patient Nr. 3 erfasst (Müller Jürg, geb. 19610403)"),
                 stored);
        // The notice is empty exactly when nobody was found, so callers can use it as the answer
        // and as the text to show.
        QCOMPARE(notice.isEmpty(), !stored);
        // The branches recognise the data rows by their input. Where the AHV number identifies the
        // person, the notice must end with what differs; an invalid number is marked as such, and
        // rows without a difference must not contain "aber".
        if (name == "Meier")
            QVERIFY2(notice.endsWith("Dieselbe AHV-Nr., aber: Name hier Müller, auf der Karte Meier."),
                     qPrintable(notice));
        else if (birth == "04.04.1961")
            QVERIFY2(notice.endsWith("Geburtsdatum hier 03.04.1961, auf der Karte 04.04.1961."),
                     qPrintable(notice));
        else if (ahv == "756.9999.9999.99")
            QVERIFY2(notice.contains("Abweichend: AHV-Nr. hier 756.1234.5678.97, auf der Karte 756")
                         && notice.endsWith(" (ungültig)."),
                     qPrintable(notice));
        else
            QVERIFY2(!notice.contains("aber"), qPrintable(notice));
    }

    // The card writes all first names in one and an apostrophe as its service types it: the
    // stored "Anna" with the second first name "Maria" and "D’Amico" are found.
    void cardFindsNamesWrittenOtherwise_data()
    {
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedFirst");
        QTest::addColumn<QString>("storedSecond");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("stored");
        // The card's first name equals vorname and vorname2 joined by a blank, which counts as a
        // match.
        QTest::newRow("all first names") << "Müller" << "Anna" << "Maria" << "MÜLLER" << "Anna Maria" << true;
        QTest::newRow("the first name") << "Müller" << "Anna" << "Maria" << "Müller" << "Anna" << true;
        // A second first name that contradicts the stored one is another person, while leaving it
        // out, as in the row before, is accepted.
        QTest::newRow("another second first name") << "Müller" << "Anna" << "Maria" << "Müller" << "Anna Lena" << false;
        // The typographic apostrophe U+2019 and the straight one must compare as equal, here
        // together with capitals. The next row tests the opposite direction.
        QTest::newRow("typographic apostrophe stored") << "D’Amico" << "Lucia" << "" << "D'AMICO" << "LUCIA" << true;
        QTest::newRow("typographic apostrophe on the card") << "Dell'Acqua" << "Lucia" << "" << "DELL’ACQUA" << "Lucia" << true;
    }
    void cardFindsNamesWrittenOtherwise()
    {
        QFETCH(QString, storedName);
        QFETCH(QString, storedFirst);
        QFETCH(QString, storedSecond);
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(bool, stored);
        PSQLiteDatabase db(freshDatabase());
        QVERIFY(db.open());
        // The names are bound because one of them holds a straight apostrophe, which would end a
        // quoted SQL text.
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,vorname2,geb) "
                               "VALUES (3,1,?,?,?,'19800512');"),
                {storedName, storedFirst, storedSecond});
        QCOMPARE(db.lastError(), QString());
        db.close();
        CardIntake::Context context;
        context.programFolder = m_folder.path();
        context.databaseFile = m_db;
        // No AHV number is given, so the outcome rests on the names alone: the birth date is the
        // same person's in each row, merely written with dots.
        const CardIntake::Fill fill = CardIntake::fill(
            {{"Client Name", name}, {"Client Vorname", first}, {"Client Geburtsdatum", "12.05.1980"}},
            context);
        const QString notice = CardIntake::storedPatientNotice(fill, context);
        QVERIFY2(notice.startsWith("Diese Person ist bereits als Patient Nr. 3 erfasst") == stored,
                 qPrintable(notice));
        QCOMPARE(notice.isEmpty(), !stored);
    }

    void exportTexts()
    {
        ListTexts::Snapshot s;
        s.caption = QStringLiteral("Patientenliste (Alle)");
        s.titles = QStringList({"Nr ", "Name", "Ort"});
        // One row ends in an empty cell, one is entirely empty and one is full. The first also
        // holds a character that HTML must escape.
        s.rows = {{"1", "M<ller", ""}, {"", "", ""}, {"3", "Abt", "Bern"}};
        // The date is passed in, so the expected texts don't depend on the day the test runs.
        const QDate date(2024, 3, 5);
        // Plain text drops the empty row and the empty last cell together with its tab, but leaves
        // the blank in the title "Nr " alone.
        QCOMPARE(ListTexts::text(s, date),
                 QString::fromUtf8("Patientenliste (Alle) vom 5. März 2024\n\nNr \tName\tOrt\n1\tM<ller\n3\tAbt\tBern\n"));
        // HTML keeps what the text export drops: the empty row and cells remain as table cells,
        // and the empty row takes its turn in the alternating colours. The less-than sign is
        // escaped as &lt;.
        QCOMPARE(ListTexts::html(s, date),
                 QString::fromUtf8("<html><body><p><b>Patientenliste (Alle) vom 5. März 2024</b></p><table border=1><tr>"
                                   "<td bgcolor=#AAAAAA><b>Nr </b></td><td bgcolor=#AAAAAA><b>Name</b></td>"
                                   "<td bgcolor=#AAAAAA><b>Ort</b></td></tr>"
                                   "<tr bgcolor=#FFFFFF><td>1</td><td>M&lt;ller</td><td></td></tr>"
                                   "<tr bgcolor=#E8E8E8><td></td><td></td><td></td></tr>"
                                   "<tr bgcolor=#FFFFFF><td>3</td><td>Abt</td><td>Bern</td></tr>"
                                   "</table></body></html>"));
        // A line break or tab in a cell or title becomes a blank: the cell keeps its row and column.
        ListTexts::Snapshot broken = s;
        broken.titles[2] = QStringLiteral("Ort\twohnhaft");
        // Holds the three kinds of line break. CR LF must become one blank and not two, and a lone
        // LF or CR one each.
        broken.rows[2][1] = QStringLiteral("Abt\r\nZeile 2\nZeile 3\rEnde");
        QCOMPARE(ListTexts::text(broken, date),
                 QString::fromUtf8("Patientenliste (Alle) vom 5. März 2024\n\nNr \tName\tOrt wohnhaft\n1\tM<ller\n"
                                   "3\tAbt Zeile 2 Zeile 3 Ende\tBern\n"));
        // Blank cells at a row's end go, a row of blanks goes with its line feed, a blank first
        // cell stays: the row keeps its columns.
        ListTexts::Snapshot blanks;
        blanks.caption = QStringLiteral("Liste");
        blanks.titles = QStringList({"Nr", "Name"});
        // The four rows in turn: a blank first cell that must keep its tab, a row of blanks that
        // vanishes, a trailing cell of blanks that is cut so that "2" remains, and an empty row
        // that vanishes too.
        blanks.rows = {{"", "Abt"}, {" ", " "}, {"2", "  "}, {"", ""}};
        QCOMPARE(ListTexts::text(blanks, date),
                 QString::fromUtf8("Liste vom 5. März 2024\n\nNr\tName\n\tAbt\n2\n"));
        // The Excel file is UTF-16 behind its mark: every name goes out as written.
        const QString names = QString::fromUtf8("Petrović\tYılmaz – 12 €\n");
        const QByteArray bytes = ListTexts::excelBytes(names);
        QVERIFY(bytes.startsWith("\xff\xfe"));
        // Two bytes for the mark and two for each UTF-16 unit. The exact size also shows that the
        // line feed was not widened to CR LF.
        QCOMPARE(bytes.size(), 2 + 2 * names.size());
        // Skips the two bytes of the mark, then reads the rest in the machine's own byte order,
        // which has to be low byte first for this comparison.
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                    names.size()),
                 names);
        QCOMPARE(ListTexts::personSearch("Abc", "Beispiel", "8000", ""), QStringLiteral("/de/q?what=Abc+Beispiel&where=8000"));
        // Without a postal code or place the where part is left out entirely, unlike in
        // placeSearch, which keeps an empty one.
        QCOMPARE(ListTexts::personSearch("Abc", "Beispiel", "", ""), QStringLiteral("/de/q?what=Abc+Beispiel"));
        // The single digit 8 is no usable postal code, so the place is taken instead.
        QCOMPARE(ListTexts::personSearch("Abc", "Beispiel", "8", "Thun"), QStringLiteral("/de/q?what=Abc+Beispiel&where=Thun"));
        // Place and street are joined with a plus sign, while the blank inside the street stays as
        // it is.
        QCOMPARE(ListTexts::placeSearch("", "Thun", "Weg 1"), QStringLiteral("/de/q?where=Thun+Weg 1"));
        // A street without a place or postal code is not searched for, and where stays empty.
        QCOMPARE(ListTexts::placeSearch("", "", "Weg"), QStringLiteral("/de/q?where="));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included here,
// after the class definition; without it the meta-object code would be missing at link time.
VESK_TEST(PatientsCoreTest)
#include "tst_patientscore.moc"
