// DATA::Widget finding text in a column (contains, left-anchored, by word, exact, by Return),
// the search box and search history, bookmarks with their texts and moves, and an open cell
// editor under a find or bookmark move.
#include "testregistry.h"
#include "widgetfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

using namespace DATA;

namespace {

// Names in column 0, numbers in column 1, free text in column 2.
const QList<QStringList> kFindRows{
    {"Name", "Nr", "Notiz"},     {"Anna Meier", "100", "x"}, {"Bruno Keller", "205", "Meier"},
    {"Carla Meier", "310", "y"}, {"Daniel Roth", "410", ""}, {"Anna Roth", "500", "z"},
};

// The first entry of the list holds the titles, so data row 0 is "Anna Meier" and data row 4 "Anna
// Roth"; the expected rows in the tests count that way.
void loadFindRows(WidgetFixture &f)
{
    f.widget->setRows(kFindRows, 3, true);
    f.view.columnWidths = {120, 80, 80};
}

int current(const WidgetFixture &f)
{
    return f.view.currentRow();
}

} // namespace

// Tests build their own fixture, so rows, bookmarks and the current cell start fresh each time.
// The search history is the exception: it is not part of the fixture and keeps its texts from one
// test to the next.
class TestWidgetFind : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can record only argument types known to the meta-type system, so the pointer
    // types are registered before any test creates a spy.
    void initTestCase()
    {
        qRegisterMetaType<DATA::View *>();
        qRegisterMetaType<DATA::Widget *>();
    }

    // The start row itself is not searched: ascending begins one row below it, descending one row
    // above, and -1 ascending begins at row 0. The word column counts from 0, so 1 means the
    // second word of the cell.
    void findText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<bool>("left");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("expected"); // -1: false, current row unchanged

        // Row 0 also holds "Meier" but is the start row, so the hit is row 2.
        QTest::newRow("contains, ignoring case") << "MEIER" << 0 << 0 << true << false << 0 << 2;
        // Nothing lies below row 4, so the search begins at row 0, which is already a hit.
        QTest::newRow("from the last row starts at the top")
            << "meier" << 4 << 0 << true << false << 0 << 0;
        // Rows 3 and 4 are searched without a hit. Bruno stands in row 1, above the start, and the
        // call does not go on to the rows before it.
        QTest::newRow("no wrap within one call") << "bruno" << 2 << 0 << true << false << 0 << -1;
        // Row 1 is "Bruno Keller" and is passed over, so the hit is row 0.
        QTest::newRow("backward") << "meier" << 2 << 0 << false << false << 0 << 0;
        QTest::newRow("backward from the top starts at the bottom")
            << "roth" << 0 << 0 << false << false << 0 << 4;
        // Row 0 would match but is the start row; the next cell beginning with "ann" is row 4.
        QTest::newRow("left-anchored: the start of the cell")
            << "ann" << 0 << 0 << true << true << 0 << 4;
        QTest::newRow("left-anchored: not inside") << "eier" << -1 << 0 << true << true << 0 << -1;
        // "Daniel Roth" in row 3 is the first cell whose second word begins with the text; "Anna
        // Roth" comes later.
        QTest::newRow("second word") << "roth" << -1 << 0 << true << true << 1 << 3;
        QTest::newRow("second word, not the first") << "anna" << -1 << 0 << true << true << 1 << -1;
        // Word 2 is the third one, which no name has, so the missing word counts as no match.
        QTest::newRow("third word of a two-word cell") << "m" << -1 << 0 << true << true << 2 << -1;
        QTest::newRow("blank text finds nothing") << "  " << -1 << 0 << true << false << 0 << -1;
        // The test makes column 2 current, where only row 1 holds "Meier"; in column 0 the answer
        // would have been row 2.
        QTest::newRow("negative column: the current one")
            << "Meier" << 0 << -1 << true << false << 0 << 1;
    }
    // One check covers both outcomes: the return value says whether there was a hit, and the
    // current row is either the hit or still the 3 set beforehand. In the "second word" case the
    // hit is row 3 too, so there the return value alone tells it from a miss.
    void findText()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, col);
        QFETCH(bool, ascending);
        QFETCH(bool, left);
        QFETCH(int, word);
        QFETCH(int, expected);
        WidgetFixture f;
        loadFindRows(f);
        QVERIFY(f.showActive());
        // The current column matters only for the case with column -1; the current row must be set
        // before the call, since a miss is recognised by its staying put.
        f.view.setCurrentColumn(2);
        f.view.setCurrentRow(3);
        QCOMPARE(f.widget->findText(text, start, col, ascending, -1, left, word), expected >= 0);
        QCOMPARE(current(f), expected >= 0 ? expected : 3);
    }

    // A digits-only text goes to the numeric column, any other text to the text column.
    void findTextColumnByKind()
    {
        WidgetFixture f;
        loadFindRows(f);
        // The numeric column comes first, the text column second. All calls below pass column 2,
        // which these settings override.
        f.widget->setSearchColumns(1, 0);
        // "41" is looked up in column 1, where it is part of "410" in row 3.
        QVERIFY(f.widget->findText(QStringLiteral("41"), -1, 2, true, -1, false));
        QCOMPARE(current(f), 3);
        QVERIFY(f.widget->findText(QStringLiteral("roth"), -1, 2, true, -1, false));
        QCOMPARE(current(f), 3);
        // "x" does stand in column 2 of row 0, but as a text with a letter it is looked up among
        // the names, where it does not occur.
        QVERIFY(!f.widget->findText(QStringLiteral("x"), -1, 2, true, -1, false));
    }

    // The text typed into the search box; a hit above the current row is no hit, yet a current
    // cell holding the text is reported once through textFound.
    void findFromTheSearchBox()
    {
        WidgetFixture f;
        loadFindRows(f);
        QComboBox box;
        box.setEditable(true);
        f.widget->setSearchBox(&box);
        // The spy must exist before the first search, because the count of 0 below is meant to
        // cover that call as well.
        QSignalSpy found(f.widget.data(), &Widget::textFound);
        box.show();
        QTest::keyClicks(box.lineEdit(), QStringLiteral("Carla"));
        // Row 3 lies just below Carla in row 2, so a downward search from here has no hit left.
        f.view.setCurrentRow(3);

        QVERIFY(!f.widget->findText()); // column -1: the current cell is not looked at
        QCOMPARE(found.count(), 0);
        QCOMPARE(current(f), 3);

        QVERIFY(!f.widget->findText(0)); // the only hit is above: no move
        QCOMPARE(current(f), 3);
        f.view.setCurrentRow(2);
        QVERIFY(!f.widget->findText(0)); // on the hit itself: reported, still false
        QCOMPARE(current(f), 2);
        QCOMPARE(found.count(), 1);
        // Argument 2 of the signal is the row and argument 4 the text that was found.
        QCOMPARE(found.at(0).at(2).toInt(), 2);
        QCOMPARE(found.at(0).at(4).toString(), QStringLiteral("Carla"));
        // The report also enters the text in the search history, and that entry is what keeps the
        // next identical search quiet.
        QVERIFY(searchHistory.contains(QStringLiteral("Carla")));
        QVERIFY(!f.widget->findText(0));
        QCOMPARE(found.count(), 1); // already in the history
    }

    // "meier" stands in rows 0 and 2 of column 0. Starting above the first row, the calls stop at
    // 0 and 2; with nothing further down the direction turns and the stops go 0, 2, 0. Turning
    // still counts as a hit, so each call returns true.
    void returnSearchReversesAtTheEnds()
    {
        WidgetFixture f;
        loadFindRows(f);
        f.view.setCurrentColumn(0);
        // With no current row the first search can stop at row 0 instead of passing over it.
        f.view.setCurrentRow(-1);
        f.widget->setTextToFind(QStringLiteral("meier"));
        QList<int> stops;
        for (int i = 0; i < 5; ++i) {
            QVERIFY(f.widget->findTextByReturn());
            stops.append(current(f));
        }
        QCOMPARE(stops, (QList<int>{0, 2, 0, 2, 0}));
        // A text with no hit in either direction returns false and leaves the row where the last
        // stop was.
        f.widget->setTextToFind(QStringLiteral("niemand"));
        QVERIFY(!f.widget->findTextByReturn());
        QCOMPARE(current(f), 0);
    }

    // Column 2 holds x, Meier, y, an empty cell and z in rows 0 to 4. The exact search wants the
    // whole cell in the same case, while the left-anchored one ignores case and accepts a longer
    // cell.
    void exactAndLeftAnchoredSearch()
    {
        WidgetFixture f;
        loadFindRows(f);
        f.view.setCurrentColumn(2);
        f.view.setCurrentRow(0);
        f.widget->setSearchColumn(2);
        f.widget->setTextToFind(QStringLiteral("Meier"));
        f.widget->findTextExact();
        QCOMPARE(current(f), 1);
        f.widget->findTextExact(); // the first exact match is current: no other one
        QCOMPARE(current(f), 1);
        // Lower case "meier" does not equal "Meier", so the result is -1.
        QCOMPARE(f.widget->rowTextFoundExact(QStringLiteral("meier"), 0, 2, true, -1), -1);
        // Unlike findText, this method also looks at the start row: going up from row 4 it finds
        // "z" in row 4 itself.
        QCOMPARE(f.widget->rowTextFoundExact(QStringLiteral("z"), 4, 2, false, -1), 4);
        QCOMPARE(f.widget->rowTextFoundExact(QStringLiteral("x"), 4, 2, false, -1), 0);
        // The sheet has columns 0 to 2, so column 3 is outside and gives -1, not a hit elsewhere.
        QCOMPARE(f.widget->rowTextFoundExact(QStringLiteral("x"), 0, 3, true, -1), -1);

        f.widget->setSearchColumn(0);
        f.widget->setTextToFind(QStringLiteral("an"));
        f.widget->findTextOnlyLeft();
        // The search goes on from row 1. "Daniel Roth" in row 3 contains "an" but does not begin
        // with it, so the next hit is "Anna Roth".
        QCOMPARE(current(f), 4);
        f.widget->findTextOnlyLeft(); // then again from the top
        QCOMPARE(current(f), 0);
    }

    // The row mark goes away even though the search has no hit, so the clearing does not depend on
    // success.
    void searchClearsRowMarks()
    {
        WidgetFixture f;
        loadFindRows(f);
        f.widget->setRowSelectionEnabled(true);
        f.view.setRowSelected(1, true);
        QVERIFY(!f.widget->findText(QStringLiteral("niemand"), -1, 0, true, -1, false));
        QCOMPARE(f.view.queryRowSelection(true), 0);
    }

    // An editor open on one row must not stay open while a find or bookmark move makes another
    // row current: it would be shown over the new row and still write into its own.
    void openEditorClosesOnAMove_data()
    {
        // Both cases end in row 3, once by its name and once by its bookmark, so the checks after
        // the move can be shared.
        QTest::addColumn<bool>("byBookmark");
        QTest::newRow("find") << false;
        QTest::newRow("bookmark") << true;
    }
    void openEditorClosesOnAMove()
    {
        QFETCH(bool, byBookmark);
        WidgetFixture f;
        loadFindRows(f);
        QVERIFY(f.showActive());
        // The only bookmark is on row 3, which makes it the next one after row 0.
        f.widget->setBookmarks({3});
        QSignalSpy changed(f.widget.data(), &Widget::cellContentChanged);
        f.view.setCurrentRow(0);
        f.view.setCurrentColumn(2);
        f.widget->edit(0, 2);
        // The focus arrives through the event loop, so it is waited for; keys sent earlier might
        // not be handled as typing in a focused editor.
        QTRY_VERIFY(f.widget->editor()->hasFocus());
        // The key lands behind the existing "x", and the cell already reads "x1" while the editor
        // is still open. The signal about the change is a separate matter and is counted after the
        // move.
        QTest::keyClicks(f.widget->editor(), QStringLiteral("1"));
        QCOMPARE(f.view.cellValue(0, 2, false), QStringLiteral("x1"));

        if (byBookmark)
            f.widget->gotoNextBookmark();
        else
            QVERIFY(f.widget->findText(QStringLiteral("Daniel"), 0, 0, true, -1, false));
        QCOMPARE(current(f), 3);
        QVERIFY(!f.widget->editor()->isVisible());
        QCOMPARE(changed.count(), 1); // the edit of row 0 reported as on leaving
        // Argument 2 is the row of the change. It must be the row that was edited, not row 3,
        // which is current by now.
        QCOMPARE(changed.at(0).at(2).toInt(), 0);
        // The key goes to whatever widget has the focus after the move. Neither the old cell nor
        // the new one may take it, as both are checked below.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        QCOMPARE(f.view.cellValue(0, 2, false), QStringLiteral("x1"));
        QCOMPARE(f.view.cellValue(3, 2, false), QString());
    }

    // The same call sets a bookmark on the current row and removes it again. Both are signalled,
    // with the new state as argument 0 and the row as argument 3. A row that does not exist,
    // whether given or current, changes nothing and signals nothing.
    void bookmarkToggles()
    {
        WidgetFixture f;
        QSignalSpy marked(f.widget.data(), &Widget::bookMarked);
        f.view.setCurrentRow(0);
        f.widget->setUnsetBookmark();
        QCOMPARE(f.view.bookmarks.keys(), QList<int>{0});
        f.widget->setUnsetBookmark();
        QVERIFY(f.view.bookmarks.isEmpty());
        QCOMPARE(marked.count(), 2);
        QCOMPARE(marked.at(0).at(0).toBool(), true);
        QCOMPARE(marked.at(1).at(0).toBool(), false);
        QCOMPARE(marked.at(1).at(3).toInt(), 0);
        f.widget->setUnsetBookmark(7, true); // beyond the rows
        f.view.setCurrentRow(-1);
        f.widget->setUnsetBookmark();
        QVERIFY(f.view.bookmarks.isEmpty());
        QCOMPARE(marked.count(), 2);
    }

    // The text of a bookmark is put together from the chosen columns in their given order, joined
    // by " | ". The type applies to the second column; the first stays plain text.
    void bookmarkText_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("secondType");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QString>("expected");
        const QList<int> both{0, 1};
        // The eight characters are read as year, month and day: 20240315 becomes 15.03.2024.
        QTest::newRow("date of 8 characters")
            << "Anna"
            << "20240315" << int(TypeDate) << both << "Anna | 15.03.2024";
        QTest::newRow("birth date")
            << "Anna"
            << "19800102" << int(TypeBirth) << QList<int>{1} << "02.01.1980";
        // Seven characters are not a complete date, so the value is taken over as it stands and
        // not read in part.
        QTest::newRow("other date length stays")
            << "Anna"
            << "2024031" << int(TypeDate) << both << "Anna | 2024031";
        QTest::newRow("rich text as plain text")
            << "Anna"
            << "<p>sehr <b>dringend</b></p>" << int(TypeRichText) << both << "Anna | sehr dringend";
        // The ">" stands before the first "<", so the value is not treated as markup although it
        // contains a tag.
        QTest::newRow("rich text with > first stays")
            << "Anna"
            << "a > b <i>" << int(TypeRichText) << both << "Anna | a > b <i>";
        QTest::newRow("white space collapsed")
            << "  Anna    Meier "
            << "x" << int(TypeText) << QList<int>{0} << "Anna Meier";
        // An empty value at the end must not leave a trailing separator, so the result is "Anna"
        // and not "Anna | ".
        QTest::newRow("empty last value cut off") << "Anna"
                                                  << "" << int(TypeText) << both << "Anna";
        QTest::newRow("all empty") << ""
                                   << "" << int(TypeText) << both << "";
        // The sheet has columns 0 and 1. Of 5, 1 and -1 only column 1 is left, and the others add
        // neither text nor a separator.
        QTest::newRow("columns outside the sheet skipped")
            << "Anna"
            << "x" << int(TypeText) << QList<int>{5, 1, -1} << "x";
        QTest::newRow("none: the current column") << "Anna"
                                                  << "x" << int(TypeText) << QList<int>{} << "x";
    }
    // The columns and the type are set before the toggle, since the toggle is what stores the text
    // with the bookmark. The third row is only filler, so the sheet has more than the row being
    // marked.
    void bookmarkText()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, secondType);
        QFETCH(QList<int>, columns);
        QFETCH(QString, expected);
        WidgetFixture f;
        f.widget->setRows({{"A", "B"}, {first, second}, {"z", "z"}}, 2, true);
        f.defineColumn(1, secondType);
        f.widget->setBookmarkTextColumns(columns);
        f.view.setCurrentRow(0);
        // Column 1 is current, which decides the result only when the list of columns is empty.
        f.view.setCurrentColumn(1);
        f.widget->setUnsetBookmark();
        QCOMPARE(f.view.bookmarks.value(0), expected);
    }

    // The moves use rows 1, 4, 6 and 11. Next and previous stop at the outermost bookmark, while
    // continueToBookmark goes on from the last one to the first.
    void bookmarkMoves()
    {
        WidgetFixture f(15);
        QVERIFY(f.showActive());
        // With 15 rows the last valid row is 14, so -1 and 15 are dropped while the other rows are
        // kept.
        f.widget->setBookmarks({1, 4, 6, 11, -1, 15});
        QCOMPARE(f.view.bookmarks.keys(), (QList<int>{1, 4, 6, 11}));
        QCOMPARE(f.view.bookmarks.value(4), QStringLiteral("r4"));
        f.view.setCurrentRow(0);
        QList<int> stops;
        // The move is passed as a member pointer, so each step is followed by the same recording
        // of the current row.
        auto step = [&](void (Widget::*move)()) {
            (f.widget->*move)();
            stops.append(current(f));
        };
        step(&Widget::gotoNextBookmark);
        step(&Widget::gotoNextBookmark);
        step(&Widget::gotoPrevBookmark);
        step(&Widget::gotoPrevBookmark); // none above row 1
        step(&Widget::continueToBookmark);
        QCOMPARE(stops, (QList<int>{1, 4, 1, 1, 4}));
        // The moves leave the focus on the sheet, so the keyboard goes on working there.
        QVERIFY(f.widget->hasFocus());

        // The number in this form counts from 1, so 12 means data row 11.
        f.widget->gotoBookmark(QStringLiteral("Zeile 12: r11"));
        QCOMPARE(current(f), 11);
        f.widget->gotoNextBookmark(); // none below the last
        QCOMPARE(current(f), 11);
        f.widget->continueToBookmark(); // wraps to the first
        QCOMPARE(current(f), 1);
        // In turn: the colon is missing, the number is not a number, the leading word is a
        // different one, and row 2 is well formed but has no bookmark. None of them may move the
        // current row away from 1.
        for (const QString &bad : {QStringLiteral("Zeile 12 r11"), QStringLiteral("Zeile x: r"),
                                   QStringLiteral("Reihe 12: r11"), QStringLiteral("Zeile 3: r2")})
            f.widget->gotoBookmark(bad);
        QCOMPARE(current(f), 1);
        f.widget->gotoBookmark(6);
        QCOMPARE(current(f), 6);

        f.widget->setRowHidden(6, true); // hidden rows outside a tree are passed over
        f.view.setCurrentRow(4);
        f.widget->gotoNextBookmark();
        // From row 4 the next bookmark would be 6; it is hidden, so the move goes on to 11.
        QCOMPARE(current(f), 11);

        f.widget->deleteAllBookmarks();
        // Without bookmarks there is nothing to wrap to, and the current row stays.
        f.widget->continueToBookmark();
        QCOMPARE(current(f), 11);
    }

    // Bookmarks are kept by data row; in a sorted view the moves and the "Zeile" form reach the
    // row where that data row stands now.
    void bookmarksInASortedView()
    {
        WidgetFixture f;
        f.widget->setRows(
            {{"N", "V"}, {"r0", "2"}, {"r1", "0"}, {"r2", "1"}, {"r3", "3"}, {"r4", "4"}}, 2, true);
        // Sorting follows the numbers in column 1: 0, 1, 2, 3, 4 belong to r1, r2, r0, r3, r4, so
        // data row 0 is shown in view row 2.
        f.view.setColumnSortKind(1, SortInteger);
        f.widget->buildSortIndex(1, true); // r1 r2 r0 r3 r4
        QCOMPARE(f.view.cellValue(2, 0, false), QStringLiteral("r0"));
        f.view.setCurrentRow(2);
        f.widget->setUnsetBookmark();
        // The toggle was made with view row 2 current, but the key is data row 0; a key of 2 would
        // mean r2.
        QCOMPARE(f.view.bookmarks.keys(), QList<int>{0});
        QCOMPARE(f.view.bookmarks.value(0), QStringLiteral("r0"));
        // The sheet is entered from above here and from below further down, so reaching row 2 both
        // times cannot come from staying in place.
        f.view.setCurrentRow(0);
        f.widget->gotoNextBookmark();
        QCOMPARE(current(f), 2);
        f.view.setCurrentRow(4);
        // "Zeile 1" is data row 0 counted from 1, not the first row on the screen, which shows r1.
        f.widget->gotoBookmark(QStringLiteral("Zeile 1: r0"));
        QCOMPARE(current(f), 2);
    }

    // Typing in the editor, leaving it, then a step back and forth through the sheet.
    void historyStepsOfTheSheet()
    {
        WidgetFixture f;
        f.widget->setHistoryEnabled(true);
        QVERIFY(f.showActive());
        f.widget->edit(0, 1);
        QTRY_VERIFY(f.widget->editor()->hasFocus());
        QTest::keyClicks(f.widget->editor(), QStringLiteral("ab"));
        // Leaving the editor turns the two typed letters into one history step, which the single
        // step back undoes as a whole.
        f.widget->hideEditor();
        QVERIFY(!f.widget->editor()->isVisible());
        // The spy starts only after the editor has closed, so the report of the typing itself is
        // not counted with those of the history steps.
        QSignalSpy changed(f.widget.data(), &Widget::cellContentChanged);

        f.widget->historyBack();
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("0"));
        QCOMPARE(changed.count(), 1);
        // Arguments 2 and 3 are the row and the column of the cell that the step changed.
        QCOMPARE(changed.at(0).at(2).toInt(), 0);
        QCOMPARE(changed.at(0).at(3).toInt(), 1);
        f.widget->historyForward();
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("0ab"));
        QCOMPARE(changed.count(), 2);

        // These two go to either end of the history at once: the value before the first change and
        // the value after the last one.
        f.widget->setAllDataToOriginValuesFromHistory();
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("0"));
        f.widget->setAllDataToLastValuesFromHistory();
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("0ab"));

        // Going back and forth between rows is navigation only: it must neither change the cell
        // nor add or drop history entries.
        const int before = f.view.historyCount();
        f.widget->gotoRowBack();
        f.widget->gotoRowForward();
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("0ab"));
        QCOMPARE(f.view.historyCount(), before);
    }

    // With the focus in the editor, back and forth are the editor's own undo and redo.
    void historyInTheFocusedEditor()
    {
        WidgetFixture f;
        f.widget->setHistoryEnabled(true);
        QVERIFY(f.showActive());
        f.widget->edit(0, 1);
        QTRY_VERIFY(f.widget->editor()->hasFocus());
        QTest::keyClicks(f.widget->editor(), QStringLiteral("ab"));
        f.widget->historyBack();
        QCOMPARE(f.widget->editor()->toPlainText(), QStringLiteral("0"));
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("0"));
        // The sheet's history is still empty because the edit has not been reported yet; the undo
        // took place inside the editor, and the cell followed its text.
        QCOMPARE(f.view.historyCount(), 0);
        f.widget->historyForward();
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("0ab"));
        QCOMPARE(f.view.historyCount(), 0);
    }

    // An editor kept open (doNotHide, as while an input dialog has the focus) must not keep its
    // old text over a cell that a history step changed: the next key would write it back.
    void historyStepClosesAnUnfocusedEditor()
    {
        WidgetFixture f;
        f.widget->setHistoryEnabled(true);
        QVERIFY(f.showActive());
        f.widget->edit(0, 1);
        QTRY_VERIFY(f.widget->editor()->hasFocus());
        QTest::keyClicks(f.widget->editor(), QStringLiteral("ab"));
        // This has to come before the focus moves away, since losing the focus is what would
        // otherwise close the editor.
        f.widget->editor()->doNotHide();
        QLineEdit other;
        other.show();
        // Activating another window takes the focus from the editor without a click in the sheet.
        // The checks below make sure of the intended state: no focus, still visible, edit already
        // in the history.
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!f.widget->editor()->hasFocus());
        QVERIFY(f.widget->editor()->isVisible());
        QVERIFY(f.view.historyCount() > 0); // the edit was reported on leaving

        // Without the focus in the editor the step goes to the sheet's history, so the cell
        // changes underneath the open editor and the editor has to close.
        f.widget->historyBack();
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("0"));
        QVERIFY(!f.widget->editor()->isVisible());
    }

    // The history window is made once and reused: closing it only hides it, the next call fills it
    // again, and it goes away with the sheet.
    void historyWindow()
    {
        WidgetFixture f;
        f.widget->setHistoryEnabled(true);
        QVERIFY(f.showActive());
        f.widget->edit(1, 1);
        QTRY_VERIFY(f.widget->editor()->hasFocus());
        QTest::keyClicks(f.widget->editor(), QStringLiteral("7"));
        QTest::keyClick(f.widget->editor(), Qt::Key_Escape);

        // A QPointer turns null when the window is deleted, which lets the test tell a closed
        // window from a destroyed one.
        QPointer<Widget> window = f.widget->showHistory();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->geometry(), QRect(100, 100, 400, 800));
        QCOMPARE(window->view()->titles(),
                 (QStringList{QStringLiteral("Zeile"), QStringLiteral("Spalte"),
                              QStringLiteral("Text")}));
        QCOMPARE(window->view()->rowCount(), f.view.historyCount());
        QCOMPARE(window->view()->columnWidth(2), 500);
        window->close();
        QVERIFY(window); // kept when closed

        f.widget->edit(2, 1);
        QTRY_VERIFY(f.widget->editor()->hasFocus());
        QTest::keyClicks(f.widget->editor(), QStringLiteral("8"));
        QTest::keyClick(f.widget->editor(), Qt::Key_Escape);
        QCOMPARE(f.widget->showHistory(), window.data()); // the same window, the newest list
        // The second edit has to be in the list too, so the row count is compared with the current
        // history and not with the earlier count.
        QCOMPARE(window->view()->rowCount(), f.view.historyCount());

        delete f.widget;
        // Objects released with deleteLater wait for a deferred-delete event. These events are
        // delivered by hand here, so the window is really gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
    }
};

// The class with Q_OBJECT is defined in this source file, so the .moc file is included below it,
// where the class is already known.
VESK_TEST(TestWidgetFind)
#include "tst_widgetfind.moc"
