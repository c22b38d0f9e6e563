// DATA::View: sorting through the view, hidden rows, hit tests, row marks, editing rows with their
// bookmarks and hidden flags, copying marked cells, searching backwards and the history.
#include "testregistry.h"
#include "view.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QElapsedTimer>
#include <QtTest>

using namespace DATA;

namespace {

using Rows = QList<QStringList>;

// Puts a title row in front of the given rows, because the sheet takes its first row as titles.
// {{"a", "b"}} becomes the titles T0 and T1 and one data row, so row numbers in the tests count
// from the first row passed in. The width follows the first row; for an empty list value(0) is an
// empty row and there are no titles.
void loadRows(Sheet &sheet, const Rows &rows)
{
    QStringList titles;
    for (int c = 0; c < rows.value(0).size(); ++c)
        titles.append(QStringLiteral("T%1").arg(c));
    sheet.setRows(Rows{titles} + rows, -1, true);
}

// Reads a column from top to bottom as the view shows it, so it follows the sorting, while
// firstCells below reads the sheet in its stored order.
QStringList columnShown(View &view, int column)
{
    QStringList values;
    for (int v = 0; v < view.rowCount(); ++v)
        values.append(view.cellValue(v, column, false));
    return values;
}

// Joins the first cells in data row order, whatever a view has sorted. Trimming drops the leading
// tabs that tree rows carry in their first cell to mark their level.
QString firstCells(const Sheet &sheet)
{
    QStringList cells;
    for (int r = 0; r < sheet.rowCount(); ++r)
        cells.append(sheet.cellText(r, 0).trimmed());
    return cells.join(QLatin1Char(' '));
}

// The tree A, B (child of A), C (child of B), D (child of A), E with the data row as text.
void loadTree(Sheet &sheet, View &view)
{
    // Leading tabs give the level and the tab after the name separates the cells: "\t\tC\t2" is a
    // row at level 2 with the cells C and 2. The data rows are A 0, B 1, C 2, D 3 and E 4, their
    // levels 0, 1, 2, 1, 0.
    QString text = QStringLiteral("N\tV\nA\t0\n\tB\t1\n\t\tC\t2\n\tD\t3\nE\t4\n");
    sheet.setText(text, true, QFont(), 16);
    view.setSheet(&sheet);
    view.setLevelIndent(16);
}

// A pane from (0, 0) to (right, bottom), both inclusive.
SplitView makePane(int right, int bottom)
{
    SplitView pane;
    // A QRect made from two points contains both corners, so makePane(299, 99) is 300 wide and 100
    // high. The expected values in the hit tests depend on these sizes.
    pane.rect = QRect(QPoint(0, 0), QPoint(right, bottom));
    return pane;
}

} // namespace

// The tests work on a Sheet with one or more Views and need no window. State that outlives a
// single test is global: zoomFactor, clipboardText and the application's clipboard.
class TestView : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and data row. hitTests sets the zoom to 2, and a failing comparison
    // leaves the function at once, so without this the later tests would run with the wrong zoom.
    void init() { zoomFactor = 1.0; }

    void sortsByColumnKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("ascending");
        // Digits inside a text compare as numbers, 2 before 9 before 10. Compared character by
        // character, "Zimmer 10" would come first.
        QTest::newRow("numbers inside text")
            << int(TypeText) << QStringList{"Zimmer 10", "Zimmer 9", "Zimmer 2"}
            << QStringList{"Zimmer 2", "Zimmer 9", "Zimmer 10"};
        // "Müller" and "Muller" have the same sort key, so they stay in the order of the sheet,
        // with the umlaut first.
        QTest::newRow("umlauts folded, equal keys keep order")
            << int(TypeText) << QStringList{"Müller", "Maier", "Muller"}
            << QStringList{"Maier", "Müller", "Muller"};
        // Point and comma both count as decimal sign: 12.5 and 12,50 are the same value and keep
        // their order, and 0,99 comes before 3.
        QTest::newRow("decimals") << int(TypePrice) << QStringList{"12.5", "3", "12,50", "0,99"}
                                  << QStringList{"0,99", "3", "12.5", "12,50"};
        QTest::newRow("dates: invalid first, empty last")
            << int(TypeDate) << QStringList{"", "01.01.2024", "32-13-2024", "31.12.2023"}
            << QStringList{"32-13-2024", "31.12.2023", "01.01.2024", ""};
    }

    void sortsByColumnKinds()
    {
        QFETCH(int, type);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, ascending);
        Sheet sheet;
        Rows rows;
        for (const QString &cell : cells)
            rows.append({cell});
        loadRows(sheet, rows);
        View view;
        view.setSheet(&sheet);
        ColumnDefs defs;
        ColumnDef def;
        def.type = type;
        defs.appendGroup({def}, QString());
        // The definitions have to be set before they are applied, since the column type decides
        // how the cells are compared. The true in the next call permits sorting; sortRefusals
        // shows the refusal with false.
        view.setColumnDefs(&defs);
        view.applyColumnDefs(true);
        view.sortByColumn(0);
        QCOMPARE(columnShown(view, 0), ascending);
        view.sortByColumn(0);
        QStringList descending = ascending;
        // Sorting the same column again gives the exact mirror image, equal keys included:
        // "Muller" now stands before "Müller".
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(columnShown(view, 0), descending);
    }

    void sortKeepsCurrentRowAndRowsMapBothWays()
    {
        Sheet sheet;
        loadRows(sheet, {{"c", "1"}, {"a", "2"}, {"e", "3"}, {"b", "4"}, {"d", "5"}});
        View view;
        view.setSheet(&sheet);
        view.applyColumnDefs(true);
        view.setCurrentRow(2); // e
        // The result is the view row where the current data row has ended up. The row e is data
        // row 2 and comes last among a to e, so it is 4. The view does not move its current row by
        // itself here; the test sets it from the result.
        const int row = view.sortByColumn(0);
        QCOMPARE(row, 4);
        view.setCurrentRow(row);
        QCOMPARE(view.sortByColumn(0), 0); // reversed: n - 1 - c
        QCOMPARE(view.cellValue(0, 0, false), QStringLiteral("e"));
        // The list starts out descending after the second sort, hence false first. Both directions
        // must satisfy the same rule: dataRow and viewRowOfDataRow undo each other for every row.
        // Two flips in the loop bring the view back to e d c b a.
        for (bool ascending : {false, true}) {
            for (int v = 0; v < view.rowCount(); ++v) {
                QCOMPARE(view.viewRowOfDataRow(view.dataRow(v), view.sortColumn), v);
                QCOMPARE(view.dataRowByColumn(v, 0), view.dataRow(v));
            }
            view.sortByColumn(0);
            QCOMPARE(view.sortAscending.value(0), !ascending);
        }
        // Sorting by another column finds the same data row again.
        view.setCurrentRow(1); // d, shown e d c b a
        // The row d holds "5" in column 1, the largest of 1 to 5. A column sorted for the first
        // time starts ascending, so d ends at view row 4.
        const int moved = view.sortByColumn(1);
        QCOMPARE(moved, 4);
        QCOMPARE(view.cellValue(moved, 0, false), QStringLiteral("d"));
    }

    void sortRefusals()
    {
        Sheet sheet;
        loadRows(sheet, {{"b"}, {"a"}});
        View view;
        view.setSheet(&sheet);
        view.applyColumnDefs(false);
        view.setCurrentRow(1);
        // With sorting not permitted the call returns the current row unchanged and sortColumn
        // stays at -1, so a caller can use the result in either case.
        QCOMPARE(view.sortByColumn(0), 1);
        QCOMPARE(view.sortColumn, -1);
        view.setCurrentRow(-1);
        view.applyColumnDefs(true);
        QCOMPARE(view.sortByColumn(0), -1); // no current row
        QCOMPARE(view.dataRow(5), 0);       // beyond the list: 0

        Sheet treeSheet;
        View tree;
        loadTree(treeSheet, tree);
        tree.applyColumnDefs(true);
        tree.setCurrentRow(2);
        // A tree is not sorted even when sorting is permitted, as that would tear children from
        // their parents. Row 2 stays current and is still C at level 2.
        QCOMPARE(tree.sortByColumn(0), 2);
        QCOMPARE(tree.sortColumn, -1);
        QCOMPARE(tree.rowLevel(2), 2);
    }

    void hiddenRowsBelongToDataRows()
    {
        Sheet sheet;
        loadRows(sheet, {{"c"}, {"a"}, {"b"}});
        View view;
        view.setSheet(&sheet);
        view.applyColumnDefs(true);
        view.sortByColumn(0); // a b c
        // In the order a b c, view row 0 is a, which is data row 1. The flag is stored under the
        // data row, so after the next sort the same row is hidden at view row 2.
        view.setRowHidden(0, true);
        QVERIFY(view.hiddenRows.at(1));
        view.sortByColumn(0); // c b a
        QVERIFY(view.isRowHidden(2));
        QCOMPARE(view.visibleRowCount(), 2);

        // Hiding stops at one visible row; showing always works.
        view.setRowHidden(0, true);
        QCOMPARE(view.visibleRowCount(), 1);
        // View row 1 is b, the last one still visible after a and c were hidden, so the request is
        // ignored and the count stays at 1.
        view.setRowHidden(1, true);
        QCOMPARE(view.visibleRowCount(), 1);
        view.setRowHidden(2, false);
        QCOMPARE(view.visibleRowCount(), 2);
        view.setRowsHidden({0}, false);
        QCOMPARE(view.visibleRowCount(), 3);
    }

    void currentRowStaysOnVisibleRows()
    {
        Sheet sheet;
        loadRows(sheet, {{"0"}, {"1"}, {"2"}, {"3"}});
        View view;
        view.setSheet(&sheet);
        view.setCurrentRow(1);
        // Hiding the current row moves to the next visible one, from 1 to 2. Row 3 has nothing
        // below it, so hiding it moves up to 2 instead.
        view.hideCurrentRow();
        QCOMPARE(view.currentRow(), 2);
        view.setCurrentRow(3);
        view.hideCurrentRow();
        QCOMPARE(view.currentRow(), 2);
        view.setCurrentRow(2);
        // Rows 1 and 3 are hidden now. From row 2 there is nothing below, which gives -1 and
        // leaves the current row alone; the step up jumps over row 1 to 0. With no current row at
        // all, the next row is the first one.
        QCOMPARE(view.gotoNextRow(), -1);
        QCOMPARE(view.gotoPrevRow(), 0);
        QCOMPARE(view.gotoPrevRow(), -1);
        QCOMPARE(view.currentRow(), 0);
        view.setCurrentRow(-1);
        QCOMPARE(view.gotoNextRow(), 0);
    }

    void columnWidthLimits()
    {
        Sheet sheet;
        loadRows(sheet, {{"a", "b", "c"}});
        View view;
        view.setSheet(&sheet);
        view.setTitles({QStringLiteral("x")});
        // Columns without a given title get their number counted from 1, so one title for three
        // columns is filled up with "2" and "3".
        QCOMPARE(view.titles(), (QStringList{"x", "2", "3"}));
        // A column outside the sheet has no width, which is reported as -10000 on both sides of
        // the range.
        QCOMPARE(view.columnWidth(-1), -10000);
        QCOMPARE(view.columnWidth(3), -10000);
        view.setWidthFitsTitles(false);
        view.setColumnWidth(1, 3);
        // 10 is the smallest width, so 3 is raised to it. A maximum cuts 80 down to 50, but a
        // maximum of 5 lies below the smallest width, and there the 10 wins.
        QCOMPARE(view.columnWidth(1), 10);
        view.setColumnMaximumWidth(1, 50);
        view.setColumnWidth(1, 80);
        QCOMPARE(view.columnWidth(1), 50);
        view.setColumnMaximumWidth(2, 5);
        view.setColumnWidth(2, 80);
        QCOMPARE(view.columnWidth(2), 10);
        view.setWidthFitsTitles(true);
        view.setTitles({QString(20, QLatin1Char('W')), QStringLiteral("2"), QStringLiteral("3")});
        const int t = QFontMetrics(view.font()).horizontalAdvance(view.titles().at(0));
        view.setColumnWidth(0, 5);
        // While the widths fit the titles, a column cannot become narrower than its title plus 12,
        // whatever width is asked for; the 5 is raised to that.
        QCOMPARE(view.columnWidth(0), t + 12);
    }

    void hitTests()
    {
        Sheet sheet;
        loadRows(sheet, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
        View view;
        view.setSheet(&sheet);
        view.setTitles({});
        // Numbers used below: markers 14 and row numbers 16 put the first column at x = 30. The
        // columns 50, 60 and 70 wide then start at 30, 80 and 140 and end at 210. On the right,
        // the pane of 300 has row numbers from 270 and markers from 286.
        view.columnWidths = {50, 60, 70};
        view.titleHeight = 20;
        view.markerWidth = 14;
        view.rowNumberWidth = 16;
        SplitView pane = makePane(299, 199);
        pane.showTitles = true;
        pane.leftMarkers = pane.leftRowNumbers = pane.rightRowNumbers = pane.rightMarkers = 1;
        pane.rowBottoms = {};
        // The first edge, -1, is the upper limit of row 0, so the list has one entry more than
        // there are rows. Row 0 reaches to 17, row 1 to 35 and row 2 to 53, counted from below the
        // title line.
        for (int edge : {-1, 17, 35, 53})
            pane.rowBottoms.append(edge);

        // Negative results name the places outside the rows: -10 above the pane, -1 in the title
        // line, -2 below the last row and -20 below the pane. With the title height of 20 taken
        // off, y = 60 gives 40, between 35 and 53, so row 2.
        QCOMPARE(view.rowAt(-1, &pane), -10);
        QCOMPARE(view.rowAt(10, &pane), -1);
        QCOMPARE(view.rowAt(20, &pane), 0);
        QCOMPARE(view.rowAt(20 + 40, &pane), 2);
        QCOMPARE(view.rowAt(150, &pane), -2);
        QCOMPARE(view.rowAt(201, &pane), -20);
        zoomFactor = 2.0;
        // The zoom scales the title line and the row edges alike. At zoom 2 the point 80
        // corresponds to 40 unzoomed; less 20 for the titles that is 20, between 17 and 35, so row
        // 1.
        QCOMPARE(view.rowAt(2 * 40, &pane), 1);
        zoomFactor = 1.0;

        // Areas beside the columns have their own numbers: -3 and -1 for markers and row numbers
        // on the left, -4 and -2 for those on the right. 250 lies between the end of the last
        // column at 210 and the row numbers at 270, which gives -5.
        QCOMPARE(view.columnAt(5, &pane), -3);
        QCOMPARE(view.columnAt(20, &pane), -1);
        QCOMPARE(view.columnAt(31, &pane), 0); // x0 = 30
        QCOMPARE(view.columnAt(30 + 50, &pane), 1);
        QCOMPARE(view.columnAt(295, &pane), -4);
        QCOMPARE(view.columnAt(280, &pane), -2);
        QCOMPARE(view.columnAt(250, &pane), -5);
        view.setColumnHidden(1, true);
        // A hidden column takes no room, so column 2 now starts at x = 80, where column 1 was.
        QCOMPARE(view.columnAt(30 + 50, &pane), 2);
        view.setColumnHidden(1, false);

        // The border between columns 0 and 1 lies at x = 80 and is still found 3 pixels beside it,
        // as the border of column 0. It can be hit in the title line alone: at y = 30, below the
        // titles, the same x gives -10000.
        QCOMPARE(view.columnBorderAt(30 + 50 + 3, 5, &pane), 0);
        QCOMPARE(view.columnBorderAt(30 + 50 + 3, 30, &pane), -10000);

        const QRect cell = view.cellRect(1, 1, &pane);
        // Column 1 starts at 80 and is 60 wide; row 1 lies between the edges 17 and 35 below the
        // title height of 20. The rectangle leaves out the grid lines and so covers x 80 to 138
        // and y 38 to 54.
        QCOMPARE(cell, QRect(QPoint(80, 20 + 17 + 1), QPoint(80 + 60 - 2, 20 + 35 - 1)));

        // Equal widths ignore the widths set above and divide the pane: 300 pixels for three
        // columns make 100 each. Column 1 therefore covers 100 to 199, and 200 is the first pixel
        // of column 2.
        view.setEqualColumnWidths(true);
        SplitView plain = makePane(299, 99);
        QCOMPARE(view.columnAt(100, &plain), 1);
        QCOMPARE(view.columnAt(199, &plain), 1);
        QCOMPARE(view.columnAt(200, &plain), 2);

        Sheet empty;
        View none;
        none.setSheet(&empty);
        // A sheet without columns has its own result, -3000, so that it cannot be taken for a
        // column or for one of the side areas.
        QCOMPARE(none.columnAt(10, &plain), -3000);
        QCOMPARE(none.visibleColumnCount(), 0);
    }

    void treeCellStartsAfterItsIndent()
    {
        Sheet sheet;
        View view;
        loadTree(sheet, view);
        view.setTitles({});
        SplitView pane = makePane(399, 199);
        for (int edge : {-1, 17, 35, 53, 71, 89})
            pane.rowBottoms.append(edge);
        // C is at level 2 and A at level 0. With an indent of 16 for each level, the cell of C
        // starts 2 x 16 = 32 pixels further right.
        QCOMPARE(view.cellRect(2, 0, &pane).left() - view.cellRect(0, 0, &pane).left(), 32);
        view.setColumnWidth(0, 10);
        QCOMPARE(view.columnWidth(0), 64); // indent 16 x (deepest level 2 + 2)
    }

    void firstColumnToShowKeepsTheColumnVisible()
    {
        Sheet sheet;
        loadRows(sheet, {{"a", "b", "c", "d"}});
        View view;
        view.setSheet(&sheet);
        view.setTitles({});
        view.columnWidths = {100, 100, 100, 250};
        SplitView pane = makePane(219, 99);
        // The pane is 220 wide. Columns 1 and 2 need 200 and fit, while column 0 would make it
        // 300, so the view starts at 1. For column 1 everything from column 0 on fits. A negative
        // column is treated as the start of the sheet.
        QCOMPARE(view.firstColumnToShow(2, &pane), 1);
        QCOMPARE(view.firstColumnToShow(1, &pane), 0);
        QCOMPARE(view.firstColumnToShow(3, &pane), 3); // wider than the pane: from its start
        QCOMPARE(view.firstColumnToShow(-4, &pane), 0);
    }

    void rowMarksPerView()
    {
        Sheet sheet;
        loadRows(sheet, {{"c"}, {"a"}, {"b"}});
        View one;
        View two;
        one.setSheet(&sheet);
        two.setSheet(&sheet);
        one.setRowSelectionEnabled(true);
        two.setRowSelectionEnabled(true);
        one.applyColumnDefs(true);
        one.sortByColumn(0);
        one.sortByColumn(0); // descending: c b a
        // Both views share the sheet, but the row marks belong to the view: marking a row in one
        // leaves the selection of two empty, and marking all rows in two leaves the count in one
        // at 1.
        one.setRowSelected(0, true);
        QCOMPARE(one.selectedRows(), QList<int>{0});
        QCOMPARE(two.selectedRows(), QList<int>());
        two.setAllRowsSelected(true);
        QCOMPARE(two.queryRowSelection(true), 3);
        QCOMPARE(two.queryRowSelection(false), 0);
        QCOMPARE(one.queryRowSelection(true), 1);

        // A cell colour is ignored until it is enabled for the column, so the same call works the
        // second time. An invalid QColor takes the colour away again.
        one.setCellBgColor(0, 0, Qt::red);
        QVERIFY(!one.cellBgColor(0, 0).isValid());
        one.setColumnBgColorEnabled(0, true);
        one.setCellBgColor(0, 0, Qt::red);
        QCOMPARE(one.cellBgColor(0, 0), QColor(Qt::red));
        QVERIFY(!two.cellBgColor(2, 0).isValid());
        one.setCellBgColor(0, 0, QColor());
        QVERIFY(!one.cellBgColor(0, 0).isValid());
    }

    void rowTextForTheClipboard()
    {
        Sheet sheet;
        loadRows(sheet, {{"  a ", " b  "}});
        View view;
        view.setSheet(&sheet);
        // A known text is put in first to show that copying the missing row -1 fails without
        // overwriting what was there.
        clipboardText = QStringLiteral("before");
        QVERIFY(!view.copyRowText(-1));
        QCOMPARE(clipboardText, QStringLiteral("before"));
        QVERIFY(view.copyRowText(0));
        QCOMPARE(clipboardText, QStringLiteral("  a \t b  ")); // the cells as they are
    }

    void editedCellsAreNormalised_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("dateColumn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Commas count as points between the parts of a date, and a date column stores year, month
        // and day without separators: 01,02,2024 becomes 20240201.
        QTest::newRow("date with commas") << int(TypeDate) << true << "01,02,2024"
                                          << "20240201";
        // A year of two digits gets the century of today's date, so the expected value is built at
        // run time instead of being written out.
        QTest::newRow("short date")
            << int(TypeDate) << true << "1.2.24"
            << QString::number(QDate::currentDate().year() / 100) + "240201";
        // February has no 31st day, so an empty cell is stored rather than the typed text.
        QTest::newRow("no such date") << int(TypeDate) << true << "31.2.2024"
                                      << "";
        QTest::newRow("price") << int(TypePrice) << false << "12,50"
                               << "12.50";
        // In a price the letter o is taken as a slip for zero. The row below makes sure that a
        // text column leaves it alone.
        QTest::newRow("price o for 0") << int(TypePrice) << false << "1o"
                                       << "10";
        QTest::newRow("text keeps o") << int(TypeText) << false << "1o"
                                      << "1o";
    }

    void editedCellsAreNormalised()
    {
        QFETCH(int, type);
        QFETCH(bool, dateColumn);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Sheet sheet;
        loadRows(sheet, {{"x", "y"}});
        View view;
        view.setSheet(&sheet);
        view.defineColumn(1, type, false, -1, {});
        if (dateColumn)
            view.addDateColumn(1);
        // The cell is set through the view, which cleans up the text for the type of the column,
        // and then read from the sheet to see what was really stored.
        view.setCellTextChecked(0, 1, typed);
        QCOMPARE(sheet.cellText(0, 1), stored);
    }

    void completesDates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("completed");
        // Missing parts of the year are filled in from today's date: "1.2." gets the whole year,
        // while "5.6.7" gets its first two digits and then 07. The expected texts are therefore
        // built from the current year.
        const QString year = QString::number(QDate::currentDate().year());
        QTest::newRow("year missing") << "1.2."
                                      << "01.02." + year;
        QTest::newRow("one digit year") << "5.6.7"
                                        << "05.06." + year.left(2) + "07";
        // Blanks are removed first. What is left, "12", has no points to split at and is returned
        // without being made into a date.
        QTest::newRow("blanks") << " 1 2 "
                                << "12";
        QTest::newRow("no date") << "30.2.2024"
                                 << "";
        QTest::newRow("long year") << "1.1.12024"
                                   << "01.01.2024";
    }

    void completesDates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, completed);
        QCOMPARE(completeDateText(typed), completed);
    }

    void insertAndDeleteKeepBookmarksAndHiddenFlags()
    {
        Sheet sheet;
        loadRows(sheet, {{"0"}, {"1"}, {"2"}, {"3"}, {"4"}});
        View view;
        view.setSheet(&sheet);
        view.bookmarks = {{3, "three"}, {4, "four"}};
        // The flags are indexed by data row and are given their size by setSheet, so this access
        // is valid only after that call.
        view.hiddenRows[2] = true;
        // Inserting after row 1 makes the new row number 2. Everything from there on moves down by
        // one: the bookmarks 3 and 4 to 4 and 5, the hidden flag from 2 to 3. Deleting row 1
        // afterwards moves the bookmarks back up.
        QVERIFY(view.insertRow(1, {"new"}, false));
        QCOMPARE(firstCells(sheet), QStringLiteral("0 1 new 2 3 4"));
        QCOMPARE(view.bookmarks, (QMap<int, QString>{{4, "three"}, {5, "four"}}));
        QVERIFY(view.hiddenRows.at(3));
        QVERIFY(!view.hiddenRows.at(2));
        QVERIFY(view.deleteRow(1));
        QCOMPARE(view.bookmarks, (QMap<int, QString>{{3, "three"}, {4, "four"}}));
        // A row number outside the sheet is not refused but brought to the nearest end: -5 inserts
        // at the very top and 99 at the very bottom.
        QVERIFY(view.insertRow(-5, {"first"}, false));
        QCOMPARE(sheet.cellText(0, 0), QStringLiteral("first"));
        QVERIFY(view.insertRow(99, {"last"}, false));
        QCOMPARE(sheet.cellText(sheet.rowCount() - 1, 0), QStringLiteral("last"));
    }

    void insertedRowShowsWhereItWasInsertedInASortedView()
    {
        Sheet sheet;
        loadRows(sheet, {{"b"}, {"d"}, {"a"}, {"c"}});
        View view;
        view.setSheet(&sheet);
        view.applyColumnDefs(true);
        view.sortByColumn(0);
        // The row is shown right after b, where the user inserted it, although "zz" sorts last.
        // The order of the view is left alone until the next sort.
        QVERIFY(view.insertRow(1, {"zz"}, false)); // after b, at view row 2
        QCOMPARE(columnShown(view, 0), (QStringList{"a", "b", "zz", "c", "d"}));
        view.sortByColumn(0); // the list is outdated by the insert: sorted again, reversed
        QCOMPARE(columnShown(view, 0), (QStringList{"zz", "d", "c", "b", "a"}));
        // With true the row goes in front of the given one instead of behind it, so "yy" appears
        // at view row 0. deleteRow takes a view row too and removes it again, which leaves five.
        QVERIFY(view.insertRow(0, {"yy"}, true));
        QCOMPARE(view.cellValue(0, 0, false), QStringLiteral("yy"));
        QVERIFY(view.deleteRow(0));
        QCOMPARE(view.rowCount(), 5);
        for (int v = 0; v < 5; ++v)
            QCOMPARE(view.viewRowOfDataRow(view.dataRow(v), view.sortColumn), v);
    }

    // A row deleted from a sorted view leaves the others in the order a fresh sort gives them,
    // equal values included, ascending and descending.
    void deletingFromASortedViewKeepsTheOrder()
    {
        for (bool descending : {false, true}) {
            Sheet sheet;
            // The values a and b occur twice with different second columns, so a changed order
            // among equal keys shows up in column 1.
            loadRows(sheet, {{"b", "2"}, {"d", "1"}, {"a", "2"}, {"c", "3"}, {"b", "1"}, {"a", "1"}});
            View view;
            view.setSheet(&sheet);
            view.applyColumnDefs(true);
            view.sortByColumn(0);
            if (descending)
                view.sortByColumn(0);
            // Each number refers to the list as the earlier deletions left it. Ascending, the rows
            // are a2 a1 b2 b1 c3 d1: deleting 2 removes b2, then 0 removes a2, and 3, the last of
            // four by now, removes d1. That leaves a1 b1 c3.
            for (const int viewRow : {2, 0, 3}) {
                QVERIFY(view.deleteRow(viewRow));
                const QStringList shown = QStringList{columnShown(view, 0).join(' '), columnShown(view, 1).join(' ')};
                // The reference is a new sheet with the remaining rows in their data order, sorted
                // from the beginning. The data order has to be kept when copying, as it decides
                // the order among equal keys.
                Sheet fresh;
                QList<QStringList> rows;
                for (int r = 0; r < sheet.rowCount(); ++r)
                    rows << sheet.row(r);
                loadRows(fresh, rows);
                View again;
                again.setSheet(&fresh);
                again.applyColumnDefs(true);
                again.sortByColumn(0);
                if (descending)
                    again.sortByColumn(0);
                QCOMPARE(shown, (QStringList{columnShown(again, 0).join(' '), columnShown(again, 1).join(' ')}));
                for (int v = 0; v < view.rowCount(); ++v)
                    QCOMPARE(view.viewRowOfDataRow(view.dataRow(v), view.sortColumn), v);
            }
        }
    }

    // After a parent with children the new row lands behind the subtree: the bookmarks and
    // hidden flags of the children stay where they are.
    void treeInsertKeepsBookmarksOfChildren()
    {
        Sheet sheet;
        View view;
        loadTree(sheet, view);
        view.bookmarks = {{1, "B"}, {3, "D"}, {4, "E"}};
        view.hiddenRows[2] = true;
        int newRow = -1;
        // A has the rows 1 to 3 below it, so the new row lands at 4, which newRow reports. Only E
        // lies behind it and moves to 5 with its bookmark; the hidden flag of C stays at 2.
        QVERIFY(view.insertRow(0, {"new", ""}, false, &newRow));
        QCOMPARE(newRow, 4);
        QCOMPARE(firstCells(sheet), QStringLiteral("A B C D new E"));
        QCOMPARE(view.bookmarks, (QMap<int, QString>{{1, "B"}, {3, "D"}, {5, "E"}}));
        QCOMPARE(view.hiddenRows, (QList<bool>{false, false, true, false, false, false}));
        // Each bookmark text is the name of the row it was set on, so comparing it with the first
        // cell shows whether the two are still together.
        for (auto it = view.bookmarks.cbegin(); it != view.bookmarks.cend(); ++it)
            QCOMPARE(sheet.cellText(it.key(), 0).trimmed(), it.value());

        // An empty row is added below B, at level 2 like its child C, which moves D from 3 to 4.
        // The second view has the same sheet but no level indent set, and refuses.
        QVERIFY(view.insertEmptyRow(1, 0));
        QCOMPARE(view.rowLevel(2), 2);
        QCOMPARE(view.bookmarks.value(4), QStringLiteral("D"));
        View flat;
        flat.setSheet(&sheet);
        QVERIFY(!flat.insertEmptyRow(0, 0));
    }

    void childRowsReplaceTheSubtree()
    {
        Sheet sheet;
        View view;
        loadTree(sheet, view);
        view.bookmarks = {{2, "C"}, {4, "E"}};
        // The 2 says how many leading cells are joined for the first column, blank ones left out:
        // "x" and "y" give "x, y", while "z" and " " give just "z". The rest goes to the next
        // column. With true, each new child gets a hidden blank row below it. A's three old rows
        // go and four come, so five rows become six.
        view.setChildRows({{"x", "y", "v1"}, {"z", " ", "v2"}}, 0, true, 2);
        QCOMPARE(sheet.rowCount(), 6);
        QCOMPARE(sheet.cellText(1, 0), QStringLiteral("\tx, y"));
        QCOMPARE(sheet.cellText(1, 1), QStringLiteral("v1"));
        QCOMPARE(sheet.cellText(2, 0), QStringLiteral("\t\t "));
        QCOMPARE(sheet.cellText(3, 0), QStringLiteral("\tz"));
        QCOMPARE(view.hiddenRows, (QList<bool>{false, false, true, false, true, false}));
        // C went with the old subtree; E moved down with its row.
        QCOMPARE(view.bookmarks, (QMap<int, QString>{{5, "E"}}));
        // The child count covers direct children alone: the two new rows count, their hidden blank
        // rows at level 2 do not.
        QCOMPARE(sheet.childCounts.value(0), 2);
        QCOMPARE(sheet.levelOfRow, (QList<int>{0, 1, 2, 1, 2, 0}));
        QCOMPARE(sheet.maxLevel(), 2);

        view.setChildRows({{"q"}}, 5, false, 2); // last row: nothing
        QCOMPARE(sheet.rowCount(), 6);
    }

    void pastesLinesAsRows()
    {
        Sheet sheet;
        loadRows(sheet, {{"0", "a"}, {"1", "b"}});
        View view;
        view.setSheet(&sheet);
        // A line with more cells than the sheet has columns refuses the whole paste, naming
        // the line; nothing is cut off and nothing changes.
        QCOMPARE(view.insertRowsFromText(0, QStringLiteral("x\tX\ny\r\nz\tZ\tlost\n")), 0);
        QCOMPARE(firstCells(sheet), QStringLiteral("0 1"));
        QVERIFY(view.pasteError.contains(QStringLiteral("Zeile 3")));
        QCOMPARE(view.insertRowsFromText(0, QStringLiteral("x\ty\tz\tw\n")), 0);
        QCOMPARE(sheet.row(0), (QStringList{"0", "a"}));
        QCOMPARE(sheet.rowCount(), 2);
        QVERIFY(view.pasteError.contains(QStringLiteral("Zeile 1")));
        // The line end may be "\n" or "\r\n", and a line may have fewer cells than the sheet. The
        // three rows go in behind row 0, and the success empties the error text of the refused
        // paste before.
        QCOMPARE(view.insertRowsFromText(0, QStringLiteral("x\tX\ny\r\nz\tZ")), 3);
        QVERIFY(view.pasteError.isEmpty());
        QCOMPARE(firstCells(sheet), QStringLiteral("0 x y z 1"));
        QCOMPARE(sheet.row(3), (QStringList{"z", "Z"}));
        QCOMPARE(view.hiddenRows.size(), 5);
        // Unlike insertRow, pasting does not bring a row number outside the sheet to the nearest
        // end: it inserts nothing and returns 0, as it does for an empty text.
        QCOMPARE(view.insertRowsFromText(7, QStringLiteral("q")), 0);
        QCOMPARE(view.insertRowsFromText(0, QString()), 0);
        // A copied text ends with a line feed, which starts no row of its own.
        QCOMPARE(view.insertRowsFromText(4, QStringLiteral("t\tT\r\n")), 1);
        QCOMPARE(firstCells(sheet), QStringLiteral("0 x y z 1 t"));
        // An empty line between others is a row of its own. Its empty first cell shows as the
        // double blank in the joined text.
        QCOMPARE(view.insertRowsFromText(0, QStringLiteral("u\n\nv\n")), 3);
        QCOMPARE(firstCells(sheet), QStringLiteral("0 u  v x y z 1 t"));
    }

    void pastesQuotedCellsAsSpreadsheetsCopyThem()
    {
        Sheet sheet;
        loadRows(sheet, {{"0", "a"}});
        View view;
        view.setSheet(&sheet);
        // A cell with a line break comes quoted: one row, the break a blank in its cell; doubled
        // quotes are one; a quote inside a cell or never closed is an ordinary character.
        QCOMPARE(view.insertRowsFromText(
                     0, QStringLiteral("Miete\t\"Zeile 1\nZeile \"\"2\"\"\"\r\n5\" Monitor\t\"offen\n")),
                 2);
        QCOMPARE(sheet.row(1), (QStringList{"Miete", "Zeile 1 Zeile \"2\""}));
        QCOMPARE(sheet.row(2), (QStringList{"5\" Monitor", "\"offen"}));
        QCOMPARE(sheet.rowCount(), 3);
    }

    // Pasted lines arrive as one block: bookmarks, hidden flags, marked cells and the changed
    // rows follow it; in a sorted view too, in their order when ascending.
    void pastedBlockKeepsRowKeys()
    {
        Sheet sheet;
        loadRows(sheet, {{"0"}, {"1"}, {"2"}, {"3"}});
        View view;
        view.setSheet(&sheet);
        view.bookmarks = {{1, "one"}, {3, "three"}};
        view.hiddenRows[2] = true;
        view.markedCells[3] = {0};
        // The block takes the rows 2 to 4, and everything from old row 2 on moves down by 3: the
        // bookmark and the marked cell from 3 to 6, the hidden flag from 2 to 5. The changed rows
        // are just the three new ones.
        QCOMPARE(view.insertRowsFromText(1, QStringLiteral("a\nb\nc")), 3);
        QCOMPARE(firstCells(sheet), QStringLiteral("0 1 a b c 2 3"));
        QCOMPARE(view.bookmarks, (QMap<int, QString>{{1, "one"}, {6, "three"}}));
        QCOMPARE(view.hiddenRows, (QList<bool>{false, false, false, false, false, true, false}));
        QCOMPARE(view.markedCells.keys(), QList<int>{6});
        QCOMPARE(sheet.changedRows(), (QList<int>{2, 3, 4}));

        View sorted;
        sorted.setSheet(&sheet);
        sorted.applyColumnDefs(true);
        sorted.sortByColumn(0);
        // The view shows 0 1 2 3 a b c, so the lines go in after the row "2" and stay together
        // there, although p and q would sort to the end.
        QCOMPARE(sorted.insertRowsFromText(2, QStringLiteral("p\nq")), 2);
        QCOMPARE(columnShown(sorted, 0),
                 (QStringList{"0", "1", "2", "p", "q", "3", "a", "b", "c"}));
        QCOMPARE(sheet.rowCount(), 9);
        for (int v = 0; v < 9; ++v)
            QCOMPARE(sorted.viewRowOfDataRow(sorted.dataRow(v), sorted.sortColumn), v);
    }

    // A child row cut and pasted on a row one level up (its parent, say) goes back in as that
    // row's first child, at its own level.
    void treeRowCutAndPastedOnItsParentStaysAChild_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("pasteOn");
        QTest::addColumn<QString>("order");
        QTest::newRow("C back under B") << 2 << 1 << "A B C D E";
        // D comes back as the first child of A, in front of B, and not at its old place behind B's
        // subtree.
        QTest::newRow("D under A") << 3 << 0 << "A D B C E";
    }
    void treeRowCutAndPastedOnItsParentStaysAChild()
    {
        QFETCH(int, cut);
        QFETCH(int, pasteOn);
        QFETCH(QString, order);
        Sheet sheet;
        View view;
        loadTree(sheet, view);
        // The levels are noted before the cut, because deleting the row changes the numbering.
        const QList<int> levels = sheet.rowLevels();
        const QString name = sheet.cellText(cut, 0).trimmed();
        QVERIFY(view.copyRowText(cut));
        const QString text = clipboardText;
        QVERIFY(view.deleteRow(cut));
        QCOMPARE(view.insertRowsFromText(pasteOn, text), 1);
        QCOMPARE(firstCells(sheet), order);
        // The pasted row stands directly below the target row and must have the level it had
        // before the cut, one deeper than its new parent.
        QCOMPARE(sheet.rowLevels().at(pasteOn + 1), levels.at(cut));
        QCOMPARE(sheet.cellText(pasteOn + 1, 0).trimmed(), name);
    }

    // Lines pasted into a tree in one pass land where each would land inserted on its own
    // after view row e + i (behind that row's subtree, at its level), with hidden flags,
    // bookmarks, marked cells and changed rows in step: for every start row and several counts.
    void treePasteMatchesLineByLineInsertion()
    {
        // Eight rows with the levels 0, 1, 2, 3, 1, 0, 1, 0: a subtree three levels deep, a short
        // one, and a last row without children, so that each kind of start row occurs.
        const QString tree = QStringLiteral("N\tV\nA\t0\n\tB\t1\n\t\tC\t2\n\t\t\tF\t3\n\tD\t4\n"
                                            "E\t5\n\tG\t6\nH\t7\n");
        // The lines mix one and two cells, a leading tab and a carriage return, so the counts
        // below cover these forms together.
        const QStringList lines{"x0\tX", "\ty1", "x2\r", "x3\tX", "x4", "x5", "x6"};
        const auto load = [&](Sheet &sheet, View &view) {
            QString text = tree;
            sheet.setText(text, true, QFont(), 16);
            view.setSheet(&sheet);
            view.setLevelIndent(16);
            view.bookmarks = {{0, "A"}, {3, "F"}, {4, "D"}, {7, "H"}};
            view.hiddenRows[3] = true;
            view.markedCells[5] = {1};
        };
        for (int k : {1, 2, 3, 4, 7}) {
            for (int e = 0; e < 8; ++e) {
                const QString where = QStringLiteral("%1 lines after row %2").arg(k).arg(e);
                Sheet pasted;
                View pastedView;
                load(pasted, pastedView);
                QCOMPARE(pastedView.insertRowsFromText(e, QStringList(lines.mid(0, k)).join('\n')),
                         k);

                Sheet single;
                View singleView;
                load(single, singleView);
                for (int i = 0; i < k; ++i) {
                    // insertRow takes cells, not lines, so the loop does what the paste does
                    // itself: it drops the carriage return and the leading tabs and splits the
                    // rest. Without this the two sheets would differ by their text and not by
                    // their position.
                    QString line = lines.at(i);
                    line.remove(QLatin1Char('\r'));
                    while (line.startsWith(QLatin1Char('\t')))
                        line.remove(0, 1);
                    int newRow = -1;
                    QVERIFY(
                        singleView.insertRow(e + i, line.split('\t').mid(0, 2), false, &newRow));
                }
                QCOMPARE(pasted.rowCount(), single.rowCount());
                // QVERIFY2 prints the number of lines and the start row, since otherwise a failure
                // in these nested loops would not show which case it was.
                for (int r = 0; r < single.rowCount(); ++r)
                    QVERIFY2(pasted.row(r) == single.row(r), qPrintable(where));
                QVERIFY2(pasted.levelOfRow == single.levelOfRow, qPrintable(where));
                QVERIFY2(pasted.treeLines == single.treeLines, qPrintable(where));
                QVERIFY2(pastedView.hiddenRows == singleView.hiddenRows, qPrintable(where));
                QVERIFY2(pastedView.bookmarks == singleView.bookmarks, qPrintable(where));
                QVERIFY2(pastedView.markedCells.keys() == singleView.markedCells.keys(),
                         qPrintable(where));
                QVERIFY2(pasted.changedRows() == single.changedRows(), qPrintable(where));
            }
        }
        // The tabs that give a line its level are no cells; a line with more cells than the
        // tree has columns refuses the paste.
        Sheet sheet;
        View view;
        load(sheet, view);
        const int rows = sheet.rowCount();
        QCOMPARE(view.insertRowsFromText(0, QStringLiteral("\t\tx\tX\n\ty\tY\tlost")), 0);
        QCOMPARE(sheet.rowCount(), rows);
        QVERIFY(view.pasteError.contains(QStringLiteral("Zeile 2")));
        QCOMPARE(view.insertRowsFromText(0, QStringLiteral("\t\tx\tX")), 1);
        QCOMPARE(sheet.rowCount(), rows + 1);
    }

    // A tree row with children is not deleted, so no child is left under another parent; a
    // row without children is.
    void treeParentIsNotDeleted()
    {
        Sheet sheet;
        View view;
        loadTree(sheet, view);
        QVERIFY(!view.deleteRow(1)); // B, parent of C
        QVERIFY(!view.deleteRow(0)); // A
        QCOMPARE(firstCells(sheet), QStringLiteral("A B C D E"));
        // Without C, B has no children left, so the deletion refused above is accepted further
        // down.
        QVERIFY(view.deleteRow(2)); // C
        QCOMPARE(firstCells(sheet), QStringLiteral("A B D E"));
        QCOMPARE(sheet.levelOfRow, (QList<int>{0, 1, 1, 0}));
        QVERIFY(view.deleteRow(1)); // B, now without children
    }

    void copiesMarkedCells()
    {
        Sheet sheet;
        Rows rows;
        for (int r = 0; r < 6; ++r)
            rows.append({QStringLiteral("r%1c0").arg(r), QStringLiteral("r%1c1").arg(r),
                         QStringLiteral("r%1c2").arg(r), QStringLiteral("=%1*2").arg(r)});
        loadRows(sheet, rows);
        View view;
        view.setSheet(&sheet);
        // While calculating is on, a formula cell is copied as its result: "=2*2" in row 2 appears
        // as 4.
        view.calculating = true;
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        // Without marked cells there is nothing to copy, and the clipboard keeps what it had.
        QVERIFY(!view.copyToClipboard());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
        view.addMarkedCell(2, 1);
        view.addMarkedCell(2, 3);
        view.addMarkedCell(5, 2);
        QVERIFY(view.copyToClipboard());
        // The text covers the columns from the first marked one to the last, here 1 to 3, each
        // followed by a tab. Cells without a mark are empty, so the columns stay aligned, and the
        // rows 3 and 4 without any mark are left out.
        QCOMPARE(view.markedCellsText(), QStringLiteral("r2c1\t\t4\t\n\tr5c2\t\t\n"));
    }

    void searchesBackwardsAndWraps()
    {
        Sheet sheet;
        loadRows(sheet, {{"abc"}, {"x"}, {"ABD"}, {"x"}, {"x"}, {"abc"}, {"abe"}});
        View view;
        view.setSheet(&sheet);
        // The search begins above the given row, so the "abc" in row 5 itself is passed over and
        // the one in row 0 is found.
        QCOMPARE(view.findTextBackward(QStringLiteral("abc"), 5, 0, false, false), 0);
        QCOMPARE(view.findTextBackward(QStringLiteral("ab"), 2, 0, true, false), 0);
        // Rows 4 to 0 do not hold "abe", so the search goes on from the bottom and finds it in row
        // 6.
        QCOMPARE(view.findTextBackward(QStringLiteral("abe"), 5, 0, false, true), 6);
        QCOMPARE(view.findTextBackward(QStringLiteral("AB"), 1, 0, true, false), 0);
        // The last argument makes the case count. Without it "AB" fits "abc" in row 0; with it the
        // search wraps and goes up to "ABD" in row 2.
        QCOMPARE(view.findTextBackward(QStringLiteral("AB"), 1, 0, true, true), 2);
        QCOMPARE(view.findTextBackward(QStringLiteral("  "), 3, 0, false, false), -1);
        // A hidden row is no match: row 0 is skipped, and the search wraps round to the "abc" in
        // row 5.
        view.setRowHidden(0, true);
        QCOMPARE(view.findTextBackward(QStringLiteral("abc"), 3, 0, false, true), 5);
    }

    void historyThroughTheViewOverManySteps()
    {
        Sheet sheet;
        Rows rows;
        for (int r = 0; r < 100; ++r)
            rows.append({QStringLiteral("v%1").arg(r), QString()});
        loadRows(sheet, rows);
        View view;
        view.setSheet(&sheet);
        view.setHistoryEnabled(true);
        for (int i = 0; i < 10000; ++i) {
            const int row = i % 100;
            // The first value of a cell has to be recorded before its first edit, or going back
            // could not return to it. Later edits of the same cell need just the entry after the
            // change.
            if (!view.isCellChanged(row, 0))
                view.addHistoryEntry(row, 0, sheet.cellText(row, 0));
            QString text = QStringLiteral("edit%1").arg(i);
            view.setCellTextChecked(row, 0, text);
            view.addHistoryEntry(row, 0, QString());
        }
        QCOMPARE(sheet.cellText(99, 0), QStringLiteral("edit9999"));
        QElapsedTimer timer;
        timer.start();
        // Going back as far as possible must restore all 100 first values. Going forward again
        // ends at the last edit of each cell: 9999 belongs to row 99 and 9900 to row 0.
        while (view.historyBack()) {
        }
        for (int r = 0; r < 100; ++r)
            QCOMPARE(sheet.cellText(r, 0), QStringLiteral("v%1").arg(r));
        while (view.historyForward()) {
        }
        QCOMPARE(sheet.cellText(99, 0), QStringLiteral("edit9999"));
        QCOMPARE(sheet.cellText(0, 0), QStringLiteral("edit9900"));
        // The limit is generous for both directions over some ten thousand entries. It is meant to
        // catch steps whose cost grows with the length of the history.
        QVERIFY(timer.elapsed() < 20000);

        View *list = view.historyView();
        QCOMPARE(list->titles(), (QStringList{"Zeile", "Spalte", "Text"}));
        QCOMPARE(list->rowCount(), view.historyCount());
        // historyView hands out a new view with a sheet of its own, and the caller deletes both.
        // The sheet has to be fetched while the view still exists. Without any history the result
        // is still a view, with no rows.
        Sheet *listSheet = list->sheet();
        delete list;
        delete listSheet;

        Sheet emptySheet;
        loadRows(emptySheet, {{"a"}});
        View fresh;
        fresh.setSheet(&emptySheet);
        View *none = fresh.historyView();
        QCOMPARE(none->rowCount(), 0);
        Sheet *noneSheet = none->sheet();
        delete none;
        delete noneSheet;
    }

    void pageTopRowCountsShownRows()
    {
        Sheet sheet;
        Rows rows;
        for (int r = 0; r < 10; ++r)
            rows.append({QString::number(r)});
        loadRows(sheet, rows);
        View view;
        view.setSheet(&sheet);
        view.setTitles({});
        const int h = view.minimumRowHeight();
        // The pane is exactly four rows high. A page that ends at row 6 then starts at 6 - 3 = 3;
        // with 2 as last argument just two rows fit, and it starts at 5. A start above the sheet
        // becomes 0.
        SplitView pane = makePane(199, 4 * h - 1);
        QCOMPARE(view.pageTopRow(6, &pane, 1, 1), 3);
        QCOMPARE(view.pageTopRow(6, &pane, 1, 2), 5);
        QCOMPARE(view.pageTopRow(2, &pane, 1, 1), 0);
        QCOMPARE(view.pageTopRow(10, &pane, 1, 1), 10);
        QCOMPARE(view.pageTopRow(-1, &pane, 1, 1), 0);
        view.setRowHidden(5, true);
        // The hidden row does not count towards the page: the four rows shown are 2, 3, 4 and 6.
        QCOMPARE(view.pageTopRow(6, &pane, 1, 1), 2);
        // At h - 1 pixels not even one row fits. The same sum then gives 0 - (0 - 1) = 1.
        SplitView tiny = makePane(199, h - 2);
        QCOMPARE(view.pageTopRow(0, &tiny, 1, 1), 1);
    }

    void fitsColumnsToTheirValues()
    {
        Sheet sheet;
        loadRows(sheet, {{"i", "", "1234567"}});
        View view;
        view.setSheet(&sheet);
        view.setTitles({QString(), QString(), QString()});
        ColumnDefs defs;
        ColumnDef text;
        ColumnDef date;
        date.type = TypeDate;
        ColumnDef price;
        price.type = TypePrice;
        defs.appendGroup({text, date, price}, QString());
        view.setColumnDefs(&defs);
        // Column -1 means all columns. The short "i" is raised to a width of 40. The date column
        // is empty and gets its width from a sample date instead, and the price column leaves room
        // for separators and two decimals; both add 16.
        view.optimizeColumnWidth(nullptr, -1, {}, -1);
        const QFontMetrics metrics(view.font());
        QCOMPARE(view.columnWidth(0), 40);
        QCOMPARE(view.columnWidth(1),
                 metrics.horizontalAdvance(QStringLiteral("99.99.9999xxxx")) + 16);
        QCOMPARE(view.columnWidth(2),
                 metrics.horizontalAdvance(QStringLiteral("1234567''.99")) + 16);
        view.optimizeColumnWidth(nullptr, -1, {}, 90); // too narrow to limit anything
        QCOMPARE(view.columnWidth(1),
                 metrics.horizontalAdvance(QStringLiteral("99.99.9999xxxx")) + 16);
        sheet.setCellText(0, 0, QString(80, QLatin1Char('W')), false);
        // The 80 letters would need far more room, but the limit of 110 stops the column at 90,
        // which is 20 less. Just column 0 is fitted in this call.
        view.optimizeColumnWidth(nullptr, 0, {}, 110);
        QCOMPARE(view.columnWidth(0), 90);
    }
};

VESK_TEST(TestView)
#include "tst_view.moc"
