// The editor of the own medicaments on a real tariff database: what it shows, what its save
// button stores, a backup added back, and deleting them all.
#include "dialoglist.h"
#include "listboxes.h"
#include "ownmedicamenteditor.h"
#include "pbutton.h"
#include "plistedit.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "testregistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace {

// Reads back what the editor stored, one row of eight texts per medicament, in the column order of
// the editor's list (name, substance, pharmacode, Swissmedic number, price, manufacturer, from,
// to). An empty result also stands for a database that did not open, so tests that expect rows
// compare their number or content.
QList<QStringList> storedOwn(const SampleFolder &f)
{
    // Opened anew on each call, so the rows come from the database file and not from the state of
    // an editor.
    PSQLiteDatabase d(f.file(QStringLiteral("tariffs/tariffs.db")));
    if (!d.open())
        return {};
    // The order by rowid lets the tests address a row by its position and compare whole lists.
    d.exec(QStringLiteral(
        "SELECT BEZ_D,SUBSTANZ,PHARMACODE,SM_NR,PREIS,HERSTELLER,DAT_VON,DAT_BIS FROM MEDIKAMENTE "
        "WHERE GRUPPE = 'Eigene' ORDER BY rowid;"));
    const QList<QStringList> rows = d.rows();
    d.close();
    return rows;
}

// Presses a button found by its object name, which here is the German label text: renaming the
// object breaks the lookup. QVERIFY leaves only this helper when the button is missing; the
// failure is recorded, but the calling test runs on.
void click(OwnMedicamentEditor &e, const QString &button)
{
    auto *b = e.findChild<PButton *>(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

// The editor is given no path, so each test sets up its SampleFolder first and fills the tables
// before an editor is constructed, which loads its list at once. What a save did is then judged
// from two sides: storedOwn() for the database, f.notices for the message shown.
class TstOwnMedicamentEditor : public QObject
{
    Q_OBJECT

private slots:
    void showsAndSavesTheList()
    {
        SampleFolder f;
        QVERIFY(
            f.insert(QStringLiteral("tariffs/tariffs.db"), QStringLiteral("MEDIKAMENTE"),
                     {"BEZ_D", "PHARMACODE", "PREIS", "HERSTELLER", "DAT_VON", "DAT_BIS", "GRUPPE"},
                     {{"Alt1", "1", "1.00", "", "20000101", "99999999", "Eigene"},
                      {"Alt2", "2", "2.00", "", "20000101", "99999999", "Eigene"},
                      {"Alt3", "3", "3.00", "", "20000101", "20201231", "Eigene"}}));
        OwnMedicamentEditor editor;
        PListEdit *list = editor.list();
        QCOMPARE(list->numRows(), 3);
        QCOMPARE(list->cellValue(0, 7), QString()); // the open end is shown empty
        // cellText() gives the date as displayed, cellValue() the raw form: 20201231 reads
        // 31.12.2020 here, while the backup test gets 20301231 through cellValue().
        QCOMPARE(list->cellText(2, 7), QStringLiteral("31.12.2020"));

        // One valid row in place of the three stored: exactly it remains.
        list->removeAllLines();
        // Each field tests one conversion of the save: the apostrophe must survive the SQL, the
        // price 12 becomes 12.00, the comma in the manufacturer becomes a full stop, and the empty
        // dates become 20000101 and 99999999.
        list->addLine({"Salbe O'Brien", "Zink", "1234567", "", "12", "Müller, Basel", "", ""});
        // A row with nothing but a manufacturer is left out without an error; the message below
        // speaks of one medicament.
        list->addLine({"", "", "", "", "", "nur Hersteller", "", ""});
        click(editor, QStringLiteral("In Datenbank speichern"));
        QCOMPARE(storedOwn(f), (QList<QStringList>{{"Salbe O'Brien", "Zink", "1234567", "", "12.00",
                                                    "Müller. Basel", "20000101", "99999999"}}));
        QCOMPARE(f.notices.last().text,
                 QStringLiteral(" Speichern von einem Medikament war erfolgreich. "));

        // A refused row: message, nothing changed.
        list->addLine({"Tropfen", "", "", "55", "1.234", "", "", ""});
        click(editor, QStringLiteral("In Datenbank speichern"));
        QCOMPARE(f.notices.last().caption, QStringLiteral("Fehler in der Liste"));
        QCOMPARE(storedOwn(f).size(), 1);
    }

    void backupAddedBackIsStoredOnce()
    {
        SampleFolder f;
        OwnMedicamentEditor editor;
        PListEdit *list = editor.list();
        // Without a name this row could lose its first, empty field on the way through the file;
        // the check on "Zink" below depends on it.
        list->addLine({"", "Zink", "", "77", "3.00", "Genf", "20100101", ""});
        list->addLine({"Salbe", "", "123", "", "5.50", "", "20100101", "20301231"});
        // Nothing has been saved yet: the backup is made from the rows in the list, not from the
        // database.
        const QString backup = editor.writeBackup();
        QVERIFY(backup.startsWith(f.file(QStringLiteral("medi_backup/"))));
        QVERIFY(editor.addRowsFromFile(backup));
        // Adding appends: two rows typed plus the same two from the file, with duplicates left in
        // the list until the save.
        QCOMPARE(list->numRows(), 4);
        // Another file is refused with a word, not in silence.
        QVERIFY(f.write(QStringLiteral("medi_backup/andere.txt"), "Name;Preis\r\nSalbe;1.00"));
        const int notices = f.notices.size();
        QVERIFY(!editor.addRowsFromFile(f.file(QStringLiteral("medi_backup/andere.txt"))));
        QCOMPARE(f.notices.size(), notices + 1);
        QVERIFY(f.notices.last().text.contains(QStringLiteral("Es wurde nichts hinzugefügt")));
        QCOMPARE(list->numRows(), 4);
        QCOMPARE(list->cellValue(2, 1), QStringLiteral("Zink")); // no column shifted
        QCOMPARE(list->cellValue(3, 7), QStringLiteral("20301231"));
        // setText() counts columns differently from cellValue(): 2 is the name here, which
        // cellValue() reads as 0. Rows 0 and 2 are the nameless row and its copy; the same name
        // keeps them identical.
        list->setText(0, 2, QStringLiteral("Gel"));
        list->setText(2, 2, QStringLiteral("Gel"));
        click(editor, QStringLiteral("In Datenbank speichern"));
        // Four rows in the list, two stored: identical ones are written once. On the way 77 is
        // padded to 00000077 and the empty end becomes 99999999.
        QCOMPARE(
            storedOwn(f),
            (QList<QStringList>{{"Gel", "Zink", "", "00000077", "3.00", "Genf", "20100101",
                                 "99999999"},
                                {"Salbe", "", "123", "", "5.50", "", "20100101", "20301231"}}));
        QCOMPARE(f.notices.last().text,
                 QStringLiteral(" Speichern von 2 Medikamenten war erfolgreich. "));
    }

    void takeFromFederalList()
    {
        SampleFolder f;
        QVERIFY(f.exec(QStringLiteral("tariffs/tariffs.db"),
                       QStringLiteral("DELETE FROM MEDIKAMENTE;")));
        // Both rows carry a group other than "Eigene", which makes them entries of the federal
        // list. As of its last day, 20011231, "Alt" has expired (20001231) and only "Neu" is
        // offered, so row 0 of the chooser is "Neu".
        QVERIFY(
            f.insert(QStringLiteral("tariffs/tariffs.db"), QStringLiteral("MEDIKAMENTE"),
                     {"BEZ_D", "SUBSTANZ", "PHARMACODE", "SM_NR", "PREIS", "HERSTELLER", "DAT_VON",
                      "DAT_BIS", "GRUPPE"},
                     {{"Alt", "A", "1", "11", "1.00", "H1", "20000101", "20001231", "01.01.10"},
                      {"Neu", "N", "2", "22", "2.50", "H2", "20010101", "20011231", "01.01.10"}}));
        OwnMedicamentEditor editor;
        QString caption;
        // Answers the chooser once it is open (the progress window lets events run before).
        QTimer answer;
        // takeFromFederalList() does not return while the chooser is open, so the answer has to
        // come from a timer running in the dialog's event loop. A tick that finds no dialogList
        // changes nothing and the next one, 20 ms later, looks again.
        connect(&answer, &QTimer::timeout, [&caption, &answer] {
            auto *dialog = qobject_cast<dialogList *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            caption = dialog->windowTitle();
            dialog->list->selectRow(0);
            dialog->accept();
        });
        answer.start(20);
        editor.takeFromFederalList();
        QCOMPARE(caption, QStringLiteral("Medikament auswählen"));
        // Today lies after the list's last day: the list is read as of that day.
        QCOMPARE(editor.list()->numRows(), 1);
        QStringList row;
        for (int dc = 0; dc < 8; ++dc)
            row << editor.list()->cellValue(0, dc);
        // The validity dates are not taken over: 20010101 and 20011231 arrive as empty cells.
        QCOMPARE(row, (QStringList{"Neu", "N", "2", "22", "2.50", "H2", "", ""}));
    }

    // Two windows on the same medicaments: the second save must not silently drop what the first
    // stored meanwhile.
    void secondWindowDoesNotOverwriteUnasked()
    {
        SampleFolder f;
        QVERIFY(f.insert(QStringLiteral("tariffs/tariffs.db"), QStringLiteral("MEDIKAMENTE"),
                         {"BEZ_D", "PHARMACODE", "PREIS", "DAT_VON", "DAT_BIS", "GRUPPE"},
                         {{"Alt", "1", "1.00", "20000101", "99999999", "Eigene"}}));
        QStringList asked;
        int answer = 1; // "Nein, abbrechen"
        // The lambda holds references, so changing "answer" later changes the reply to the next
        // question.
        const ListBoxes::Asker old = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box.text;
            return answer;
        });
        // Both windows must exist before the first save, so that each has loaded the state with
        // "Alt" alone.
        OwnMedicamentEditor a, b;
        a.list()->addLine({"Neu A", "", "2", "", "2.00", "", "", ""});
        click(a, QStringLiteral("In Datenbank speichern"));
        QCOMPARE(storedOwn(f).size(), 2);
        QVERIFY(asked.isEmpty());

        b.list()->addLine({"Neu B", "", "3", "", "3.00", "", "", ""});
        click(b, QStringLiteral("In Datenbank speichern"));
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains(QStringLiteral("inzwischen")));
        QCOMPARE(storedOwn(f).size(), 2);
        // The number of rows is 2 before and after the replacement, so only the name in the second
        // row tells whose list is stored.
        QCOMPARE(storedOwn(f).at(1).value(0), QStringLiteral("Neu A"));

        answer = 0; // "Ja, ersetzen": the user's choice, then the list is what is stored
        click(b, QStringLiteral("In Datenbank speichern"));
        QCOMPARE(storedOwn(f).size(), 2);
        QCOMPARE(storedOwn(f).at(1).value(0), QStringLiteral("Neu B"));
        // Saved once, the window's list is the stored state: the next save asks nothing.
        asked.clear();
        click(b, QStringLiteral("In Datenbank speichern"));
        QVERIFY(asked.isEmpty());
        // The asker refers to local variables of this test, so the previous one goes back before
        // they end.
        ListBoxes::setAsker(old);
    }

    // Escape or closing with changes that were never saved asks first; "Nein" keeps the window.
    void closingWithUnsavedChangesAsks()
    {
        SampleFolder f;
        QStringList asked;
        int answer = 1;
        const ListBoxes::Asker old = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box.text;
            return answer;
        });
        {
            // Nothing changed (an empty new row is no change): closes without a question.
            OwnMedicamentEditor editor;
            editor.list()->addLine({"", "", "", "", "", "", "", ""});
            editor.show();
            QVERIFY(editor.close());
            QVERIFY(asked.isEmpty());
        }
        // On the heap, because the window deletes itself once it is closed; the QPointer shows
        // when that has happened.
        auto *editor = new OwnMedicamentEditor;
        QPointer<OwnMedicamentEditor> alive(editor);
        editor->show();
        editor->list()->addLine({"Salbe Müller", "", "9", "", "12'500.00", "", "", ""});
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(asked.size(), 1);
        QVERIFY(alive && editor->isVisible());
        answer = 0;
        QVERIFY(editor->close());
        QCOMPARE(asked.size(), 2);
        // The deletion may wait for the event loop, which QTRY_VERIFY keeps running while it
        // checks.
        QTRY_VERIFY(!alive);

        // A name still in its cell editor counts as a change.
        OwnMedicamentEditor typing;
        typing.show();
        // Without an active window there is no focus widget, and the cell editor could not be
        // found below.
        QVERIFY(QTest::qWaitForWindowActive(&typing));
        typing.list()->addLine({"", "", "", "", "", "", "", ""});
        QVERIFY(typing.list()->editCell(0, 0));
        auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(cell);
        QTest::keyClicks(cell, "Salbe");
        answer = 1;
        // The row itself is still empty, which alone would close without a question as in the
        // first case; the text in the open cell editor makes the difference.
        QVERIFY(!typing.close());
        QCOMPARE(asked.size(), 3);
        ListBoxes::setAsker(old);
    }

    // After a save the list shows what was stored (Swissmedic numbers padded to their eight
    // digits, also that of a medicament an older version stored, prices with their decimals),
    // and closing asks nothing.
    void savedListShowsWhatIsStored()
    {
        SampleFolder f;
        QVERIFY(f.insert(QStringLiteral("tariffs/tariffs.db"), QStringLiteral("MEDIKAMENTE"),
                         {"BEZ_D", "SUBSTANZ", "PHARMACODE", "SM_NR", "PREIS", "HERSTELLER",
                          "DAT_VON", "DAT_BIS", "GRUPPE"},
                         {{"Alt", "", "", "98765", "3.00", "", "20000101", "99999999", "Eigene"}}));
        QStringList asked;
        const ListBoxes::Asker old = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box.text;
            // This reply keeps a window open, so an unexpected question would also make close()
            // fail below.
            return 1; // "Nein, zurück"
        });
        auto *editor = new OwnMedicamentEditor;
        QPointer<OwnMedicamentEditor> alive(editor);
        editor->show();
        editor->list()->addLine({"Salbe", "", "", "1234567", "12", "", "", ""});
        click(*editor, QStringLiteral("In Datenbank speichern"));
        const QList<QStringList> stored{
            {"Alt", "", "", "00098765", "3.00", "", "20000101", "99999999"},
            {"Salbe", "", "", "01234567", "12.00", "", "20000101", "99999999"}};
        QCOMPARE(storedOwn(f), stored);
        QList<QStringList> shown;
        for (int r = 0; r < editor->list()->numRows(); ++r) {
            QStringList row;
            for (int dc = 0; dc < 8; ++dc)
                row << editor->list()->cellValue(r, dc);
            shown << row;
        }
        // The start date left empty comes back as the stored 20000101, while the open end 99999999
        // stays an empty cell.
        QCOMPARE(shown,
                 (QList<QStringList>{{"Alt", "", "", "00098765", "3.00", "", "20000101", ""},
                                     {"Salbe", "", "", "01234567", "12.00", "", "20000101", ""}}));
        QVERIFY(editor->close());
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join('\n')));
        QTRY_VERIFY(!alive);
        ListBoxes::setAsker(old);
    }

    void deleteAllAsksFirst()
    {
        SampleFolder f;
        QVERIFY(f.insert(QStringLiteral("tariffs/tariffs.db"), QStringLiteral("MEDIKAMENTE"),
                         {"BEZ_D", "PHARMACODE", "PREIS", "GRUPPE"},
                         {{"Alt1", "1", "1.00", "Eigene"}}));
        int answer = 1;
        const ListBoxes::Asker old
            = ListBoxes::setAsker([&answer](const ListBoxes::Box &) { return answer; });
        // Static, so it works without an open editor.
        OwnMedicamentEditor::deleteAll(nullptr);
        QCOMPARE(storedOwn(f).size(), 1);
        answer = 0;
        OwnMedicamentEditor::deleteAll(nullptr);
        // storedOwn() is also empty when the database does not open, so the message checked next
        // confirms the deletion.
        QVERIFY(storedOwn(f).isEmpty());
        QCOMPARE(f.notices.last().text, QStringLiteral(" Das Löschen war erfolgreich. "));
        ListBoxes::setAsker(old);
    }
};

VESK_TEST(TstOwnMedicamentEditor)
#include "tst_ownmedicamenteditor.moc"
