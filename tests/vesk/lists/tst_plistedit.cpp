// PListEdit: editing through the cell editors, the changed-rows record, ticks, read-only cells,
// the new-lines switch and removing marked rows.
#include "listboxes.h"
#include "plineedit.h"
#include "plistedit.h"
#include "testregistry.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Drives a PListEdit by its public calls and by simulated clicks and keys, and compares the
// displayed text, the cell values, the changed signal and the record of changed rows. Every test
// fills its own list here, so rows 0, 1 and 2 are Meier, Keller and Albrecht until the test sorts,
// inserts or removes. Most calls count data columns from 0, while calls on the model count two
// more; cellCentre makes that step for the mouse events.
void fill(PListEdit &list)
{
    list.setColumnTitles({"Name", "Betrag", "Datum", "Bezahlt"});
    list.setColDecimals(1, 2);
    list.setColSortDate(2);
    list.setCheckCol(3, false);
    list.addLine({"Meier", "10.00", "20240105"});
    list.addLine({"Keller", "5.50", "20231231"});
    list.addLine({"Albrecht", "7.25", ""});
    list.resize(600, 300);
}

// A data column lies two places further right in the model: the tick, data column 3, is model
// column 5. visualRect answers in viewport coordinates, so the clicks have to go to
// list.viewport(), not to the list.
QPoint cellCentre(PListEdit &list, int row, int dc)
{
    return list.visualRect(list.model()->index(row, dc + 2)).center();
}

} // namespace

class PListEditTest : public QObject
{
    Q_OBJECT

private slots:
    void reportsExactlyTheChangedRows()
    {
        PListEdit list;
        fill(list);
        // Each recorded signal holds the row as argument 0 and the data column as argument 1.
        QSignalSpy changed(&list, SIGNAL(changed(int, int)));
        QVERIFY(list.changedLines().isEmpty());

        list.setCurrentLine(0);
        // Model column 2 is data column 0, so setText below writes the name of row 0. NoUpdate
        // moves the current cell without marking the row.
        list.selectionModel()->setCurrentIndex(list.model()->index(0, 2), QItemSelectionModel::NoUpdate);
        list.setText("Meyer");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 0);
        QCOMPARE(changed.at(0).at(1).toInt(), 0);
        QCOMPARE(list.changedLines(), QList<int>({0}));

        // Changing a row back to what it was: recorded, but no longer different.
        list.setText("Meier");
        QVERIFY(list.changedLines().isEmpty());

        // A tick set by the program is not a change; a click on a tick cell is.
        list.setChecked(1, 3, true);
        QVERIFY(list.changedLines().isEmpty());
        list.show();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(list, 2, 3));
        QVERIFY(list.isChecked(2, 3));
        // A ticked cell reads "1", an unticked one reads as empty text and not as "0".
        QCOMPARE(list.cellText(2, 3), QString("1"));
        QCOMPARE(list.cellText(0, 3), QString(""));
        // Row 1 was ticked by setChecked and stays out of the record; only the clicked row 2 is in
        // it.
        QCOMPARE(list.changedLines(), QList<int>({2}));
        QCOMPARE(changed.last().at(1).toInt(), 3);

        // The record follows the rows through sorting and inserting.
        list.sortColumn(2, true, true); // by name: Albrecht first
        // Ascending order is Albrecht, Keller, Meier, so the clicked row moves from 2 to 0 and its
        // entry with it.
        QCOMPARE(list.changedLines(), QList<int>({0}));
        list.insertLine(0, {"Neu"});
        // The inserted row pushes Albrecht from 0 to 1 and is not itself recorded as changed.
        QCOMPARE(list.changedLines(), QList<int>({1}));
        // With four rows, position 9 lies past the end: the call returns false and adds nothing,
        // as the four entries at the end of this test confirm.
        QVERIFY(!list.insertLine(9, {"x"}));

        list.clearChangedLines();
        QVERIFY(list.changedLines().isEmpty());
        list.setAllLinesChanged();
        QCOMPARE(list.changedLines(), QList<int>({0, 1, 2, 3}));
    }

    void editsThroughCellEditors()
    {
        PListEdit list;
        fill(list);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy changed(&list, SIGNAL(changed(int, int)));

        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(list, 1, 1));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // With everything selected the typed keys replace the old amount instead of being added to
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, "3.5");
        QTest::keyClick(editor, Qt::Key_Return);
        // The key click can return before the editor has handed over its text, so this waits with
        // the event loop running.
        QTRY_COMPARE(list.cellText(1, 1), QString("3.50")); // two decimals
        // One finished edit gives one signal, not one for each of the three keys.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(list.changedLines(), QList<int>({1}));

        // In a date cell "H" enters today.
        QVERIFY(list.editCell(2, 2));
        // The second cell has an editor of its own; the pointer from the first edit must not be
        // used again.
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_H);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(list.cellValue(2, 2), QDate::currentDate().toString("yyyyMMdd"));

        // Read-only columns and rows take no editor.
        list.setColNotEditable(0, false);
        QVERIFY(!list.editCell(0, 0));
        list.setColNotEditable(0, true);
        list.setReadOnlyRows({0}, Qt::gray);
        QVERIFY(!list.editCell(0, 0));
        list.setChecked(0, 3, true); // refused on a read-only row
        QVERIFY(!list.isChecked(0, 3));
        // Column 0 is open again and row 1 is not in the read-only list, so the refusals above
        // came from row 0 alone.
        QVERIFY(list.editCell(1, 0));
    }

    void cellValuesForSaving()
    {
        PListEdit list;
        fill(list);
        // Read as day, month, year: "3.4.25" is 3 April 2025, which cellValue gives as "20250403".
        list.setCellText(1, 2, "3.4.25");
        QCOMPARE(list.cellValue(1, 2), QString("20250403")); // current century
        QCOMPARE(list.cellValue(0, 2), QString("20240105"));
        QCOMPARE(list.cellText(0, 2), QString("05.01.2024"));
        list.setChecked(1, 3, true);
        QCOMPARE(list.cellValue(1, 3), QString("1"));
        // text() counts model columns, hence 5 for the tick. Unticked it gives "0" there, while
        // cellValue gives empty text.
        QCOMPARE(list.text(1, 5), QString("1"));
        list.setChecked(1, 3, false);
        QCOMPARE(list.cellValue(1, 3), QString(""));
        QCOMPARE(list.text(1, 5), QString("0"));
    }

    void newLinesSwitch()
    {
        PListEdit list;
        fill(list);
        list.setNoNewLines(true);
        list.editNew();
        QCOMPARE(list.numRows(), 3);
        list.setNewLinesAllowed(true);
        list.editNew();
        QCOMPARE(list.numRows(), 4);
        QVERIFY(list.changedLines().isEmpty()); // still empty
        list.setNewLinesAllowed(false);
        QVERIFY(!list.newLinesAllowed());

        // A double click below the last row appends a row only when switched on.
        PListEdit other;
        fill(other);
        other.show();
        // Three pixels above the lower edge, where the few rows of the list do not reach.
        const QPoint below(20, other.viewport()->height() - 3);
        QTest::mouseDClick(other.viewport(), Qt::LeftButton, Qt::NoModifier, below);
        QCOMPARE(other.numRows(), 3);
        other.setAddLineOnDoubleClick(true);
        QTest::mouseDClick(other.viewport(), Qt::LeftButton, Qt::NoModifier, below);
        QCOMPARE(other.numRows(), 4);
        other.setNoNewLines(true);
        QTest::mouseDClick(other.viewport(), Qt::LeftButton, Qt::NoModifier, below);
        // The double click switch is still on, but setNoNewLines overrules it.
        QCOMPARE(other.numRows(), 4);
    }

    void noSorting()
    {
        PListEdit list;
        fill(list);
        list.setNoSorting(true);
        list.sortColumn(2, true, true);
        // Sorting by name would have put Albrecht first; Meier still on top shows that the call
        // had no effect.
        QCOMPARE(list.cellText(0, 0), QString("Meier"));
    }

    void removesMarkedRowsAskingEach()
    {
        PListEdit list;
        fill(list);
        list.addLine({"Zuber"});
        for (int r : {0, 1, 3})
            list.selectionModel()->select(list.model()->index(r, 2),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QStringList asked;
        QList<int> answers = {1, 0, 2}; // row 4: Nein, row 2: Ja, row 1: Abbrechen
        QList<ListBoxes::Box> boxes;
        // Takes the place of the message box: the returned number is the index of the button, 0
        // for "Ja". It refers to local variables, so it has to be taken out again before the test
        // ends.
        ListBoxes::setAsker([&](const ListBoxes::Box &box) -> int {
            boxes.append(box);
            asked.append(box.text);
            return answers.takeFirst();
        });
        // Rows are asked from the bottom up, so a removal does not shift the marked rows still to
        // come.
        list.removeSelectedRows(true);
        ListBoxes::setAsker({});
        QCOMPARE(boxes.at(0).title, QString("Achtung!"));
        QCOMPARE(boxes.at(0).buttons, QStringList({"Ja", "Nein", "Abbrechen"}));
        QCOMPARE(asked, QStringList({"Wollen Sie die 4. Zeile (markiert) entfernen?",
                                     "Wollen Sie die 2. Zeile (markiert) entfernen?",
                                     "Wollen Sie die 1. Zeile (markiert) entfernen?"}));
        // Only Keller is gone: "Abbrechen" ends the run but does not bring back what was already
        // removed.
        QCOMPARE(list.numRows(), 3);
        QCOMPARE(list.cellText(1, 0), QString("Albrecht"));
        QCOMPARE(list.cellText(2, 0), QString("Zuber"));

        // Meier and Zuber kept their marks through the cancelled run, so this call removes both.
        list.removeSelectedRows(); // without asking
        QCOMPARE(list.numRows(), 1);
        QCOMPARE(list.cellText(0, 0), QString("Albrecht"));
    }
};

VESK_TEST(PListEditTest)
#include "tst_plistedit.moc"
