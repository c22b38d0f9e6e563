// DATA::Widget under the mouse: current cell and row selection, check-box cells, column widths,
// right-click cell marks, double-click, the wheel and external drops.
#include "sheetscrollbar.h"
#include "testregistry.h"
#include "widgetfixture.h"

#include <QMimeData>
#include <QSignalSpy>

#include <algorithm>

using namespace DATA;

namespace {

// Drives the widget with hand-made mouse, wheel and drop events and then checks the view, the
// sheet, the cursor and the emitted signals. Events go through sendEvent, which returns only after
// the widget has handled them, so a result can be checked on the next statement. Tests build their
// own fixtures and share no state. Within a test the order counts: the widget is shown first, then
// click points are worked out from cellRect, because scrolling, sorting or resizing can move what
// lies under a point.
void mouseSend(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The global position is derived from the local one, so both name the same spot even when pos
    // lies outside the widget, as the drag tests need.
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &event);
}

void mouseClickAt(QWidget *w, const QPoint &pos, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton)
{
    // The press lists the button among the held ones, the release no longer does: this is the
    // state Qt reports for a real click.
    mouseSend(w, QEvent::MouseButtonPress, pos, button, button, mods);
    mouseSend(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
}

// The rectangle is in the coordinates of the widget, as seen in the first pane, so its centre can
// be sent as it is. Row 0 is the first row below the titles.
QPoint mouseCellCentre(WidgetFixture &f, int row, int col)
{
    const QRect r = f.view.cellRect(row, col, f.widget->pane(QStringLiteral("0_0")));
    return r.center();
}

} // namespace

// QTest runs the private slots as tests; a slot ending in _data supplies the rows with which the
// slot of the same name is repeated.
class TestWidgetMouse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy keeps signal arguments as QVariant, which needs these pointer types
        // registered; the drag test reads a Widget pointer back out of one.
        qRegisterMetaType<DATA::View *>();
        qRegisterMetaType<DATA::Widget *>();
    }

    void clickMakesCurrentCell()
    {
        WidgetFixture f(5);
        QVERIFY(f.showActive());
        // qOverload picks the six-argument form of the signal. The widget is held in a QPointer,
        // so data() hands over the plain pointer that the template expects.
        QSignalSpy pressed(f.widget.data(), qOverload<Widget *, View *, int, int, int, bool>(
                                                &Widget::leftMousePressed));
        mouseClickAt(f.widget, mouseCellCentre(f, 3, 1));
        QCOMPARE(f.view.currentRow(), 3);
        QCOMPARE(f.view.currentColumn(), 1);
        QCOMPARE(pressed.count(), 1);
        // Only x is checked here, to tell a real click position from the (-1, -1) that the title
        // click leaves below.
        QVERIFY(f.widget->lastCellClickPosition().x() >= 0);

        // The title row changes nothing and emits nothing.
        const SplitView *pane = f.widget->pane(QStringLiteral("0_0"));
        mouseClickAt(f.widget, QPoint(mouseCellCentre(f, 0, 0).x(), pane->rect.top() + 2));
        QCOMPARE(f.view.currentRow(), 3);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(f.widget->lastCellClickPosition(), QPoint(-1, -1));
    }

    void titleClickSorts()
    {
        WidgetFixture f(4);
        // Only column 1 gets a sort kind; column 0 stays without one for the last click of this
        // test.
        f.view.setColumnSortKind(1, SortInteger);
        QVERIFY(f.showActive());
        // Makes the row with value "1" current, so that the sorts can show whether the current row
        // follows its content.
        mouseClickAt(f.widget, mouseCellCentre(f, 1, 1));
        const SplitView *pane = f.widget->pane(QStringLiteral("0_0"));
        const QPoint title1(mouseCellCentre(f, 0, 1).x(), pane->rect.top() + 3);
        const QPoint title0(mouseCellCentre(f, 0, 0).x(), pane->rect.top() + 3);
        mouseClickAt(f.widget, title1);
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("0"));
        // The row is looked up by its content, not its number. Ascending gives 0, 1, 2, 3 with "1"
        // in row 1; descending gives 3, 2, 1, 0 and "1" has moved to row 2.
        QCOMPARE(f.view.cellValue(f.view.currentRow(), 1, false), QStringLiteral("1"));
        mouseClickAt(f.widget, title1); // again: the other direction
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("3"));
        QCOMPARE(f.view.cellValue(f.view.currentRow(), 1, false), QStringLiteral("1"));
        mouseClickAt(f.widget, title0); // no sort kind: nothing changes
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("3"));
    }

    // A price column sorts by amount, as the sheet shows amounts: also when the host defines
    // the column after the sheet was loaded, as it does after reading its definitions.
    void priceColumnSortsByAmount_data()
    {
        // The flag decides on which side of applyColumnDefs the price type is set; both orders
        // must sort alike.
        QTest::addColumn<bool>("definedAfterLoading");
        QTest::newRow("defined before loading") << false;
        QTest::newRow("defined after loading") << true;
    }
    void priceColumnSortsByAmount()
    {
        QFETCH(bool, definedAfterLoading);
        // No data rows are wanted from the fixture, as the sheet is filled anew below.
        WidgetFixture f(0);
        // The first row holds the titles. The amounts mix an apostrophe for thousands, a decimal
        // comma, "12.-", a leading blank and a minus sign. Compared as text, "100.00" would come
        // before "20.00", so a text sort cannot pass.
        f.sheet.setRows({{"Posten", "Preis"},
                         {"Miete", "1'234.50"},
                         {"Strom", "100.00"},
                         {"Gas", "20.00"},
                         {"Gutschrift", "-5.00"},
                         {"Porto", " 7.00"},
                         {"Gebühr", "12.-"},
                         {"Wasser", "3,50"}},
                        -1, true);
        // The view still has the titles "N" and "V" that the fixture gave it, so they are taken
        // again from the new rows.
        f.view.setTitles(f.sheet.titles());
        // The fixture starts with empty definitions; this adds one default definition for each of
        // the two columns.
        f.defs.appendGroup({ColumnDef(), ColumnDef()}, QString());
        if (!definedAfterLoading)
            f.widget->defineColumn(1, TypePrice, false, -1, {});
        f.view.applyColumnDefs(true); // as loading a file does
        if (definedAfterLoading)
            f.widget->defineColumn(1, TypePrice, false, -1, {});
        QVERIFY(f.showActive());
        const SplitView *pane = f.widget->pane(QStringLiteral("0_0"));
        const QPoint title(mouseCellCentre(f, 0, 1).x(), pane->rect.top() + 3);
        // Reads the prices in the order of the view. Trimming removes the blank of " 7.00", so the
        // list tests the order and not the spacing.
        const auto shown = [&f] {
            QStringList prices;
            for (int r = 0; r < f.view.rowCount(); ++r)
                prices << f.view.cellValue(r, 1, false).trimmed();
            return prices;
        };
        const QStringList ascending{"-5.00", "3,50", "7.00", "12.-", "20.00", "100.00", "1'234.50"};
        mouseClickAt(f.widget, title);
        QCOMPARE(shown(), ascending);
        mouseClickAt(f.widget, title);
        QStringList descending = ascending;
        // Reversing gives the one valid descending order because no two amounts are equal.
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(shown(), descending);
    }

    void rowSelection()
    {
        WidgetFixture f(6);
        f.widget->setRowSelectionEnabled(true);
        QVERIFY(f.showActive());
        mouseClickAt(f.widget, mouseCellCentre(f, 1, 0));
        // Ctrl with nothing selected: the current row first, then the clicked one.
        mouseClickAt(f.widget, mouseCellCentre(f, 3, 0), Qt::ControlModifier);
        // The first Ctrl click takes in the current row 1 as well as the clicked row 3. The list
        // is compared in order, so the rows must come ascending.
        QCOMPARE(f.view.selectedRows(), (QList<int>{1, 3}));
        QCOMPARE(f.view.currentRow(), 3);
        // Ctrl on a selected row takes it out again. Row 3 was also the current row, so afterwards
        // there is none and currentRow is -1.
        mouseClickAt(f.widget, mouseCellCentre(f, 3, 0), Qt::ControlModifier);
        QCOMPARE(f.view.selectedRows(), QList<int>{1});
        QCOMPARE(f.view.currentRow(), -1);

        // Shift from the current row, which becomes the anchor; the next range starts there.
        mouseClickAt(f.widget, mouseCellCentre(f, 2, 0));
        QCOMPARE(f.view.queryRowSelection(true), 0);
        mouseClickAt(f.widget, mouseCellCentre(f, 4, 0), Qt::ShiftModifier);
        // The range includes both ends. Row 1, still selected before the plain click on row 2, is
        // no longer in it.
        QCOMPARE(f.view.selectedRows(), (QList<int>{2, 3, 4}));
        // The current row stays on the anchor 2 and does not go to the clicked row 4. That is why
        // the next Shift click on row 0 gives 0 to 2, replacing the old range instead of adding to
        // it.
        QCOMPARE(f.view.currentRow(), 2);
        mouseClickAt(f.widget, mouseCellCentre(f, 0, 0), Qt::ShiftModifier);
        QCOMPARE(f.view.selectedRows(), (QList<int>{0, 1, 2}));
    }

    void checkBoxCells_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("texts");
        // The cell starts with "x", the second entry, which counts as checked: the first click
        // empties it, the second writes the first entry "ja", the third empties it again.
        QTest::newRow("two entries") << QStringList{"ja", "x"} << QStringList{"", "ja", ""};
        // Without entries a click writes "1" whatever the cell holds, so the text stays "1" from
        // the first click on.
        QTest::newRow("no entries") << QStringList() << QStringList{"1", "1", "1"};
    }
    void checkBoxCells()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, texts);
        WidgetFixture f(3);
        f.defineColumn(1, TypeCheck, items);
        f.sheet.setCellText(1, 1, QStringLiteral("x"), false);
        QVERIFY(f.showActive());
        // The spies are set up before the case without entries empties the cell. The count of 3
        // below therefore also shows that writing to the sheet directly emits no
        // cellContentChanged.
        QSignalSpy changed(f.widget.data(), &Widget::cellContentChanged);
        QSignalSpy boxes(f.widget.data(), &Widget::checkBoxClicked);
        if (items.isEmpty())
            f.sheet.setCellText(1, 1, QString(), false);
        for (const QString &expected : texts) {
            mouseClickAt(f.widget, mouseCellCentre(f, 1, 1));
            QCOMPARE(f.sheet.cellText(1, 1), expected);
        }
        // Three clicks give three signals of both kinds, even where the text remained "1".
        QCOMPARE(changed.count(), 3);
        QCOMPARE(boxes.count(), 3);
        // Beside the square: no toggle.
        const QRect cell = f.view.cellRect(1, 1, f.widget->pane(QStringLiteral("0_0")));
        // The square sits around the middle of the cell, where the clicks above hit it; two pixels
        // from the left edge is still the same cell but outside the square.
        mouseClickAt(f.widget, QPoint(cell.left() + 2, cell.center().y()));
        QCOMPARE(changed.count(), 3);
    }

    void columnResize()
    {
        WidgetFixture f(3);
        f.view.setWidthFitsTitles(false);
        QVERIFY(f.showActive());
        const SplitView *pane = f.widget->pane(QStringLiteral("0_0"));
        const QRect cell = f.view.cellRect(0, 0, pane);
        const int titleY = pane->rect.top() + 3;
        // Two pixels past the last pixel of column 0 is close enough to catch its border.
        const QPoint border(cell.right() + 2, titleY);
        // A move without a held button only shows the resize cursor; the width changes once the
        // border has been pressed.
        mouseSend(f.widget, QEvent::MouseMove, border, Qt::NoButton, Qt::NoButton);
        QCOMPARE(f.widget->cursor().shape(), Qt::SplitHCursor);
        mouseSend(f.widget, QEvent::MouseButtonPress, border, Qt::LeftButton, Qt::LeftButton);
        mouseSend(f.widget, QEvent::MouseMove, border + QPoint(30, 0), Qt::NoButton,
                  Qt::LeftButton);
        // The fixture makes the column 120 wide and the pointer went 30 to the right: 120 + 30 =
        // 150.
        QCOMPARE(f.view.columnWidth(0), 150);
        mouseSend(f.widget, QEvent::MouseMove, QPoint(cell.left(), titleY), Qt::NoButton,
                  Qt::LeftButton);
        // Dragged back to the left edge of the column, no width would be left, so it stops at the
        // minimum of 10.
        QCOMPARE(f.view.columnWidth(0), 10);
        mouseSend(f.widget, QEvent::MouseButtonRelease, QPoint(cell.left(), titleY), Qt::LeftButton,
                  Qt::NoButton);
        QCOMPARE(f.view.currentRow(), -1); // the resize chose no cell

        // A move over the cells (not the title row) catches no border.
        mouseSend(f.widget, QEvent::MouseMove, QPoint(cell.right() + 2, cell.center().y()),
                  Qt::NoButton, Qt::NoButton);
        QCOMPARE(f.widget->cursor().shape(), Qt::ArrowCursor);
    }

    void paneDivider()
    {
        WidgetFixture f(30);
        QVERIFY(f.showActive());
        // Two pane columns and one pane row: the pane names are column first, then row, so the
        // right pane is "1_0".
        f.widget->setMultiView(2, 1);
        // repaint() paints before it returns, so the rectangles read below belong to a widget
        // already painted with two panes.
        f.widget->repaint();
        SplitView *left = f.widget->pane(QStringLiteral("0_0"));
        SplitView *right = f.widget->pane(QStringLiteral("1_0"));
        QVERIFY(left && right);
        const int y = left->rect.center().y();
        // The middle of the gap between the panes, where the divider can be caught.
        const QPoint divider((left->rect.right() + right->rect.left()) / 2, y);
        mouseSend(f.widget, QEvent::MouseMove, divider, Qt::NoButton, Qt::NoButton);
        QCOMPARE(f.widget->cursor().shape(), Qt::SplitHCursor);
        mouseSend(f.widget, QEvent::MouseButtonPress, divider, Qt::LeftButton, Qt::LeftButton);
        mouseSend(f.widget, QEvent::MouseMove, divider - QPoint(40, 0), Qt::NoButton,
                  Qt::LeftButton);
        // The gap reaches two pixels to either side of the pointer. With the divider at 200, the
        // drag to 160 ends the left pane at 158 and starts the right one at 162. The pane pointers
        // taken before the drag show the new rectangles.
        QCOMPARE(left->rect.right(), divider.x() - 40 - 2);
        QCOMPARE(right->rect.left(), divider.x() - 40 + 2);
        // The stored pane widths must follow the drag along with the rectangle.
        QCOMPARE(f.widget->paneColumnWidths().value(0), left->rect.width());
        // Read while the button is still down, so the comparison at the end covers the moves to
        // both extremes and the release.
        const int before = f.view.currentRow();

        // Far left: it stops behind the row-number strip of the left pane.
        mouseSend(f.widget, QEvent::MouseMove, QPoint(0, y), Qt::NoButton, Qt::LeftButton);
        QVERIFY(left->rect.right() >= left->rect.left() + f.widget->rowNumberStripWidth());
        QVERIFY(right->rect.left() > left->rect.right());
        // Far right: it keeps the padding to the outer edge.
        mouseSend(f.widget, QEvent::MouseMove, QPoint(f.widget->width() + 50, y), Qt::NoButton,
                  Qt::LeftButton);
        QVERIFY(right->rect.left() < right->rect.right());
        mouseSend(f.widget, QEvent::MouseButtonRelease, QPoint(f.widget->width() + 50, y),
                  Qt::LeftButton, Qt::NoButton);
        QCOMPARE(f.view.currentRow(), before);
    }

    void rowDragOntoAnotherSheet()
    {
        WidgetFixture source(4);
        WidgetFixture target(4);
        source.widget->setDragEnabled(true, {});
        target.widget->setDropTargetEnabled(true, {});
        // The fixture's windows are 400 wide, so x 500 leaves room for the source on the left.
        target.widget->move(500, 0);
        target.widget->show();
        QVERIFY(source.showActive());
        QVERIFY(QTest::qWaitForWindowExposed(target.widget));
        QSignalSpy dropped(source.widget.data(), &Widget::droppedWidgetToWidget);
        const QPoint from = mouseCellCentre(source, 1, 0);
        mouseSend(source.widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const QPoint onTarget = target.widget->mapToGlobal(mouseCellCentre(target, 2, 1));
        // While the button is held the source goes on receiving the moves, so the target cell is
        // converted to global and then to source coordinates. The point lies outside the source,
        // which has to find the widget under it.
        const QPoint over = source.widget->mapFromGlobal(onTarget);
        mouseSend(source.widget, QEvent::MouseMove, over, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(source.widget->cursor().shape(), Qt::DragCopyCursor);
        mouseSend(source.widget, QEvent::MouseButtonRelease, over, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(dropped.count(), 1);
        // Argument 1 is the dragged row, 4 the widget dropped on, 5 and 6 the row and column hit
        // there.
        const QList<QVariant> args = dropped.first();
        QCOMPARE(args.at(1).toInt(), 1);
        QCOMPARE(args.at(4).value<Widget *>(), target.widget.data());
        QCOMPARE(args.at(5).toInt(), 2);
        QCOMPARE(args.at(6).toInt(), 1);
        QCOMPARE(source.widget->cursor().shape(), Qt::ArrowCursor);
    }

    // A drag carries the row it was started on: pressed on the title row (the current row
    // elsewhere) nothing is dragged, and a row let go over itself has not moved.
    void rowDragNeedsAGrabbedRowAndAMove()
    {
        WidgetFixture source(4);
        WidgetFixture target(4);
        source.widget->setDragEnabled(true, {});
        // The source accepts drops too, so the drags within one sheet below are turned down or
        // accepted for their rows alone.
        source.widget->setDropTargetEnabled(true, {});
        target.widget->setDropTargetEnabled(true, {});
        target.widget->move(500, 0);
        target.widget->show();
        QVERIFY(source.showActive());
        QVERIFY(QTest::qWaitForWindowExposed(target.widget));
        QSignalSpy dropped(source.widget.data(), &Widget::droppedWidgetToWidget);
        const auto drag = [&source](const QPoint &from, const QPoint &to) {
            mouseSend(source.widget, QEvent::MouseButtonPress, from, Qt::LeftButton,
                      Qt::LeftButton);
            // The first move goes 40 pixels below the goal. A drag that ends on its own row has
            // thus really been under way, and it is the place of release that decides.
            mouseSend(source.widget, QEvent::MouseMove, to + QPoint(0, 40), Qt::NoButton,
                      Qt::LeftButton);
            mouseSend(source.widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            mouseSend(source.widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        };
        const QPoint onTarget = source.widget->mapFromGlobal(
            target.widget->mapToGlobal(mouseCellCentre(target, 2, 1)));

        // Gives the source a current row that a press on the title could wrongly carry along.
        mouseClickAt(source.widget, mouseCellCentre(source, 1, 0));
        QCOMPARE(source.view.currentRow(), 1);
        // One title-row height above the centre of row 0 lies in the title row.
        const QPoint title
            = mouseCellCentre(source, 0, 0) - QPoint(0, source.view.titleRowHeight());
        drag(title, onTarget);
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(source.widget->cursor().shape(), Qt::ArrowCursor);

        // Another column but the same row 2: this does not count as a move.
        drag(mouseCellCentre(source, 2, 0), mouseCellCentre(source, 2, 1));
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(source.widget->cursor().shape(), Qt::ArrowCursor);

        drag(mouseCellCentre(source, 2, 0), mouseCellCentre(source, 3, 1));
        // The two drags before emitted nothing, so this is the first signal: row 2 let go over row
        // 3 of the same sheet.
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.first().at(1).toInt(), 2);
        QCOMPARE(dropped.first().at(5).toInt(), 3);
    }

    // Marked cells stay on their rows while rows above them come and go: the copy takes the
    // cells the user marked, not those that moved into their place.
    void marksFollowTheirRows()
    {
        WidgetFixture f(5);
        QVERIFY(f.showActive());
        mouseClickAt(f.widget, mouseCellCentre(f, 3, 1), Qt::ControlModifier, Qt::RightButton);
        // The copied text puts a tab after the cell and a newline after the row.
        QCOMPARE(f.view.markedCellsText(), QStringLiteral("3\t\n"));
        // Removing a row above shifts the marked row from 3 to 2; the insertion at 0 below brings
        // it back to 3.
        QVERIFY(f.widget->removeRowAt(1));
        QCOMPARE(f.view.markedCellsText(), QStringLiteral("3\t\n"));
        f.widget->insertRowWithCells(0, {"neu", "9"}, true);
        QCOMPARE(f.view.markedCellsText(), QStringLiteral("3\t\n"));
        QVERIFY(f.widget->insertRowBeside(4, false));
        QCOMPARE(f.view.markedCellsText(), QStringLiteral("3\t\n"));
        // The new row went in beside row 4, below the mark, so the marked row keeps its number 3.
        QCOMPARE(f.view.markedCellRows(), QList<int>{3});
        QVERIFY(f.widget->removeRowAt(3)); // the marked row itself: its marks go with it
        QCOMPARE(f.view.markedCellsText(), QString());

        // Sorted both ways, the mark stays on its row ("r2", "2").
        mouseClickAt(f.widget, mouseCellCentre(f, 2, 1), Qt::ControlModifier, Qt::RightButton);
        QCOMPARE(f.view.markedCellsText(), QStringLiteral("2\t\n"));
        f.view.setColumnSortKind(0, SortText);
        f.widget->sortCol(0);
        QCOMPARE(f.view.markedCellsText(), QStringLiteral("2\t\n"));
        // A second sort of the same column turns the direction, as a second title click does.
        f.widget->sortCol(0);
        QCOMPARE(f.view.markedCellsText(), QStringLiteral("2\t\n"));
    }

    void rightClickMarks()
    {
        WidgetFixture f(3);
        QVERIFY(f.showActive());
        const QPoint cell = mouseCellCentre(f, 1, 1);
        mouseClickAt(f.widget, cell, Qt::ControlModifier, Qt::RightButton);
        // markedCells maps a row to the list of its marked columns.
        QCOMPARE(f.view.markedCells.value(1), QList<int>{1});
        mouseClickAt(f.widget, cell, Qt::ControlModifier, Qt::RightButton);
        // With its last column unmarked the row leaves the map altogether; no empty list stays
        // behind.
        QVERIFY(!f.view.markedCells.contains(1));
        // The row-number strip marks the whole row, then clears it.
        const SplitView *pane = f.widget->pane(QStringLiteral("0_0"));
        // Two pixels inside the left edge of the pane is the row-number strip, at the height of
        // row 1.
        const QPoint strip(pane->rect.left() + 2, cell.y());
        mouseClickAt(f.widget, strip, Qt::ControlModifier, Qt::RightButton);
        QCOMPARE(f.view.markedCells.value(1), (QList<int>{0, 1}));
        mouseClickAt(f.widget, strip, Qt::ControlModifier, Qt::RightButton);
        QVERIFY(!f.view.markedCells.contains(1));
        // Without Ctrl a right click marks nothing.
        mouseClickAt(f.widget, cell, Qt::NoModifier, Qt::RightButton);
        QVERIFY(!f.view.markedCells.contains(1));
    }

    void doubleClickEditsAndOpensTree()
    {
        // The leading tab makes B a child of A. The rows are A, B and C with the values 0, 1 and
        // 2, so row 1 is the child.
        WidgetFixture f(0, QStringLiteral("N\tV\nA\t0\n\tB\t1\nC\t2\n"));
        QVERIFY(f.showActive());
        QSignalSpy doubled(f.widget.data(), &Widget::doubleClicked);
        const QPoint value = mouseCellCentre(f, 1, 1);
        // Only the double-click event is sent, without the press and release that come before it
        // in real use, so the editor must open from this event alone.
        mouseSend(f.widget, QEvent::MouseButtonDblClick, value, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(doubled.count(), 1);
        QVERIFY(f.widget->editor()->isVisible());
        QCOMPARE(f.widget->editor()->toPlainText(), QStringLiteral("1"));
        // The editor has to be gone first, or the last check could not tell whether the second
        // double-click opened it.
        f.widget->hideEditor();

        // The tree zone in front of row A opens and closes its child rows.
        const QRect a = f.view.cellRect(0, 0, f.widget->pane(QStringLiteral("0_0")));
        // The fixture sets a level indent of 16 for tree text; four pixels left of the cell falls
        // into that zone.
        mouseSend(f.widget, QEvent::MouseButtonDblClick, QPoint(a.left() - 4, a.center().y()),
                  Qt::LeftButton, Qt::LeftButton);
        QVERIFY(f.view.isRowHidden(1));
        QVERIFY(!f.widget->editor()->isVisible());
    }

    void wheelOverTwoPaneColumns()
    {
        WidgetFixture f(60);
        QVERIFY(f.showActive());
        f.widget->setMultiView(2, 1);
        f.widget->repaint();
        ScrollBar *bar = f.widget->verticalBars().first();
        // Starting at 5 leaves room to scroll both ways.
        bar->setValue(5);
        // Worked out after scrolling, when row 6 is the second visible row.
        const QPoint at = mouseCellCentre(f, 6, 0);
        // 120 is one notch of a usual wheel, negative for scrolling down. One notch moves the bar
        // by two rows: 5 to 7, and back to 5.
        QWheelEvent down(QPointF(at), QPointF(f.widget->mapToGlobal(at)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.widget, &down);
        QCOMPARE(bar->value(), 7);
        QWheelEvent up(QPointF(at), QPointF(f.widget->mapToGlobal(at)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.widget, &up);
        QCOMPARE(bar->value(), 5);
    }

    void externalDrop()
    {
        WidgetFixture f(3);
        f.widget->setExternalDropsAccepted(true);
        QVERIFY(f.showActive());
        QSignalSpy dropped(f.widget.data(), &Widget::dropped);
        QString text;
        // The text is taken while the signal is being delivered, so its check does not depend on
        // the pointer kept by the spy.
        connect(f.widget.data(), &Widget::dropped, this,
                [&text](int, int, QMimeData *data) { text = data->text(); });
        // The drag events hold only a pointer to this object, so it has to outlive them.
        QMimeData data;
        data.setText(QStringLiteral("Befund"));
        // A drop comes after an accepted enter event, so the test keeps to the same order.
        QDragEnterEvent enter(mouseCellCentre(f, 2, 1), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(f.widget, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent onCell(mouseCellCentre(f, 2, 1), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(f.widget, &onCell);
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.first().at(0).toInt(), 2);
        QCOMPARE(dropped.first().at(1).toInt(), 1);
        QCOMPARE(text, QStringLiteral("Befund"));
        // The widget is 300 high and has three rows, so y 290 lies below the last one. The drop is
        // still reported, with -1 for row and column.
        QDragEnterEvent again(QPoint(60, 290), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(f.widget, &again);
        QDropEvent below(QPoint(60, 290), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.widget, &below);
        QCOMPARE(dropped.count(), 2);
        QCOMPARE(dropped.last().at(0).toInt(), -1);
        QCOMPARE(dropped.last().at(1).toInt(), -1);
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class, as done on the next
// line.
VESK_TEST(TestWidgetMouse)
#include "tst_widgetmouse.moc"
