// The file entries of the master-data menus: the questions asked, the notices shown and what
// reaches the database or the file, with the file dialogs answered through their hook.
#include "masterdatafixture.h"
#include "masterfileactions.h"
#include "masterfiles.h"
#include "pdatalist.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "psqlitedatabase.h"
#include "testregistry.h"

#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

using MasterFiles::Kind;
using MasterFiles::Mode;

namespace {

// A line with the fields of its file's header: the given ones, then empty fields.
QByteArray full(Kind kind, const QByteArray &line)
{
    // The header sets the width: the insurer header has 29 fields and so 28 TABs, the line
    // "30\t\t\t\t\tNeu" has 5, and 23 are appended. A line that already has enough TABs comes back
    // unchanged, because repeated() gives nothing for a count of zero or less.
    const int missing = MasterFiles::header(kind).count('\t') - line.count('\t');
    return line + QByteArray("\t").repeated(missing);
}

// A file line with the named fields (header names), the others empty.
QByteArray byName(Kind kind, const QMap<QString, QString> &fields)
{
    // The header decides the order, so the map may name its fields in any order. A key that is not
    // a column of the header is dropped without a message and its value never reaches the file.
    QStringList out;
    for (const QString &column : MasterFiles::header(kind).split(QLatin1Char('\t')))
        out << fields.value(column.trimmed());
    return out.join(QLatin1Char('\t')).toLatin1();
}

// Gives each row as number, space and name, the same shape the test builds from its query, so that
// both lists can be compared directly. A null list gives an empty result.
QStringList listed(PDataList *list, int nameColumn)
{
    QStringList out;
    for (int r = 0; list && r < list->numRows(); ++r)
        out << list->cellText(r, 0).trimmed() + QLatin1Char(' ') + list->cellText(r, nameColumn).trimmed();
    return out;
}

// Takes ownership of the menu. trigger() runs the connected slots before it returns, so the menu
// may be deleted straight after the loop. Without an entry "Löschen" nothing happens, and the
// caller notices it by the missing box.
void chooseDelete(QMenu *menu)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == QStringLiteral("Löschen"))
            a->trigger();
    }
    delete menu;
}

} // namespace

// Each test builds its own MasterDataFixture, stores a few rows, sets m_answer and calls
// exportFile() or importFile() on a MasterFileActions. It then compares the boxes, the notices and
// the table or file. An answer of 0 queued beforehand means "Ja"; with none queued the fixture
// takes the last button, which these tests use as the refusal.
class MasterFileActionsTest : public QObject
{
    Q_OBJECT

private:
    QString m_answer; // the file the dialogs choose
    // The captions of the file dialogs in the order they were asked for. The test object outlives
    // the single test, so init() has to empty the list.
    QStringList m_captions;

private slots:
    // Qt Test calls this before each test function and again before each data row. The hook reads
    // m_answer only when a dialog is due, so a test may change the chosen path between two calls.
    void init()
    {
        m_captions.clear();
        MasterFileActions::setFileAsker([this](const QString &caption, bool) {
            m_captions << caption;
            return m_answer;
        });
    }
    // Runs after a failed test too, and drops the hook that captured this object.
    void cleanup() { MasterFileActions::setFileAsker({}); }

    // An existing file is replaced only after "Ja", as a whole; a target that cannot be written
    // is reported, not announced as exported.
    void exportInsurers()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("INSERT INTO zahler_2_vesk (nr, firma_bez) VALUES (7, 'Kasse Ödland');"));
        MasterFileActions actions(&f.window);
        m_answer = f.folder.file("kt.txt");
        QVERIFY(f.folder.write("kt.txt", "alt\n"));
        // No answer is queued, so the overwrite question gets its last button and the file must
        // still hold "alt" afterwards.
        actions.exportFile(Kind::Insurers);
        QCOMPARE(m_captions, QStringList{"Kostenträger speichern unter"});
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.first().text,
                 "Die Datei\n\n" + m_answer
                     + "\n\nexistiert bereits!\n\nSoll sie trotzdem überschrieben werden?");
        QCOMPARE(f.folder.read("kt.txt"), QByteArray("alt\n"));
        f.answers << 0;
        actions.exportFile(Kind::Insurers);
        const QByteArray bytes = f.folder.read("kt.txt");
        // The file is Latin-1, so the Ö is the single byte D6. The literal is split after it
        // because the "d" of "dland" is a hexadecimal digit too and would be read as part of the
        // escape. The five TABs put the name into the sixth field.
        QVERIFY(bytes.startsWith(MasterFiles::header(Kind::Insurers).toLatin1()
                                 + "\n7\t\t\t\t\tKasse \xd6"
                                   "dland\t"));
        QCOMPARE(f.notices.texts(),
                 QStringList{" Die Kostenträger wurden erfolgreich exportiert! "});

        m_answer = f.folder.path(); // a folder: not replaceable by a file
        // The target exists, so the overwrite question may come first; this answer would carry the
        // export past it to the writing.
        f.answers << 0;
        actions.exportFile(Kind::Therapists);
        // The notices add up over the whole test: one from the successful export, one from this
        // failure. The refused export showed none.
        QCOMPARE(f.notices.texts().size(), 2);
        QVERIFY(f.notices.texts().last().startsWith(" Die Datei konnte nicht geschrieben werden"));
    }

    // An export whose reading fails (the database locked by another program) is reported and
    // leaves the earlier file as it was; values that lose TABs or line breaks are named.
    void exportFailureAndFlattenedValues()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        // The TAB inside the name would split it into two fields and shift the columns behind it.
        // The export has to write a space in its place and say so in the notice.
        QVERIFY(f.exec("INSERT INTO zahler_2_vesk (nr, firma_bez) VALUES (7, 'Kasse\tNord');"));
        MasterFileActions actions(&f.window);
        m_answer = f.folder.file("kt.txt");
        actions.exportFile(Kind::Insurers);
        QVERIFY(f.folder.read("kt.txt").contains("\tKasse Nord\t"));
        QCOMPARE(f.notices.texts(),
                 QStringList{" Die Kostenträger wurden erfolgreich exportiert! \nTabulatoren und "
                             "Zeilenumbrüche in Werten stehen in der Datei als Leerzeichen."});

        PSQLiteDatabase lock(f.database());
        QVERIFY(lock.open());
        // A second connection holds the database exclusively, so the export cannot read its rows.
        // The check below makes sure the lock was really obtained; otherwise the export would
        // simply succeed.
        lock.exec("BEGIN EXCLUSIVE;");
        QVERIFY(lock.lastError().isEmpty());
        const QByteArray before = f.folder.read("kt.txt");
        // Overwriting is agreed to, so only the failed reading can be what keeps the earlier file.
        f.answers << 0;
        actions.exportFile(Kind::Insurers);
        // The lock is released before the comparisons, because a failing one returns from the test
        // at once.
        lock.exec("ROLLBACK;");
        lock.close();
        QCOMPARE(f.folder.read("kt.txt"), before);
        QCOMPARE(f.notices.texts().size(), 2);
        QVERIFY2(f.notices.texts().last().startsWith(" Die Kostenträger wurden nicht exportiert"),
                 qPrintable(f.notices.texts().last()));
    }

    // The therapists that hold a role of the invoice stay when a file replaces the others.
    void replacingKeepsRoleHolders()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(
            f.exec("INSERT INTO therapeuten_1_vesk (nr, name) VALUES (4, 'Vier'), (5, 'Fünf');"));
        // Therapist 4 is named as chefNr, therapist 5 nowhere. The file below brings only number
        // 6, so 5 goes, 4 stays though the file lacks it, and the notice counts one kept.
        QVERIFY(f.folder.write("vesk.ini", "[Menus]\nSprache=deutsch\n[Therapeut]\nchefNr=4\n"));
        QVERIFY(f.folder.write("th.txt", MasterFiles::header(Kind::Therapists).toLatin1()
                                             + "\n" + full(Kind::Therapists, "6\t\t\t\t\t\t\tSechs")
                                             + "\n"));
        m_answer = f.folder.file("th.txt");
        MasterFileActions actions(&f.window);
        f.answers << 0;
        actions.importFile(Kind::Therapists, Mode::Replace);
        QCOMPARE(f.query("SELECT nr,name FROM therapeuten_1_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"4", "Vier"}, {"6", "Sechs"}}));
        QCOMPARE(f.notices.texts(),
                 QStringList{" Die Therapeuten wurden erfolgreich importiert! \n1 Therapeuten "
                             "wurden behalten, weil offene Leistungen oder die Rollen der "
                             "Rechnung sie nennen."});
    }

    // A replacing import closes the open insurer forms first: saved afterwards, the form of a
    // removed insurer would store it again. A form whose user keeps changes stops the import.
    void replacingClosesOpenForms()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("INSERT INTO zahler_2_vesk (nr, firma_bez) VALUES (1, 'Alt');"));
        QVERIFY(f.masterData->showList(MasterDataController::Insurers));
        // The 0 is the row in the list, not the insurer's number. The QPointer becomes null when
        // the form is destroyed, so the checks after the import can tell a closed form from an
        // open one.
        QPointer<PDataInput> form = f.masterData->openRecord(MasterDataController::Insurers, 0);
        QVERIFY(form);
        QVERIFY(f.folder.write("in.txt", MasterFiles::header(Kind::Insurers).toLatin1()
                                             + "\n" + full(Kind::Insurers, "30\t\t\t\t\tNeu")
                                             + "\n"));
        m_answer = f.folder.file("in.txt");
        MasterFileActions actions(&f.window);
        f.answers << 0;
        actions.importFile(Kind::Insurers, Mode::Replace);
        // Lets pending events run, including a deletion put off with deleteLater(), before the
        // form is looked at.
        QTest::qWait(0);
        // Plays the user who saves a form left open. Had the import not closed it, this would
        // store insurer 1 again and the comparison below would find two rows.
        if (form && form->isVisible())
            form->form()->save();
        QCOMPARE(f.query("SELECT nr,firma_bez FROM zahler_2_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"30", "Neu"}}));
        QVERIFY(!form || !form->isVisible());
    }

    // An insurer or therapist list left open while number 5 comes to hold another record (an
    // import through the menu, or another workstation): the import shows the lists anew, and
    // "Löschen" on a row still showing the old record deletes nothing, says which record the
    // number holds now and shows the list anew. The question names the record it deletes.
    void openListFollowsItsRecords_data()
    {
        QTest::addColumn<bool>("therapists");
        QTest::addColumn<int>("change"); // Mode of an import through the menu; -1 another workstation
        QTest::addColumn<QString>("nowAt5");
        QTest::newRow("insurers, replacing import") << false << int(Mode::Replace) << "CSS Versicherung";
        // The adding import brings only a number 6, so number 5 stays Helsana and the deletion
        // must still name it.
        QTest::newRow("insurers, adding import") << false << int(Mode::Add) << "Helsana";
        QTest::newRow("insurers, another workstation") << false << -1 << "CSS Versicherung";
        QTest::newRow("therapists, replacing import") << true << int(Mode::Replace) << "Nora Neu";
        QTest::newRow("therapists, another workstation") << true << -1 << "Nora Neu";
    }

    void openListFollowsItsRecords()
    {
        QFETCH(bool, therapists);
        QFETCH(int, change);
        QFETCH(QString, nowAt5);
        MasterDataFixture f;
        QVERIFY(f.isValid());
        const Kind kind = therapists ? Kind::Therapists : Kind::Insurers;
        const auto listKind = therapists ? MasterDataController::Therapists : MasterDataController::Insurers;
        const QString table = therapists ? "therapeuten_1_vesk" : "zahler_2_vesk";
        if (therapists)
            QVERIFY(f.exec("INSERT INTO therapeuten_1_vesk (nr, name, vorname, ean) VALUES "
                           "(2, 'Eins', 'Eva', '7601000000011'), (5, 'Alt', 'Anna', '7601000000055');"));
        else
            QVERIFY(f.exec("INSERT INTO zahler_2_vesk (nr, firma_bez, ean) VALUES "
                           "(2, 'Kasse Eins', '7601000000011'), (5, 'Helsana', '7601000000055');"));
        QVERIFY(f.masterData->showList(listKind));
        const QString oldAt5 = therapists ? "Anna Alt" : "Helsana";
        // Asks the controller for the list at each call, since the window may have been rebuilt in
        // between. A missing list or row gives an empty string, which fails the comparison. For
        // therapists the first name is in column 4 and the surname in column 3, giving "Anna Alt".
        auto nameAt5 = [&] {
            PDataList *list = f.masterData->list(listKind);
            const int row = list ? list->findLine(0, "5") : -1;
            if (row < 0)
                return QString();
            return therapists ? list->cellText(row, 4).trimmed() + ' ' + list->cellText(row, 3).trimmed()
                              : list->cellText(row, 3).trimmed();
        };
        QCOMPARE(nameAt5(), oldAt5);

        MasterFileActions actions(&f.window);
        // Has to come before the import, whose effect on the open list is checked right after
        // importFile() returns.
        f.masterData->followImports(&actions);
        if (change < 0) {
            // Written straight to the table, past the controller, as another workstation would do
            // it. The list therefore goes on showing the old name.
            QVERIFY(therapists ? f.exec("UPDATE therapeuten_1_vesk SET name = 'Neu', vorname = 'Nora', "
                                        "ean = '7601000000099' WHERE nr = 5;")
                               : f.exec("UPDATE zahler_2_vesk SET firma_bez = 'CSS Versicherung', "
                                        "ean = '7601000000099' WHERE nr = 5;"));
            QCOMPARE(nameAt5(), oldAt5); // nothing told this window
            // If the stale row led to a real deletion, this answer would carry it out and the
            // count at the end would be 0.
            f.answers << 0; // were it asked, "Ja"
        } else {
            // Record 2 is the same as the stored one, so a replacing import changes nothing but
            // number 5.
            const QMap<QString, QString> first
                = therapists ? QMap<QString, QString>{{"nr", "2"}, {"name", "Eins"}, {"vorname", "Eva"}, {"ean", "7601000000011"}}
                             : QMap<QString, QString>{{"nr", "2"}, {"firma_bez", "Kasse Eins"}, {"ean", "7601000000011"}};
            const QMap<QString, QString> other
                = therapists ? QMap<QString, QString>{{"nr", "5"}, {"name", "Neu"}, {"vorname", "Nora"}, {"ean", "7601000000099"}}
                : change == int(Mode::Add)
                    ? QMap<QString, QString>{{"nr", "6"}, {"firma_bez", "CSS Versicherung"}, {"ean", "7601000000099"}}
                    : QMap<QString, QString>{{"nr", "5"}, {"firma_bez", "CSS Versicherung"}, {"ean", "7601000000099"}};
            // The adding file leaves out record 2, which is already stored, and holds one new
            // line. A skipped line would turn the notice into "nur zum Teil" and fail the check
            // for "erfolgreich".
            QVERIFY(f.folder.write("list.txt", MasterFiles::header(kind).toLatin1() + "\n"
                                                   + (change == int(Mode::Add) ? QByteArray() : byName(kind, first) + "\n")
                                                   + byName(kind, other) + "\n"));
            m_answer = f.folder.file("list.txt");
            // An adding import asks nothing. An answer queued for it would stay in the list and be
            // taken by the deletion's question as "Ja".
            if (change != int(Mode::Add))
                f.answers << 0; // "Ja" to replacing the stored rows
            actions.importFile(kind, Mode(change));
            // value(0) gives an empty string when no notice was shown, so the check fails with its
            // message instead of reading past the end.
            QVERIFY2(f.notices.texts().value(0).contains("erfolgreich"), qPrintable(f.notices.texts().join('|')));
            // The open list shows what is stored now.
            QStringList stored;
            for (const QStringList &row : f.query(therapists ? "SELECT nr, name FROM therapeuten_1_vesk ORDER BY nr;"
                                                             : "SELECT nr, firma_bez FROM zahler_2_vesk ORDER BY nr;"))
                stored << row.join(' ');
            QStringList shown = listed(f.masterData->list(listKind), 3);
            // The list may show its rows in another order than the query. Sorting as text matches
            // ORDER BY nr only while the numbers have one digit, as 2, 5 and 6 do here; "10" would
            // come before "2".
            shown.sort();
            QCOMPARE(shown, stored);
            QCOMPARE(nameAt5(), nowAt5);
            f.answers << 1; // "Nein, abbrechen" to the deletion's question
        }
        // Drops the question of the import, so that the one box counted below belongs to
        // "Löschen".
        f.boxes.clear();
        PDataList *list = f.masterData->list(listKind);
        list->setCurrentLine(list->findLine(0, "5"));
        chooseDelete(f.masterData->popupMenu(listKind, list->findLine(0, "5")));
        QVERIFY2(f.boxes.size() == 1, qPrintable(f.notices.texts().join('|')));
        const QString noun = therapists ? "Therapeut" : "Kostenträger";
        // The stale row brings a box that only informs; a row that matches the database brings the
        // question.
        if (change < 0) {
            QCOMPARE(f.boxes.first().text,
                     "Der " + noun + " Nr 5 ist jetzt als «" + nowAt5 + "» gespeichert, nicht mehr als «"
                         + oldAt5 + "» wie in der Liste (geändert an einem anderen Arbeitsplatz oder "
                         "durch einen Import).\nEs wurde nichts gelöscht. Die Liste zeigt jetzt die "
                         "gespeicherten Einträge.");
            QCOMPARE(nameAt5(), nowAt5);
        } else {
            QCOMPARE(f.boxes.first().text, "Wollen Sie den " + QString(therapists ? "Therapeuten" : "Kostenträger")
                                               + " «" + nowAt5 + "» (Nr 5)\nwirklich löschen?");
        }
        // Number 5 survives in both cases: the stale row is refused, the current one is answered
        // with "Nein, abbrechen".
        QCOMPARE(f.query("SELECT count(*) FROM " + table + " WHERE nr = 5;"), QList<QStringList>{{"1"}});
    }

    // Kind and mode are passed as int and cast back in the test, which saves declaring the enums
    // as meta types. An empty question means that no box may appear.
    void importNotices_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>(
            "names"); // firma_bez of zahler_2_vesk or name of therapeuten_1_vesk after it
        const QByteArray insurers = MasterFiles::header(Kind::Insurers).toLatin1() + "\n";
        const QByteArray therapists = MasterFiles::header(Kind::Therapists).toLatin1() + "\n";
        const QString replaceInsurers = "Beim Importieren werden die bisherigen\nKostenträger aus "
                                        "der Datenbank entfernt !\n\nWollen Sie fortsetzen?";
        // The header is right except for its line ending. The file is refused before the question,
        // so the user is not asked to give up rows for a file that cannot be read.
        QTest::newRow("CR LF")
            << int(Kind::Insurers) << int(Mode::Replace)
            << QByteArray(insurers).replace("\n", "\r\n") << ""
            << " Die Kostenträger wurden nicht importiert wegen unkorrektem Format der Datei! "
            << "  Datei hat nicht das korrekte Format!"
            << "Alt,Patientenkasse";
        QTest::newRow("update, older header in upper case")
            << int(Kind::Insurers) << int(Mode::Update)
            << MasterFiles::olderHeader(Kind::Insurers).toUpper().toLatin1() + "\n"
            << ""
            << " Die Kostenträger wurden nicht aktualisiert wegen unkorrektem Format der Datei! "
            << "  Datei hat nicht das korrekte Format!"
            << "Alt,Patientenkasse";
        QTest::newRow("bad line")
            << int(Kind::Insurers) << int(Mode::Replace)
            << insurers + full(Kind::Insurers, "30\t\t\t\t\tNeu") + "\n31"
                   + QByteArray("\tx").repeated(29) + "\n"
            << replaceInsurers
            << " Die Kostenträger wurden nicht importiert, die Datenbank ist unverändert. \n\n"
               "Zeile 3: 30 Felder, erwartet sind 29 wie in der Kopfzeile"
            << "  Fehler in der Datei"
            << "Alt,Patientenkasse";
        // Insurer 2 stays because the patient row names it in zahl_nr. Insurer 1 has no such tie
        // and goes, which leaves one kept and one new.
        QTest::newRow("replaced, the payer kept")
            << int(Kind::Insurers) << int(Mode::Replace)
            << insurers + full(Kind::Insurers, "30\t\t\t\t\tNeu") + "\n"
            << replaceInsurers
            << " Die Kostenträger wurden erfolgreich importiert! \n1 Kostenträger wurden behalten, "
               "weil Patienten sie "
               "brauchen oder sie aus der MediData-Liste stammen."
            << "  Meldung"
            << "Neu,Patientenkasse";
        QTest::newRow("added") << int(Kind::Insurers) << int(Mode::Add)
                               << insurers + full(Kind::Insurers, "1\t\t\t\t\tKasse Süd") + "\n"
                                      + full(Kind::Insurers, "30\t\t\t\t\tNeu") + "\n"
                               << ""
                               << " Die Kostenträger wurden nur zum Teil hinzugefügt. \n\n"
                                  "1 hinzugefügt.\n\n1 übersprungen:\n"
                                  "Zeile 2: die Nummer 1 ist hier Alt, die Datei nennt Kasse Süd "
                                  "(anders: Name); nicht hinzugefügt"
                               << "  Meldung"
                               << "Alt,Neu,Patientenkasse";
        QTest::newRow("therapists")
            << int(Kind::Therapists) << int(Mode::Replace)
            << therapists + full(Kind::Therapists, "4\t\t\t\t\t\t\tVier") + "\n"
            << "Beim Importieren werden die bisherigen\nTherapeuten aus der Datenbank entfernt "
               "!\n\nWollen Sie fortsetzen?"
            << " Die Therapeuten wurden erfolgreich importiert! \n1 Therapeuten wurden "
               "behalten, weil offene Leistungen oder die Rollen der Rechnung sie nennen."
            << "  Meldung"
            << "Erste,Vier"; // no role stored: therapist 1 issues the invoices
        // A valid file of the wrong kind is refused without a question, and its notice is worded
        // differently from the one for insurers.
        QTest::newRow("therapists, insurer file")
            << int(Kind::Therapists) << int(Mode::Replace) << insurers << ""
            << " Die Therapeuten wurden nicht importiert! "
            << "  Datei hat nicht das korrekte Format!"
            << "Erste";
    }

    // One set of stored rows serves all data rows: two insurers, a patient tied to the second, and
    // one therapist.
    void importNotices()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(QByteArray, file);
        QFETCH(QString, question);
        QFETCH(QString, notice);
        QFETCH(QString, caption);
        QFETCH(QString, names);
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(
            "INSERT INTO zahler_2_vesk (nr, firma_bez) VALUES (1, 'Alt'), (2, 'Patientenkasse');"));
        QVERIFY(f.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 2);"));
        QVERIFY(f.exec("INSERT INTO therapeuten_1_vesk (nr, name) VALUES (1, 'Erste');"));
        QVERIFY(f.folder.write("in.txt", file));
        m_answer = f.folder.file("in.txt");
        MasterFileActions actions(&f.window);
        // Queued for every row; where no question is expected it stays unused, and the count of
        // boxes shows that.
        f.answers << 0;
        actions.importFile(Kind(kind), Mode(mode));
        QCOMPARE(f.boxes.size(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty())
            QCOMPARE(f.boxes.first().text, question);
        // Comparing the whole list also fails on a second notice.
        QCOMPARE(f.notices.texts(), QStringList{notice});
        QCOMPARE(f.notices.shown.first().caption, caption);
        const QString sql = Kind(kind) == Kind::Therapists
                                ? "SELECT name FROM therapeuten_1_vesk ORDER BY name;"
                                : "SELECT firma_bez FROM zahler_2_vesk ORDER BY firma_bez;";
        QStringList stored;
        for (const QStringList &row : f.query(sql))
            stored << row.value(0);
        QCOMPARE(stored.join(','), names);
    }

    // "Nein, abbrechen" leaves the tariffs; an add goes through without a question and shows
    // the own-tariff list anew.
    void tariffs()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("INSERT INTO tarife_vesk VALUES ('A1', 'alt', '1', '2.00');"));
        // Tariff lines have no header here, so counting starts at the first record and A1 is in
        // "Zeile 2".
        QVERIFY(f.folder.write("t.txt", "B2\tneu\t3\t4.50\nA1\tanders\t9\t9.00\n"));
        m_answer = f.folder.file("t.txt");
        MasterFileActions actions(&f.window);
        // Set up before both imports, so the single signal at the end shows that the refused
        // replacement sent none.
        QSignalSpy shown(&actions, &MasterFileActions::tariffsChanged);
        // No answer is queued, so the question gets its last button and A1 stays the only tariff.
        actions.importFile(Kind::Tariffs, Mode::Replace);
        QCOMPARE(m_captions, QStringList{"Tarife importieren aus Datei"});
        QCOMPARE(f.query("SELECT nr FROM tarife_vesk;"), QList<QStringList>{{"A1"}});
        QVERIFY(f.notices.shown.isEmpty());
        actions.importFile(Kind::Tariffs, Mode::Add);
        QCOMPARE(m_captions.last(),
                 QStringLiteral("Tarife hinzufügen aus Datei (nur neue Positionen)"));
        // Still the one box of the refused replacement; the add brought none.
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.query("SELECT nr,text,sfr FROM tarife_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"A1", "alt", "2.00"}, {"B2", "neu", "4.50"}}));
        // A1 is there already: named, and no "erfolgreich".
        QCOMPARE(f.notices.texts(),
                 QStringList{" Die Tarife wurden nur zum Teil hinzugefügt. \n\n1 hinzugefügt.\n\n"
                             "1 übersprungen:\n"
                             "Zeile 2: die Nummer \"A1\" ist schon gespeichert"});
        QCOMPARE(shown.size(), 1);
    }
};

VESK_TEST(MasterFileActionsTest)
#include "tst_masterfileactions.moc"
