// The metatariff editor of the catalogue browser on a real practice database: a bundle created
// through its dialog, an own tariff added and priced, the positions saved and shown again after
// reopening, equal positions deleted one by one, renaming and deleting bundles, a failing save
// that leaves the stored positions, saves and deletes refused over a bundle changed or deleted on
// another workstation; amounts above 10,000 francs and numbers with blanks.
#include "billingsettings.h"
#include "dialogdriver.h"
#include "listboxes.h"
#include "metawindow.h"
#include "pdatalist.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "testregistry.h"

#include <QTreeWidgetItem>
#include <QtTest>

namespace {

// Puts known figures into the global billingValues for the length of one test. A test declares it
// on its stack before it creates a window, and the destructor puts the old list back even when a
// failing QCOMPARE or QVERIFY returns early.
struct Values
{
    // Copied by the member initializer, which runs before the constructor body replaces the global
    // list.
    QStringList saved = billingValues;
    Values()
    {
        billingValues = QStringList();
        // The entries are read by index, so the list gets its ten places first; "0" in the VAT
        // places also keeps the expected totals free of tax.
        for (int i = 0; i < 10; ++i)
            billingValues << QStringLiteral("0");
        // The one factor that is not zero: with it 10 points of an own tariff come to 9.00.
        billingValues[0] = QStringLiteral("0.9");
    }
    ~Values() { billingValues = saved; }
};

// Reads the database through a connection of its own, so a test compares what really reached the
// file and not what a window holds in memory. Each row becomes one string with its cells joined by
// '|', and an empty cell shows as two bars in a row, as in "M'1|2|T1|12.50|||25.00|Talt". Queries
// that return several rows need an ORDER BY wherever the order matters to the comparison.
QStringList stored(SampleFolder &f, const QString &sql)
{
    PSQLiteDatabase db(f.file(QStringLiteral("praxis.db")));
    db.open();
    db.exec(sql);
    QStringList rows;
    for (const QStringList &r : db.rows())
        rows << r.join(QLatin1Char('|'));
    return rows;
}

// Takes the cells by data column as the list shows them. In the positions list cell 0 is the
// count, 1 the number, 9 the total and 10 the code of the list the position comes from.
QStringList rowOf(PDataList *list, int row)
{
    QStringList cells;
    for (int dc = 0; dc < list->numDataCols(); ++dc)
        cells << list->cellText(row, dc);
    return cells;
}

} // namespace

// Each test function builds its own SampleFolder, so no stored data passes from one to the next.
// What the functions share is the message box asker and its two lists, which init() sets up anew;
// Qt Test calls init() and cleanup() around each function and each data row.
class TstMetatariffEditor : public QObject
{
    Q_OBJECT

    QStringList m_questions;
    // Positions of the buttons in the box: 0 is "Ja" in the delete questions, and 2 is "Abbrechen"
    // in the question about unsaved positions.
    QList<int> m_answers; // given in turn, then "Ja"
    // The asker that was set before the test; cleanup() hands it back, because the one set in
    // init() captures this object.
    ListBoxes::Asker m_old;

private slots:
    void init()
    {
        m_questions.clear();
        m_answers.clear();
        // Answers message boxes in place of a user, so that no test waits for a click. The text is
        // recorded first, which lets a test check both the wording and how often it was asked.
        m_old = ListBoxes::setAsker([this](const ListBoxes::Box &box) {
            m_questions << box.text;
            return m_answers.isEmpty() ? 0 : m_answers.takeFirst();
        });
    }
    void cleanup() { ListBoxes::setAsker(m_old); }

    // Follows one bundle from its creation to a second window that reads it back. The additions
    // are stored by moveTarif() itself; METAsave() is not called here.
    void bundleWithOwnTariffSavedAndShownAgain()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        Values values;
        // T1 has a fixed price in francs and no points, T2 has points and no price, so the two
        // ways of pricing an own tariff are both taken.
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"T1", "Bericht", "", "12.5"}, {"T2", "Zeugnis", "10", ""}}));
        // Created after the rows are inserted and the billing values set, since the tariff list is
        // used below without another call to load it.
        METAwindow w(nullptr, QString(), "childMetaWspace");
        PDataList *titles = w.metaTitelListWidget();
        PDataList *positions = w.metaListWidget();

        // A new bundle: the number is asked again when missing; an apostrophe stays.
        {
            // The driver has to exist before the call that opens the dialog, as it works through
            // its steps while that call is still running. One step serves one dialog: the empty
            // number uses up the first, and the dialog that comes back gets the second.
            DialogDriver driver({fillAndOk({{"Nummer", ""}, {"Bezeichnung", "x"}}),
                                 fillAndOk({{"Nummer", "M'1"}, {"Bezeichnung", "Erste Konsultation"}})});
            w.metaTitelNew();
            // Nothing pending means that the dialog did appear a second time; had the empty number
            // been accepted, one step would be left over.
            QCOMPARE(driver.pending(), 0);
        }
        // An apostrophe ends a text literal in SQL, so this number reaches the table whole only if
        // the statement escapes or binds it.
        QCOMPARE(stored(f, "SELECT nr,text FROM metatitel_vesk;"), QStringList{"M'1|Erste Konsultation"});
        QCOMPARE(titles->numRows(), 1);
        QCOMPARE(f.notices.last().text, QStringLiteral(" Speichern war erfolgreich. "));

        // The same number again is refused with its message; nothing is written.
        {
            DialogDriver driver({fillAndOk({{"Nummer", "M'1"}, {"Bezeichnung", "Doppelt"}})});
            w.metaTitelNew();
        }
        // The message quotes the number with its apostrophe as typed, not in a doubled form.
        QVERIFY(f.notices.last().text.startsWith(QStringLiteral("Die Metatarif-Nr. 'M'1'")));
        QCOMPARE(stored(f, "SELECT nr FROM metatitel_vesk;").size(), 1);

        // An own tariff at 12.50, count 2, no VAT; then one priced by points (10 x 0.9).
        w.tarifeListWidget()->setCurrentIndex(w.tarifeListWidget()->model()->index(0, 2));
        {
            // Tariff row 0, T1, is current at this point; moveTarif() takes the current row and
            // asks only for the count.
            DialogDriver driver({fillAndOk({{"Anzahl", "2"}})});
            w.moveTarif();
        }
        w.tarifeListWidget()->setCurrentIndex(w.tarifeListWidget()->model()->index(1, 2));
        {
            DialogDriver driver({fillAndOk({{"Anzahl", "1"}})});
            w.moveTarif();
        }
        QCOMPARE(positions->numRows(), 2);
        // 2 x 12.50 = 25.00. The cells for points stay empty because T1 has a fixed price.
        QCOMPARE(rowOf(positions, 0), (QStringList{"2", "T1", "Bericht", "", "12.50", "", "", "", "0", "25.00", "Talt"}));
        // 1 x 10 points x 0.9 = 9.00.
        QCOMPARE(rowOf(positions, 1).value(9), QStringLiteral("9.00"));
        // For T2 the price stays empty and the point value 0.9 is stored in both tpw columns; for
        // T1 it is the other way round. The order by rowid is the order in which the positions
        // were added.
        QCOMPARE(stored(f, "SELECT metaNr,anz,nr,preis,tpw_al,tpw_tl,total,liste FROM metatarife_2_vesk ORDER BY rowid;"),
                 (QStringList{"M'1|2|T1|12.50|||25.00|Talt", "M'1|1|T2||0.9|0.9|9.00|Talt"}));

        // Reopened: the positions are priced again from the catalogue.
        METAwindow again(nullptr, QString(), "childMetaWspace");
        // The arguments are a row and a column of the title list; row 0 is the only bundle.
        again.metaTitelshowItems(0, 0);
        QCOMPARE(again.metaListWidget()->numRows(), 2);
        QCOMPARE(rowOf(again.metaListWidget(), 0).value(9), QStringLiteral("25.00"));
        // The window title carries the number of the open bundle, which later tests use to tell
        // which bundle is open.
        QCOMPARE(again.windowTitle(), QStringLiteral("Metatarif (Nr M'1) erstellen"));
    }

    void renameDeleteAndFailingSave()
    {
        SampleFolder f;
        Values values;
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"}, {{"T1", "Bericht", "", "10"}}));
        QVERIFY(f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"1", "Eins"}, {"2", "Zwei"}}));
        // Two positions of bundle 2 that differ only in their text. The text "a" or "b" is what
        // later shows which of the two was deleted.
        QVERIFY(f.insertPractice(QStringLiteral("metatarife_2_vesk"),
                                 {"metaNr", "anz", "nr", "text", "bezif", "preis", "tpal", "tptl", "tpw_al", "tpw_tl",
                                  "mwst", "total", "liste"},
                                 {{"2", "1", "T1", "a", "", "10.00", "", "", "", "", "0", "10.00", "Talt"},
                                  {"2", "1", "T1", "b", "", "10.00", "", "", "", "", "0", "10.00", "Talt"}}));
        METAwindow w(nullptr, QString(), "childMetaWspace");
        PDataList *titles = w.metaTitelListWidget();
        // Selecting the line and loading the positions are separate steps in these tests:
        // selectLine() marks the bundle, metaTitelshowItems() fills the positions list. Row 1 is
        // bundle 2.
        titles->selectLine(1);
        w.metaTitelshowItems(1, 0);
        QCOMPARE(w.metaListWidget()->numRows(), 2);

        // One of two equal positions: exactly one stored row goes.
        w.metaListWidget()->setCurrentIndex(w.metaListWidget()->model()->index(1, 2));
        // Works on the current row of the positions list, here the second one. The question is
        // answered with 0, "Ja", because m_answers is empty.
        w.METAdelete();
        QCOMPARE(m_questions.last(), QStringLiteral("Wollen Sie die Position\nNr T1\nwirklich definitiv löschen?"));
        QCOMPARE(w.metaListWidget()->numRows(), 1);
        // The row left is "a", so the delete hit the selected position and not simply the first
        // one with number T1.
        QCOMPARE(stored(f, "SELECT text FROM metatarife_2_vesk;"), QStringList{"a"});

        // Renaming to a number in use is refused; to a free one moves the positions.
        {
            // Row 1 is bundle 2 and number 1 belongs to the row above it, so accepting this would
            // leave two bundles with one number.
            DialogDriver driver({fillAndOk({{"Nummer", "1"}, {"Bezeichnung", "Zwei"}})});
            w.metaTitelOpen(1);
        }
        QVERIFY(f.notices.last().text.startsWith(QStringLiteral("Ein Metatarif mit der Nr. '1'")));
        {
            DialogDriver driver({fillAndOk({{"Nummer", "7"}, {"Bezeichnung", "Sieben"}})});
            w.metaTitelOpen(1);
        }
        QCOMPARE(stored(f, "SELECT nr,text FROM metatitel_vesk ORDER BY nr;"), (QStringList{"1|Eins", "7|Sieben"}));
        // The positions refer to their bundle by number only. If they kept the old number 2, the
        // renamed bundle would come up empty.
        QCOMPARE(stored(f, "SELECT metaNr FROM metatarife_2_vesk;"), QStringList{"7"});

        // A save the database refuses keeps the stored positions.
        QVERIFY(f.exec(QStringLiteral("praxis.db"), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON metatarife_2_vesk "
                                                                   "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;")));
        // The trigger refuses each insert into the positions table but lets deletes through. A
        // save that removed the old rows and wrote the new ones without undoing both on failure
        // would therefore lose the position here.
        titles->selectLine(1);
        QVERIFY(!w.METAsave());
        QCOMPARE(f.notices.last().text, QStringLiteral(" Speichern war nicht erfolgreich! "));
        // The row is still there under number 7 with its text, so the failed save left no
        // half-done state behind.
        QCOMPARE(stored(f, "SELECT metaNr,text FROM metatarife_2_vesk;"), QStringList{"7|a"});

        // Deleting the bundle deletes its positions; the one above becomes the open bundle.
        titles->setCurrentIndex(titles->model()->index(1, 2));
        // The trigger is still in place; it acts on inserts only and so does not hinder this
        // delete.
        w.metaTitelDelete();
        QCOMPARE(stored(f, "SELECT nr FROM metatitel_vesk;"), QStringList{"1"});
        // Read without a WHERE, so a position left behind under whatever number would show up.
        QVERIFY(stored(f, "SELECT metaNr FROM metatarife_2_vesk;").isEmpty());
        QCOMPARE(titles->numRows(), 1);
        QCOMPARE(w.windowTitle(), QStringLiteral("Metatarif (Nr 1) erstellen"));
    }

    // Another workstation changes the bundle's positions while this window shows it: deleting a
    // position here is refused by the bundle's number and deletes nothing, the other
    // workstation's position stays through this window's later saves, and after the bundle is
    // chosen again a delete shows exactly what is stored.
    void deleteOverPositionsChangedElsewhere_data()
    {
        QTest::addColumn<QString>("meanwhile");
        // This case changes the number of stored rows, from one to two.
        QTest::newRow("position added") << "added";
        // This case leaves one row with the same number T1 and changes only its count from 1 to 3.
        // Comparing the number of rows or the tariff numbers would not notice it.
        QTest::newRow("count changed") << "count";
    }
    void deleteOverPositionsChangedElsewhere()
    {
        QFETCH(QString, meanwhile);
        SampleFolder f;
        Values values;
        // Each tariff has its part: T1 is the stored position, T2 is added by the other window, T3
        // is what this window tries to add.
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"T1", "Eins", "", "10"}, {"T2", "Zwei", "", "20"}, {"T3", "Drei", "", "30"}}));
        QVERIFY(f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"1", "Eins"}}));
        QVERIFY(f.insertPractice(QStringLiteral("metatarife_2_vesk"),
                                 {"metaNr", "anz", "nr", "text", "bezif", "preis", "tpal", "tptl", "tpw_al", "tpw_tl",
                                  "mwst", "total", "liste"},
                                 {{"1", "1", "T1", "Eins", "", "10.00", "", "", "", "", "0", "10.00", "Talt"}}));
        METAwindow here(nullptr, QString(), "childMetaWspace");
        METAwindow other(nullptr, QString(), "childMetaWspace");
        // Both windows load the bundle before either changes it, so both start from the same
        // stored position, 1 x T1. That makes the view of one out of date as soon as the other
        // saves.
        for (METAwindow *w : {&here, &other}) {
            w->metaTitelListWidget()->selectLine(0);
            w->metaTitelshowItems(0, 0);
        }
        if (meanwhile == QLatin1String("added")) {
            other.tarifeListWidget()->setCurrentIndex(other.tarifeListWidget()->model()->index(1, 2));
            DialogDriver driver({fillAndOk({{"Anzahl", "1"}})});
            other.moveTarif();
        } else {
            // METAopen() edits the position in the given row; its new count is stored by the same
            // call, as the next read shows.
            DialogDriver driver({fillAndOk({{"Anzahl", "3"}})});
            other.METAopen(0);
        }
        // Taken after the other window has saved: "1|T1" and "1|T2" in the first case, "3|T1" in
        // the second. The refused steps below have to leave exactly this.
        const QStringList before = stored(f, "SELECT anz,nr FROM metatarife_2_vesk ORDER BY rowid;");
        QCOMPARE(before.size(), meanwhile == QLatin1String("added") ? 2 : 1);

        here.metaListWidget()->setCurrentIndex(here.metaListWidget()->model()->index(0, 2));
        here.METAdelete();
        QCOMPARE(stored(f, "SELECT anz,nr FROM metatarife_2_vesk ORDER BY rowid;"), before);
        // The notice has to say two things: that the positions of bundle 1 were changed in the
        // meantime, and that position T1 was not deleted.
        QVERIFY2(f.notices.last().text.contains(QStringLiteral("Metatarifs Nr 1 wurden inzwischen"))
                     && f.notices.last().text.contains(QStringLiteral("Die Position Nr T1 wurde nicht gelöscht.")),
                 qPrintable(f.notices.last().text));
        // The refused delete also leaves its row in the window, so the list does not suggest that
        // T1 is gone.
        QCOMPARE(here.metaListWidget()->numRows(), 1);
        // A later save of this window is refused as well: nothing of the other workstation is lost.
        here.tarifeListWidget()->setCurrentIndex(here.tarifeListWidget()->model()->index(2, 2));
        {
            DialogDriver driver({fillAndOk({{"Anzahl", "1"}})});
            // The first refusal must not make the window take over the new state quietly: if it
            // did, this addition of T3 would be saved from an old list and would overwrite the
            // other window's change.
            here.moveTarif();
        }
        QCOMPARE(stored(f, "SELECT anz,nr FROM metatarife_2_vesk ORDER BY rowid;"), before);

        // Chosen again, the window shows what is stored; a delete then keeps the rest and the
        // window shows and remembers exactly that.
        here.metaTitelshowItems(0, 0);
        // T3 from the refused save is gone from the list as well; with the changed count exactly
        // one row is shown.
        QCOMPARE(here.metaListWidget()->numRows(), before.size());
        here.metaListWidget()->setCurrentIndex(here.metaListWidget()->model()->index(0, 2));
        here.METAdelete();
        const QStringList left = stored(f, "SELECT anz,nr FROM metatarife_2_vesk ORDER BY rowid;");
        // Row 0 was deleted, so the rest is "1|T2" in the first case and nothing in the second.
        QCOMPARE(left, before.mid(1));
        QCOMPARE(here.metaListWidget()->numRows(), left.size());
        // The same tariff T3 as before. That it is stored now shows that the window remembers the
        // state after its own delete, since a stale one would be refused again.
        here.tarifeListWidget()->setCurrentIndex(here.tarifeListWidget()->model()->index(2, 2));
        {
            DialogDriver driver({fillAndOk({{"Anzahl", "1"}})});
            here.moveTarif();
        }
        // The new position comes last: "1|T2", "1|T3" in the first case and "1|T3" alone in the
        // second.
        QCOMPARE(stored(f, "SELECT anz,nr FROM metatarife_2_vesk ORDER BY rowid;"), left + QStringList{"1|T3"});
    }

    // A bundle deleted on another workstation while this window shows it: adding a position is
    // refused by the bundle's number and nothing is stored under no bundle.
    void saveIntoBundleDeletedElsewhereRefused()
    {
        SampleFolder f;
        Values values;
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"}, {{"T1", "Eins", "", "10"}}));
        // Bundle 2 has no positions. After its deletion the stored positions are as empty as those
        // in the window, so comparing positions finds no difference and only a look at the title
        // tells that the bundle is gone.
        QVERIFY(f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"1", "Eins"}, {"2", "Neu"}}));
        METAwindow here(nullptr, QString(), "childMetaWspace");
        METAwindow other(nullptr, QString(), "childMetaWspace");
        for (METAwindow *w : {&here, &other}) {
            w->metaTitelListWidget()->selectLine(1);
            w->metaTitelshowItems(1, 0);
        }
        // The delete takes the current row of the title list, so bundle 2 is made current in the
        // other window first.
        other.metaTitelListWidget()->setCurrentIndex(other.metaTitelListWidget()->model()->index(1, 2));
        other.metaTitelDelete();
        QCOMPARE(stored(f, "SELECT nr FROM metatitel_vesk;"), QStringList{"1"});

        here.tarifeListWidget()->setCurrentIndex(here.tarifeListWidget()->model()->index(0, 2));
        {
            DialogDriver driver({fillAndOk({{"Anzahl", "1"}})});
            here.moveTarif();
        }
        // Read without a WHERE on the bundle, so a position stored under number 2 or under an
        // empty number would be found too.
        QVERIFY(stored(f, "SELECT metaNr,nr FROM metatarife_2_vesk;").isEmpty());
        QVERIFY2(f.notices.last().text.startsWith(QStringLiteral(" Der Metatarif Nr 2 wurde inzwischen")),
                 qPrintable(f.notices.last().text));
    }

    // The title list shows "2 | Knie"; another workstation then corrects its name, or deletes it
    // and makes a new bundle 2 "Schulter" with its own position, or only deletes it. Renaming or
    // deleting the listed row here changes nothing, names the bundle and what is stored now, and
    // the row shows what is stored.
    void titleChangedElsewhereRefused_data()
    {
        // The values streamed into each row further down must keep the order of these columns.
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QStringList>("titlesAfter");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("rowsListed");
        // The number stays 2 and only the name differs, so a check by number alone would find the
        // bundle and let the rename go ahead.
        const QString corrected = QStringLiteral("UPDATE metatitel_vesk SET text = 'Knie arthroskopisch' WHERE nr = '2';");
        // Gives the state a deleted and newly made bundle 2 would have: another name and one other
        // position, 3 x 20.00 = 60.00. Renaming or deleting by the number would here hit a bundle
        // the user has not seen.
        const QString remade = QStringLiteral(
            "DELETE FROM metatarife_2_vesk WHERE metaNr = '2'; UPDATE metatitel_vesk SET text = 'Schulter' WHERE nr = '2'; "
            "INSERT INTO metatarife_2_vesk (metaNr,anz,nr,text,bezif,preis,tpal,tptl,tpw_al,tpw_tl,mwst,total,liste) "
            "VALUES ('2','3','T2','Zeugnis','','20.00','','','','','0','60.00','Talt');");
        const QString gone = QStringLiteral("DELETE FROM metatitel_vesk WHERE nr = '2'; DELETE FROM metatarife_2_vesk WHERE metaNr = '2';");
        // The name the window still lists is fixed in the text; %1 takes the name stored now,
        // which differs from row to row.
        const QString changedTo = QStringLiteral(
            " Der Metatarif Nr 2 'Knie' wurde inzwischen in einem anderen Fenster oder an einem anderen Arbeitsplatz "
            "geändert; gespeichert ist jetzt '%1'.");
        const QString deleted = QStringLiteral(
            " Der Metatarif Nr 2 'Knie' wurde inzwischen in einem anderen Fenster oder an einem anderen Arbeitsplatz "
            "gelöscht.");
        QTest::newRow("number changed over a corrected name")
            << corrected << true << QStringList{"1|Eins", "2|Knie arthroskopisch"} << changedTo.arg("Knie arthroskopisch") << 2;
        QTest::newRow("rename over a bundle made anew")
            << remade << true << QStringList{"1|Eins", "2|Schulter"} << changedTo.arg("Schulter") << 2;
        QTest::newRow("delete over a bundle made anew")
            << remade << false << QStringList{"1|Eins", "2|Schulter"} << changedTo.arg("Schulter") << 2;
        // With nothing stored under number 2 there is no new name to give, and the line has to
        // leave the title list, so one row remains.
        QTest::newRow("rename over a deleted bundle") << gone << true << QStringList{"1|Eins"} << deleted << 1;
        QTest::newRow("delete over a deleted bundle") << gone << false << QStringList{"1|Eins"} << deleted << 1;
    }
    void titleChangedElsewhereRefused()
    {
        QFETCH(QString, elsewhere);
        QFETCH(bool, rename);
        QFETCH(QStringList, titlesAfter);
        QFETCH(QString, notice);
        QFETCH(int, rowsListed);
        SampleFolder f;
        Values values;
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"T1", "Bericht", "", "10"}, {"T2", "Zeugnis", "", "20"}}));
        QVERIFY(f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"1", "Eins"}, {"2", "Knie"}}));
        QVERIFY(f.insertPractice(QStringLiteral("metatarife_2_vesk"),
                                 {"metaNr", "anz", "nr", "text", "bezif", "preis", "tpal", "tptl", "tpw_al", "tpw_tl",
                                  "mwst", "total", "liste"},
                                 {{"2", "1", "T1", "Bericht", "", "10.00", "", "", "", "", "0", "10.00", "Talt"}}));
        METAwindow w(nullptr, QString(), "childMetaWspace");
        PDataList *titles = w.metaTitelListWidget();
        titles->selectLine(1);
        w.metaTitelshowItems(1, 0);
        const QString positionsSql = QStringLiteral("SELECT metaNr,anz,nr FROM metatarife_2_vesk ORDER BY rowid;");
        // Runs the statements one at a time and gives each its semicolon back; the empty piece
        // after the last one is skipped. The split does not know about quotes, so no text in these
        // statements may contain a semicolon.
        for (const QString &statement : elsewhere.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            QVERIFY(f.exec(QStringLiteral("praxis.db"), statement + QLatin1Char(';')));
        // Read after the change elsewhere, so it holds what that workstation stored: for the
        // bundle made anew "2|3|T2", for the deleted one nothing.
        const QStringList positionsBefore = stored(f, positionsSql);

        if (rename) {
            // Number 9 is free, so a refusal cannot come from the check for a number in use, only
            // from the changed title.
            DialogDriver driver({fillAndOk({{"Nummer", "9"}, {"Bezeichnung", "Knie neu"}})});
            w.metaTitelOpen(1);
            // The dialog was opened and filled in, so the rename was refused after OK and not
            // before the user could type.
            QCOMPARE(driver.pending(), 0);
        } else {
            titles->setCurrentIndex(titles->model()->index(1, 2));
            w.metaTitelDelete();
        }
        QCOMPARE(stored(f, "SELECT nr,text FROM metatitel_vesk ORDER BY nr;"), titlesAfter);
        QCOMPARE(stored(f, positionsSql), positionsBefore);
        QVERIFY2(f.notices.last().text.startsWith(notice), qPrintable(f.notices.last().text));
        // A refusal must not be followed by a message of success, and this looks at the last
        // notice.
        QVERIFY(!f.notices.last().text.contains(QStringLiteral("erfolgreich")));
        QCOMPARE(titles->numRows(), rowsListed);
        // Splitting "2|Schulter" gives the two cells of the title row, number and name, so the
        // comparison covers both.
        if (rowsListed == 2)
            QCOMPARE(rowOf(titles, 1), titlesAfter.value(1).split(QLatin1Char('|')));
    }

    // Bundle 2's corrected count is kept after a save refused over a change elsewhere; a click on
    // bundle 1 is answered "Abbrechen", and bundle 1 is then renamed or deleted through the title
    // list: the kept count stays shown and unsaved, with bundle 2 chosen.
    void keptPositionsStayWhenAnotherBundleChanges_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("rename of another bundle") << true;
        QTest::newRow("delete of another bundle") << false;
    }
    void keptPositionsStayWhenAnotherBundleChanges()
    {
        QFETCH(bool, rename);
        SampleFolder f;
        Values values;
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"T1", "Bericht", "", "10"}, {"T2", "Zeugnis", "", "20"}}));
        QVERIFY(f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"1", "Eins"}, {"2", "Knie"}}));
        // Both bundles have a position, so loading the wrong one would show T2 with count 1 in
        // place of T1 with count 3.
        QVERIFY(f.insertPractice(QStringLiteral("metatarife_2_vesk"),
                                 {"metaNr", "anz", "nr", "text", "bezif", "preis", "tpal", "tptl", "tpw_al", "tpw_tl",
                                  "mwst", "total", "liste"},
                                 {{"2", "1", "T1", "Bericht", "", "10.00", "", "", "", "", "0", "10.00", "Talt"},
                                  {"1", "1", "T2", "Zeugnis", "", "20.00", "", "", "", "", "0", "20.00", "Talt"}}));
        METAwindow w(nullptr, QString(), "childMetaWspace");
        PDataList *titles = w.metaTitelListWidget();
        titles->selectLine(1);
        w.metaTitelshowItems(1, 0);
        // Written straight into the table after the window has loaded bundle 2, which makes the
        // window's next save one over a change elsewhere.
        QVERIFY(f.exec(QStringLiteral("praxis.db"),
                       QStringLiteral("INSERT INTO metatarife_2_vesk (metaNr,anz,nr,text,bezif,preis,tpal,tptl,tpw_al,"
                                      "tpw_tl,mwst,total,liste) VALUES ('2','1','T2','Zeugnis','','20.00','','','','',"
                                      "'0','20.00','Talt');")));
        w.metaListWidget()->setCurrentIndex(w.metaListWidget()->model()->index(0, 2));
        {
            DialogDriver driver({fillAndOk({{"Anzahl", "3"}})});
            // The new count 3 is refused by the database side but kept in the window, unlike a
            // change that was saved. From here on the window holds work that exists nowhere else.
            w.METAopen(0);
        }
        QVERIFY(w.hasUnsavedWork());
        QVERIFY(f.notices.last().text.contains(QStringLiteral("sie bleiben in diesem Fenster")));

        // Only the next question gets this answer; a later one, such as that before a delete,
        // falls back to 0, "Ja".
        m_answers = {2}; // "Abbrechen"
        // Stands for the click on bundle 1. Unlike the direct call of metaTitelshowItems(), it is
        // expected to ask before the unsaved positions give way.
        w.metaTitelChosen(0, 0);
        QCOMPARE(m_questions.size(), 1);
        if (rename) {
            // Only the name is filled in; the number field keeps the 1 the dialog shows.
            DialogDriver driver({fillAndOk({{"Bezeichnung", "Eins korrigiert"}})});
            w.metaTitelOpen(0);
            QCOMPARE(stored(f, "SELECT nr,text FROM metatitel_vesk ORDER BY nr;"),
                     (QStringList{"1|Eins korrigiert", "2|Knie"}));
        } else {
            // The context menu of bundle 1's row, which does not choose it.
            {
                // Makes row 0 current without the list sending its signals, so the move is not
                // taken as choosing bundle 1. The scope ends before the delete, which runs with
                // signals on again.
                const QSignalBlocker blocker(titles);
                titles->setCurrentIndex(titles->model()->index(0, 2));
            }
            w.metaTitelDelete();
            QCOMPARE(stored(f, "SELECT nr,text FROM metatitel_vesk ORDER BY nr;"), QStringList{"2|Knie"});
        }
        QVERIFY(w.hasUnsavedWork());
        // One row and not two: the T2 stored from elsewhere has not been loaded over the kept
        // position.
        QCOMPARE(w.metaListWidget()->numRows(), 1);
        QCOMPARE(w.metaListWidget()->cellText(0, 0), QStringLiteral("3"));
        // Deleting bundle 1 moves bundle 2 up from row 1 to row 0; after a rename it stays in row
        // 1.
        const int chosen = rename ? 1 : 0;
        QCOMPARE(titles->currentRow(), chosen);
        // The row index alone would not prove which bundle is chosen, so its number is checked as
        // well.
        QCOMPARE(titles->cellText(chosen, 0).trimmed(), QStringLiteral("2"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Metatarif (Nr 2) erstellen"));
    }

    // A stored position the catalogues do not know is shown as stored, and saving the bundle
    // keeps it with its amount.
    void unknownPositionKeptWhenSaved_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("list");
        QTest::newRow("medicament") << "9999999"
                                    << "Medi";
        QTest::newRow("tarmed") << "99.9999"
                                << "TarM";
    }
    void unknownPositionKeptWhenSaved()
    {
        QFETCH(QString, number);
        QFETCH(QString, list);
        SampleFolder f;
        Values values;
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"T1", "Bericht", "", "10"}}));
        QVERIFY(
            f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"1", "Eins"}}));
        // T1 is in the tariff table and the second position is in none of the tables filled here.
        // Its total fits its price, 2 x 25.00 = 50.00, so both can be compared after the save.
        QVERIFY(f.insertPractice(
            QStringLiteral("metatarife_2_vesk"),
            {"metaNr", "anz", "nr", "text", "bezif", "preis", "tpal", "tptl", "tpw_al", "tpw_tl",
             "mwst", "total", "liste"},
            {{"1", "1", "T1", "Bericht", "", "10.00", "", "", "1.00", "1.00", "0", "10.00", "Talt"},
             {"1", "2", number, "Alte Position", "", "25.00", "", "", "1.00", "1.00", "0", "50.00",
              list}}));
        // The number is put into the statement as it is, which works for the two data rows because
        // neither holds an apostrophe.
        const QString sql
            = "SELECT anz,nr,text,preis,total,liste FROM metatarife_2_vesk WHERE nr = '" + number
              + "';";
        const QStringList before = stored(f, sql);
        // Makes sure the query finds the row; otherwise the comparison after the save could pass
        // with two empty results.
        QCOMPARE(before.size(), 1);
        METAwindow w(nullptr, QString(), "childMetaWspace");
        w.metaTitelListWidget()->selectLine(0);
        w.metaTitelshowItems(0, 0);
        QCOMPARE(w.metaListWidget()->numRows(), 2);
        // The name "Alte Position" can only come from the stored row, as no catalogue could supply
        // it.
        QCOMPARE(rowOf(w.metaListWidget(), 1).mid(0, 3),
                 (QStringList{"2", number, "Alte Position"}));
        QVERIFY(w.METAsave());
        QCOMPARE(stored(f, sql), before);
        // Neither position was lost by the save and neither was written twice.
        QCOMPARE(stored(f, "SELECT nr FROM metatarife_2_vesk;").size(), 2);
    }

    // A count of four digits is kept whole, and "1,5" is refused as no whole count (not read as 15).
    void countsAreNeverCut()
    {
        SampleFolder f;
        Values values;
        QVERIFY(
            f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"1", "Eins"}}));
        METAwindow w(nullptr, QString(), "childMetaWspace");
        w.metaTitelListWidget()->selectLine(0);
        w.metaTitelshowItems(0, 0);
        // The entry is made by hand and belongs to no tree; moveLabor() gets it by pointer, and it
        // lives on this stack frame beyond the call.
        QTreeWidgetItem analysis(QStringList{"1356.00", "Glukose", "9.5", "", ""});
        {
            // The second step is reached only if "1,5" is refused and the dialog comes back.
            // Dropping the comma would store 15, and a field cut to three digits would store 100.
            DialogDriver driver({fillAndOk({{"Anzahl", "1,5"}}), fillAndOk({{"Anzahl", "1000"}})});
            w.moveLabor(&analysis, QString());
        }
        QCOMPARE(stored(f, "SELECT anz,nr FROM metatarife_2_vesk;"), QStringList{"1000|1356.00"});
    }

    // Amounts above 10,000 francs keep their cents when added and when the bundle is opened again;
    // an own tariff stored with a blank after its number stays in the bundle.
    void largeAmountsAndOwnTariffNumbers()
    {
        SampleFolder f;
        Values values;
        // With a point value of 1.00 the 4321.55 points of T8 cost as much as the 4321.55 francs
        // of T9, so both ways of pricing must end in the same total.
        billingValues[int(BillingValue::OwnTariffTaxPoint)] = QStringLiteral("1.00");
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("2.5");
        billingValues[int(BillingValue::VatMedicaments)] = QStringLiteral("2.5");
        QVERIFY(f.insertPractice(
            QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
            {{"T8", "Punkte", "4321.55", ""}, {"T9 ", "Gutachten", "", "4321.55"}}));
        QVERIFY(
            f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"1", "Eins"}}));
        METAwindow w(nullptr, QString(), "childMetaWspace");
        w.metaTitelListWidget()->selectLine(0);
        w.metaTitelshowItems(0, 0);
        // T9 is added before T8, which gives the stored order the next checks rely on.
        for (int r : {1, 0}) {
            w.tarifeListWidget()->setCurrentIndex(w.tarifeListWidget()->model()->index(r, 2));
            DialogDriver driver({fillAndOk({{"Anzahl", "3"}})});
            w.moveTarif();
        }
        QTreeWidgetItem medicament(
            QStringList{"Teuer", "X", "4321.55", "12345678", "", "", "", ""});
        {
            DialogDriver driver({fillAndOk({{"Anzahl", "3"}})});
            w.moveMedi(&medicament, QString());
        }
        // 3 x 4321.55 = 12964.65, with 2.5 % VAT 13288.76625, rounded to 13288.77. Text with six
        // significant digits would read 13288.8 and lose the cents. T9 is stored without its blank
        // although the catalogue row has one.
        QCOMPARE(stored(f, "SELECT nr,total FROM metatarife_2_vesk ORDER BY rowid;"),
                 (QStringList{"T9|13288.77", "T8|13288.77", "12345678|13288.77"}));
        // The sum is built from the rounded totals: 3 x 13288.77 = 39866.31.
        QVERIFY2(w.totalText().contains(QStringLiteral("39866.31")), qPrintable(w.totalText()));

        // Opened again: both own tariffs are there with the same totals (3 x 4321.55 + 2.5 % VAT).
        METAwindow again(nullptr, QString(), "childMetaWspace");
        again.metaTitelListWidget()->selectLine(0);
        again.metaTitelshowItems(0, 0);
        PDataList *positions = again.metaListWidget();
        // The stored number is "T9" and the catalogue has "T9 ", so the position is found again
        // only if blanks are left out of the comparison.
        QCOMPARE(positions->numRows(), 3);
        QCOMPARE(rowOf(positions, 0).mid(0, 2), (QStringList{"3", "T9"}));
        QCOMPARE(rowOf(positions, 0).value(9), QStringLiteral("13288.77"));
        QCOMPARE(rowOf(positions, 1).value(9), QStringLiteral("13288.77"));
        // This sum covers the two own tariffs, 2 x 13288.77 = 26577.54.
        QVERIFY2(again.totalText().contains(QStringLiteral("26577.54")),
                 qPrintable(again.totalText()));

        // The next addition saves the bundle: the own tariff with the blank is kept.
        QTreeWidgetItem analysis(QStringList{"1356.00", "Glukose", "9.5", "", ""});
        {
            DialogDriver driver({fillAndOk({{"Anzahl", "1"}})});
            again.moveLabor(&analysis, QString());
        }
        // The save goes out from what the reopened window holds, so a position dropped while
        // loading would be missing here for good.
        QCOMPARE(stored(f, "SELECT nr FROM metatarife_2_vesk ORDER BY rowid;"),
                 (QStringList{"T9", "T8", "12345678", "1356.00"}));
    }

    // Bundle numbers with blanks from older versions: shown, renamed and deleted with all their
    // positions; a number typed with blanks is stored without them and inherits nothing.
    void bundleNumbersWithBlanks()
    {
        SampleFolder f;
        Values values;
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"T1", "Bericht", "", "10"}}));
        QVERIFY(
            f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"5 ", "Fünf"}}));
        // The two positions are stored under "5 " and "5", and the second has a blank in its own
        // number too. An exact comparison with the title's "5 " would find only the first.
        QVERIFY(f.insertPractice(
            QStringLiteral("metatarife_2_vesk"),
            {"metaNr", "anz", "nr", "text", "bezif", "preis", "tpal", "tptl", "tpw_al", "tpw_tl",
             "mwst", "total", "liste"},
            {{"5 ", "1", "T1", "a", "", "10.00", "", "", "", "", "0", "10.00", "Talt"},
             {"5", "2", "T1 ", "b", "", "10.00", "", "", "", "", "0", "20.00", "Talt"}}));
        METAwindow w(nullptr, QString(), "childMetaWspace");
        PDataList *titles = w.metaTitelListWidget();
        titles->selectLine(0);
        w.metaTitelshowItems(0, 0);
        QCOMPARE(w.metaListWidget()->numRows(), 2);

        {
            // The old number has a blank in the table and the new one is typed with blanks, so the
            // rename has to find the one and trim the other.
            DialogDriver driver({fillAndOk({{"Nummer", " 6 "}, {"Bezeichnung", "Sechs"}})});
            w.metaTitelOpen(0);
        }
        QCOMPARE(stored(f, "SELECT nr,text FROM metatitel_vesk;"), QStringList{"6|Sechs"});
        // Both spellings were moved to the new number; a position left under "5" would belong to
        // no bundle.
        QCOMPARE(stored(f, "SELECT metaNr FROM metatarife_2_vesk;"), (QStringList{"6", "6"}));
        QCOMPARE(w.metaListWidget()->numRows(), 2);

        // One position deleted by its shown (trimmed) number.
        w.metaListWidget()->setCurrentIndex(w.metaListWidget()->model()->index(1, 2));
        w.METAdelete();
        // Once trimmed, both positions show as T1, yet only the selected one with text "b" goes.
        QCOMPARE(stored(f, "SELECT text FROM metatarife_2_vesk;"), QStringList{"a"});

        titles->setCurrentIndex(titles->model()->index(0, 2));
        w.metaTitelDelete();
        QVERIFY(stored(f, "SELECT nr FROM metatitel_vesk;").isEmpty());
        QVERIFY(stored(f, "SELECT metaNr FROM metatarife_2_vesk;").isEmpty());

        {
            // Number 6 is used again on purpose: rows left over from the deleted bundle would turn
            // up as positions of the new one.
            DialogDriver driver({fillAndOk({{"Nummer", " 6 "}, {"Bezeichnung", " Neu "}})});
            w.metaTitelNew();
        }
        QCOMPARE(stored(f, "SELECT nr,text FROM metatitel_vesk;"), QStringList{"6|Neu"});
        QCOMPARE(titles->cellText(0, 0), QStringLiteral("6"));
        w.metaTitelshowItems(0, 0);
        QCOMPARE(w.metaListWidget()->numRows(), 0);

        // A rename that finds no stored bundle changes nothing, names it and drops its row.
        QVERIFY(f.exec(QStringLiteral("praxis.db"), QStringLiteral("DELETE FROM metatitel_vesk;")));
        {
            DialogDriver driver({fillAndOk({{"Nummer", "7"}, {"Bezeichnung", "Sieben"}})});
            w.metaTitelOpen(0);
        }
        // The notice gives number and name as the window still lists them, since the table no
        // longer holds either.
        QVERIFY2(f.notices.last().text.startsWith(QStringLiteral(" Der Metatarif Nr 6 'Neu' wurde inzwischen")),
                 qPrintable(f.notices.last().text));
        QVERIFY(stored(f, "SELECT nr FROM metatitel_vesk;").isEmpty());
        QCOMPARE(titles->numRows(), 0);
    }

    // The four catalogue trees add their entry through the same dialog: a count of 0 is asked
    // again with a hint, a cancelled dialog adds nothing, the row is priced from the entry and the
    // same entry a second time is refused with its notice.
    void catalogueEntriesAdded_data()
    {
        // Picks the method from the adders array in the test, so the numbers 0 to 3 must follow
        // its order.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("badCount");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("duplicate");

        // Shared by the three lists that accept whole counts only; medicaments allow fractions and
        // have a hint of their own.
        const QString whole = QStringLiteral("Bitte geben Sie eine korrekte Anzahl (1, 2,...) ein!");
        // 2 x 9.5 = 19.00. The points stand in cell 5 with the factor 1.000 in cell 7, and the
        // price cell stays empty.
        QTest::newRow("laboratory") << 0 << QStringList{"1356.00", "Glukose", "9.5", "", ""}
                                    << "Laboranalyse hinzufügen (1356.00)" << "0" << whole << "2"
                                    << QStringList{"2", "1356.00", "Glukose", "", "", "9.50",
                                                   "", "1.000", "0", "19.00", "Lab"}
                                    << "Die Analyse (Glukose)";
        QTest::newRow("physio") << 1 << QStringList{"7301", "Sitzung", "48", "", ""}
                                << "Physio-Position hinzufügen (7301)" << "0" << whole << "1"
                                << QStringList{"1", "7301", "Sitzung", "", "", "48.00",
                                               "", "1.000", "0", "48.00", "Phy"}
                                << "Die Physio-Position (Sitzung)";
        // The name is put together from three columns as "Binde: 5 Stk", and the price "3,20" is
        // read with its comma: 2 x 3.20 = 6.40.
        QTest::newRow("material") << 2 << QStringList{"99.12.01", "Binde", "5", "Stk", "3,20"}
                                  << "Material hinzufügen (Nr 99.12.01)" << "0" << whole << "2"
                                  << QStringList{"2", "99.12.01", "Binde: 5 Stk", "", "3.20",
                                                 "", "", "", "0", "6.40", "MiGe"}
                                  << "Das Mittel (Binde: 5 Stk)";
        // The count 1.5 is valid here: 1.5 x 4.10 = 6.15. The refused count is "0.00", since a
        // check for the text "0" alone would let it through.
        QTest::newRow("medicament") << 3 << QStringList{"Aspirin", "ASS", "4.10", "55555", "", "", "", "123"}
                                    << "Medikament hinzufügen (Aspirin)" << "0.00"
                                    << QStringLiteral("Bitte geben Sie eine korrekte Anzahl ein!") << "1.5"
                                    << QStringList{"1.5", "55555", "Aspirin", "", "4.10",
                                                   "", "", "", "0", "6.15", "Medi"}
                                    << "Das Medikament (Aspirin)";
    }

    void catalogueEntriesAdded()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, texts);
        QFETCH(QString, title);
        QFETCH(QString, badCount);
        QFETCH(QString, hint);
        QFETCH(QString, count);
        QFETCH(QStringList, row);
        QFETCH(QString, duplicate);

        SampleFolder f;
        Values values;
        QVERIFY(f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"1", "Eins"}}));
        // A static can be used in the hook without a capture. It outlives the data row, so it is
        // emptied before each one.
        static QStringList statuses;
        statuses.clear();
        METAwindow::setBusyHooks(nullptr, [](const QString &text) { statuses << text; });
        METAwindow w(nullptr, QString(), "childMetaWspace");
        w.metaTitelListWidget()->selectLine(0);
        w.metaTitelshowItems(0, 0);
        PDataList *positions = w.metaListWidget();

        QTreeWidgetItem item(texts);
        using Slot = void (METAwindow::*)(QTreeWidgetItem *, QString);
        // The four methods share one signature, which lets a single test body call them through a
        // member pointer.
        const Slot adders[] = {&METAwindow::moveLabor, &METAwindow::movePhysio, &METAwindow::moveMaterial,
                              &METAwindow::moveMedi};
        const Slot add = adders[kind];
        // Handed to fillAndOk() to check each dialog's title. A failing QCOMPARE returns only from
        // this lambda; the test is marked as failed but runs on.
        auto titled = [title](dialogInput *d) { QCOMPARE(d->windowTitle(), title); };

        {
            // Presses Cancel instead of filling in a count. That no step is pending afterwards
            // shows that the dialog did open.
            DialogDriver driver({[](QWidget *d) {
                QTest::mouseClick(qobject_cast<dialogInput *>(d)->buttonCancel, Qt::LeftButton);
            }});
            (w.*add)(&item, QString());
            QCOMPARE(driver.pending(), 0);
        }
        QCOMPARE(positions->numRows(), 0);
        {
            // Two dialogs for one call: the bad count brings the dialog back, and the valid one
            // ends it. The title is checked both times.
            DialogDriver driver({fillAndOk({{"Anzahl", badCount}}, titled), fillAndOk({{"Anzahl", count}}, titled)});
            (w.*add)(&item, QString());
            QCOMPARE(driver.pending(), 0);
        }
        // Exactly one hint in the whole run so far, so the cancelled dialog gave none.
        QCOMPARE(statuses, QStringList{hint});
        QCOMPARE(positions->numRows(), 1);
        QCOMPARE(rowOf(positions, 0), row);
        // The position is already stored under the open bundle 1 without a separate save.
        QCOMPARE(stored(f, "SELECT metaNr,nr FROM metatarife_2_vesk;"), QStringList{"1|" + row.value(1)});

        {
            // The driver is ready in case a dialog opens; its pending steps are not checked, so
            // the test leaves open whether the refusal comes before or after the count is asked.
            DialogDriver driver({fillAndOk({{"Anzahl", count}})});
            (w.*add)(&item, QString());
        }
        QCOMPARE(positions->numRows(), 1);
        QVERIFY2(f.notices.last().text.startsWith(duplicate + QStringLiteral(" \nist bereits erfasst!")),
                 qPrintable(f.notices.last().text));
        // The hook is static to the class and would otherwise go on collecting texts from windows
        // of later tests.
        METAwindow::setBusyHooks(nullptr, nullptr);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the code moc generates for it has to be
// included after the definition.
VESK_TEST(TstMetatariffEditor)
#include "tst_metatariffeditor.moc"
