// The address, referrer and birthday lists, vCards, and the patient export, add-import, expert
// import and person-list import on a real practice database.
#include "addresslists.h"
#include "mappedimport.h"
#include "patientfile.h"
#include "personlistimport.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "testregistry.h"
#include "testsupport.h"
#include "vcard.h"

#include <QtTest>

#include <algorithm>
#include <tuple>

namespace {

// The lines below an add-import header filled up with empty fields to the header's width, as the
// program's export writes them (a line ending "\r" keeps it last).
QByteArray fullLines(const QByteArray &rows)
{
    const int n = tableColumnCount("patienten_1_vesk");
    QList<QByteArray> lines = rows.split('\n');
    for (QByteArray &line : lines) {
        // Blank lines stay blank: padded, they would become records of empty fields, and the tests
        // that count line numbers across a blank line would no longer test that.
        if (line.isEmpty() || line == "\r")
            continue;
        const bool cr = line.endsWith('\r');
        if (cr)
            line.chop(1);
        // A row of n columns needs n - 1 tabs. The line "1", "1", "", "Herr" has 3 already and
        // gets n - 4 more. qMax keeps the count from falling below zero for a line that is already
        // full or too long, which then passes unchanged.
        line += QByteArray(qMax(0, n - 1 - line.count('\t')), '\t');
        if (cr)
            line += '\r';
    }
    return lines.join('\n');
}

// Goes through UTF-8 and back. Tab and newline are single bytes there and occur inside no
// multi-byte character, so splitting at bytes cannot cut a letter such as ü.
QString fullLines(const QString &rows)
{
    return QString::fromUtf8(fullLines(rows.toUtf8()));
}

// Gives a test a fresh database file in a temporary folder of its own. The destructor closes the
// connection first; after that the members go in reverse order of declaration, db before folder,
// so the file is no longer in use when its folder goes. Keep folder declared above db.
struct Practice {
    TestSupport::TempProgramFolder folder;
    PSQLiteDatabase db;
    Practice()
    {
        createPracticeDatabase(folder.file("praxis.db"));
        db.setDatabaseName(folder.file("praxis.db"));
        db.open();
    }
    ~Practice() { db.close(); }
    // Writes rows straight into a table, past the importers, so a test can store what an importer
    // would convert or refuse, such as an old form of a date. Values are bound as text, and
    // SQLite's column affinity decides how they are kept. Each row needs as many values as there
    // are columns. A failing QCOMPARE leaves only this helper: the test is marked failed but runs
    // on.
    void insert(const QString &table, const QStringList &columns, const QList<QStringList> &rows)
    {
        QString marks;
        // One placeholder per column, with a comma before each but the first: three columns give
        // "?,?,?".
        for (int i = 0; i < columns.size(); ++i)
            marks += i ? ",?" : "?";
        for (const QStringList &row : rows) {
            QVariantList values;
            for (const QString &v : row)
                values << v;
            db.exec("INSERT INTO " + table + " (" + columns.join(',') + ") VALUES (" + marks + ");", values);
            QCOMPARE(db.lastError(), QString());
        }
    }
    // Runs a statement and hands back its rows as strings, so a number is compared as "1" and not
    // as 1. Table names and values stand in the text itself, which is fine for the constant
    // statements of these tests.
    QList<QStringList> query(const QString &sql)
    {
        db.exec(sql);
        return db.rows();
    }
};

} // namespace

// Each slot builds its own practice or folder, so the tests share no state and can run alone or in
// another order. A slot named with _data fills the table from which the slot of the same name is
// run once per row. Many expectations are the German messages word for word: a changed wording in
// an importer has to be changed here too, and a changed line number or count in a message is a
// change of behaviour.
class TestPatientFiles : public QObject
{
    Q_OBJECT
private slots:
    // Four cases of three patients feed every list. Patient 1 has a case that ended and an open
    // one with different places, so the place in column 7 shows which case a list took. Patients 1
    // and 3 share a referrer, patient 2 has another, an institution with a department.
    void addressContents()
    {
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "anrede", "name", "gname", "vorname", "austritt", "ort",
                                      "aufg_ean", "aufg_zsr", "aufg_bez", "aufg_abt", "aufg_name", "aufg_vorname", "aufg_titel"},
                 {{"1", "1", "Frau", "Graf", "", "Eva", "20200101", "Bern", "7601000000001", "A1", "", "", "Huber", "Max", "Dr."},
                  {"1", "2", "Frau", "Graf", "", "Eva", "", "Zug", "7601000000001", "A1", "", "", "Huber", "Max", "Dr."},
                  {"2", "1", "Herr", "", "Amrein", "Urs", "", "Chur", "7601000000002", "B2", "Spital", "Chirurgie", "", "", ""},
                  {"3", "1", "Herr", "Weber", "", "Leo", "", "Thun", "7601000000001", "A1", "", "", "Huber", "Max", "Dr."}});
        using C = AddressLists::Content;
        // value() gives an empty string for a row that is too short, so a missing column shows up
        // as a failed comparison instead of stopping the program.
        auto column = [](const QList<QStringList> &rows, int c) {
            QStringList out;
            for (const QStringList &r : rows)
                out << r.value(c);
            return out;
        };
        // Three rows for four cases: patient 1 appears once, with the open case in Zug. The ended
        // case in Bern belongs to the list of those who left, which holds nothing else here.
        QCOMPARE(column(AddressLists::load(p.db, C::All), 7), (QStringList{"Zug", "Chur", "Thun"}));
        QCOMPARE(column(AddressLists::load(p.db, C::Therapy), 7), (QStringList{"Zug", "Chur", "Thun"}));
        QCOMPARE(column(AddressLists::load(p.db, C::Leave), 7), (QStringList{"Bern"}));
        // Patient 2 has an empty name and only a gname, so the name column has to fall back to
        // gname.
        QCOMPARE(AddressLists::load(p.db, C::All).value(1).value(1), QString("Amrein"));
        // Twelve cells are the row width of the address list. The vCard test below passes rows of
        // the same width to personOfRow, which reads them by position.
        QCOMPARE(AddressLists::load(p.db, C::All).value(0).size(), 12);
        // One referrer row per referrer and patient; consecutive rows of the same pair give one.
        const QList<QStringList> referrers = AddressLists::load(p.db, C::Referrer);
        // The patients are grouped by referrer, not by number: both patients of the referrer A1
        // come first, then the one of B2. The two cases of patient 1 have the same referrer and so
        // give one row, three rows from four cases.
        QCOMPARE(column(referrers, 11), (QStringList{"Graf Eva", "Weber Leo", "Amrein Urs"}));
        // Columns 2 and 3 depend on the kind of referrer. A person gives the name, then first name
        // and title together; one with a designation gives that and the department instead, as the
        // next comparison shows.
        QCOMPARE(referrers.value(0).mid(2, 2), (QStringList{"Huber", "Max Dr."}));
        QCOMPARE(referrers.value(2).mid(2, 2), (QStringList{"Spital", "Chirurgie"}));
        const QStringList record = AddressLists::referrerRecord(p.db, "7601000000002", "B2").split('\n');
        QCOMPARE(record.size(), 21);
        QCOMPARE(record.value(3), QString("Spital"));
        // The quote has to be compared as part of the value. Pasted into the SQL text, it would
        // end the string and the OR would match every referrer; the expected answer is the empty
        // record.
        QCOMPARE(AddressLists::referrerRecord(p.db, "7601000000002' OR '1'='1", "B2"), QString());
    }

    // The expected row holds the days until the birthday, the stored date, the age today, the name
    // and the first name, all as text.
    void birthdays_data()
    {
        QTest::addColumn<QString>("geb");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("row");
        // In a year without 29 February the birthday is kept on the 28th: 0 days to go, and the
        // age already counts the new year, 2023 - 2000 = 23.
        QTest::newRow("29 Feb on 28 Feb") << "20000229" << QDate(2023, 2, 28) << QStringList{"0", "20000229", "23", "Graf", "Eva"};
        // The next birthday falls in the following year: 11 days are left in December and 5 follow
        // in January, 16 in all. The age is that of today, 2023 - 1980 = 43, not the one reached
        // in January.
        QTest::newRow("5 Jan on 20 Dec") << "19800105" << QDate(2023, 12, 20) << QStringList{"16", "19800105", "43", "Graf", "Eva"};
        // Two days from 30 May to 1 June. The birthday of this year is still ahead, so the age is
        // one less than the difference of the years: 43 - 1 = 42.
        QTest::newRow("later this year") << "19800601" << QDate(2023, 5, 30) << QStringList{"2", "19800601", "42", "Graf", "Eva"};
        // Without a date neither days nor age can be counted; both stay empty and a question mark
        // takes the place of the date, while the person stays in the list.
        QTest::newRow("no date") << "" << QDate(2023, 5, 30) << QStringList{"", "?", "", "Graf", "Eva"};
    }

    void birthdays()
    {
        QFETCH(QString, geb);
        QFETCH(QDate, today);
        QFETCH(QStringList, row);
        // The second cell is a lone blank, as for a patient without a gname; the expected row
        // passes over it and shows the name of the third cell.
        QCOMPARE(AddressLists::birthdayRow({geb, " ", "Graf", "Eva"}, today), row);
    }

    // Compares whole cards, because the order of the lines and the escapes are part of the result.
    // The steps go from a patient's row through a referrer's row to fields with characters that
    // have a meaning in the format.
    void vCardLineByLine()
    {
        const QStringList cells{"Herr", "Muster", "Abc Def", "01.02.1970", "", "Gasse 1", "8001", "Zürich", "ZH",
                                "044 123 45 67", "", "079 1"};
        // The second argument decides whether blanks are taken out of the phone numbers: true
        // turns "044 123 45 67" into "0441234567", false keeps it as written, which is checked
        // further down.
        const VCard::Person listed = VCard::personOfRow(cells, true);
        // Only the first word of the first names "Abc Def" goes into the card, the date 01.02.1970
        // is turned round to 19700201, and the empty phone cell between the two numbers gives no
        // line at all.
        QCOMPARE(VCard::text(listed).split('\n'),
                 (QStringList{"BEGIN:VCARD", "VERSION:2.1", "N;CHARSET=UTF-8:Muster;Abc", "FN;CHARSET=UTF-8:Abc Muster", "TEL;HOME;VOICE:0441234567",
                              "TEL;CELL;VOICE:0791", "ADR;HOME;CHARSET=UTF-8:;;Gasse 1;Zürich;ZH;8001;CH", "BDAY:19700201", "END:VCARD"}));
        QCOMPARE(VCard::fileName(listed), QString("Abc Muster.vcf"));
        QVERIFY(VCard::text(VCard::personOfRow(cells, false)).contains("TEL;HOME;VOICE:044 123 45 67\n"));
        // A referrer row (GLN 760...) takes its own positions: fax, no birth date, no mobile.
        const VCard::Person referrer = VCard::personOfRow(
            {"7601000000001", "A1", "Spital", "", "Weg 2", "3000", "Bern", "BE", "031", "032", "033", "Graf Eva"}, true);
        // The cells "031", "032" and "033" become the private, business and fax numbers, and the
        // business number is written first. Without a first name the N line ends after the name,
        // with no trailing semicolon. No line break follows END:VCARD.
        QCOMPARE(VCard::text(referrer), QString("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8:Spital\nFN;CHARSET=UTF-8:Spital\n"
                                                "TEL;WORK;VOICE:032\nTEL;HOME;VOICE:031\nTEL;HOME;FAX:033\n"
                                                "ADR;HOME;CHARSET=UTF-8:;;Weg 2;Bern;BE;3000;CH\nEND:VCARD"));
        // A ";" or backslash inside a part is escaped, a line break or tab becomes a blank.
        VCard::Person odd;
        // Each field carries a character that could break the card: a semicolon separates parts, a
        // backslash begins an escape, and a line break would start a new property, here a false
        // "TEL:099".
        odd.name = "Graf;Huber";
        odd.firstName = "Eva\\";
        odd.street = "Weg 2; Hinterhaus\r\nTEL:099";
        odd.place = "Bern, Stadt";
        odd.phonePrivate = "031\n999";
        // The escapes go into the structured lines N and ADR only; FN is a single value and keeps
        // ";" and the backslash as they are. The "\r\n" of the street gives two blanks, one for
        // each character. The comma of the place is left alone.
        QCOMPARE(VCard::text(odd), QString("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8:Graf\\;Huber;Eva\\\\\nFN;CHARSET=UTF-8:Eva\\ Graf;Huber\n"
                                           "TEL;HOME;VOICE:031 999\nADR;HOME;CHARSET=UTF-8:;;Weg 2\\; Hinterhaus  TEL:099;Bern, Stadt;;;CH\n"
                                           "END:VCARD"));
        // A place of a single letter is left out of the search, a place of three letters is added
        // as "wo". Name and first name are joined by a comma, the name first.
        QCOMPARE(VCard::secondDirectorySearch("Abc", "Muster", "8", "Z"), QString("/?was=Muster,Abc"));
        QCOMPARE(VCard::secondDirectorySearch("Abc", "Muster", "8", "Zug"), QString("/?was=Muster,Abc&wo=Zug"));
    }

    // The names of a person become the name of a file, so characters that mean something in a path
    // must not get through. The file name is changed for this, the content of the card is not.
    void vCardFileNamesStayInTheFolder()
    {
        TestSupport::TempProgramFolder folder;
        VCard::Person p;
        p.name = "../../etc/x";
        p.firstName = "..";
        // First name ".." and name "../../etc/x" are joined by a blank. Each slash becomes "_",
        // and a further "_" is put before the leading dot, so the result is one plain file name
        // that neither climbs out of the folder nor is hidden.
        QCOMPARE(VCard::fileName(p), QString("_.. .._.._etc_x.vcf"));
        p.firstName.clear();
        // A backslash separates folders on Windows, and a line break has no place in a file name;
        // both become "_". With the first name cleared, the name stands alone, without a leading
        // blank.
        p.name = "a\\b\nc";
        QCOMPARE(VCard::fileName(p), QString("a_b_c.vcf"));
        p.name = "Müller/Meier";
        // The slash is replaced in the file name only. Further down, the N line of the written
        // card still has it, since the receiving address book should show the name as stored.
        QVERIFY(VCard::write(folder.path(), p));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"Müller_Meier.vcf"});
        // A patient's address and birthday: readable by the practice's user only.
        QCOMPARE(QFileInfo(folder.file("Müller_Meier.vcf")).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                        | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(folder.read("Müller_Meier.vcf").left(11), QByteArray("BEGIN:VCARD"));
        QVERIFY(folder.read("Müller_Meier.vcf").contains("N;CHARSET=UTF-8:M\xc3\xbcller/Meier\n"));
        // Every name goes out in UTF-8, as the card declares, none refused and none as "?".
        p.name = QString::fromUtf8("Petrović");
        p.firstName = QString::fromUtf8("Ayşe");
        // The letters ć, ş and ı of these three fields do not exist in Latin-1. A card written in
        // that encoding would have to drop or replace them, which is why the test takes them and
        // not just umlauts.
        p.street = QString::fromUtf8("Yılmazweg 1");
        QString error;
        QVERIFY(VCard::write(folder.path(), p, &error));
        QCOMPARE(error, QString());
        const QByteArray card = folder.read(QString::fromUtf8("Ayşe Petrović.vcf"));
        QVERIFY2(card.contains(QString::fromUtf8("N;CHARSET=UTF-8:Petrović;Ayşe\n").toUtf8()),
                 card.constData());
        QVERIFY(card.contains(QString::fromUtf8("ADR;HOME;CHARSET=UTF-8:;;Yılmazweg 1;").toUtf8()));
    }

    void vCardsOfOneExportNeverOverwriteEachOther()
    {
        // Two people named alike (case too, for a folder on a Windows share) keep a file each.
        TestSupport::TempProgramFolder folder;
        // The names given out so far in this export. The caller keeps the set across all calls of
        // write(); a new set for each card would lose the memory, and the second person of the
        // same name would replace the first one's file.
        QSet<QString> taken;
        VCard::Person p;
        p.name = "Graf";
        p.firstName = "Eva";
        const QStringList places{"Bern", "Thun", "Biel"};
        for (const QString &place : places) {
            p.place = place;
            QVERIFY(VCard::write(folder.path(), p, nullptr, &taken));
        }
        // Differs from the earlier name only in capitals. On a file system that ignores case "Eva
        // GRAF.vcf" would be the file "Eva Graf.vcf", so the names have to be compared without
        // regard to case, and this card gets the number 4.
        p.name = "GRAF";
        p.place = "Chur";
        QVERIFY(VCard::write(folder.path(), p, nullptr, &taken));
        QStringList files = QDir(folder.path()).entryList(QDir::Files);
        // entryList sorts by rules of its own, so the list is sorted again by character code: "R"
        // comes before "r", and the blank before "(2)" comes before the dot of ".vcf". The
        // expected list follows that order.
        files.sort();
        QCOMPARE(files,
                 (QStringList{"Eva GRAF (4).vcf", "Eva Graf (2).vcf", "Eva Graf (3).vcf", "Eva Graf.vcf"}));
        // The content of the files shows that each number went to the card written in that turn:
        // first Bern, third Biel, fourth Chur. File names alone would also fit if one card had
        // been written over another.
        QVERIFY(folder.read("Eva Graf.vcf").contains(";Bern;"));
        QVERIFY(folder.read("Eva Graf (3).vcf").contains(";Biel;"));
        QVERIFY(folder.read("Eva GRAF (4).vcf").contains(";Chur;"));
    }

    // Another workstation holds the database locked beyond the wait: the export refuses with the
    // database's reason and the old file stays, never a file of the header alone.
    void exportOfALockedDatabaseRefused()
    {
        Practice from;
        from.insert("patienten_1_vesk", {"nr", "f_nr", "name"}, {{"1", "1", "Muster"}});
        // An older export stands at the target, so the test can tell a refused export from one
        // that emptied or replaced the file before it failed.
        QVERIFY(from.folder.write("export.txt", "alte Liste\n"));
        PSQLiteDatabase other(from.folder.file("praxis.db"));
        QVERIFY(other.open());
        // An exclusive transaction on a second connection to the same file. In SQLite's rollback
        // journal mode it keeps other connections from reading too, so the export's query fails
        // once its wait has run out.
        other.exec("BEGIN EXCLUSIVE;");
        QCOMPARE(other.lastError(), QString());
        QString error;
        QVERIFY(!PatientFile::exportToFile(from.db, from.folder.file("export.txt"), &error));
        QVERIFY2(error.startsWith("Die Patienten konnten nicht gelesen werden: "), qPrintable(error));
        QCOMPARE(from.folder.read("export.txt"), QByteArray("alte Liste\n"));
        // With the lock gone the same connection exports at once: the failed attempt must leave
        // neither an open statement nor an error behind that would spoil the next one.
        other.exec("ROLLBACK;");
        QVERIFY(PatientFile::exportToFile(from.db, from.folder.file("export.txt"), &error));
        QVERIFY(from.folder.read("export.txt").contains("Muster"));
    }

    // A round trip: what one practice exports, another imports, and both tables are compared
    // column by column. The rows are chosen so that each kind of awkward value occurs: an umlaut,
    // an apostrophe, blanks around a value, a tab and a line break inside a field.
    void exportThenImportFiftyPatients()
    {
        Practice from;
        QList<QStringList> rows;
        // Case numbers run from 1 to 3, the title is filled in odd rows only, and patient 7 alone
        // has a line break in the postcode field. A tab or break written as it is would move the
        // following fields or split the record.
        for (int i = 1; i <= 50; ++i)
            rows << QStringList{QString::number(i), QString::number(i % 3 + 1), QString("Näf%1").arg(i), "O'Brien",
                                i % 2 ? "  Eva  " : "", "Gasse\t5", i == 7 ? "Zeile 1\nZeile 2" : "8001"};
        from.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "titel", "strasse", "plz"}, rows);
        QVERIFY(PatientFile::exportToFile(from.db, from.folder.file("export.txt")));
        const QByteArray bytes = from.folder.read("export.txt");
        QVERIFY(bytes.startsWith(PatientFile::header().toLatin1() + "\n"));
        // The header and 50 patients, each ending in one newline. A 52nd newline would mean that
        // the break inside patient 7's field had been written out.
        QCOMPARE(bytes.count('\n'), 51);
        QVERIFY(!bytes.contains('\r'));
        // The literal is split after "\xa4" because a hex escape takes as many hex digits as
        // follow: written in one piece, the "f1" of the name would be read as part of the escape.
        QVERIFY(bytes.contains("N\xc3\xa4"
                               "f1\t")); // UTF-8

        Practice to;
        bool ok = false;
        // Reading and importing are two steps: readFile decodes the bytes, addImport takes the
        // decoded text. Tests that need no file give addImport a text directly.
        const QString text = PatientFile::readFile(from.folder.file("export.txt"), &ok);
        QVERIFY(ok);
        const PatientFile::ImportResult r = PatientFile::addImport(to.db, text);
        QVERIFY(r.committed && !r.formatError);
        QCOMPARE(r.added, 50);
        // The column list comes from the schema, so a column added to the table later is compared
        // without a change here.
        const QString all = "SELECT " + tableColumnList("patienten_1_vesk") + " FROM patienten_1_vesk ORDER BY nr";
        // The export is not exact: it trims each value and turns tabs and line breaks into blanks.
        // The same is done to the source rows before comparing, "  Eva  " becoming "Eva" and
        // "Gasse", tab, "5" becoming "Gasse 5".
        QList<QStringList> expected = from.query(all);
        for (QStringList &row : expected) {
            for (QString &v : row)
                v = v.trimmed().replace('\t', ' ').replace('\n', ' ');
        }
        QCOMPARE(to.query(all), expected);
        // The apostrophe arrives without any doubling or escape. typeof() checks that the number
        // went in as an integer: a number kept as text would sort behind the others and miss
        // comparisons.
        QCOMPARE(to.query("SELECT vorname, typeof(nr) FROM patienten_1_vesk WHERE nr = 3"),
                 (QList<QStringList>{{"O'Brien", "integer"}}));

        // Again: every pair exists, nothing is added.
        const PatientFile::ImportResult again = PatientFile::addImport(to.db, text);
        // A second import of the same file is a success that changes nothing: it is committed,
        // with 0 added and 50 skipped, and none of the lines counts as an error.
        QVERIFY(again.committed);
        QCOMPARE(again.added, 0);
        QCOMPARE(again.skipped, 50);
        // Each line left out is named with its case, not only counted.
        QCOMPARE(again.skippedLines.size(), 50);
        bool complete = true;
        const QString report = PatientFile::reportText(again, &complete);
        QVERIFY(!complete || again.skipped > 0);
        for (const QString &line : again.skippedLines)
            QVERIFY2(line.startsWith("Zeile ") && line.contains(" ist schon gespeichert"), qPrintable(line));
        // The report writes out ten of the 50 lines and counts the other 40, so a large file gives
        // a readable message. The full list stays in skippedLines.
        QVERIFY2(report.contains(again.skippedLines.first()) && report.contains("40 weitere Zeilen"),
                 qPrintable(report.left(400)));
    }

    // A number pair of the file whose patient number belongs to another person here is refused
    // and named; a case is added only under the patient it belongs to.
    void importRefusesAnotherPersonsNumber()
    {
        // Two patients are stored. The file offers six lines, some under their numbers and some
        // under new ones, so that each way a number and a person can fail to fit occurs once.
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"},
                 {{"5", "1", "Weber", "Anna", "19700309"}, {"6", "1", "Roth", "Eli", "19800101"}});
        const QStringList columns = tableColumnList("patienten_1_vesk").split(',');
        // Builds a line of full width by column name. The position of a field follows from the
        // schema, so a new or moved column does not upset the test, and a field not named here is
        // sent empty.
        const auto line = [&columns](const QString &nr, const QString &caseNr, const QString &name,
                                     const QString &firstName, const QString &birth) {
            QStringList fields;
            for (const QString &c : columns)
                fields << (c == "nr" ? nr : c == "f_nr" ? caseNr : c == "name" ? name : c == "vorname" ? firstName
                                                                         : c == "geb" ? birth : QString());
            return fields.join('\t');
        };
        const QString text = PatientFile::header() + "\n" + line("5", "1", "Meier", "Hans", "19501212") + "\n"
                             + line("5", "2", "Meier", "Hans", "19501212") + "\n"
                             + line("6", "2", "roth", "Eli", "19800101") + "\n"
                             + line("6", "3", "Roth", "Eli", "19811111") + "\n"
                             + line("7", "1", "Meier", "Hans", "19501212") + "\n"
                             + line("20", "1", "Weber", "Anna", "19700309") + "\n";
        const PatientFile::ImportResult r = PatientFile::addImport(p.db, text);
        QVERIFY(r.committed);
        QCOMPARE(r.added, 2);
        QCOMPARE(r.skipped, 0);
        QCOMPARE(r.clashes, 4);
        QCOMPARE(r.refusedLines,
                 (QStringList{"Zeile 2: die Patienten-Nr 5 gehört hier zu Weber Anna (geb. 19700309), in der Datei "
                              "zu Meier Hans (geb. 19501212)",
                              "Zeile 3: die Patienten-Nr 5 gehört hier zu Weber Anna (geb. 19700309), in der Datei "
                              "zu Meier Hans (geb. 19501212)",
                              "Zeile 5: die Patienten-Nr 6 gehört hier zu Roth Eli (geb. 19800101), in der Datei "
                              "zu Roth Eli (geb. 19811111)",
                              "Zeile 7: Anna Weber (19700309) ist hier schon als Patient Nr. 5 erfasst"}));
        // The added case keeps the small letters of the file. A match that ignores case recognises
        // the person but does not rewrite the name.
        QCOMPARE(p.query("SELECT nr,f_nr,name FROM patienten_1_vesk ORDER BY nr,f_nr"),
                 (QList<QStringList>{{"5", "1", "Weber"}, {"6", "1", "Roth"}, {"6", "2", "roth"}, {"7", "1", "Meier"}}));
        bool complete = true;
        QVERIFY(PatientFile::reportText(r, &complete).contains("gehört hier zu Weber Anna"));
        QVERIFY(!complete);
    }

    // The same person stored under another number is refused, whatever case the names have and
    // where one of them has no birth date: the file's number would make them twice.
    void importKnowsAPersonUnderAnotherNumber_data()
    {
        // Each row pairs a stored person with the person of the file. The file's line goes in
        // under number 20 while the stored one has number 5, and all of them must be refused.
        QTest::addColumn<QStringList>("stored"); // name, first name, birth date
        QTest::addColumn<QStringList>("given");
        QTest::newRow("stored without date") << QStringList{"Keller", "Hans", ""}
                                             << QStringList{"Keller", "Hans", ""};
        QTest::newRow("file without date") << QStringList{"Keller", "Hans", "19700101"}
                                           << QStringList{"Keller", "Hans", ""};
        QTest::newRow("stored date, file another") << QStringList{"Keller", "Hans", ""}
                                                   << QStringList{"Keller", "Hans", "19700101"};
        QTest::newRow("other case") << QStringList{"Muster", "Anna", "19700101"}
                                    << QStringList{"MUSTER", "anna", "19700101"};
        // SQLite's own case folding covers ASCII letters only, so "Ü" and "ü" are different to it.
        // This row fails if the comparison is left to the plain SQL functions.
        QTest::newRow("capitals with umlauts") << QStringList{"Müller", "Jürg", "19610403"}
                                               << QStringList{"MÜLLER", "JÜRG", "19610403"};
        // Here "ü" is written as u followed by U+0308, the combining diaeresis. It looks the same
        // but consists of other characters, so the names have to be brought to one form before
        // they are compared. The missing birth date must not prevent the match either.
        QTest::newRow("decomposed umlaut") << QStringList{"Müller", "Jürg", "19610403"}
                                           << QStringList{"MU\u0308LLER", "ju\u0308rg", ""};
    }
    void importKnowsAPersonUnderAnotherNumber()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, given);
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"},
                 {{"5", "1", stored.at(0), stored.at(1), stored.at(2)}});
        QStringList fields;
        for (const QString &c : tableColumnList("patienten_1_vesk").split(','))
            fields << (c == "nr"        ? "20"
                       : c == "f_nr"    ? "1"
                       : c == "name"    ? given.at(0)
                       : c == "vorname" ? given.at(1)
                       : c == "geb"     ? given.at(2)
                                        : QString());
        // A single record in a file of full width. It carries number 20 and case 1, both free
        // here, so the number gives no reason for a refusal and only the comparison of the person
        // can stop the line.
        const PatientFile::ImportResult r
            = PatientFile::addImport(p.db, PatientFile::header() + "\n" + fields.join('\t') + "\n");
        QVERIFY(r.committed);
        QCOMPARE(r.added, 0);
        QCOMPARE(r.clashes, 1);
        // The message has to name the number under which the person is stored, 5, since the user
        // needs it to find the record.
        QVERIFY2(r.refusedLines.value(0).contains("ist hier schon als Patient Nr. 5 erfasst"),
                 qPrintable(r.refusedLines.join('\n')));
        // The count shows that nothing was written. A refusal reported beside an added row would
        // still leave the person stored twice.
        QCOMPARE(p.query("SELECT COUNT(*) FROM patienten_1_vesk"), (QList<QStringList>{{"1"}}));
    }

    // Both patient imports read a birth date as the person list does and store it as yyyyMMdd
    // before comparing: a file writing 01.01.1970 names the stored Anna Muster of 19700101, under
    // another number (refused) as under hers (taken); a date that is none is refused by line.
    void importsReadTheBirthDate_data()
    {
        // The same eight files go to both importers, so a date form understood by one and not by
        // the other shows up as a single failing row.
        QTest::addColumn<bool>("expert");
        QTest::addColumn<QString>("nr");   // the file's number (case 2 under 5)
        QTest::addColumn<QString>("birth"); // as the file writes it
        QTest::addColumn<QString>("stored"); // the date stored, "clash" or "no date"
        for (const bool expert : {false, true}) {
            const char *importer = expert ? "expert" : "add";
            QTest::addRow("%s, dd.MM.yyyy under another number", importer)
                << expert << "20" << "01.01.1970" << "clash";
            QTest::addRow("%s, d.M.yyyy under another number", importer)
                << expert << "20" << "1.1.1970" << "clash";
            QTest::addRow("%s, yyyy-MM-dd under another number", importer)
                << expert << "20" << "1970-01-01" << "clash";
            // Under number 5 the record is given as case 2. The date has to be recognised as hers
            // for the case to be added, and it is stored in the short form, not as the file wrote
            // it.
            QTest::addRow("%s, dd.MM.yyyy under her number", importer)
                << expert << "5" << "01.01.1970" << "19700101";
            // Blanks around the date and single digits for day and month: " 2.3.1980 " has to be
            // stored as 19800302, with the zeros filled in.
            QTest::addRow("%s, another date", importer) << expert << "21" << " 2.3.1980 " << "19800302";
            QTest::addRow("%s, stored form", importer) << expert << "21" << "19800302" << "19800302";
            // Well formed, but February has no 31st day. It must not roll over into March; the
            // line is refused. A year alone, in the next row, is no date either.
            QTest::addRow("%s, no day like it", importer) << expert << "21" << "31.02.1970" << "no date";
            QTest::addRow("%s, no date", importer) << expert << "21" << "1970" << "no date";
        }
    }
    void importsReadTheBirthDate()
    {
        QFETCH(bool, expert);
        QFETCH(QString, nr);
        QFETCH(QString, birth);
        QFETCH(QString, stored);
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "ort"},
                 {{"5", "1", "Muster", "Anna", "19700101", "Zürich"}});
        // Case 1 of patient 5 is taken, so a record under her own number comes as case 2. Under a
        // number not used here it is case 1.
        const QString fnr = nr == "5" ? "2" : "1";
        QStringList refused;
        bool complete = false;
        if (expert) {
            using namespace MappedImport;
            const Result r = transfer(
                p.db, Target::Patients,
                mapping(Target::Patients, {"nr", "f_nr", "name", "vorname", "geb", "ort"}),
                {{nr, fnr, "Muster", "Anna", birth, "Bern"}}, Mode::All);
            QVERIFY(r.committed);
            // The expert import keeps number clashes and bad dates in two lists, the add-import in
            // one. Joined, they can be checked by the same lines for both.
            refused = r.clashLines + r.dateLines;
            reportText(Target::Patients, r, &complete);
        } else {
            QStringList fields;
            for (const QString &c : tableColumnList("patienten_1_vesk").split(','))
                fields << (c == "nr"        ? nr
                           : c == "f_nr"    ? fnr
                           : c == "name"    ? "Muster"
                           : c == "vorname" ? "Anna"
                           : c == "geb"     ? birth
                           : c == "ort"     ? "Bern"
                                            : QString());
            const PatientFile::ImportResult r
                = PatientFile::addImport(p.db, PatientFile::header() + "\n" + fields.join('\t') + "\n");
            QVERIFY(r.committed);
            refused = r.refusedLines;
            PatientFile::reportText(r, &complete);
        }
        const QList<QStringList> rows = p.query("SELECT nr,f_nr,geb FROM patienten_1_vesk ORDER BY nr,f_nr");
        // Refused means one message, an incomplete report and just the stored row in the table.
        // The date is quoted in the message without the blanks around it.
        if (stored == "clash" || stored == "no date") {
            QCOMPARE(refused.size(), 1);
            QVERIFY2(refused.first().contains(stored == "clash"
                                                  ? QString("Anna Muster (19700101) ist hier schon als Patient Nr. 5 erfasst")
                                                  : QString("das Geburtsdatum \"" + birth.trimmed() + "\" ist kein Datum")),
                     qPrintable(refused.first()));
            QVERIFY(!complete);
            QCOMPARE(rows, (QList<QStringList>{{"5", "1", "19700101"}}));
        } else {
            QCOMPARE(refused, QStringList());
            QVERIFY(complete);
            // The new row comes second in both accepted cases, as 5/2 follows 5/1 and number 21
            // follows 5; the query sorts by number, then by case.
            QCOMPARE(rows, (QList<QStringList>{{"5", "1", "19700101"}, {nr, fnr, stored}}));
        }
    }

    // A line of the add-import with a blank first name or birth date names nobody: under a number
    // whose person here has them it is refused and named, never added as that person's case.
    void importRefusesBlankPersonCells()
    {
        // Patient 5 is stored with first name and birth date, patient 6 with neither. The
        // difference decides: a blank in the file under number 5 is missing evidence, while a
        // blank in the stored row of number 6 contradicts nothing.
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"},
                 {{"5", "1", "Weber", "Anna", "19700309"}, {"6", "1", "Roth", "", ""}});
        const QStringList columns = tableColumnList("patienten_1_vesk").split(',');
        const auto line = [&columns](const QString &nr, const QString &caseNr, const QString &name,
                                     const QString &firstName, const QString &birth) {
            QStringList fields;
            for (const QString &c : columns)
                fields << (c == "nr" ? nr : c == "f_nr" ? caseNr : c == "name" ? name : c == "vorname" ? firstName
                                                                         : c == "geb" ? birth
                                                                         : c == "ort" ? QString("Biel") : QString());
            return fields.join('\t');
        };
        const QString text = PatientFile::header() + "\n" + line("5", "2", "Weber", "", "") + "\n"
                             + line("5", "3", "Weber", "Anna", "") + "\n" + line("6", "2", "Roth", "Eli", "19800101")
                             + "\n";
        const PatientFile::ImportResult r = PatientFile::addImport(p.db, text);
        QVERIFY(r.committed);
        QCOMPARE(r.added, 1);
        QCOMPARE(r.clashes, 2);
        // The part after "in der Datei zu" shows just what the line gives, so the user sees which
        // cells are missing: the family name alone in one, family and first name in the other.
        QCOMPARE(r.refusedLines,
                 (QStringList{"Zeile 2: die Patienten-Nr 5 gehört hier zu Weber Anna (geb. 19700309), in der Datei "
                              "zu Weber",
                              "Zeile 3: die Patienten-Nr 5 gehört hier zu Weber Anna (geb. 19700309), in der Datei "
                              "zu Weber Anna"}));
        QCOMPARE(p.query("SELECT nr,f_nr,name FROM patienten_1_vesk ORDER BY nr,f_nr"),
                 (QList<QStringList>{{"5", "1", "Weber"}, {"6", "1", "Roth"}, {"6", "2", "Roth"}}));
    }

    void importRefusesAWrongHeader_data()
    {
        QTest::addColumn<QString>("text");
        // The fields are read by position, so the header has to match to the letter. With the
        // first two columns exchanged, patient numbers would be stored as case numbers.
        QTest::newRow("other order") << QString(PatientFile::header()).replace("nr\tf_nr", "f_nr\tnr") + "\n1\t1\n";
        // A person list offered to the wrong import. It has tabs and a header as well, so only a
        // comparison with the expected header tells the two kinds apart.
        QTest::newRow("person list") << "perId\tperAnrede\tperFamilienname\tperVorname\n1\tHerr\tA\tB\n";
        QTest::newRow("empty") << QString();
    }

    void importRefusesAWrongHeader()
    {
        QFETCH(QString, text);
        Practice p;
        const PatientFile::ImportResult r = PatientFile::addImport(p.db, text);
        // A wrong header is reported as an error of format, apart from refused lines: the file as
        // a whole is of another kind and none of its lines is read.
        QVERIFY(r.formatError);
        QCOMPARE(r.added, 0);
        QCOMPARE(p.query("SELECT COUNT(*) FROM patienten_1_vesk").value(0).value(0), QString("0"));
    }

    void importShortAndLongLines()
    {
        Practice p;
        const int n = tableColumnCount("patienten_1_vesk");
        QStringList tooLong;
        // The loop includes n, so the line has n + 1 fields, one more than the header.
        for (int i = 0; i <= n; ++i)
            tooLong << "9";
        // A line cut short (the end of a cut file) is refused: its empty names would match any
        // person of the number, and its empty fields would be stored.
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname"}, {{"5", "1", "Weber", "Anna"}});
        const QString text = PatientFile::header() + "\n\n" + fullLines(QString("1\t1\t\tHerr\n")) + tooLong.join('\t')
                             + "\n5\t3\n2\t1\t\tFrau\n";
        const PatientFile::ImportResult r = PatientFile::addImport(p.db, text);
        QCOMPARE(r.added, 1);
        QCOMPARE(r.rejected, 3);
        // The number of fields is checked before anything else, and the message gives both counts.
        // A longer and a shorter line have different wordings.
        QCOMPARE(r.refusedLines,
                 (QStringList{QString("Zeile 4: %1 Felder, die Kopfzeile hat nur %2 Spalten").arg(n + 1).arg(n),
                              QString("Zeile 5: nur 2 Felder, die Kopfzeile hat %1 Spalten").arg(n),
                              QString("Zeile 6: nur 4 Felder, die Kopfzeile hat %1 Spalten").arg(n)}));
        // anrede may be NULL in the row inserted without it; IFNULL turns that into the empty
        // string the comparison expects.
        QCOMPARE(p.query("SELECT nr,f_nr,IFNULL(anrede, ''),name FROM patienten_1_vesk ORDER BY nr"),
                 (QList<QStringList>{{"1", "1", "Herr", ""}, {"5", "1", "", "Weber"}}));
    }

    // Files that a cut transfer, a pasted row or a binary editor damaged: the lines hit are
    // refused and named, every other line reads as written.
    void importRefusesDamagedLines_data()
    {
        QTest::addColumn<QByteArray>("rows"); // below the header
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("refused"); // the start of each refusal note
        // The last name ends with "\xc3", the first of two bytes of an umlaut. The tabs that fill
        // up the line follow it, so the second byte is missing and the character is invalid. Again
        // "\xa4" is kept apart from the "f" behind it.
        QTest::newRow("cut inside the last character")
            << QByteArray("1\t1\t\t\t\tM\xc3\xbcller\n2\t1\t\t\t\tN\xc3\xa4"
                          "f\n3\t1\t\t\t\tAb\xc3")
            << QStringList{"Müller", "Näf"}
            << QStringList{"Zeile 4: enthält Bytes, die kein gültiges Zeichen"};
        QTest::newRow("one Windows-1252 byte in UTF-8")
            << QByteArray(
                   "1\t1\t\t\t\tM\xc3\xbcller\r\n\r\n2\t1\t\t\t\tN\xe4\x66\r\n3\t1\t\t\t\tGraf\r\n")
            << QStringList{"Müller", "Graf"}
            << QStringList{"Zeile 4: enthält Bytes, die kein gültiges Zeichen"};
        // The length 26 is given because the constructor would otherwise stop at the NUL: 14 bytes
        // up to the first newline, 12 in the second line. Change it along with the text.
        QTest::newRow("NUL byte") << QByteArray("1\t1\t\t\t\tM\0ller\n2\t1\t\t\t\tGraf\n", 26)
                                  << QStringList{"Graf"}
                                  << QStringList{"Zeile 2: enthält ein Nullbyte"};
    }

    void importRefusesDamagedLines()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QStringList, names);
        QFETCH(QStringList, refused);
        Practice p;
        // The bytes go through a real file, as it is readFile that decodes them. It still
        // succeeds: damage to a line is left for addImport to refuse, which sees the rest of the
        // file as good.
        QVERIFY(p.folder.write("in.txt", PatientFile::header().toUtf8() + "\n" + fullLines(rows)));
        bool ok = false;
        const QString text = PatientFile::readFile(p.folder.file("in.txt"), &ok);
        QVERIFY(ok);
        const PatientFile::ImportResult r = PatientFile::addImport(p.db, text);
        QVERIFY(r.committed);
        QStringList stored;
        for (const QStringList &row : p.query("SELECT name FROM patienten_1_vesk ORDER BY nr"))
            stored << row.value(0);
        QCOMPARE(stored, names);
        QCOMPARE(r.added, names.size());
        QCOMPARE(r.rejected, refused.size());
        // The count and the list of refusals have to agree, so that no line is counted without
        // being named.
        QCOMPARE(r.refusedLines.size(), refused.size());
        for (int i = 0; i < refused.size(); ++i)
            QVERIFY2(r.refusedLines.at(i).startsWith(refused.at(i)),
                     qPrintable(r.refusedLines.at(i)));
        bool complete = true;
        const QString report = PatientFile::reportText(r, &complete);
        QVERIFY(!complete);
        // The word for success must not appear as soon as one line was left out, even where the
        // others were added.
        QVERIFY(!report.contains("erfolgreich"));
        QVERIFY2(report.contains(refused.first()), qPrintable(report));
    }

    // The stray last line of an export and lines with blank or broken numbers are refused and
    // named: a text number would stand above every patient number.
    void importRefusesLinesWithoutNumbers()
    {
        Practice p;
        const QString text
            = PatientFile::header() + "\n"
              + fullLines(QString("5\t1\t\t\t\tGut\nEnde der Liste\n \t1\t\t\t\tLeer\n6\t\t\t\t\tOhneFall\n"
                                  "7\t1.5\t\t\t\tPunkt\n-8\t1\t\t\t\tMinus\n 9 \t2\t\t\t\tBlanks\n"));
        const PatientFile::ImportResult r = PatientFile::addImport(p.db, text);
        QVERIFY(r.committed);
        QCOMPARE(r.added, 2);
        // The messages quote the trimmed value, so a cell of one blank shows as ''. Point and
        // minus sign are refused as well: just digits are accepted. " 9 " passes, because the
        // blanks around it are cut off first.
        QCOMPARE(r.refusedLines,
                 (QStringList{"Zeile 3: die Patienten-Nr 'Ende der Liste' ist keine Zahl",
                              "Zeile 4: die Patienten-Nr '' ist keine Zahl",
                              "Zeile 5: die Fall-Nr '' ist keine Zahl",
                              "Zeile 6: die Fall-Nr '1.5' ist keine Zahl",
                              "Zeile 7: die Patienten-Nr '-8' ist keine Zahl"}));
        QCOMPARE(p.query("SELECT nr,f_nr,name FROM patienten_1_vesk ORDER BY nr"),
                 (QList<QStringList>{{"5", "1", "Gut"}, {"9", "2", "Blanks"}}));
        bool complete = true;
        QVERIFY2(PatientFile::reportText(r, &complete)
                     .contains("Zeile 3: die Patienten-Nr 'Ende der Liste'"),
                 qPrintable(PatientFile::reportText(r, &complete)));
        QVERIFY(!complete);
    }

    // UTF-16 without byte-order mark, as some programs save: read as such by every import.
    void importsReadUtf16WithoutMark()
    {
        Practice p;
        const QString text = PatientFile::header() + "\r\n" + fullLines(QString("1\t1\t\t\t\tMüller\r\n"));
        // utf16() gives the characters in the byte order of the machine, little-endian on the
        // usual ones, hence the file name. Two bytes per character are written, with no mark in
        // front and no terminator behind.
        QVERIFY(p.folder.write(
            "le.txt", QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)));
        bool ok = false;
        const PatientFile::ImportResult r
            = PatientFile::addImport(p.db, PatientFile::readFile(p.folder.file("le.txt"), &ok));
        QCOMPARE(r.added, 1);
        QCOMPARE(p.query("SELECT name FROM patienten_1_vesk"), (QList<QStringList>{{"Müller"}}));

        QByteArray be;
        // Big-endian is put together by hand: the high byte, then the low one. The letter ä is
        // U+00E4 and becomes 00 E4, while the digits and letters of ASCII have 00 as their first
        // byte.
        for (const QChar c : QString("nr\tf_nr\tname\n7\t1\tNäf\n"))
            be += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xff));
        QVERIFY(p.folder.write("be.txt", be));
        MappedImport::File file;
        QString error;
        // This half goes through the expert import's parser, so both imports are seen to use the
        // same reader. Its header is free, which is why three columns are enough here.
        QVERIFY(MappedImport::parse(PatientFile::readFile(p.folder.file("be.txt"), &ok), &file,
                                    &error));
        QCOMPARE(file.header, (QStringList{"nr", "f_nr", "name"}));
        QCOMPARE(file.records, (QList<QStringList>{{"7", "1", "Näf"}}));
        // badKeys returns the cells of the key columns that are no numbers. None here: the digits
        // have to come out of the decoding without stray characters.
        QCOMPARE(MappedImport::badKeys(MappedImport::Target::Patients, file.records).size(), 0);
    }

    // Follows the expert import from the text to the table: parse splits the file, writeMapping
    // and readMapping keep the chosen columns, mapping turns the choice into columns to write,
    // transfer writes, and reportText words the result. The later steps build on the rows stored
    // by the earlier ones, so their order matters.
    void mappingByColumnName()
    {
        using namespace MappedImport;
        TestSupport::TempProgramFolder folder;
        File file;
        QString error;
        // Two columns are too few for a patient with number, case and name. A file with semicolons
        // would come out as one column, which is why the message mentions the tab.
        QVERIFY(!parse("Nummer\tName\n1\tA\n", &file, &error));
        QCOMPARE(error, QString(" Die Datei hat nicht genügend Spalten! \n (Trennzeichen müssen Tabulatoren sein) "));
        // A line with more fields than the header is refused and named; the others keep their
        // line numbers for the messages.
        // A line with fewer fields (a cut file) is refused too: it would blank stored fields.
        QVERIFY(parse("Nr\tFall\tNachname\tOrt\tZweit\n1\t1\tO'"
                      "Neill\tBern\tX\n3\t1\tZu\tviel\tFelder\tsurplus\n\n"
                      "2\t1\tMeier\t\t\n12a\t1\tFalsch\t\t\n4\t1\tN\uFFFD\n1\t1\tO'Neill\n",
                      &file, &error));
        QCOMPARE(file.records.size(), 3);
        QCOMPARE(file.records.at(1), (QStringList{"2", "1", "Meier", "", ""}));
        QCOMPARE(file.lines, (QList<int>{2, 5, 6}));
        QCOMPARE(file.refusedLines.size(), 3);
        QCOMPARE(file.refusedLines.at(0),
                 QString("Zeile 3: 6 Felder, die Kopfzeile hat nur 5 Spalten"));
        QVERIFY(file.refusedLines.at(1).startsWith("Zeile 7: enthält Bytes"));
        QCOMPARE(file.refusedLines.at(2), QString("Zeile 8: nur 3 Felder, die Kopfzeile hat 5 Spalten"));
        // Record index 2, column 0: the patient number "12a". parse keeps such a record, so its
        // keys have to be checked separately.
        QCOMPARE(badKeys(Target::Patients, file.records), (QList<QPair<int, int>>{{2, 0}}));

        // Stored by name: a file of old indexes or unknown names selects nothing.
        const QString path = folder.file("patImp.cf");
        QVERIFY(writeMapping(path, {"nr", "f_nr", "name", "", "name"}));
        // A file column without a target is written as "-". An empty line would be hard to see and
        // could be lost at the end of the file. The repeated "name" is kept here; it is dropped
        // only when the mapping is built.
        QCOMPARE(folder.read("patImp.cf"), QByteArray("nr\nf_nr\nname\n-\nname"));
        QCOMPARE(readMapping(path, Target::Patients, 5), (QStringList{"nr", "f_nr", "name", "", "name"}));
        // The first three lines are indexes as an older settings file has them, the last is a name
        // the table does not have. They select nothing, and just "ort" is taken over. Number and
        // case still stand in the first two columns, as these are set for patients whatever the
        // settings say.
        QVERIFY(folder.write("patImp.cf", "0\n0\n5\nort\nno_such_column"));
        QCOMPARE(readMapping(path, Target::Patients, 5), (QStringList{"nr", "f_nr", "", "ort", ""}));

        // The second choice of a column is ignored; unmapped file columns are not written.
        const Mapping m = mapping(Target::Patients, {"nr", "f_nr", "name", "ort", "name"});
        // The fifth file column asks for "name" a second time. It is left out of both lists, which
        // run in parallel: columns[i] is filled from the file column fileColumns[i].
        QCOMPARE(m.columns, (QStringList{"nr", "f_nr", "name", "ort"}));
        QCOMPARE(m.fileColumns, (QList<int>{0, 1, 2, 3}));
        // Column names become part of the SQL text, since a placeholder can stand for a value
        // only. So a name has to be one of the table's own columns before it may go in.
        QVERIFY(!mapping(Target::Patients, {"nr", "f_nr", "name); DROP TABLE x; --"}).columns.contains("name); DROP TABLE x; --"));

        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "ort", "vorname"}, {{"1", "1", "Alt", "Chur", "Eva"}});
        // In this mode a stored number is left alone. Of the three records number 1 exists, "12a"
        // is no number, and just number 2 is inserted.
        Result r = transfer(p.db, Target::Patients, m, file.records, Mode::NewOnly);
        QVERIFY(r.committed);
        QCOMPARE(r.inserted, 1);
        QCOMPARE(p.query("SELECT nr,f_nr,name,ort,vorname FROM patienten_1_vesk ORDER BY nr"),
                 (QList<QStringList>{{"1", "1", "Alt", "Chur", "Eva"}, {"2", "1", "Meier", "", ""}}));
        // Number 1 belongs here to Alt Eva: the file's O'Neill of that number is refused and named.
        r = transfer(p.db, Target::Patients, m, file.records, Mode::All);
        QCOMPARE(r.updated, 1);
        // One refused for the other person, one updated. The record with "12a" is neither of them
        // and must not be counted as skipped.
        QCOMPARE(r.refused, 1);
        QCOMPARE(r.skipped, 0);
        QCOMPARE(r.clashLines, QStringList{"Datensatz 1: die Patienten-Nr 1 gehört hier zu Alt Eva, in der Datei zu O'Neill"});
        // transfer sees the records only and knows nothing of the lines parse refused. They have
        // to be handed over before the report is made, or it would call the import complete. The
        // report therefore names both: "Zeile" counts lines of the file, "Datensatz" counts
        // records.
        r.refusedLines = file.refusedLines;
        bool complete = true;
        const QString report = reportText(Target::Patients, r, &complete);
        QVERIFY(!complete);
        QVERIFY2(report.contains("3 Zeilen der Datei wurden nicht gelesen")
                     && report.contains("Zeile 3: 6 Felder") && report.contains("Zeile 7: ")
                     && report.contains("1 Datensätze tragen die Nummer eines anderen oder eines schon erfassten Patienten")
                     && report.contains("gehört hier zu Alt Eva"),
                 qPrintable(report));
        QCOMPARE(p.query("SELECT name,ort,vorname FROM patienten_1_vesk WHERE nr = 1"),
                 (QList<QStringList>{{"Alt", "Chur", "Eva"}}));
        // The same person (names alike, whatever their case) takes the file's values.
        r = transfer(p.db, Target::Patients, m, {{"1", "1", "alt", "Bern", ""}}, Mode::All);
        // The match ignores case, but the update writes the name as the file has it: "alt"
        // replaces "Alt". vorname is not mapped and is left as it is.
        QCOMPARE(r.updated, 1);
        QCOMPARE(p.query("SELECT name,ort FROM patienten_1_vesk WHERE nr = 1"), (QList<QStringList>{{"alt", "Bern"}}));
        // A new case number of a known patient is a new row, under that patient only; payers are
        // keyed by nr alone.
        r = transfer(p.db, Target::Patients, m, {{"1", "2", "Alt", "Zug", ""}, {"1", "3", "Meier", "Zug", ""}}, Mode::All);
        // Both records use number 1. The first names its patient and becomes case 2; the second
        // names somebody else and is refused, so no case 3 appears.
        QCOMPARE(r.inserted, 1);
        QCOMPARE(r.clashLines.size(), 1);
        QCOMPARE(p.query("SELECT f_nr FROM patienten_1_vesk WHERE nr = 1 ORDER BY f_nr"), (QList<QStringList>{{"1"}, {"2"}}));
        QVERIFY(parse("nr\tfirma\tort\n33001\tKasse\tBern\n", &file, &error));
        // The mapping gives the target names in the order of the file's columns, so the file's
        // "firma" goes to firma_bez. file is reused: parse has replaced the earlier records with
        // this one.
        r = transfer(p.db, Target::Payers, mapping(Target::Payers, {"nr", "firma_bez", "ort"}), file.records, Mode::All);
        QCOMPARE(r.inserted, 1);
        QCOMPARE(p.query("SELECT nr,firma_bez,ort FROM zahler_2_vesk"), (QList<QStringList>{{"33001", "Kasse", "Bern"}}));
        // A record left out because its number is stored already is named: no "erfolgreich".
        r = transfer(p.db, Target::Payers, mapping(Target::Payers, {"nr", "firma_bez", "ort"}), file.records,
                     Mode::NewOnly);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(r.skippedLines, QStringList{"Datensatz 1: die Nr 33001 ist schon gespeichert"});
        complete = true;
        const QString skippedReport = reportText(Target::Payers, r, &complete);
        QVERIFY(!complete);
        QVERIFY2(!skippedReport.contains("erfolgreich") && skippedReport.contains("Datensatz 1: die Nr 33001"),
                 qPrintable(skippedReport));
        // A damaged header refuses the file.
        QVERIFY(!parse(QString("\r\nNr\tFall\tNa@me\n1\t1\tA\n").replace('@', QChar(0)), &file,
                       &error));
        QVERIFY2(error.contains("Zeile 2") && error.contains("Nullbyte"), qPrintable(error));
    }

    // A blank name, first name or birth date in the file names nobody: it is no match for the
    // stored person and never blanks a stored value.
    void mappedImportBlankPersonCells()
    {
        using namespace MappedImport;
        // Patients 6 and 8 have two cases whose person cells differ: one case of 6 lacks first
        // name and date, and 8 changed the family name. The cases of a number are compared one by
        // one, and a match with one of them is enough.
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "ort"},
                 {{"5", "1", "Weber", "Anna", "19700309", "Bern"},
                  {"6", "1", "Roth", "", "", "Chur"},
                  {"6", "2", "Roth", "Eli", "19800101", "Chur"},
                  {"8", "1", "Rossi", "Gina", "19800202", "Bern"},
                  {"8", "2", "Rossi-Meier", "Gina", "19800202", "Thun"}});
        const Mapping m = mapping(Target::Patients, {"nr", "f_nr", "name", "vorname", "geb", "ort"});
        // Records 1 to 3 each lack something that case 5/1 has and are refused. Record 4 gives no
        // more than the family name, which agrees with the bare case 6/1, so 6/2 may take the
        // place. Record 5 agrees with case 8/2 and is added as 8/3, although case 8/1 has another
        // name.
        const Result r = transfer(p.db, Target::Patients, m,
                                  {{"5", "1", "", "", "", "Zug"},
                                   {"5", "1", "Weber", "", "19700309", "Zug"},
                                   {"5", "2", "  ", "Anna", "19700309", "Zug"},
                                   {"6", "2", "Roth", "", "", "Sion"},
                                   // Married since her first case: a new case under her later name.
                                   {"8", "3", "Rossi-Meier", "Gina", "19800202", "Biel"}},
                                  Mode::All);
        QVERIFY(r.committed);
        QCOMPARE(r.clashLines,
                 (QStringList{"Datensatz 1: die Patienten-Nr 5 gehört hier zu Weber Anna (geb. 19700309), in der "
                              "Datei zu (ohne Namen)",
                              "Datensatz 2: die Patienten-Nr 5 gehört hier zu Weber Anna (geb. 19700309), in der "
                              "Datei zu Weber (geb. 19700309)",
                              "Datensatz 3: die Patienten-Nr 5 gehört hier zu Weber Anna (geb. 19700309), in der "
                              "Datei zu Anna (geb. 19700309)"}));
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.inserted, 1);
        // Case 6/2 shows both halves of the rule: the place changed to the file's value, while the
        // first name and the date, blank in the file, kept theirs.
        QCOMPARE(p.query("SELECT nr,f_nr,name,vorname,geb,ort FROM patienten_1_vesk ORDER BY nr,f_nr"),
                 (QList<QStringList>{{"5", "1", "Weber", "Anna", "19700309", "Bern"},
                                     {"6", "1", "Roth", "", "", "Chur"},
                                     {"6", "2", "Roth", "Eli", "19800101", "Sion"},
                                     {"8", "1", "Rossi", "Gina", "19800202", "Bern"},
                                     {"8", "2", "Rossi-Meier", "Gina", "19800202", "Thun"},
                                     {"8", "3", "Rossi-Meier", "Gina", "19800202", "Biel"}}));
    }

    // Every import that decides whether a person is stored knows the stored Müller Jürg of
    // 03.04.1961 however a file writes his name: in capitals, with the umlaut composed or as u
    // and a diaeresis, his birth date in any form. Under another installation's number he is
    // listed as stored and not added; under his own number (an own export) his case is added.
    // A second run after a restart changes nothing.
    void everyImportKnowsAStoredPerson_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("number"); // the file's patient number: "3" is his
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("birth");
        // The first vowel is written as u and U+0308 instead of the single letter ü. toUpper()
        // further down gives U and the same mark, so both forms occur in capitals as well.
        const QString decomposed = QStringLiteral("Mu\u0308ller");
        const struct {
            const char *name;
            QString family;
            QString first;
            QString birth;
        } spellings[] = {{"MÜLLER", "MÜLLER", "Jürg", "03.04.1961"},
                         {"Müller/JÜRG", "Müller", "JÜRG", "03.04.1961"},
                         {"decomposed", decomposed, "Jürg", "3.4.1961"},
                         {"decomposed capitals", decomposed.toUpper(), "JU\u0308RG", "1961-04-03"},
                         {"no birth date", "müller", "jürg", ""}};
        // The person list has no patient numbers, so each spelling gives it one row. The other two
        // importers get two, one with a foreign number and one with his own, except where the
        // birth date is blank.
        for (const auto &s : spellings) {
            QTest::addRow("person list, %s", s.name) << "list" << "" << s.family << s.first << s.birth;
            for (const char *path : {"add", "expert"}) {
                QTest::addRow("%s, other number, %s", path, s.name)
                    << path << "20" << s.family << s.first << s.birth;
                // A blank birth date in a file of his number names nobody (refused, tested above).
                if (!s.birth.isEmpty())
                    QTest::addRow("%s, his number, %s", path, s.name)
                        << path << "3" << s.family << s.first << s.birth;
            }
        }
    }
    void everyImportKnowsAStoredPerson()
    {
        // Two runs of the same import against the same database, closed and opened between them.
        // The first shows whether the person is recognised, the second whether what the first
        // stored is recognised as well.
        QFETCH(QString, path);
        QFETCH(QString, number);
        QFETCH(QString, family);
        QFETCH(QString, first);
        QFETCH(QString, birth);
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"},
                 {{"3", "1", "Müller", "Jürg", "19610403"}, {"4", "1", "Keller", "Hans", "19500101"}});
        // What a run added and what it listed as stored or refused.
        PSQLiteDatabase &db = p.db;
        // Hides the three interfaces behind one result: the number of added rows and the lines
        // that name somebody. db is a reference to the practice's own connection, so it stays
        // valid when that is closed and opened again.
        const auto run = [&db, &path, &number, &family, &first, &birth]() -> QPair<int, QStringList> {
            if (path == "list") {
                // The list carries a second stored patient along, in capitals. That is why two
                // known lines are expected on this path and one on the others.
                const PersonListImport::Result r = PersonListImport::import(
                    db, "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n"
                          "1\tHerr\tKELLER\tHans\t01.01.1950\n"
                          "2\tHerr\t" + family + "\t" + first + "\t" + birth + "\n");
                return {r.added, r.knownLines + r.refusedLines};
            }
            if (path == "add") {
                QStringList fields;
                for (const QString &c : tableColumnList("patienten_1_vesk").split(','))
                    fields << (c == "nr" ? number : c == "f_nr" ? QString("2") : c == "name" ? family
                               : c == "vorname" ? first : c == "geb" ? birth : QString());
                const PatientFile::ImportResult r
                    = PatientFile::addImport(db, PatientFile::header() + "\n" + fields.join('\t') + "\n");
                return {r.added, r.refusedLines};
            }
            using namespace MappedImport;
            const Result r = transfer(db, Target::Patients,
                                      mapping(Target::Patients, {"nr", "f_nr", "name", "vorname", "geb"}),
                                      {{number, "2", family, first, birth}}, Mode::All);
            return {r.inserted, r.clashLines + r.dateLines};
        };
        for (int pass = 0; pass < 2; ++pass) {
            const QPair<int, QStringList> r = run();
            const QString listed = r.second.join('\n');
            // His own number: the record is his case 2, added in the first pass. In the second it
            // is stored already and goes among the skipped lines, which run() does not return, so
            // the list stays empty.
            if (number == "3") {
                QCOMPARE(r.first, pass == 0 ? 1 : 0);
                QVERIFY2(r.second.isEmpty(), qPrintable(listed));
            } else {
                QCOMPARE(r.first, 0);
                QVERIFY2(r.second.size() == (path == "list" ? 2 : 1) && listed.contains("Nr. 3"),
                         qPrintable(listed));
            }
            // A restart between the runs: what the first stored is read from the file again.
            p.db.close();
            QVERIFY(p.db.open());
        }
        // The new case carries the family name as the file spells it, in capitals or decomposed.
        // The stored case 1 keeps its spelling.
        QCOMPARE(p.query("SELECT nr,f_nr,name FROM patienten_1_vesk ORDER BY nr,f_nr"),
                 number == "3" ? (QList<QStringList>{{"3", "1", "Müller"}, {"3", "2", family}, {"4", "1", "Keller"}})
                               : (QList<QStringList>{{"3", "1", "Müller"}, {"4", "1", "Keller"}}));
    }

    // A number whose patient is gone but whose history, services or invoice are kept is never
    // given to another person: every importer stores the file's person under the next number no
    // table uses, the same for each case of that person in the file, and names it.
    void everyImportGivesANumberWithoutHistory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("person list") << "list";
        QTest::newRow("add-import") << "add";
        QTest::newRow("expert import") << "expert";
    }
    void everyImportGivesANumberWithoutHistory()
    {
        QFETCH(QString, path);
        Practice p;
        // One patient is stored, with number 1. Counting on from the patient table alone would
        // soon reach 9, where records of somebody else are kept.
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"}, {{"1", "1", "Müller", "Anna", "19800512"}});
        p.insert("kg_verlauf_vesk", {"nr", "k_nr", "k_f_nr", "datum", "titel", "text"},
                 {{"1", "9", "1", "20250110", "Konsultation", "Diabetes Typ 2"}});
        // An invoice under number 9 beside the history entry. The highest number in use anywhere
        // is then 9, although no patient has it, so the next free one is 10.
        p.insert("r_vesk", {"nr", "pat_nr", "pat_fallnr", "gesamt_betrag"}, {{"500", "9", "1", "120.00"}});
        QStringList notes;
        int added = 0;
        // The list gives no number of its own for the patient; the importer picks one. The other
        // two bring number 9 in the file and must move away from it.
        if (path == "list") {
            const PersonListImport::Result r = PersonListImport::import(
                p.db, "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n1\tFrau\tHuber\tEva\t02.02.1972\n");
            added = r.added;
        } else if (path == "add") {
            QString text = PatientFile::header() + "\n";
            // Two cases of one person under the same blocked number. Both have to move together: a
            // number for each line would split the patient in two.
            for (const char *caseNr : {"1", "2"}) {
                QStringList fields;
                for (const QString &c : tableColumnList("patienten_1_vesk").split(','))
                    fields << (c == "nr" ? QString("9") : c == "f_nr" ? QString(caseNr) : c == "name" ? QString("Huber")
                               : c == "vorname" ? QString("Eva") : c == "geb" ? QString("19720202") : QString());
                text += fields.join('\t') + "\n";
            }
            const PatientFile::ImportResult r = PatientFile::addImport(p.db, text);
            added = r.added;
            notes = r.numberLines;
            bool complete = true;
            QVERIFY(PatientFile::reportText(r, &complete).contains("als Patient Nr. 10"));
            // A changed number counts as something to check: papers from the other practice still
            // show the old one, so the report may not call the import complete.
            QVERIFY(!complete);
        } else {
            using namespace MappedImport;
            const Result r = transfer(p.db, Target::Patients,
                                      mapping(Target::Patients, {"nr", "f_nr", "name", "vorname", "geb"}),
                                      {{"9", "1", "Huber", "Eva", "02.02.1972"}, {"9", "2", "Huber", "Eva", "02.02.1972"}},
                                      Mode::All);
            added = r.inserted;
            notes = r.numberLines;
            bool complete = true;
            QVERIFY(reportText(Target::Patients, r, &complete).contains("als Patient Nr. 10"));
            QVERIFY(!complete);
        }
        // The list has one line, the other files two. Each of their lines is named with the number
        // it got, so notes has two entries as well.
        QCOMPARE(added, path == "list" ? 1 : 2);
        if (path != "list") {
            QCOMPARE(notes.size(), 2);
            QVERIFY2(notes.first().contains("die Pat.-Nr 9 der Datei") && notes.first().contains("als Patient Nr. 10"),
                     qPrintable(notes.first()));
        }
        QCOMPARE(p.query("SELECT COUNT(*) FROM patienten_1_vesk WHERE nr = 9"), (QList<QStringList>{{"0"}}));
        // DISTINCT over number and name: one row means that both cases got the same number 10.
        QCOMPARE(p.query("SELECT DISTINCT nr,name FROM patienten_1_vesk WHERE name = 'Huber'"),
                 (QList<QStringList>{{"10", "Huber"}}));
    }

    // A valid AHV number a stored person has is that person's: a file naming her otherwise (a
    // married name, another birth date) never makes a new patient, under another installation's
    // number nor under hers; what differs is named and her stored names stay. "Hans-Peter" is the
    // stored "Hans Peter" without any number. A number with a wrong check digit decides nothing.
    void everyImportKnowsAStoredPersonByHerAhvNumber_data()
    {
        // The column named holds the part of the refusal that tells what differs; empty means that
        // the line must be taken. The last digit of the insurance number is an EAN-13 check digit:
        // for 756123456789 the weighted sum is 33 + 3 * 30 = 123, and 7 completes it to 130. So 97
        // at the end is valid and 98 is not.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hers");  // the file uses the stored person's number
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("ahv");
        QTest::addColumn<QString>("named"); // what the refusal names; "" when the line is taken
        const struct {
            const char *name;
            QString family, first, birth, ahv, named;
        } cases[] = {
            {"married name", "Meier", "Anna", "12.05.1980", "7561234567897",
             "Name hier Müller, in der Datei Meier"},
            {"another birth date", "MÜLLER", "Anna", "13.05.1980", "756.1234.5678.97",
             "Geburtsdatum hier 12.05.1980, in der Datei 13.05.1980"},
            {"hyphenated first name", "Keller", "Hans-Peter", "01.01.1970", "", "Nr. 4"},
            {"wrong check digit", "Meier", "Anna", "12.05.1980", "756.1234.5678.98", ""},
        };
        // Three cases run under both numbers and the last under the foreign number only, each for
        // two importers: 14 rows in all.
        for (const auto &c : cases) {
            for (const char *path : {"add", "expert"}) {
                for (const bool hers : {false, true}) {
                    // A wrong number under hers is her number's clash, tested above.
                    if (hers && c.named.isEmpty())
                        continue;
                    // The hyphenated first name under the stored patient's own number is a plain
                    // match and gives a new case, so nothing is expected to be named. Under number
                    // 20 the same line is refused with her number 4.
                    QTest::addRow("%s, %s, %s", path, hers ? "her number" : "other number", c.name)
                        << path << hers << c.family << c.first << c.birth << c.ahv
                        << (hers && c.family == "Keller" ? QString() : c.named);
                }
            }
        }
    }
    void everyImportKnowsAStoredPersonByHerAhvNumber()
    {
        QFETCH(QString, path);
        QFETCH(bool, hers);
        QFETCH(QString, family);
        QFETCH(QString, first);
        QFETCH(QString, birth);
        QFETCH(QString, ahv);
        QFETCH(QString, named);
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "gesetz_ahv"},
                 {{"3", "1", "Müller", "Anna", "19800512", "756.1234.5678.97"},
                  {"4", "1", "Keller", "Hans Peter", "19700101", ""}});
        // Patient 3 or 4, whichever the family name points to, or the unused 20. The record comes
        // as case 2, so it would be a new row under any of these numbers, and the query for case 1
        // at the end sees just the stored persons.
        const QString number = !hers ? QString("20") : family == "Keller" ? QString("4") : QString("3");
        int added = 0;
        QStringList listed;
        if (path == "add") {
            QStringList fields;
            for (const QString &c : tableColumnList("patienten_1_vesk").split(','))
                fields << (c == "nr" ? number : c == "f_nr" ? QString("2") : c == "name" ? family
                           : c == "vorname" ? first : c == "geb" ? birth : c == "gesetz_ahv" ? ahv
                           : QString());
            const PatientFile::ImportResult r
                = PatientFile::addImport(p.db, PatientFile::header() + "\n" + fields.join('\t') + "\n");
            QVERIFY(r.committed);
            added = r.added;
            listed = r.refusedLines;
        } else {
            using namespace MappedImport;
            const Result r = transfer(
                p.db, Target::Patients,
                mapping(Target::Patients, {"nr", "f_nr", "name", "vorname", "geb", "gesetz_ahv"}),
                {{number, "2", family, first, birth, ahv}}, Mode::All);
            QVERIFY(r.committed);
            added = r.inserted;
            listed = r.clashLines;
        }
        // Added and named exclude each other: either the line goes in and nothing is listed, or it
        // is refused with one message.
        QCOMPARE(added, named.isEmpty() ? 1 : 0);
        QCOMPARE(listed.size(), named.isEmpty() ? 0 : 1);
        if (!named.isEmpty())
            QVERIFY2(listed.first().contains(named) && listed.first().contains(hers ? "Patienten-Nr " : "Nr. "),
                     qPrintable(listed.first()));
        // The stored names are never changed by the file.
        QCOMPARE(p.query("SELECT name,vorname,geb FROM patienten_1_vesk WHERE f_nr = '1' ORDER BY nr"),
                 (QList<QStringList>{{"Müller", "Anna", "19800512"}, {"Keller", "Hans Peter", "19700101"}}));
    }

    // Every import that adds persons names a person added beside a stored one (or one the same
    // file adds) of the same birth date whose names are alike: a family name in an alliance name
    // either way, first names where one begins the other, a married name beside the maiden one
    // with the same first name. Nobody is merged by such a guess; a second run adds nothing.
    // "Anna" with the second first name "Maria" stored is "MÜLLER ANNA" already.
    void everyImportNamesAlikePersons_data()
    {
        // named holds pieces that have to occur together in each alike line. They are pieces and
        // not whole lines because the number of the added patient stands between them and differs
        // from one importer to the next.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<QStringList>>("stored"); // nr, name, vorname, vorname2, geb, gesetz_ahv
        QTest::addColumn<QList<QStringList>>("file");   // name, vorname, geb (file form), gesetz_ahv
        QTest::addColumn<int>("added");
        QTest::addColumn<QStringList>("named"); // what the alike lines say, each in one line
        // The stored patient of most cases: two first names in one field, with the second field
        // empty. One case stores them in two fields instead, which has to compare as the same
        // name.
        const QStringList annaMaria{"3", "Müller", "Anna Maria", "", "19610403", ""};
        const struct {
            const char *name;
            QList<QStringList> stored;
            QList<QStringList> file;
            int added;
            QStringList named;
        } cases[] = {
            {"capitals, shorter first name", {annaMaria}, {{"MÜLLER", "ANNA", "03.04.1961", ""}}, 1,
             {"MÜLLER ANNA (geb. 03.04.1961) als Patient Nr. ",
              " hinzugefügt, möglicherweise dieselbe Person wie Patient Nr. 3 (Müller Anna Maria "
              "(geb. 03.04.1961))"}},
            {"alliance name in the file", {annaMaria}, {{"Müller-Keller", "Anna Maria", "1961-04-03", ""}}, 1,
             {"möglicherweise dieselbe Person wie Patient Nr. 3 (Müller Anna Maria"}},
            {"alliance name stored", {{"3", "Müller-Keller", "Anna", "Maria", "19610403", ""}},
             {{"Müller", "Anna Maria", "3.4.1961", ""}}, 1,
             {"möglicherweise dieselbe Person wie Patient Nr. 3 (Müller-Keller Anna Maria"}},
            {"married name, no insurance number", {{"3", "Keller", "Anna", "", "19610403", ""}},
             {{"Müller", "Anna", "03.04.1961", ""}}, 1,
             {"Müller Anna (geb. 03.04.1961) als Patient Nr. ",
              " hinzugefügt, möglicherweise dieselbe Person wie Patient Nr. 3 (Keller Anna (geb. "
              "03.04.1961))"}},
            {"second first name stored apart", {{"3", "Müller", "Anna", "Maria", "19610403", ""}},
             {{"MÜLLER", "ANNA", "03.04.1961", ""}}, 0, {}},
            {"another birth date", {annaMaria}, {{"Müller", "Anna", "03.04.1962", ""}}, 1, {}},
            {"another first name", {annaMaria}, {{"Müller", "Hans", "03.04.1961", ""}}, 1, {}},
            {"one file, both spellings", {},
             {{"Müller", "Anna Maria", "03.04.1961", ""}, {"MÜLLER", "ANNA", "03.04.1961", ""}}, 2,
             {"als Patient Nr. ", "vielleicht Patient Nr. "}},
        };
        // Eight cases for three importers. Two of them, another date and another first name, must
        // be added without a word: both the birth date and a likeness of the names are needed for
        // the hint.
        for (const auto &c : cases) {
            for (const char *path : {"list", "add", "expert"})
                QTest::addRow("%s, %s", path, c.name)
                    << QString(path) << c.stored << c.file << c.added << c.named;
        }
    }
    void everyImportNamesAlikePersons()
    {
        QFETCH(QString, path);
        QFETCH(QList<QStringList>, stored);
        QFETCH(QList<QStringList>, file);
        QFETCH(int, added);
        QFETCH(QStringList, named);
        Practice p;
        for (const QStringList &s : stored)
            p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "vorname2", "geb", "gesetz_ahv"},
                     {{s.at(0), "1", s.at(1), s.at(2), s.at(3), s.at(4), s.at(5)}});
        PSQLiteDatabase &db = p.db;
        // What a run added, the persons it named as alike, its report and whether it says
        // "erfolgreich".
        const auto run = [&db, &path, &file]() {
            // The person list has no column for the insurance number, so f.at(3) is not used
            // there. The line number in the first column is the same for each person and plays no
            // part in the comparison.
            if (path == "list") {
                QString text = "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n";
                for (const QStringList &f : file)
                    text += "1\tFrau\t" + f.at(0) + "\t" + f.at(1) + "\t" + f.at(2) + "\n";
                const PersonListImport::Result r = PersonListImport::import(db, text);
                bool complete = true;
                const QString report = PersonListImport::reportText(r, &complete);
                return std::make_tuple(r.added, r.alikeLines, report, complete);
            }
            if (path == "add") {
                QString text = PatientFile::header() + "\n";
                // Numbers from 20 upwards are free here, so no clash of numbers can cover up what
                // the comparison of the names finds.
                int nr = 20;
                for (const QStringList &f : file) {
                    QStringList fields;
                    for (const QString &c : tableColumnList("patienten_1_vesk").split(','))
                        fields << (c == "nr" ? QString::number(nr) : c == "f_nr" ? QString("1")
                                   : c == "name" ? f.at(0) : c == "vorname" ? f.at(1)
                                   : c == "geb" ? f.at(2) : c == "gesetz_ahv" ? f.at(3) : QString());
                    text += fields.join('\t') + "\n";
                    ++nr;
                }
                const PatientFile::ImportResult r = PatientFile::addImport(db, text);
                bool complete = true;
                const QString report = PatientFile::reportText(r, &complete);
                return std::make_tuple(r.added, r.alikeLines, report, complete);
            }
            using namespace MappedImport;
            QList<QStringList> records;
            int nr = 20;
            for (const QStringList &f : file)
                records << QStringList{QString::number(nr++), "1", f.at(0), f.at(1), f.at(2), f.at(3)};
            // For persons the expert import has a list of its own, alikePersonLines; alikeLines
            // belongs to payers that resemble a stored one.
            const Result r = transfer(
                db, Target::Patients,
                mapping(Target::Patients, {"nr", "f_nr", "name", "vorname", "geb", "gesetz_ahv"}),
                records, Mode::All);
            bool complete = true;
            const QString report = reportText(Target::Patients, r, &complete);
            return std::make_tuple(r.inserted, r.alikePersonLines, report, complete);
        };
        const auto first = run();
        QCOMPARE(std::get<0>(first), added);
        const QStringList alike = std::get<1>(first);
        // One hint for a file of one person. Where the file itself brings both spellings, the two
        // lines point at each other and both are named.
        QCOMPARE(alike.size(), named.isEmpty() ? 0 : file.size() == 1 ? 1 : 2);
        for (const QString &line : alike) {
            for (const QString &part : named)
                QVERIFY2(line.contains(part), qPrintable(line));
        }
        // A hint makes the report incomplete although the lines were added: the user has to decide
        // whether two records belong to one person.
        if (!named.isEmpty()) {
            QVERIFY2(std::get<2>(first).contains("ACHTUNG"), qPrintable(std::get<2>(first)));
            QVERIFY(!std::get<3>(first));
        }
        // The stored persons keep their names; read again, the file adds nobody.
        for (const QStringList &s : stored) {
            p.db.exec("SELECT name, vorname FROM patienten_1_vesk WHERE nr = ?;", {s.at(0)});
            QCOMPARE(p.db.rows(), (QList<QStringList>{{s.at(1), s.at(2)}}));
        }
        // On the second run each line meets the person that the first run stored under exactly
        // this name, so nobody is added again, not even with the likeness still there.
        QCOMPARE(std::get<0>(run()), 0);
    }

    // A birth date an older row stores with one digit for the day or the month is her date: the
    // person list finds her by it.
    void personListFindsOlderStoredDates_data()
    {
        QTest::addColumn<QString>("stored");
        // Six spellings of one and the same day, among them one with a leading blank. They go into
        // the table as they stand, since insert() bypasses the conversion that the importers do.
        for (const char *stored : {"19800501", "01.05.1980", "1.5.1980", "1.05.1980", "01.5.1980",
                                   " 1980-05-01"})
            QTest::newRow(stored) << stored;
    }
    void personListFindsOlderStoredDates()
    {
        QFETCH(QString, stored);
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"},
                 {{"1", "1", "Müller", "Anna", stored}});
        // The list writes the date in a seventh way. A comparison of the stored text would miss
        // five of the six; both sides have to be read as dates first.
        const PersonListImport::Result r = PersonListImport::import(
            p.db, "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n"
                  "7\tFrau\tMüller\tAnna\t01.05.1980\n");
        QVERIFY(r.committed);
        QCOMPARE(r.added, 0);
        QCOMPARE(r.knownLines, QStringList{"Zeile 2: Müller, Anna, 01.05.1980 (Patient Nr. 1)"});
    }

    // A line without a birth date never joins father and son of one name, whatever the order of
    // the lines: a patient the list itself added is known only by the same line.
    void personListInEveryOrder_data()
    {
        // Two dated persons of one name and a line without a date that could be either. If an
        // added patient were matched like a stored one, the undated line would swallow a dated one
        // when it came first and be swallowed when it came last.
        QTest::addColumn<QStringList>("lines");
        const QString undated = "1\tHerr\tKeller\tHans\t";
        const QString father = "2\tHerr\tKeller\tHans\t01.01.1950";
        const QString son = "3\tHerr\tKELLER\tHans\t01.01.1985";
        QTest::newRow("undated first") << QStringList{undated, father, son};
        QTest::newRow("undated between") << QStringList{father, undated, son};
        QTest::newRow("undated last") << QStringList{father, son, undated};
        QTest::newRow("a line twice") << QStringList{son, undated, father, son};
    }
    void personListInEveryOrder()
    {
        QFETCH(QStringList, lines);
        Practice p;
        const PersonListImport::Result r = PersonListImport::import(
            p.db, "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n" + lines.join('\n') + "\n");
        QVERIFY(r.committed);
        // Three lines stand for three patients in whatever order. In the last row the same dated
        // line occurs twice; the second is known, which makes known 4 - 3 = 1.
        QCOMPARE(r.added, 3);
        QCOMPARE(p.query("SELECT geb FROM patienten_1_vesk ORDER BY geb"),
                 (QList<QStringList>{{""}, {"19500101"}, {"19850101"}}));
        QCOMPARE(r.known, lines.size() - 3);
        // Added, the undated line and the two it may be are named for the user to check.
        QCOMPARE(r.alikeLines.size(), 3);
        // One hint ends with two patient numbers, the undated line's, as it may be either of the
        // dated persons. The dated lines each point to the undated one only, since their dates
        // keep them apart.
        QCOMPARE(r.alikeLines.filter(QRegularExpression("vielleicht Patient Nr\\. \\d+, \\d+$")).size(), 1);
        bool complete = true;
        const QString report = PersonListImport::reportText(r, &complete);
        QVERIFY(!complete);
        QVERIFY2(report.contains("ACHTUNG: 3 Zeilen nennen vielleicht dieselbe Person"),
                 qPrintable(report));
    }

    // Father and son of one list are never both the stored patient whose blank birth date agrees
    // with both: they are named for the user.
    void personListNamesLinesTakenAsOneStoredPatient()
    {
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"},
                 {{"1", "1", "Keller", "Hans", ""}});
        // The stored patient has no date, so each line taken alone agrees with him. Together they
        // cannot both be right, as they give two dates 35 years apart.
        const PersonListImport::Result r = PersonListImport::import(
            p.db, "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n"
                  "2\tHerr\tKeller\tHans\t01.01.1950\n3\tHerr\tKeller\tHans\t01.01.1985\n");
        QVERIFY(r.committed);
        // Both lines still count as known and nobody is added. The importer does not choose
        // between them; each line names the other, and the report is left incomplete.
        QCOMPARE(r.known, 2);
        QCOMPARE(r.alikeLines,
                 (QStringList{"Zeile 2: Keller, Hans als Patient Nr. 1 erkannt wie Zeile 3, die eine "
                              "andere Person nennt",
                              "Zeile 3: Keller, Hans als Patient Nr. 1 erkannt wie Zeile 2, die eine "
                              "andere Person nennt"}));
        bool complete = true;
        PersonListImport::reportText(r, &complete);
        QVERIFY(!complete);
    }

    // The add-import and the expert import too: a patient the same file added is known to its
    // later lines only by the same record, so the lines decide alike in every order.
    void fileImportsInEveryOrder_data()
    {
        // The order is a list of indexes into the three records below; index 0 is the record
        // without a birth date.
        QTest::addColumn<bool>("expert");
        QTest::addColumn<QList<int>>("order");
        for (const bool expert : {false, true}) {
            const char *path = expert ? "expert import, " : "add-import, ";
            QTest::newRow(QByteArray(path).append("undated first")) << expert << QList<int>{0, 1, 2};
            QTest::newRow(QByteArray(path).append("undated between")) << expert << QList<int>{1, 0, 2};
            QTest::newRow(QByteArray(path).append("undated last")) << expert << QList<int>{1, 2, 0};
        }
    }
    void fileImportsInEveryOrder()
    {
        QFETCH(bool, expert);
        QFETCH(QList<int>, order);
        Practice p;
        const QStringList columns = tableColumnList("patienten_1_vesk").split(',');
        // The numbers 5, 3 and 4 are all unused, so there is no clash to report. The result is
        // read by number and is therefore the same table whichever order the lines came in.
        const QList<QStringList> records{{"5", "1", "Keller", "Hans", ""},
                                         {"3", "1", "Keller", "Hans", "01.01.1950"},
                                         {"4", "1", "KELLER", "Hans", "19850101"}};
        QList<QStringList> file;
        for (int i : order)
            file << records.at(i);
        PSQLiteDatabase &db = p.db;
        // Returns added, refused, alike, report and complete for both importers, in this order;
        // the numbers in std::get below refer to it.
        const auto run = [&db, &file, &columns, expert]() {
            if (expert) {
                const MappedImport::Result r = MappedImport::transfer(
                    db, MappedImport::Target::Patients,
                    MappedImport::mapping(MappedImport::Target::Patients,
                                          {"nr", "f_nr", "name", "vorname", "geb"}),
                    file, MappedImport::Mode::NewOnly);
                bool complete = true;
                const QString report = MappedImport::reportText(MappedImport::Target::Patients, r, &complete);
                return std::make_tuple(r.inserted, r.clashLines, r.alikePersonLines, report, complete);
            }
            QString text = PatientFile::header() + "\n";
            for (const QStringList &record : file) {
                QStringList fields;
                for (const QString &c : columns)
                    fields << (c == "nr" ? record.at(0) : c == "f_nr" ? record.at(1)
                               : c == "name" ? record.at(2) : c == "vorname" ? record.at(3)
                               : c == "geb" ? record.at(4) : QString());
                text += fields.join('\t') + "\n";
            }
            const PatientFile::ImportResult r = PatientFile::addImport(db, text);
            bool complete = true;
            const QString report = PatientFile::reportText(r, &complete);
            return std::make_tuple(r.added, r.refusedLines, r.alikeLines, report, complete);
        };
        const auto first = run();
        // No refusal at all: the undated record must not be taken for a person the same file has
        // just added under another number.
        QCOMPARE(std::get<1>(first), QStringList());
        QCOMPARE(std::get<0>(first), 3);
        QCOMPARE(p.query("SELECT nr, geb FROM patienten_1_vesk ORDER BY nr"),
                 (QList<QStringList>{{"3", "19500101"}, {"4", "19850101"}, {"5", ""}}));
        // Added, the undated line and the two it may be are named for the user to check.
        const QStringList alike = std::get<2>(first);
        QCOMPARE(alike.size(), 3);
        // The undated patient 5 is the one line that lists two numbers. It reads the same in all
        // orders, including the one where patients 3 and 4 are added after it, so the hints can be
        // made only once all lines are in.
        QCOMPARE(alike.filter("als Patient Nr. 5 hinzugefügt, vielleicht Patient Nr. 3, 4").size(), 1);
        QVERIFY2(std::get<3>(first).contains("ACHTUNG: 3 "), qPrintable(std::get<3>(first)));
        QVERIFY(!std::get<4>(first));
        // Read again, every line is the stored patient of its number.
        const auto again = run();
        // Now all three are stored under the very numbers the file gives. Nothing is added, and
        // the hints are not repeated, as they belong to added persons only.
        QCOMPARE(std::get<0>(again), 0);
        QCOMPARE(std::get<1>(again), QStringList());
        QCOMPARE(std::get<2>(again), QStringList());
        QCOMPARE(p.query("SELECT COUNT(*) FROM patienten_1_vesk"), QList<QStringList>{{"3"}});
    }

    // An EAN that stands here for several partners (an insurer's VVG and KVG branches) chooses
    // none of them: the list gives no law, so the patient is added with the line's own payer
    // fields and named for the user to choose; an EAN of one partner is taken.
    void personListLeavesAnAmbiguousPayerToTheUser()
    {
        // Payers 33000 and 33001 share an EAN and differ in the law; 33002 has an EAN of its own.
        // The first patient brings the shared EAN, the second the unique one.
        Practice p;
        p.insert("zahler_2_vesk", {"nr", "ean", "gesetz", "firma_bez", "ort"},
                 {{"33000", "7601003000016", "4", "Helsana Zusatzversicherungen AG", "Dübendorf"},
                  {"33001", "7601003000016", "0", "Helsana Versicherungen AG", "Dübendorf"},
                  {"33002", "7601003000115", "0", "CSS Kranken-Versicherung AG", "Luzern"}});
        QStringList huber;
        // A line of 17 fields, filled by index. The header names just the first five; the insurer
        // in field 12 and its EAN in field 13 are found by their position.
        for (int i = 0; i < 17; ++i)
            huber << QString();
        huber[0] = "1";
        huber[1] = "Frau";
        huber[2] = "Huber";
        huber[3] = "Eva";
        huber[4] = "02.02.1972";
        huber[12] = "Helsana";
        huber[13] = "7601003000016";
        // Copies the first person and changes name and insurer only. Address, date and title stay
        // the same, so the different outcome can come from the EAN alone.
        QStringList graf = huber;
        graf[2] = "Graf";
        graf[12] = "CSS";
        graf[13] = "7601003000115";
        const PersonListImport::Result r = PersonListImport::import(
            p.db, "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n" + huber.join('\t') + "\n"
                      + graf.join('\t') + "\n");
        QVERIFY(r.committed);
        QCOMPARE(r.added, 2);
        // With the shared EAN the patient keeps the EAN and the insurer's short name from the
        // line, while number and law stay blank. With the unique EAN all fields come from the
        // stored payer, its full name included.
        QCOMPARE(p.query("SELECT name,zahl_ean,zahl_nr,zahl_gesetz,zahl_firma_bez FROM patienten_1_vesk "
                         "ORDER BY nr"),
                 (QList<QStringList>{{"Huber", "7601003000016", "", "", "Helsana"},
                                     {"Graf", "7601003000115", "33002", "0", "CSS Kranken-Versicherung AG"}}));
        // One line to decide on, with both candidates by number and name. The patient with the
        // unique EAN must not appear.
        QCOMPARE(r.payerLines.size(), 1);
        QVERIFY2(r.payerLines.first().startsWith("Zeile 2: Huber, Eva")
                     && r.payerLines.first().contains("33000 Helsana Zusatzversicherungen AG, "
                                                      "33001 Helsana Versicherungen AG"),
                 qPrintable(r.payerLines.first()));
        bool complete = true;
        const QString report = PersonListImport::reportText(r, &complete);
        QVERIFY(!complete);
        QVERIFY2(report.contains("mehrdeutig") && report.contains("Zeile 2: Huber"), qPrintable(report));
    }

    // A case of another installation names its payer by that installation's number. Both patient
    // imports take it as ours only where our payer of that number is the one the file describes
    // (the EAN, else the name and every field both give); otherwise ours is found by its EAN or
    // its name and content under any number, or the case is refused by name. A payer named by
    // its number alone is left out of the case, named.
    void everyCaseImportDecidesThePayer_data()
    {
        // stored separates two outcomes that look alike: "-" means that the case was refused and
        // no row exists, an empty string that the case was added without a payer.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("payer"); // zahl_nr, zahl_ean, zahl_firma_bez, zahl_ort
        QTest::addColumn<QString>("stored");    // zahl_nr of the case added; "-" where refused
        QTest::addColumn<QString>("listed");    // the line named; "" none
        const QString theirs = "Fall 9/1: der Zahler Nr. 14 der Datei, Sozialamt Zürich, ist hier "
                               "der Zahler Nr. 6";
        // Ten cases for two importers. Apart from the two plain matches and the case without a
        // payer, each has a message of its own, and the texts differ in what the user has to do
        // next.
        const struct {
            const char *name;
            QStringList payer;
            QString stored;
            QString listed;
        } cases[] = {
            {"our payer under its number", {"6", "", "Sozialamt Zürich", "Zürich"}, "6", ""},
            {"ours in capitals, no place", {"06", "", "SOZIALAMT ZÜRICH", ""}, "6", ""},
            {"another installation's payer of our number",
             {"6", "", "Muster Treuhand AG", "Zürich"}, "-",
             "Fall 9/1: der Zahler Nr. 6 ist hier Sozialamt Zürich, die Datei nennt Muster "
             "Treuhand AG; nicht übernommen"},
            {"ours under another installation's number", {"14", "", "Sozialamt Zürich", "Zürich"},
             "6", theirs},
            {"ours by EAN under another number", {"9", "7601003000016", "Helsana", ""}, "5",
             "Fall 9/1: der Zahler Nr. 9 der Datei, Helsana (EAN 7601003000016), ist hier der "
             "Zahler Nr. 5"},
            {"ours by EAN, our number another payer", {"6", "7601003000016", "", ""}, "5",
             "Fall 9/1: der Zahler Nr. 6 der Datei, EAN 7601003000016, ist hier der Zahler "
             "Nr. 5"},
            {"a number alone", {"6", "", "", ""}, "",
             "Fall 9/1: der Zahler ist in der Datei nur mit seiner Nummer 6 genannt, die hier "
             "einen anderen Zahler bezeichnen kann; ohne Zahler übernommen"},
            {"a payer not stored here", {"13", "", "Muster Treuhand AG", "Bern"}, "-",
             "Fall 9/1: der Zahler Nr. 13 der Datei, Muster Treuhand AG, ist hier nicht erfasst; "
             "nicht übernommen (zuerst die Kostenträger einlesen)"},
            {"two of ours fit", {"15", "", "Kasse Ost", ""}, "-",
             "Fall 9/1: der Zahler Nr. 15 der Datei, Kasse Ost, passt hier auf die Zahler Nr. 7, "
             "8; nicht übernommen"},
            {"no payer", {"", "", "", ""}, "", ""},
        };
        for (const auto &c : cases) {
            for (const char *path : {"add", "expert"})
                QTest::addRow("%s, %s", path, c.name) << path << c.payer << c.stored << c.listed;
        }
    }
    void everyCaseImportDecidesThePayer()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, payer);
        QFETCH(QString, stored);
        QFETCH(QString, listed);
        Practice p;
        // Payer 5 can be found by its EAN, payer 6 by name and place. Payers 7 and 8 have the same
        // name in two places, so a file that gives the name without the place fits both and the
        // case is refused.
        p.insert("zahler_2_vesk", {"nr", "ean", "firma_bez", "ort"},
                 {{"5", "7601003000016", "Helsana", "Dübendorf"},
                  {"6", "", "Sozialamt Zürich", "Zürich"},
                  {"7", "", "Kasse Ost", "Chur"},
                  {"8", "", "Kasse Ost", "Sargans"}});
        const QStringList payerColumns{"zahl_nr", "zahl_ean", "zahl_firma_bez", "zahl_ort"};
        QStringList named;
        QString report;
        bool complete = false;
        if (path == "add") {
            QStringList fields;
            for (const QString &c : tableColumnList("patienten_1_vesk").split(',')) {
                // indexOf gives -1 for a column that is no payer column; such a column is then
                // filled from the fixed person or left empty.
                const int at = payerColumns.indexOf(c);
                fields << (at >= 0 ? payer.at(at) : c == "nr" ? QString("9") : c == "f_nr" ? QString("1")
                           : c == "name" ? QString("Huber") : c == "vorname" ? QString("Eva")
                           : c == "geb" ? QString("19720202") : QString());
            }
            const PatientFile::ImportResult r
                = PatientFile::addImport(p.db, PatientFile::header() + "\n" + fields.join('\t') + "\n");
            QVERIFY(r.committed);
            // Cuts off the part up to the first ": ", "Zeile 2" for one importer and "Datensatz 1"
            // for the other, so one expected text serves both.
            for (const QString &line : r.refusedLines + r.payerLines)
                named << line.section(": ", 1);
            report = PatientFile::reportText(r, &complete);
        } else {
            using namespace MappedImport;
            const Result r = transfer(
                p.db, Target::Patients,
                mapping(Target::Patients, QStringList{"nr", "f_nr", "name", "vorname", "geb"} + payerColumns),
                {QStringList{"9", "1", "Huber", "Eva", "02.02.1972"} + payer}, Mode::All);
            QVERIFY(r.committed);
            // Takes four lists together, so that a message landing in an unexpected one, or an
            // additional one, also makes the comparison fail.
            for (const QString &line : r.payerLines + r.payerNotes + r.clashLines + r.caseLines)
                named << line.section(": ", 1);
            report = reportText(Target::Patients, r, &complete);
        }
        QCOMPARE(named.join('\n'), listed);
        // Any message about the payer makes the report incomplete, also where the case was added:
        // with a payer changed to our number, or without one.
        QCOMPARE(complete, listed.isEmpty());
        if (!listed.isEmpty())
            QVERIFY2(report.contains(listed), qPrintable(report));
        const QList<QStringList> added = p.query("SELECT COALESCE(zahl_nr,'') FROM patienten_1_vesk WHERE nr = 9");
        // No row gives "-", a row with NULL or an empty number gives the empty string; COALESCE
        // makes the last two the same.
        QCOMPARE(added.isEmpty() ? QString("-") : added.first().value(0), stored);
    }

    // A payer is known by its EAN: another payer under a stored number, or a stored payer under
    // another number, is named and takes nothing. A person stored under another number is not
    // added again; a number given twice in one file is taken once; a blank cell never blanks a
    // stored value (the same Helsana without a place keeps hers).
    void mappedImportKnowsPayersAndPersons()
    {
        using namespace MappedImport;
        Practice p;
        p.insert("zahler_2_vesk", {"nr", "ean", "firma_bez", "ort"},
                 {{"5", "7601003000016", "Helsana", "Dübendorf"}, {"6", "", "Kasse Ost", "Chur"}});
        const Mapping payers = mapping(Target::Payers, {"nr", "ean", "firma_bez", "ort"});
        // Record 1 has number 5 with a different EAN. Record 2 has the EAN of payer 5 under number
        // 9 and another name. Record 3 has number 6 without an EAN and with another name and
        // place. Record 4 is payer 5 itself, with a blank place. The first three are clashes, the
        // last an update.
        Result r = transfer(p.db, Target::Payers, payers,
                            {{"5", "7601003000082", "CSS", "Luzern"},
                             {"9", "7601003000016", "Helsana Unfall", "Zürich"},
                             {"6", "", "Kasse West", "Bern"},
                             {"5", "7601003000016", "Helsana", ""}},
                            Mode::All);
        QVERIFY(r.committed);
        // The messages show by what each was recognised: two different EANs, one EAN under two
        // numbers, or, without an EAN, the list of fields that differ.
        QCOMPARE(r.clashLines,
                 (QStringList{"Datensatz 1: der Zahler Nr. 5 ist hier Helsana (EAN 7601003000016), "
                              "die Datei nennt CSS (EAN 7601003000082)",
                              "Datensatz 2: Helsana (EAN 7601003000016) ist hier schon als Zahler "
                              "Nr. 5 erfasst",
                              "Datensatz 3: der Zahler Nr. 6 ist hier Kasse Ost, die Datei nennt "
                              "Kasse West (verschieden: Name, ort)"}));
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.inserted, 0);
        // The table is unchanged although one record counts as updated: its name and EAN were the
        // same, and the blank place did not replace the stored one.
        QCOMPARE(p.query("SELECT nr,ean,firma_bez,ort FROM zahler_2_vesk ORDER BY nr"),
                 (QList<QStringList>{{"5", "7601003000016", "Helsana", "Dübendorf"},
                                     {"6", "", "Kasse Ost", "Chur"}}));

        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "strasse", "ort"},
                 {{"5", "1", "Muster", "Anna", "19700101", "Gasse 1", "Bern"}});
        const Mapping persons
            = mapping(Target::Patients, {"nr", "f_nr", "name", "vorname", "geb", "strasse", "ort"});
        // Record 1 is patient 5 under number 20 and is refused. Record 2 is the same patient under
        // her number: the place is taken, the blank street is not. Records 3 and 4 both claim 7/1.
        r = transfer(p.db, Target::Patients, persons,
                     {{"20", "1", "Muster", "Anna", "19700101", "Weg 2", "Thun"},
                      {"5", "1", "Muster", "Anna", "19700101", "", "Zug"},
                      {"7", "1", "Graf", "Eva", "19800101", "Platz 3", "Biel"},
                      {"7", "1", "Roth", "Ida", "19900101", "Ring 4", "Sion"}},
                     Mode::All);
        // Of two records with the same number and case the first is taken, and the message for the
        // second points back to it. Without this check record 4 would overwrite a patient added
        // moments before.
        QCOMPARE(r.clashLines,
                 (QStringList{"Datensatz 1: Anna Muster (19700101) ist hier schon als Patient "
                              "Nr. 5 erfasst",
                              "Datensatz 4: die Nummer 7/1 steht schon im Datensatz 3 der Datei; "
                              "nicht übernommen"}));
        QCOMPARE(p.query("SELECT nr,name,strasse,ort FROM patienten_1_vesk ORDER BY nr"),
                 (QList<QStringList>{{"5", "Muster", "Gasse 1", "Zug"},
                                     {"7", "Graf", "Platz 3", "Biel"}}));
    }

    // The expert payer import through the everyday cases, each run twice with a restart between:
    // a payer without EAN is the stored one of its number only when all its content is (an own
    // payer is never overwritten by another practice's payer of the same number and name), and a
    // payer under another number whose name and address give a stored one (a field blank on
    // either side agreeing, its EAN the same where both give one) is that one.
    void mappedPayerImportKnowsPayersByTheirIdentity_data()
    {
        // columns and record are separate, so a row can also test a mapping that leaves out the
        // EAN and the place. The two counts are those of the first run.
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<QString>("listed"); // the clash or alike line; "" for none
        QTest::addColumn<int>("inserted");   // in the first run; the second updates it
        QTest::addColumn<int>("updated");
        QTest::addColumn<QString>("payer6"); // name and place of payer 6 afterwards
        QTest::addColumn<int>("payers");     // rows stored afterwards
        const QStringList all{"nr", "ean", "firma_bez", "ort"};
        QTest::newRow("the record again") << all << QStringList{"6", "", "Sozialamt Zürich", "Zürich"}
                                          << "" << 0 << 1 << "Sozialamt Zürich|Zürich" << 2;
        // "06" has to be read as the number 6, and the capitals as the same name. The update then
        // takes over the file's spelling, as payer6 shows.
        QTest::newRow("in capitals with an umlaut")
            << all << QStringList{"06", "", "SOZIALAMT ZÜRICH", "ZÜRICH"} << "" << 0 << 1
            << "SOZIALAMT ZÜRICH|ZÜRICH" << 2;
        QTest::newRow("decomposed umlaut")
            << all << QStringList{"6", "", "Sozialamt Zu\u0308rich", "Zu\u0308rich"} << "" << 0 << 1
            << "Sozialamt Zu\u0308rich|Zu\u0308rich" << 2;
        // With two columns mapped, just the name can be compared and just the name is written; the
        // place stays "Zürich".
        QTest::newRow("another mapping, fewer columns")
            << QStringList{"nr", "firma_bez"} << QStringList{"6", "SOZIALAMT ZÜRICH"} << "" << 0 << 1
            << "SOZIALAMT ZÜRICH|Zürich" << 2;
        QTest::newRow("another installation's payer of our number")
            << all << QStringList{"6", "", "Muster Treuhand AG", "Bern"}
            << "Datensatz 1: der Zahler Nr. 6 ist hier Sozialamt Zürich, die Datei nennt Muster "
               "Treuhand AG (verschieden: Name, ort)"
            << 0 << 0 << "Sozialamt Zürich|Zürich" << 2;
        // Same number, same name, another place: without an EAN that is enough to make it a
        // different payer. An update here would move an own payer to the other practice's town.
        QTest::newRow("our name, another place")
            << all << QStringList{"6", "", "Sozialamt Zürich", "Winterthur"}
            << "Datensatz 1: der Zahler Nr. 6 ist hier Sozialamt Zürich, die Datei nennt "
               "Sozialamt Zürich (verschieden: ort)"
            << 0 << 0 << "Sozialamt Zürich|Zürich" << 2;
        QTest::newRow("a stored EAN under another number, another name")
            << all << QStringList{"9", "7601003000016", "CSS", "Luzern"}
            << "Datensatz 1: Helsana (EAN 7601003000016) ist hier schon als Zahler Nr. 5 erfasst"
            << 0 << 0 << "Sozialamt Zürich|Zürich" << 2;
        QTest::newRow("a stored payer with its EAN under another number")
            << all << QStringList{"9", "7601003000016", "Helsana", "Dübendorf"}
            << "Datensatz 1: der Zahler Nr. 9 der Datei gleicht dem Zahler Nr. 5 hier; nicht "
               "hinzugefügt"
            << 0 << 0 << "Sozialamt Zürich|Zürich" << 2;
        // Found by name alone under another number. The blank place agrees with the stored one, so
        // the record is listed as alike instead of being added as a second payer.
        QTest::newRow("our payer under another number, its place blank")
            << all << QStringList{"14", "", "Sozialamt Zürich", ""}
            << "Datensatz 1: der Zahler Nr. 14 der Datei gleicht dem Zahler Nr. 6 hier; nicht "
               "hinzugefügt"
            << 0 << 0 << "Sozialamt Zürich|Zürich" << 2;
        // The file leaves out the EAN of payer 5. A missing EAN contradicts nothing, and name and
        // place agree, so the payer is recognised.
        QTest::newRow("a stored payer with EAN, in the file without")
            << all << QStringList{"12", "", "HELSANA", "Dübendorf"}
            << "Datensatz 1: der Zahler Nr. 12 der Datei gleicht dem Zahler Nr. 5 hier; nicht "
               "hinzugefügt"
            << 0 << 0 << "Sozialamt Zürich|Zürich" << 2;
        QTest::newRow("a new payer") << all << QStringList{"13", "", "Muster Treuhand AG", "Bern"}
                                     << "" << 1 << 0 << "Sozialamt Zürich|Zürich" << 3;
    }
    void mappedPayerImportKnowsPayersByTheirIdentity()
    {
        using namespace MappedImport;
        QFETCH(QStringList, columns);
        QFETCH(QStringList, record);
        QFETCH(QString, listed);
        QFETCH(int, inserted);
        QFETCH(int, updated);
        QFETCH(QString, payer6);
        QFETCH(int, payers);
        Practice p;
        p.insert("zahler_2_vesk", {"nr", "ean", "firma_bez", "ort"},
                 {{"5", "7601003000016", "Helsana", "Dübendorf"}, {"6", "", "Sozialamt Zürich", "Zürich"}});
        for (int run = 0; run < 2; ++run) {
            const Result r = transfer(p.db, Target::Payers, mapping(Target::Payers, columns), {record},
                                      Mode::All);
            QVERIFY(r.committed);
            // A record ends up in at most one of the two lists. Joining them checks the text and,
            // at the same time, that the other list is empty.
            QCOMPARE((r.clashLines + r.alikeLines).join('\n'), listed);
            QCOMPARE(r.inserted, run == 0 ? inserted : 0);
            // A payer inserted in the first run is stored in the second and counts as updated: for
            // the new payer 0 + 1. The other rows give the same count twice.
            QCOMPARE(r.updated, run == 0 ? updated : updated + inserted);
            // A restart between the runs: the second decides against what the first stored.
            p.db.close();
            QVERIFY(p.db.open());
        }
        const QList<QStringList> six = p.query("SELECT firma_bez,ort FROM zahler_2_vesk WHERE nr = 6");
        // The whole state of payer 6 in one string; with the number of rows below it shows that a
        // refused record left no trace.
        QCOMPARE(six.value(0).join('|'), payer6);
        QCOMPARE(p.query("SELECT nr FROM zahler_2_vesk").size(), payers);
    }

    // One EAN for an insurer's basic and supplementary branch: the expert import of the same two
    // payers takes each as its own, and names a branch given under the other one's number.
    void mappedPayerImportOneEanTwoPayers()
    {
        using namespace MappedImport;
        // The two payers have the EAN and the place in common and differ in law and name. A search
        // by EAN alone would find two and could not decide.
        Practice p;
        const QStringList columns{"nr", "ean", "gesetz", "firma_bez", "ort"};
        p.insert("zahler_2_vesk", columns,
                 {{"7", "7601003000016", "0", "Helsana Versicherungen AG", "Dübendorf"},
                  {"8", "7601003000016", "4", "Helsana Zusatzversicherungen AG", "Dübendorf"}});
        // Each record comes under its own number. The second has capitals and a blank place and
        // must still be payer 8, not a clash with payer 7, which has the same EAN.
        Result r = transfer(p.db, Target::Payers, mapping(Target::Payers, columns),
                            {{"7", "7601003000016", "0", "Helsana Versicherungen AG", "Dübendorf"},
                             {"8", "7601003000016", "4", "HELSANA ZUSATZVERSICHERUNGEN AG", ""}},
                            Mode::All);
        QVERIFY(r.committed);
        QCOMPARE((r.clashLines + r.alikeLines), QStringList());
        QCOMPARE(r.updated, 2);
        // Number 7 with the content of payer 8. Had the number or the EAN decided, payer 7 would
        // now carry the law and name of the other branch.
        r = transfer(p.db, Target::Payers, mapping(Target::Payers, columns),
                     {{"7", "7601003000016", "4", "Helsana Zusatzversicherungen AG", "Dübendorf"}},
                     Mode::All);
        QCOMPARE((r.clashLines + r.alikeLines),
                 QStringList{"Datensatz 1: der Zahler Nr. 7 der Datei gleicht dem Zahler Nr. 8 "
                             "hier; nicht hinzugefügt"});
        QCOMPARE(r.updated + r.inserted, 0);
        // Payer 8 took the capitals of the accepted record and kept its place. Payer 7 is as it
        // was.
        QCOMPARE(p.query("SELECT nr,gesetz,firma_bez,ort FROM zahler_2_vesk ORDER BY nr"),
                 (QList<QStringList>{
                     {"7", "0", "Helsana Versicherungen AG", "Dübendorf"},
                     {"8", "4", "HELSANA ZUSATZVERSICHERUNGEN AG", "Dübendorf"}}));
    }

    // A mapping without name and birth date cannot tell who a stored number's person is: such a
    // record takes nothing under that number; a new number is added.
    void mappedImportWithoutPersonColumns()
    {
        using namespace MappedImport;
        // The mapping below has number, case and place only. Under number 5 the new case is
        // refused as well as the update, because it would be filed under a patient the file does
        // not identify.
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "ort"},
                 {{"5", "1", "Weber", "Anna", "19700309", "Bern"}});
        const Result r = transfer(p.db, Target::Patients, mapping(Target::Patients, {"nr", "f_nr", "ort"}),
                                  {{"5", "1", "Zug"}, {"5", "2", "Zug"}, {"7", "1", "Zug"}}, Mode::All);
        QVERIFY(r.committed);
        const QString refused = "die Patienten-Nr 5 ist hier vergeben; ohne Name und Geburtsdatum in der Datei ist "
                                "nicht zu erkennen, ob es dieselbe Person ist";
        QCOMPARE(r.clashLines, (QStringList{"Datensatz 1: " + refused, "Datensatz 2: " + refused}));
        QCOMPARE(r.updated, 0);
        QCOMPARE(r.inserted, 1);
        // Number 7 has no stored patient to confuse it with, so the record goes in, with no first
        // name. Only numbers in use need proof of the person.
        QCOMPARE(p.query("SELECT nr,f_nr,vorname,ort FROM patienten_1_vesk ORDER BY nr,f_nr"),
                 (QList<QStringList>{{"5", "1", "Anna", "Bern"}, {"7", "1", "", "Zug"}}));
    }

    // Runs through the person list as a whole: numbering, sex, billing type, payer and repeated
    // imports. The later steps rely on the patients that the earlier ones added.
    void personList()
    {
        Practice p;
        p.insert("zahler_2_vesk", {"nr", "ean", "gesetz", "firma_bez", "ort"},
                 {{"100", "7601003000016", "0", "Alt", "Alt"}, {"33005", "7601003000016", "1", "Suva", "Luzern"}});
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "gname", "vorname", "geb"}, {{"4", "1", "Neu", "Graf", "Eva", "19800102"}});
        // The history of a patient deleted long ago keeps the number 5 from being given again.
        p.insert("kg_verlauf_vesk", {"nr", "k_nr", "k_f_nr", "titel"}, {{"1", "5", "1", "Befund"}});
        // The lines end partly in "\r\n" and partly in "\n", and they have different numbers of
        // fields. A line may stop after the birth date; what is missing counts as blank.
        const QString text = QString("perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\tmore\r\n"
                                     "11\tHerr\tO'Brien\tUrs\t03.04.1970\tGasse 1\t8001\tZürich\t044\t\t079\tTiers Payant\tKasse\t7601003000016\r\n"
                                     "12\tFrau\tGraf\tEva\t02.01.1980\r\n"
                                     "13\tDr.\tNäf\tIda\t05.06.1990\n"
                                     "14\tFrau\tKeller\tRita\t01.01.1960\t\t\t\t\t\t\tTiers garant\tKK Ost\t999\tWeg 3\t9000\tSt. Gallen\n");
        PersonListImport::Result r = PersonListImport::import(p.db, text);
        QVERIFY(r.committed);
        QCOMPARE(r.added, 3);
        // New numbers begin at 6, as 4 is a patient and 5 is blocked by the history. "Herr" gives
        // sex 2, "Frau" 1, and "Dr." leaves it blank. "Tiers Payant" sets the type to 1; without
        // it the type is 0. The EAN 999 is not stored, so that payer keeps the name and place of
        // the line.
        QCOMPARE(p.query("SELECT nr,f_nr,name,geb,geschlecht,gesetz_typ,gesetz_grund,zahl_nr,zahl_firma_bez,zahl_ort,"
                         "gesetz_kanton FROM patienten_1_vesk WHERE nr > 4 ORDER BY nr"),
                 (QList<QStringList>{{"6", "1", "O'Brien", "19700403", "2", "1", "1", "33005", "Suva", "Luzern", "LU"},
                                     {"7", "1", "Näf", "19900605", "", "0", "0", "", "", "", "LU"},
                                     {"8", "1", "Keller", "19600101", "1", "0", "0", "", "KK Ost", "St. Gallen", "LU"}}));
        QCOMPARE(PersonListImport::countMessage(r.added), QString(" 3 Patienten wurden erfolgreich hinzugefügt! "));
        r = PersonListImport::import(p.db, text);
        QCOMPARE(r.added, 0);
        // A person without a birth date is known as well on the next import, and named.
        const QString undated("perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n"
                              "15\tHerr\tKeller\tHans\t\n");
        // The first import adds the undated person as number 9. The second has to find him by name
        // alone, since a blank date on both sides agrees.
        QCOMPARE(PersonListImport::import(p.db, undated).added, 1);
        r = PersonListImport::import(p.db, undated);
        QCOMPARE(r.added, 0);
        QCOMPARE(r.known, 1);
        QCOMPARE(r.knownLines, QStringList{"Zeile 2: Keller, Hans (Patient Nr. 9)"});
        QCOMPARE(p.query("SELECT COUNT(*) FROM patienten_1_vesk WHERE vorname = 'Hans'"),
                 (QList<QStringList>{{"1"}}));
        // A date blank on either side, and another case of the names, tell nobody apart: listed.
        r = PersonListImport::import(p.db, "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n"
                                           "16\tFrau\tKELLER\trita\t\n"
                                           "17\tHerr\tKeller\tHans\t01.01.1970\n");
        // The first line has no date, the stored patient has one; for the second line it is the
        // other way round. Neither is added.
        QCOMPARE(r.added, 0);
        QCOMPARE(r.known, 2);
        QCOMPARE(p.query("SELECT COUNT(*) FROM patienten_1_vesk WHERE name = 'Keller'"),
                 (QList<QStringList>{{"2"}}));
        QCOMPARE(PersonListImport::countMessage(0), QString(" Es wurden keine Patienten hinzugefügt! "));
        QCOMPARE(PersonListImport::countMessage(1), QString(" Es wurde ein Patient hinzugefügt! "));
        // The four leading columns must stand in this order, and their names are compared with
        // capitals, as the next line shows with "perid".
        QVERIFY(PersonListImport::import(p.db, "perId\tperFamilienname\tperAnrede\tperVorname\n1\tA\tB\tC\n").formatError);
        QVERIFY(PersonListImport::import(p.db, "perid\tperAnrede\tperFamilienname\tperVorname\n").formatError);
        Practice empty;
        // A column in front of the known ones is allowed. The fields are counted from "perId", so
        // the family name is still found. In an empty practice the first patient gets number 1.
        QCOMPARE(PersonListImport::import(empty.db, "x\tperId\tperAnrede\tperFamilienname\tperVorname\n1\tHerr\tA\tB\n").added, 1);
        QCOMPARE(empty.query("SELECT nr FROM patienten_1_vesk"), (QList<QStringList>{{"1"}}));
    }

    // A cancel through the progress, at any line, leaves the patients as they were: no import
    // writes half a file. Every line is heard before it is handled.
    void cancelledImportsWriteNothing_data()
    {
        // Stopping at 0 tests a cancel before anything was handled, stopping at 2 a cancel with
        // two records already written inside the open transaction.
        QTest::addColumn<QString>("import");
        QTest::addColumn<int>("stopAt");
        QTest::newRow("person list, at once") << "personList" << 0;
        QTest::newRow("person list, half-way") << "personList" << 2;
        QTest::newRow("add-import, at once") << "addImport" << 0;
        QTest::newRow("add-import, half-way") << "addImport" << 2;
        QTest::newRow("expert import, at once") << "mapped" << 0;
        QTest::newRow("expert import, half-way, a stored case changed before") << "mapped" << 2;
    }
    void cancelledImportsWriteNothing()
    {
        QFETCH(QString, import);
        QFETCH(int, stopAt);
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"},
                 {{"1", "1", "Graf", "Eva", "19800102"}});
        const QString sql = "SELECT nr,f_nr,name,vorname,geb FROM patienten_1_vesk ORDER BY nr,f_nr";
        const QList<QStringList> before = p.query(sql);
        QList<int> heard;
        // Records each call and answers false, which means cancel, at the chosen count. The
        // condition on total makes the cancel depend on the importer passing the number of
        // records, 4, correctly as well.
        const ImportProgress stop = [&heard, stopAt](int done, int total) {
            heard << done;
            return !(done == stopAt && total == 4);
        };
        if (import == "personList") {
            const PersonListImport::Result r = PersonListImport::import(
                p.db,
                "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n"
                "1\tHerr\tMeier\tUrs\t03.04.1970\n2\tFrau\tNäf\tIda\t05.06.1990\n"
                "3\tHerr\tKeller\tHans\t01.01.1960\n4\tFrau\tBrun\tAnna\t02.02.1950\n",
                stop);
            QVERIFY(r.cancelled);
            QVERIFY(!r.committed);
            QCOMPARE(r.added, 0);
        } else if (import == "mapped") {
            using namespace MappedImport;
            const Mapping m = mapping(Target::Patients, {"nr", "f_nr", "name", "vorname", "geb"});
            // The second record belongs to the stored patient, so at the cancel both an insert and
            // an update have to be undone. Mode::All is needed for the update.
            const Result r = transfer(p.db, Target::Patients, m,
                                      {{"5", "1", "Meier", "Urs", "19700403"},
                                       {"1", "1", "Graf", "Eva", "19800102"},
                                       {"7", "1", "Keller", "Hans", "19600101"},
                                       {"8", "1", "Brun", "Anna", "19500202"}},
                                      Mode::All, stop);
            QVERIFY(r.cancelled);
            QVERIFY(!r.committed);
            QCOMPARE(r.inserted + r.updated, 0);
        } else {
            const QString text = PatientFile::header() + "\n"
                                 + fullLines(QString("5\t1\t\t\t\tMeier\t\tUrs\n"
                                                     "6\t1\t\t\t\tNäf\t\tIda\n"
                                                     "7\t1\t\t\t\tKeller\t\tHans\n"
                                                     "8\t1\t\t\t\tBrun\t\tAnna\n"));
            const PatientFile::ImportResult r = PatientFile::addImport(p.db, text, stop);
            QVERIFY(r.cancelled);
            QVERIFY(!r.committed);
            QCOMPARE(r.added, 0);
        }
        // The whole table is compared, not just its size, so a stored case that was changed and
        // not put back would show up.
        QCOMPARE(p.query(sql), before);
        // The call that answered false was the last one: the import stops there instead of going
        // on silently. The first call came with 0, before any record.
        QCOMPARE(heard.last(), stopAt);
        QCOMPARE(heard.first(), 0);
        // The database is free again: the next import writes.
        QCOMPARE(PersonListImport::import(p.db, "perId\tperAnrede\tperFamilienname\tperVorname\n"
                                                "9\tHerr\tMeier\tUrs\n")
                     .added,
                 1);
    }

    // The lookups every import line makes search the patient table's indexes (a new file has
    // them), in every form findStored writes them: a lookup reading all patients per line makes
    // an import of thousands of persons take minutes.
    void importLookupsSearchAnIndex_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        const auto stored = [](const PatientFile::Person &given, const QString &except) {
            QVariantList values;
            // findStoredSql fills values through the pointer, so it has to run in a statement of
            // its own. As an argument of qMakePair next to values, the order of the two would not
            // be fixed and the pair could get an empty list.
            const QString sql = PatientFile::findStoredSql(given, except, &values);
            return qMakePair(sql, values);
        };
        // The rows take each form of the lookup: with a date, with a text that is no date, with an
        // insurance number in addition, and with a patient number to leave out. Each form gives
        // another condition, and each needs its index.
        const QList<std::pair<const char *, QPair<QString, QVariantList>>> rows{
            {"person by date", stored({"Graf", "", "Eva", "19800102", ""}, "")},
            {"person by a text date", stored({"Graf", "", "Eva", "kein Datum", ""}, "")},
            {"person by date or AHV number",
             stored({"Graf", "", "Eva", "02.01.1980", "756.1234.5678.97"}, "")},
            {"person under another number", stored({"Graf", "", "Eva", "19800102", ""}, "7")},
        };
        for (const auto &row : rows)
            QTest::newRow(row.first) << row.second.first << row.second.second;
        // These two statements are written out here. They are a copy of what the importers run: if
        // a statement changes there, it has to be changed here too, or the test checks something
        // that is no longer used.
        QTest::newRow("number and case")
            << "SELECT nr FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;" << QVariantList{"7", "1"};
        QTest::newRow("cases of a number")
            << "SELECT nr,name,gname,vorname,geb,gesetz_ahv FROM patienten_1_vesk WHERE nr = ? "
               "ORDER BY CAST(f_nr AS INTEGER);"
            << QVariantList{"7"};
    }
    void importLookupsSearchAnIndex()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        Practice p;
        // EXPLAIN QUERY PLAN does not run the statement but lists how SQLite would; column 3 of
        // its rows holds the description of a step.
        p.db.exec("EXPLAIN QUERY PLAN " + sql, values);
        QCOMPARE(p.db.lastError(), QString());
        QStringList plan;
        for (const QStringList &row : p.db.rows())
            plan << row.value(3);
        bool reads = false;
        for (const QString &step : plan) {
            // Steps on other tables or on sorting are passed over. Depending on its version SQLite
            // writes "SEARCH TABLE name" or "SEARCH name", so TABLE is optional in the pattern.
            if (!step.contains(QRegularExpression("\\b(SCAN|SEARCH)( TABLE)? patienten_1_vesk\\b")))
                continue;
            // Remembers that at least one step touched the patient table. Without it a plan with a
            // different wording would match nothing, and the loop would pass without having
            // checked anything.
            reads = true;
            // SEARCH means that an index or the row id leads to the rows, SCAN that the table is
            // read from end to end. The full plan is printed on failure.
            QVERIFY2(step.startsWith("SEARCH") || step.contains("MULTI-INDEX"), qPrintable(plan.join(" | ")));
        }
        QVERIFY2(reads, qPrintable(plan.join(" | ")));
    }

    // Birth dates as the exporting programs write them are stored as yyyyMMdd; a date that is no
    // real date refuses its line, named in the report; a damaged line likewise.
    void personListBirthDates()
    {
        Practice p;
        const QString text = QString("perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n"
                                     "1\tHerr\tA\tUrs\t1.2.1970\n"
                                     "2\tHerr\tB\tUrs\t01.02.1971\n"
                                     "3\tHerr\tC\tUrs\t1972-02-29\n"
                                     "4\tHerr\tD\tUrs\t\n"
                                     "5\tHerr\tE\tUrs\t31.02.1970\n"
                                     "6\tHerr\tF\tUrs\t70.11.\n"
                                     "7\tHerr\tG\tUrs\t02/01/1970\n"
                                     "8\tHerr\tH\tUrs\t1973-13-01\n"
                                     "9\tHerr\tI\tU@rs\t1.2.1970\n")
                                 .replace('@', QChar(0));
        const PersonListImport::Result r = PersonListImport::import(p.db, text);
        QVERIFY(r.committed);
        QCOMPARE(p.query("SELECT name,geb FROM patienten_1_vesk ORDER BY nr"),
                 (QList<QStringList>{
                     {"A", "19700201"}, {"B", "19710201"}, {"C", "19720229"}, {"D", ""}}));
        // Every line read is either added or refused here: 9 = 4 + 5. None of the persons occurs
        // twice, so there are no known ones.
        QCOMPARE(r.read, 9);
        QCOMPARE(r.added, 4);
        QCOMPARE(r.refused, 5);
        QCOMPARE(r.refusedLines.size(), 5);
        QCOMPARE(r.refusedLines.at(0),
                 QString("Zeile 6: das Geburtsdatum '31.02.1970' ist kein gültiges Datum "
                         "(erwartet TT.MM.JJJJ oder JJJJ-MM-TT)"));
        QVERIFY(r.refusedLines.at(1).startsWith("Zeile 7: das Geburtsdatum '70.11.'"));
        QVERIFY(r.refusedLines.at(4).startsWith("Zeile 10: enthält ein Nullbyte"));
        bool complete = true;
        const QString report = PersonListImport::reportText(r, &complete);
        QVERIFY(!complete);
        QVERIFY2(report.contains("5 von 9 Zeilen")
                     && report.contains("Zeile 8: das Geburtsdatum '02/01/1970'"),
                 qPrintable(report));
    }

    // A case is the case of its number only when its content is: a file whose case 1 names
    // another law is another case, added under the next free number and named; the stored case
    // keeps its law and its services their prices.
    void aFileCaseOfAnotherLawIsAnotherCase()
    {
        using namespace MappedImport;
        // The stored case has a law and two priced services. The same number with another law
        // would reprice them if it were taken as an update.
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "zahl_gesetz"},
                 {{"1", "1", "Alt", "Eva", "0"}});
        p.insert("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "liste", "total"},
                 {{"1", "1", "1", "20231220", "1", "00.0010", "TarM", "17.84"},
                  {"2", "1", "1", "20231220", "2", "2321636", "Medi", "4.82"}});
        const Mapping m = mapping(Target::Patients, {"nr", "f_nr", "name", "zahl_gesetz"});
        // First the same law: the case is recognised and updated without a remark. This rules out
        // that the next step adds a case just because the file has come again.
        Result r = transfer(p.db, Target::Patients, m, {{"1", "1", "Alt", "0"}}, Mode::All);
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.caseLines, QStringList());
        // Only the law differs from the step before. The record now becomes case 1/2, and the
        // remark gives both numbers, the one in the file and the new one.
        r = transfer(p.db, Target::Patients, m, {{"1", "1", "Alt", "1"}}, Mode::All);
        QCOMPARE(r.updated, 0);
        QCOMPARE(r.inserted, 1);
        QCOMPARE(r.caseLines,
                 QStringList{"Datensatz 1: der Fall 1/1 ist hier ein anderer Fall; als Fall 1/2 hinzugefügt"});
        QCOMPARE(p.query("SELECT f_nr,zahl_gesetz FROM patienten_1_vesk ORDER BY f_nr"),
                 (QList<QStringList>{{"1", "0"}, {"2", "1"}}));
        QCOMPARE(p.query("SELECT total FROM rechpos_1_vesk ORDER BY i"),
                 (QList<QStringList>{{"17.84"}, {"4.82"}}));

        // A case stored without a law (billed as KVG) takes the file's law: its open TARMED
        // services are given up to be priced under it, the medicine keeps its amount.
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "zahl_gesetz"},
                 {{"2", "1", "Neu", "Ida", ""}});
        p.insert("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "liste", "total"},
                 {{"3", "2", "1", "20231220", "1", "00.0010", "TarM", "17.84"},
                  {"4", "2", "1", "20231220", "2", "2321636", "Medi", "4.82"}});
        // A blank law is no other law, so the case is the same and is completed. The TarM service
        // loses its amount because it was priced without this law; the Medi amount does not depend
        // on it.
        r = transfer(p.db, Target::Patients, m, {{"2", "1", "Neu", "1"}}, Mode::All);
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.caseLines, QStringList());
        QCOMPARE(p.query("SELECT zahl_gesetz FROM patienten_1_vesk WHERE nr = 2"),
                 (QList<QStringList>{{"1"}}));
        QCOMPARE(p.query("SELECT total FROM rechpos_1_vesk WHERE k_nr = 2 ORDER BY i"),
                 (QList<QStringList>{{""}, {"4.82"}}));
    }

    // A law the file gives a case stored without one goes in only together with the release of
    // the case's priced TARMED services: where the release fails, the case keeps no law and its
    // services their amounts (the record is named as failed), and the import's other records
    // still go in.
    void aLawWhoseServicesCannotBeReleasedIsNotWritten()
    {
        using namespace MappedImport;
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "zahl_gesetz"},
                 {{"2", "1", "Neu", "Ida", ""}, {"3", "1", "Alt", "Urs", ""}});
        p.insert("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "liste", "total"},
                 {{"3", "2", "1", "20231220", "1", "00.0010", "TarM", "17.84"}});
        // The trigger makes each update of an amount fail. ABORT takes back only the statement
        // that hit it and leaves the transaction open, so a law already written for the case would
        // stay unless the import takes it back itself.
        QVERIFY(p.db.exec("CREATE TRIGGER kept BEFORE UPDATE OF total ON rechpos_1_vesk "
                          "BEGIN SELECT RAISE(ABORT, 'kept'); END;")
                    == 0
                && p.db.lastError().isEmpty());
        const Mapping m = mapping(Target::Patients, {"nr", "f_nr", "name", "zahl_gesetz"});
        // The first patient has a priced service and runs into the trigger. The second has none,
        // so the release changes no row and the law can be stored.
        const Result r = transfer(p.db, Target::Patients, m, {{"2", "1", "Neu", "1"}, {"3", "1", "Alt", "1"}},
                                  Mode::All);
        // One failed, one updated, and the import is still committed: a record that fails does not
        // carry the others down with it.
        QCOMPARE(r.failed, 1);
        QCOMPARE(r.updated, 1);
        QVERIFY(r.committed);
        QCOMPARE(p.query("SELECT nr,zahl_gesetz FROM patienten_1_vesk ORDER BY nr"),
                 (QList<QStringList>{{"2", ""}, {"3", "1"}}));
        QCOMPARE(p.query("SELECT total FROM rechpos_1_vesk"), (QList<QStringList>{{"17.84"}}));
    }

    // A case of the file is the stored case of its patient, law and payer, counted in the file:
    // the file read again after a correction here takes nothing twice, and two cases of one
    // patient with the same law and insurer stay two, in either order, run after run.
    void mappedImportKnowsACaseByItsIdentity_data()
    {
        // correction is a statement run after each import, as if somebody had worked on the case
        // here in the meantime. It changes the diagnosis only, so the diagnosis must not decide
        // whether the case is recognised.
        QTest::addColumn<QString>("correction");
        QTest::addColumn<bool>("twoCases");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("the file again") << "" << false << false;
        QTest::newRow("diagnosis completed here")
            << "UPDATE patienten_1_vesk SET diag_text = 'Grippe mit Bronchitis' WHERE nr = 9 AND f_nr = 1" << false
            << false;
        QTest::newRow("two cases of one patient") << "" << true << false;
        QTest::newRow("two cases, second first") << "" << true << true;
        QTest::newRow("two cases, diagnosis completed here")
            << "UPDATE patienten_1_vesk SET diag_text = 'Grippe mit Bronchitis' WHERE nr = 9 AND f_nr = 2" << true
            << false;
    }
    void mappedImportKnowsACaseByItsIdentity()
    {
        QFETCH(QString, correction);
        QFETCH(bool, twoCases);
        QFETCH(bool, reversed);
        using namespace MappedImport;
        Practice p;
        const Mapping m = mapping(Target::Patients, {"nr", "f_nr", "name", "vorname", "geb", "strasse", "ort",
                                                     "zahl_gesetz", "zahl_firma_bez", "diag_text"});
        QList<QStringList> file{{"9", "1", "Huber", "Eva", "02.02.1972", "Seeweg 1", "Zürich", "KVG",
                                 "CSS Kranken-Versicherung AG", "Grippe"}};
        if (twoCases)
            file << QStringList{"9", "2", "Huber", "Eva", "02.02.1972", "Bahnhofstr. 3", "Bern", "KVG",
                                "CSS Kranken-Versicherung AG", "Grippe"};
        // With the second case first, a simple count of the file's lines would give it number 1.
        // The expected table is the same for both orders: the case numbers of the file are kept.
        if (reversed)
            std::reverse(file.begin(), file.end());
        const QList<QStringList> expected
            = twoCases ? QList<QStringList>{{"1", "Seeweg 1", "Zürich"}, {"2", "Bahnhofstr. 3", "Bern"}}
                       : QList<QStringList>{{"1", "Seeweg 1", "Zürich"}};
        // The first run inserts, the second may only add what is new, the third may write again.
        // In none of them may a further case appear, although patient, law and insurer are the
        // same in both records.
        for (const Mode mode : {Mode::All, Mode::NewOnly, Mode::All}) {
            const Result r = transfer(p.db, Target::Patients, m, file, mode);
            QVERIFY(r.committed);
            QVERIFY2(r.caseLines.isEmpty(), qPrintable(r.caseLines.join('\n')));
            // Street and place differ between the two cases, so an exchange of the two would be
            // seen even with the right number of rows.
            QCOMPARE(p.query("SELECT f_nr,strasse,ort FROM patienten_1_vesk WHERE nr = 9 ORDER BY f_nr"), expected);
            if (!correction.isEmpty())
                QVERIFY(p.db.exec(correction) >= 0 && p.db.lastError().isEmpty());
            // A restart between the runs.
            p.db.close();
            QVERIFY(p.db.open());
        }
    }

    // Both case imports know a case of the file by one identity, its law and payer: another case
    // under our case number is added under the next free one, our case under another number is
    // ours; both named, never skipped unnamed nor added twice. A second run changes nothing.
    void everyCaseImportKnowsACaseByItsIdentity_data()
    {
        QTest::addColumn<bool>("expert");
        QTest::addColumn<QStringList>("fileCase"); // f_nr, law, insurer, diagnosis
        QTest::addColumn<QList<QStringList>>("stored");
        QTest::addColumn<QString>("named");
        // The two cases stored before each run. The new case of the first row is appended to them
        // for the expected table; the other rows leave the table as it is.
        const QList<QStringList> ours{{"1", "KVG", "Helsana", "Grippe"}, {"2", "UVG", "Suva", "Unfall Knie"}};
        for (const bool expert : {false, true}) {
            const QString at = expert ? "Datensatz 1: " : "Zeile 2: ";
            const QByteArray path = expert ? "expert import, " : "add-import, ";
            QTest::newRow(QByteArray(path + "another case under our number").constData())
                << expert << QStringList{"2", "KVG", "CSS", "Rückenschmerzen"}
                << (ours + QList<QStringList>{{"3", "KVG", "CSS", "Rückenschmerzen"}})
                << at + "der Fall 1/2 ist hier ein anderer Fall; als Fall 1/3 hinzugefügt";
            // Law and insurer are written with other capitals and the number is 3, which is free.
            // A look at the number alone would add the case again; by its content it is case 1.
            QTest::newRow(QByteArray(path + "our case under another number").constData())
                << expert << QStringList{"3", "kvg", "HELSANA", "Grippe"} << ours
                << at + "der Fall 1/3 der Datei ist hier Fall 1/1";
            // The number and the content agree but for the shorter diagnosis. That is the stored
            // case: nothing is named, and the stored diagnosis stays.
            QTest::newRow(QByteArray(path + "our case under its number").constData()) << expert << QStringList{"2", "UVG", "Suva", "Knie"}
                                                               << ours << QString();
        }
    }
    void everyCaseImportKnowsACaseByItsIdentity()
    {
        QFETCH(bool, expert);
        QFETCH(QStringList, fileCase);
        QFETCH(QList<QStringList>, stored);
        QFETCH(QString, named);
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "zahl_gesetz", "zahl_firma_bez", "diag_text"},
                 {{"1", "1", "Müller", "Anna", "19800512", "KVG", "Helsana", "Grippe"},
                  {"1", "2", "Müller", "Anna", "19800512", "UVG", "Suva", "Unfall Knie"}});
        const QStringList values{"1", fileCase.at(0), "Müller", "Anna", "12.05.1980",
                                 fileCase.at(1), fileCase.at(2), fileCase.at(3)};
        const QStringList mapped{"nr", "f_nr", "name", "vorname", "geb", "zahl_gesetz", "zahl_firma_bez", "diag_text"};
        for (int run = 0; run < 2; ++run) {
            QStringList caseLines;
            bool complete = true;
            QString report;
            if (expert) {
                using namespace MappedImport;
                const Result r = transfer(p.db, Target::Patients, mapping(Target::Patients, mapped), {values},
                                          Mode::NewOnly);
                QVERIFY(r.committed);
                caseLines = r.caseLines;
                report = reportText(Target::Patients, r, &complete);
            } else {
                const QStringList columns = tableColumnList("patienten_1_vesk").split(',');
                QStringList fields;
                // mapped.indexOf gives -1 for a column that is not part of the record, and
                // value(-1) gives an empty string, so the line gets its full width without a
                // special case.
                for (const QString &c : columns)
                    fields << values.value(mapped.indexOf(c));
                const PatientFile::ImportResult r
                    = PatientFile::addImport(p.db, PatientFile::header() + "\n" + fields.join('\t') + "\n");
                QVERIFY(r.committed);
                QCOMPARE(r.refusedLines, QStringList());
                // The one record is either added or skipped; together with the empty refusals
                // above this leaves no way for it to vanish from the counts.
                QCOMPARE(r.added + r.skipped, 1);
                caseLines = r.caseLines;
                report = PatientFile::reportText(r, &complete);
            }
            // The case added in the first run is the file's case in the second.
            const QString again = named.contains("als Fall 1/3")
                                      ? named.left(named.indexOf("der Fall")) + "der Fall 1/2 der Datei ist hier Fall 1/3"
                                      : named;
            // After the first run the added case is stored as 1/3, so the second run finds the
            // file's 1/2 there and says so in other words. The other messages stay the same in
            // both runs.
            QCOMPARE(caseLines, named.isEmpty() ? QStringList() : QStringList{run == 0 ? named : again});
            if (!named.isEmpty()) {
                QVERIFY2(report.contains(caseLines.value(0)), qPrintable(report));
                QVERIFY(!complete);
            }
            QCOMPARE(p.query("SELECT f_nr, zahl_gesetz, zahl_firma_bez, diag_text FROM patienten_1_vesk "
                             "WHERE nr = 1 ORDER BY f_nr"),
                     stored);
        }
    }

    // The expert payer import decides a file's payers in the order of their numbers: a file
    // naming one payer twice under two numbers (in other capitals), an alike one without its
    // town, a stored payer under a new number and one number given to two payers stores and
    // lists the same in every order of its lines. The number given twice takes neither payer.
    void mappedPayersInEveryLineOrder_data()
    {
        // Four of the possible orders of the six records. They put each pair that could influence
        // each other in both sequences: 12 and 13, the two records of 20, and 14 before and after
        // 12.
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("as written") << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("reversed") << QList<int>{5, 4, 3, 2, 1, 0};
        QTest::newRow("twins swapped") << QList<int>{1, 0, 2, 3, 5, 4};
        QTest::newRow("alike first") << QList<int>{2, 3, 4, 0, 5, 1};
    }
    void mappedPayersInEveryLineOrder()
    {
        QFETCH(QList<int>, order);
        using namespace MappedImport;
        // Numbers 13 and 12 are one payer in different capitals. Number 14 is like them but has no
        // place. Number 15 is the stored payer 6. Number 20 stands for two different payers.
        const QList<QStringList> records{{"13", "", "Muster Treuhand AG", "Bahnhofstr. 1", "Bern"},
                                         {"12", "", "MUSTER TREUHAND AG", "Bahnhofstr. 1", "Bern"},
                                         {"14", "", "Muster Treuhand AG", "Bahnhofstr. 1", ""},
                                         {"15", "", "SOZIALAMT ZÜRICH", "Werdstrasse 75", "ZÜRICH"},
                                         {"20", "", "Praxis Gruber", "", "Chur"},
                                         {"20", "", "Praxis Huber", "", "Chur"}};
        Practice p;
        p.insert("zahler_2_vesk", {"nr", "ean", "firma_bez", "strasse", "ort"},
                 {{"6", "", "Sozialamt Zürich", "Werdstrasse 75", "Zürich"}});
        QList<QStringList> file;
        for (int i : order)
            file << records.at(i);
        const Result r = transfer(p.db, Target::Payers,
                                  mapping(Target::Payers, {"nr", "ean", "firma_bez", "strasse", "ort"}),
                                  file, Mode::All);
        QVERIFY(r.committed);
        // By number 12 comes first and is stored, in capitals; 13 is then alike. 14 is stored as
        // well: its blank place does not make it a payer that the same file has just added. 15
        // belongs to payer 6, and 20 is taken for neither record.
        QCOMPARE(p.query("SELECT nr, firma_bez, ort FROM zahler_2_vesk ORDER BY nr"),
                 (QList<QStringList>{{"6", "Sozialamt Zürich", "Zürich"},
                                     {"12", "MUSTER TREUHAND AG", "Bern"},
                                     {"14", "Muster Treuhand AG", ""}}));
        QCOMPARE(r.inserted, 2);
        // What is listed, without the place of the line in the file; named in the file's order.
        const auto withoutPlace = [](QStringList lines) {
            for (QString &line : lines)
                line.remove(QRegularExpression("^Datensatz \\d+: "));
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        QCOMPARE(withoutPlace(r.alikeLines),
                 (QStringList{"der Zahler Nr. 13 der Datei gleicht dem Zahler Nr. 12 hier; nicht hinzugefügt",
                              "der Zahler Nr. 15 der Datei gleicht dem Zahler Nr. 6 hier; nicht hinzugefügt"}));
        // Both records with number 20 are named, each pointing to the other, as there is no ground
        // to prefer one of them.
        QCOMPARE(r.clashLines.size(), 2);
        for (const QString &line : r.clashLines)
            QVERIFY2(line.contains("die Nummer 20 steht auch im Datensatz"), qPrintable(line));
        // The import works in the order of the payer numbers but lists in the order of the file.
        // Sorting as text is good enough to check this, since the record numbers have one digit.
        QStringList sorted = r.clashLines;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(r.clashLines, sorted);
        bool complete = true;
        reportText(Target::Payers, r, &complete);
        QVERIFY(!complete);
    }

    // Another program's numbering of cases and payers: its case 2 is not our case 2 unless their
    // content agrees (law, insurer, diagnosis, dates; names in any case), a case equal to one of
    // ours under another number is ours, and a payer equal in content to a stored one under
    // another number is listed as alike, not added. A second run changes nothing.
    void mappedImportTakesCasesAndPayersByContent()
    {
        using namespace MappedImport;
        // Two stored cases with different law, insurer, diagnosis and date. The file has three, of
        // which one fits under its number, one fits nothing and one fits under another number.
        Practice p;
        p.insert("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "zahl_gesetz", "zahl_firma_bez",
                                      "diag_text", "gesetz_datum", "ort"},
                 {{"5", "1", "Muster", "Anna", "19700101", "0", "Helsana", "Grippe", "", "Bern"},
                  {"5", "2", "Muster", "Anna", "19700101", "1", "Suva", "Unfall Knie", "20240301", "Bern"}});
        // Services under a case number deleted long ago keep that number from a new case.
        p.insert("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "pos_nr", "total"},
                 {{"1", "5", "3", "20200101", "00.0010", "17.84"}});
        const Mapping cases = mapping(Target::Patients, {"nr", "f_nr", "name", "vorname", "geb", "zahl_gesetz",
                                                         "zahl_firma_bez", "diag_text", "gesetz_datum", "ort"});
        // Record 1 is case 5/1 in other capitals. Record 2 uses number 2 for something else.
        // Record 3 is case 5/2 under number 4, with the date written as 01.03.2024 instead of
        // 20240301.
        const QList<QStringList> file{
            {"5", "1", "MUSTER", "Anna", "01.01.1970", "0", "HELSANA", "grippe", "", "Zug"},
            {"5", "2", "Muster", "Anna", "19700101", "0", "Helsana", "Rückenschmerzen", "", "Zug"},
            {"5", "4", "Muster", "Anna", "19700101", "1", "SUVA", "UNFALL KNIE", "01.03.2024", "Zug"}};
        for (int run = 0; run < 2; ++run) {
            const Result r = transfer(p.db, Target::Patients, cases, file, Mode::All);
            QVERIFY(r.committed);
            // Record 2 gets number 4: 1 and 2 are taken and 3 is blocked by the old service. The
            // file's own case 4 is no obstacle, because it turns out to be case 2. In the second
            // run the case is stored and nothing is inserted.
            QCOMPARE(r.inserted, run == 0 ? 1 : 0);
            QCOMPARE(r.caseLines,
                     run == 0 ? (QStringList{"Datensatz 2: der Fall 5/2 ist hier ein anderer Fall; als Fall 5/4 "
                                             "hinzugefügt",
                                             "Datensatz 3: der Fall 5/4 der Datei ist hier Fall 5/2"})
                              : (QStringList{"Datensatz 2: der Fall 5/2 der Datei ist hier Fall 5/4",
                                             "Datensatz 3: der Fall 5/4 der Datei ist hier Fall 5/2"}));
            bool complete = true;
            QVERIFY(reportText(Target::Patients, r, &complete).contains("Datensatz 3: der Fall 5/4"));
            QVERIFY(!complete);
        }
        // All places are "Zug" now, so each of the three records reached a case. Case 2 was
        // updated from the record numbered 4, and case 4 holds the record numbered 2.
        QCOMPARE(p.query("SELECT f_nr,zahl_gesetz,zahl_firma_bez,diag_text,ort FROM patienten_1_vesk ORDER BY f_nr"),
                 (QList<QStringList>{{"1", "0", "HELSANA", "grippe", "Zug"},
                                     {"2", "1", "SUVA", "UNFALL KNIE", "Zug"},
                                     {"4", "0", "Helsana", "Rückenschmerzen", "Zug"}}));

        p.insert("zahler_2_vesk", {"nr", "ean", "firma_bez", "strasse", "ort"},
                 {{"6", "", "Sozialamt Zürich", "Werdstrasse 75", "Zürich"}});
        const Mapping payers = mapping(Target::Payers, {"nr", "ean", "firma_bez", "strasse", "ort"});
        // Payer 12 is the stored payer 6 in capitals, 13 is new, and 14 repeats 13 in each field
        // but the number. So 14 has to be compared with what this same file has just added.
        const QList<QStringList> payerFile{{"12", "", "SOZIALAMT ZÜRICH", "Werdstrasse 75", "ZÜRICH"},
                                           {"13", "", "Muster Treuhand AG", "Bahnhofstr. 1", "Bern"},
                                           {"14", "", "Muster Treuhand AG", "Bahnhofstr. 1", "Bern"}};
        for (int run = 0; run < 2; ++run) {
            const Result r = transfer(p.db, Target::Payers, payers, payerFile, Mode::NewOnly);
            QVERIFY(r.committed);
            QCOMPARE(r.inserted, run == 0 ? 1 : 0);
            // value() gives an empty string if the list is too short, so a missing line fails the
            // comparison with a readable message. The line is the same in both runs, since payer
            // 12 is not stored in the first.
            QCOMPARE(r.alikeLines.value(0),
                     QString("Datensatz 1: der Zahler Nr. 12 der Datei gleicht dem Zahler Nr. 6 hier; nicht "
                             "hinzugefügt"));
            QCOMPARE(r.alikeLines.value(1),
                     QString("Datensatz 3: der Zahler Nr. 14 der Datei gleicht dem Zahler Nr. 13 hier; nicht "
                             "hinzugefügt"));
            bool complete = true;
            QVERIFY(reportText(Target::Payers, r, &complete).contains("gleichen einem hier gespeicherten"));
            QVERIFY(!complete);
        }
        QCOMPARE(p.query("SELECT nr,firma_bez FROM zahler_2_vesk ORDER BY nr"),
                 (QList<QStringList>{{"6", "Sozialamt Zürich"}, {"13", "Muster Treuhand AG"}}));
    }
};

// The class is defined in a source file and has Q_OBJECT, so the output of moc is included by
// hand. That has to come after the class, whose definition it needs.
VESK_TEST(TestPatientFiles)
#include "tst_patientfiles.moc"
