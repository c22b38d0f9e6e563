// The patient imports fed with the files other programs write: UTF-8 with and without byte-order
// mark, Latin-1, UTF-16, CR LF and CR line ends, blank lines and a last line without line end.
// Each import runs through the patient menu's file actions on a real practice database and must
// give exactly the patients in the file, with every character and without empty patients; what
// an import leaves out is reported, and the export keeps every name for the add-import.
#include "addresswindows.h"
#include "listboxes.h"
#include "mappedimport.h"
#include "messagewindow.h"
#include "patientdriver.h"
#include "patientfile.h"
#include "patientfileactions.h"
#include "patientsfixture.h"
#include "pdatalist.h"
#include "pworkbox.h"
#include "testregistry.h"

#include <QDir>
#include <QtTest>

namespace {

// One patient as the tests write it into a file and look for it in the database afterwards. Only
// the person list carries born; the checks compare the name and first name together with a fixed
// place.
struct ImportPerson
{
    QString name;
    QString firstName;
    QString born; // dd.MM.yyyy
};

// "ř" and "Ł" have no Latin-1 code, so these people go only into the Unicode encodings. There are
// three here and two in the Latin-1 list; the success message of the person list is chosen by that
// count, so a change in length needs a change there too.
const QList<ImportPerson> kWidePeople{{"Müller", "Hans", "01.02.1950"},
                                      {"Dvořák", "Antonín", "08.09.1941"},
                                      {"Kowalski", "Łukasz", "03.04.1985"}};
// What a Latin-1 file can carry.
const QList<ImportPerson> kLatinPeople{{"Müller", "Hans", "01.02.1950"},
                                       {"Näf", "Zoë", "05.06.1970"}};

// Turns the text into the raw bytes of the file. A name other than the four tested here falls
// through to UTF-8 without a mark, which is how "utf8" is served; a mistyped encoding in a data
// row would therefore pass unnoticed as UTF-8.
QByteArray encoded(const QString &text, const QString &encoding)
{
    if (encoding == "latin1")
        return text.toLatin1();
    if (encoding == "utf8bom")
        return "\xEF\xBB\xBF" + text.toUtf8();
    if (encoding == "utf16le" || encoding == "utf16be") {
        // The mark is written in the same byte order as the text: FF FE for little endian, FE FF
        // for big endian.
        const bool le = encoding == "utf16le";
        QByteArray bytes = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        // Each UTF-16 unit is split into two bytes. "ř" is U+0159, so lo is 59 and hi is 01:
        // little endian gives 59 01, big endian 01 59. Single chars are appended because hi is 0
        // for plain letters, and a C string would end at that zero byte.
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF);
            const char hi = char(c.unicode() >> 8);
            bytes += le ? lo : hi;
            bytes += le ? hi : lo;
        }
        return bytes;
    }
    return text.toUtf8();
}

// The header, then the data lines: with blank and separator-only lines between them when asked,
// every line ended by eol except, when asked, the last.
QString fileText(const QString &header, const QStringList &data, const QString &eol,
                 bool blankLines, bool lastEol)
{
    QStringList lines{header};
    for (const QString &line : data) {
        // The two extra lines go before each data line, so three people give ten lines with the
        // header. The second extra line is not empty: it splits into fields holding nothing or a
        // space, which an import must not take for a patient.
        if (blankLines)
            lines << QString() << QStringLiteral("\t \t");
        lines << line;
    }
    // join puts eol only between lines, so the last one stays open unless eol is added here.
    // Without it the file ends directly after the last field.
    return lines.join(eol) + (lastEol ? eol : QString());
}

// name, first name and place of every patient, ordered by name.
QList<QStringList> patients(PatientsFixture &f)
{
    return f.query("SELECT name, vorname, ort FROM patienten_1_vesk ORDER BY name, vorname;");
}

// The rows that patients() must return for these people. The place is fixed to "Bern", so every
// test that compares with this has to store "Bern" for each patient.
QList<QStringList> expected(const QList<ImportPerson> &people)
{
    QList<QStringList> rows;
    for (const ImportPerson &p : people)
        rows << QStringList{p.name, p.firstName, "Bern"};
    // Matches the ORDER BY in patients(). The names begin with different plain letters, D, K and M
    // or M and N, so the database and the QString comparison agree on the order whatever they do
    // with accented letters.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

// Qt Test runs the private slots as tests. Each one writes a file or fills the tables, sets askers
// that answer in place of the user, runs the action, and then compares the tables and the messages
// caught by the recorder.
class TestImportFiles : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test and each data row, also when a check has failed and left
    // the test early. The askers outlive the test that set them, and several hold references to
    // its local variables, so they must be emptied before the next one runs.
    void cleanup()
    {
        PatientFileActions::setFileAsker({});
        PatientFileActions::setMappingAsker({});
        PatientFileActions::setListAsker({});
        ListBoxes::setAsker({});
        AddressWindows::setFolderAsker({});
    }

    // The column names must match the QFETCH names in the test, and the encoding must be one that
    // encoded() tests for. "latin1" also selects the shorter list of people.
    void everyImportReadsTheFile_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("eol");
        QTest::addColumn<bool>("blankLines");
        QTest::addColumn<bool>("lastEol");
        QTest::newRow("UTF-8, LF") << "utf8"
                                   << "\n"
                                   << false << true;
        QTest::newRow("UTF-8 with BOM, CR LF") << "utf8bom"
                                               << "\r\n"
                                               << false << true;
        QTest::newRow("UTF-8, CR LF, blank lines, last line open") << "utf8"
                                                                   << "\r\n"
                                                                   << true << false;
        QTest::newRow("Latin-1, CR LF") << "latin1"
                                        << "\r\n"
                                        << false << true;
        QTest::newRow("Latin-1, LF, blank lines") << "latin1"
                                                  << "\n"
                                                  << true << true;
        QTest::newRow("UTF-16 LE with BOM, CR LF") << "utf16le"
                                                   << "\r\n"
                                                   << false << true;
        QTest::newRow("UTF-16 BE with BOM, LF, last line open") << "utf16be"
                                                                << "\n"
                                                                << false << false;
        // A reader that splits at "\n" alone would see this whole file as one single line.
        QTest::newRow("UTF-8, CR alone, blank lines") << "utf8"
                                                      << "\r" << true << true;
    }

    // The add-import, the expert import and the person list: exactly the file's patients, every
    // character kept, no "\r" in a last column, no empty patient, and the plain success message.
    void everyImportReadsTheFile()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, eol);
        QFETCH(bool, blankLines);
        QFETCH(bool, lastEol);
        const QList<ImportPerson> people = encoding == "latin1" ? kLatinPeople : kWidePeople;
        // A clean file raises no question; should one come, it is answered "Nein, abbrechen".
        QStringList asked;
        // Collects the titles by reference; the list is checked once the add-import and the expert
        // import have both run.
        ListBoxes::setAsker([&asked](const ListBoxes::Box &box) {
            asked << box.title;
            return 1;
        });

        // Add-import: all columns; the last one (zahl_nr, the number of our payer the line
        // names) must arrive without a CR.
        {
            // Each import gets a fixture of its own, so that patients stored by one block cannot
            // be counted in the next.
            PatientsFixture f;
            QVERIFY(f.isValid());
            QVERIFY(f.exec("INSERT INTO zahler_2_vesk (nr, firma_bez, ort) VALUES (7, 'Kasse Ost', 'Chur');"));
            // The field positions are looked up in the export's own header, so a moved column does
            // not break the test. Each name looked up below must exist there, since indexOf gives
            // -1 otherwise and the index would be out of range.
            const QStringList columns = PatientFile::header().split('\t');
            QStringList data;
            for (int i = 0; i < people.size(); ++i) {
                QStringList fields;
                for (int c = 0; c < columns.size(); ++c)
                    fields << QString();
                fields[columns.indexOf("nr")] = QString::number(i + 1);
                fields[columns.indexOf("f_nr")] = "1";
                fields[columns.indexOf("name")] = people.at(i).name;
                fields[columns.indexOf("vorname")] = people.at(i).firstName;
                fields[columns.indexOf("ort")] = "Bern";
                fields[columns.indexOf("zahl_firma_bez")] = "Kasse Ost";
                // zahl_nr has to be the last column of the header. This is the field that would
                // turn into "7\r" if CR LF were split at the LF only.
                fields.last() = "7";
                data << fields.join('\t');
            }
            QVERIFY(f.m_folder.write("patienten.txt", encoded(fileText(PatientFile::header(), data,
                                                                       eol, blankLines, lastEol),
                                                              encoding)));
            const QString path = f.m_folder.file("patienten.txt");
            // Answers the question for the file with the one just written, which must therefore
            // exist before addImport runs.
            PatientFileActions::setFileAsker([path](const QString &, bool) { return path; });
            MessageWindow::Recorder recorder;
            PatientFileActions actions(&f.window);
            actions.addImport();
            QCOMPARE(patients(f), expected(people));
            // DISTINCT folds two or three patients into one row, so a single differing number,
            // such as one with a CR, would show up as a second row or another value.
            QCOMPARE(f.query("SELECT DISTINCT zahl_nr FROM patienten_1_vesk;"),
                     (QList<QStringList>{{"7"}}));
            // The whole list is compared, so a second message fails the test as well. The blanks
            // at both ends belong to the text.
            QCOMPARE(recorder.texts(),
                     QStringList{" Die Patienten wurden erfolgreich hinzugefügt! "});
        }

        // Expert import: the place is the file's last column.
        {
            PatientsFixture f;
            QVERIFY(f.isValid());
            QStringList data;
            for (int i = 0; i < people.size(); ++i)
                data << QString::number(i + 1) + "\t1\t" + people.at(i).name + '\t'
                            + people.at(i).firstName + "\tBern";
            QVERIFY(f.m_folder.write(
                "experte.txt",
                encoded(fileText("Nr\tFall\tName\tVorname\tOrt", data, eol, blankLines, lastEol),
                        encoding)));
            const QString path = f.m_folder.file("experte.txt");
            PatientFileActions::setFileAsker([path](const QString &, bool) { return path; });
            PatientFileActions::setMappingAsker(
                [](const QStringList &labels, const QStringList &, QStringList *choices) {
                    // The label is made from the heading and the column number. A CR left on the
                    // last heading, or a wrong number of columns, makes this differ, and the
                    // mapping is then refused. The first two columns, number and case, keep the
                    // choice they came with.
                    if (labels.size() != 5 || labels.at(4) != "Ort  5. Spalte")
                        return false;
                    (*choices)[2] = "name";
                    (*choices)[3] = "vorname";
                    (*choices)[4] = "ort";
                    return true;
                });
            // -1 stays if the list is never offered, and it can't be mistaken for a number of
            // records.
            int listed = -1;
            PatientFileActions::setListAsker([&listed](const MappedImport::File &file,
                                                       const MappedImport::Mapping &,
                                                       QList<int> *) {
                // Taken before anything is stored: with blank lines on, nine lines follow the
                // header for three people, yet only three records may arrive here.
                listed = file.records.size();
                return 1;
            });
            MessageWindow::Recorder recorder;
            PatientFileActions actions(&f.window);
            actions.importExpert(MappedImport::Target::Patients);
            QCOMPARE(listed, people.size());
            QCOMPARE(patients(f), expected(people));
            QCOMPARE(recorder.texts(),
                     QStringList{" Die Patienten wurden erfolgreich importiert! "});
            QCOMPARE(asked, QStringList());
        }

        // Person list.
        {
            PatientsFixture f;
            QVERIFY(f.isValid());
            QStringList data;
            // Eight fields per line under a header that names five: street, postcode and place
            // follow without a heading. The place checked by patients() is the eighth field, so it
            // is also the one that meets the line end.
            for (int i = 0; i < people.size(); ++i)
                data << QString::number(100 + i) + "\tHerr\t" + people.at(i).name + '\t'
                            + people.at(i).firstName + '\t' + people.at(i).born
                            + "\tGasse 1\t3000\tBern";
            QVERIFY(f.m_folder.write(
                "personen.txt",
                encoded(fileText("perId\tperAnrede\tperFamilienname\tperVorname\tperGeb", data, eol,
                                 blankLines, lastEol),
                        encoding)));
            const QString path = f.m_folder.file("personen.txt");
            PatientFileActions::setFileAsker([path](const QString &, bool) { return path; });
            MessageWindow::Recorder recorder;
            PatientFileActions actions(&f.window);
            actions.importPersonList();
            QCOMPARE(patients(f), expected(people));
            QCOMPARE(recorder.texts(),
                     QStringList{people.size() == 3
                                     ? " 3 Patienten wurden erfolgreich hinzugefügt! "
                                     : " 2 Patienten wurden erfolgreich hinzugefügt! "});
        }
    }

    // Export and add-import into another practice keep "Dvořák" and "Łukasz".
    void exportThenImportKeepsEveryName()
    {
        PatientsFixture from;
        QVERIFY(from.isValid());
        for (int i = 0; i < kWidePeople.size(); ++i)
            QVERIFY(
                from.exec("INSERT INTO patienten_1_vesk (nr, f_nr, name, vorname, ort) VALUES (?, "
                          "1, ?, ?, ?);",
                          {i + 1, kWidePeople.at(i).name, kWidePeople.at(i).firstName, "Bern"}));
        // One path serves both actions: the export writes it and the add-import into the other
        // practice reads it. It lies in the folder of the first fixture, which has to stay in
        // scope until the end.
        const QString path = from.m_folder.file("export.txt");
        PatientFileActions::setFileAsker([path](const QString &, bool) { return path; });
        MessageWindow::Recorder recorder;
        {
            PatientFileActions actions(&from.window);
            actions.exportPatients();
        }
        QCOMPARE(recorder.texts(), QStringList{" Die Patienten wurden erfolgreich exportiert! "});
        // C5 99 is "ř" and C3 A1 is "á" in UTF-8. The raw bytes are checked because reading back
        // with the same wrong encoding could hide a loss. The tab shows that the field ends right
        // after the name.
        QVERIFY(from.m_folder.read("export.txt").contains("Dvo\xc5\x99\xc3\xa1k\t"));

        PatientsFixture to;
        QVERIFY(to.isValid());
        // The recorder still holds the export's message; without clearing, the comparison below
        // would find two texts.
        recorder.shown.clear();
        PatientFileActions actions(&to.window);
        actions.addImport();
        QCOMPARE(recorder.texts(), QStringList{" Die Patienten wurden erfolgreich hinzugefügt! "});
        QCOMPARE(patients(to), expected(kWidePeople));
    }

    // Rows an import leaves out are counted in its message, which is then no success message.
    void reportsWhatWasLeftOut()
    {
        // The three parts share this practice and build on each other: the add-import at the end
        // needs patient 5, which the expert import stores. Their order can't be changed freely.
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder recorder;
        PatientFileActions actions(&f.window);
        QString path;
        // Captured by reference, so each part only has to set path before it starts its import.
        PatientFileActions::setFileAsker([&path](const QString &, bool) { return path; });

        // A person line without any name is no patient.
        QVERIFY(f.m_folder.write("personen.txt",
                                 "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\r\n"
                                 "1\tHerr\tZbinden\tUrs\t01.02.1950\r\n"
                                 "2\tFrau\t\t\t03.04.1960\r\n"));
        path = f.m_folder.file("personen.txt");
        actions.importPersonList();
        QCOMPARE(f.query("SELECT name FROM patienten_1_vesk;"), (QList<QStringList>{{"Zbinden"}}));
        QCOMPARE(recorder.shown.size(), 1);
        // The header is not counted: two lines follow it, and the one with both name fields empty
        // is left out.
        QVERIFY2(
            recorder.shown.first().text.contains("1 von 2 Zeilen konnten nicht übernommen werden"),
            qPrintable(recorder.shown.first().text));
        QCOMPARE(recorder.shown.first().caption.trimmed(), QString("Fehler"));

        // An expert line whose number is no number is left out when the user goes on.
        QVERIFY(f.m_folder.write("experte.txt", "Nr\tFall\tName\n5\t1\tNeu\nx\t1\tFalsch\n"));
        path = f.m_folder.file("experte.txt");
        PatientFileActions::setMappingAsker(
            [](const QStringList &, const QStringList &, QStringList *choices) {
                (*choices)[2] = "name";
                return true;
            });
        PatientFileActions::setListAsker([](const MappedImport::File &,
                                            const MappedImport::Mapping &,
                                            QList<int> *) { return 1; });
        // Answer 0 goes on with the import, where the test above cancels with 1. Without it the
        // valid line would not be stored either.
        ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        recorder.shown.clear();
        actions.importExpert(MappedImport::Target::Patients);
        QCOMPARE(f.query("SELECT name FROM patienten_1_vesk WHERE nr = 5;"),
                 (QList<QStringList>{{"Neu"}}));
        QCOMPARE(recorder.shown.size(), 1);
        QVERIFY2(recorder.shown.first().text.contains(
                     "1 Zeilen ohne gültige Nummer wurden nicht übernommen"),
                 qPrintable(recorder.shown.first().text));
        QCOMPARE(recorder.shown.first().caption.trimmed(), QString("Fehler"));

        // Add-import: a line the table cannot take and one already stored.
        const int n = PatientFile::header().split('\t').size();
        // The loop runs up to and including n, which gives n + 1 fields, one more than the table
        // has columns.
        QStringList tooLong;
        for (int i = 0; i <= n; ++i)
            tooLong << "9";
        // The added tabs fill both lines up to exactly n fields: the first has 5 tabs and gets n -
        // 6 more, the second has 4 and gets n - 5, so each ends with n - 1 tabs. Only the third
        // line has a wrong number of fields.
        QVERIFY(f.m_folder.write(
            "patienten.txt",
            (PatientFile::header() + "\n5\t1\t\t\t\tNeu" + QString(n - 6, '\t') + "\n6\t1\t\t\tAnders" + QString(n - 5, '\t')
             + "\n" + tooLong.join('\t') + "\n")
                .toUtf8()));
        path = f.m_folder.file("patienten.txt");
        recorder.shown.clear();
        actions.addImport();
        QCOMPARE(f.query("SELECT COUNT(*) FROM patienten_1_vesk WHERE nr = 6;"),
                 (QList<QStringList>{{"1"}}));
        QCOMPARE(recorder.shown.size(), 1);
        const QString report = recorder.shown.first().text;
        // The three lines are accounted for one by one: 6 is added, 5 is already stored by the
        // expert import, and the overlong line is refused.
        QVERIFY2(report.contains("Von 3 gelesenen Zeilen wurden 1 Patienten hinzugefügt")
                     && report.contains("1 Zeilen waren bereits vorhanden")
                     && report.contains("1 Zeilen konnten nicht übernommen werden"),
                 qPrintable(report));
        QCOMPARE(recorder.shown.first().caption.trimmed(), QString("Fehler"));
    }

    // A practice whose database already holds a stray text number (an earlier import took the
    // last line of a list): the add-import refuses such a line and names it, and new patients of
    // the form and of the person list go on above the largest number instead of starting at 1.
    void strayNumbersDoNotRestartNumbering()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        // The stray row has an empty name, which lets the last query filter it out. The largest
        // real number at the start is 5.
        QVERIFY(f.exec("INSERT INTO patienten_1_vesk (nr,f_nr,name) VALUES ('Ende der "
                       "Liste','',''),(5,1,'Fünf');"));
        MessageWindow::Recorder recorder;
        PatientFileActions actions(&f.window);
        QString path;
        PatientFileActions::setFileAsker([&path](const QString &, bool) { return path; });

        // The header has one tab less than it has columns; 5 tabs are already in the line before
        // "Sechs", so the rest is count - 5. The closing line is a single field without tabs.
        QVERIFY(f.m_folder.write(
            "patienten.txt",
            (PatientFile::header() + "\n6\t1\t\t\t\tSechs"
             + QString(PatientFile::header().count('\t') - 5, '\t') + "\nEnde der Liste\n")
                .toUtf8()));
        path = f.m_folder.file("patienten.txt");
        actions.addImport();
        QCOMPARE(recorder.shown.size(), 1);
        const QString report = recorder.shown.first().text;
        QVERIFY2(
            report.contains("Von 2 gelesenen Zeilen wurden 1 Patienten hinzugefügt")
                && report.contains("Zeile 3: die Patienten-Nr 'Ende der Liste' ist keine Zahl"),
            qPrintable(report));

        // The import has just added 6, so the form must give 7. The stray text must not take part
        // in finding the largest number.
        QCOMPARE(PatientDriver::createPatient(f.patients, {{"name", "Sieben"}}), QString("7"));

        // perId is 1 here, yet the patient is expected as number 8: the list's own id does not
        // become the patient number.
        QVERIFY(f.m_folder.write("personen.txt",
                                 "perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\n"
                                 "1\tHerr\tAcht\tUrs\t01.02.1950\n"));
        path = f.m_folder.file("personen.txt");
        actions.importPersonList();
        // The cast orders by value, whether nr is held as a number or as text.
        QCOMPARE(f.query("SELECT nr,f_nr,name FROM patienten_1_vesk WHERE name <> '' ORDER BY "
                         "CAST(nr AS INTEGER);"),
                 (QList<QStringList>{{"5", "1", "Fünf"},
                                     {"6", "1", "Sechs"},
                                     {"7", "1", "Sieben"},
                                     {"8", "1", "Acht"}}));
    }

    // Every person of the list gets a vCard, a name Latin-1 lacks too ("Dvořák"): UTF-8, as the
    // card declares.
    void vCardsCarryEveryName()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        const QString insert
            = "INSERT INTO patienten_1_vesk (nr, f_nr, name, vorname, ort) VALUES (?, 1, ?, ?, ?);";
        QVERIFY(f.exec(insert, {1, "Dvořák", "Antonín", "Bern"}));
        QVERIFY(f.exec(insert, {2, "Zbinden", "Urs", "Zürich"}));
        AddressWindows windows(&f.window, f.workspace, f.patients);
        // The address list has to be open first, as the vCards are written from it.
        QVERIFY(windows.showAddresses());
        TestSupport::TempProgramFolder target;
        // Cuts the separator at the end of the path, so that the answer is the plain folder name.
        // The cards are then looked for in VESK_vCards below it.
        AddressWindows::setFolderAsker([&](const QString &) { return target.path().chopped(1); });
        MessageWindow::Recorder recorder;
        QCOMPARE(windows.listToVCards(), 2);
        QStringList files = QDir(target.file("VESK_vCards")).entryList(QDir::Files);
        files.sort();
        // The file name puts the first name in front, while the N line inside the card puts the
        // family name in front. Sorting fixes the order, which entryList might give differently.
        QCOMPARE(files, (QStringList{QString::fromUtf8("Antonín Dvořák.vcf"), "Urs Zbinden.vcf"}));
        // In UTF-8 "ü" is the two bytes C3 BC; Latin-1 would have written the single byte FC.
        QVERIFY(target.read("VESK_vCards/Urs Zbinden.vcf").contains(";Z\xc3\xbcrich;"));
        QVERIFY(target.read(QString::fromUtf8("VESK_vCards/Antonín Dvořák.vcf"))
                    .contains(QString::fromUtf8("N;CHARSET=UTF-8:Dvořák;Antonín\n").toUtf8()));
        // A complete export shows no message; the returned count is its only report.
        QCOMPARE(recorder.shown.size(), 0);
    }
};

// The class is declared in a source file, so the moc output has to be included here, after the
// class, for its Q_OBJECT code to be built.
VESK_TEST(TestImportFiles)
#include "tst_importfiles.moc"
