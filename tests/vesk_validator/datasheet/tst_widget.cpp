// DATA::Widget: pane grid and geometry, scroll bars, zoom, row tree, hiding and going to rows,
// column commands, row copy; DATA::Tip timing; the scroll bar's index signal.
#include "sheetscrollbar.h"
#include "sheettip.h"
#include "testregistry.h"
#include "widgetfixture.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QScreen>
#include <QSignalSpy>

using namespace DATA;

namespace {

// The tree A, B (child of A), C (child of B), D (child of A), E.
const char *const kTreeText = "N\tV\nA\t0\n\tB\t1\n\t\tC\t2\n\tD\t3\nE\t4\n";

// 17 significant digits tell any two doubles apart. QCOMPARE on doubles allows a small relative
// difference and would accept 2.000000000000001 as 2, so exact zoom factors are compared as text.
QString exactly(double value)
{
    return QString::number(value, 'g', 17);
}

// Collects view row numbers in ascending order, so the expected lists in the tests must be
// ascending too.
QList<int> hiddenRows(const View &view)
{
    QList<int> rows;
    for (int r = 0; r < view.rowCount(); ++r) {
        if (view.isRowHidden(r))
            rows.append(r);
    }
    return rows;
}

// Columns come first, as in setMultiView(): "3x2" is three panes side by side in two pane rows.
QString gridOf(const Widget &w)
{
    return QStringLiteral("%1x%2").arg(w.paneColumnCount()).arg(w.paneRowCount());
}

} // namespace

// Tests that need no sheet create a bare Widget on the stack; the others take a WidgetFixture,
// which brings sheet, view and widget together. Tests that look at painted rows, focus or the
// screen call showActive() first and often repaint(), which paints at once, so that the pane has
// recorded its rows before they are used.
class TestWidget : public QObject
{
    Q_OBJECT

private slots:
    // zoomFactor is one variable shared by all widgets and it changes the pane geometry. Resetting
    // it before and after each test, and each data row, keeps a test that ends at 0.7 from
    // shifting the pixel numbers of the next.
    void init() { zoomFactor = 1.0; }
    void cleanup() { zoomFactor = 1.0; }

    void constructionDefaults()
    {
        Widget w;
        // The widget lives on the stack, so close() must not delete it. The same line stands in
        // the other tests that create a bare Widget.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        // A pane key is column_row: "1_0" is the second pane of the top row.
        QCOMPARE(w.paneKeys(), QStringList{"0_0"});
        QCOMPARE(w.verticalBars().size(), 1);
        QCOMPARE(w.horizontalBars().size(), 1);
        QCOMPARE(w.verticalBars().first()->width(), 16);
        QCOMPARE(w.horizontalBars().first()->height(), 16);
        QCOMPARE(w.minimumSize(), QSize(100, 100));
        QVERIFY(!w.editor()->isVisible());
        QVERIFY(Widget::liveWidgets().contains(&w));
        w.close(); // not deleted: leaves the list all the same
        QVERIFY(!Widget::liveWidgets().contains(&w));
    }

    void geometryWithoutView()
    {
        Widget w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(400, 300);
        w.setMultiView(1, 1);
        // Of 400 pixels the 16 of the bar leave 0 to 383, and the area ends one pixel earlier, at
        // 382; the height gives 282 in the same way. The right and bottom values are inclusive.
        QCOMPARE(w.paneArea(), QRect(QPoint(0, 0), QPoint(382, 282)));
        QCOMPARE(w.pane("0_0")->rect, QRect(QPoint(1, 1), QPoint(382, 282)));

        // With two pane columns the panes cover 3 to 380, which is 378 pixels. A divider of 5
        // leaves 373: the first pane gets 186 (3 to 188) and the last one the remaining 187 (194
        // to 380). paneColumnWidths() lists only the first width, since the last follows from the
        // rest.
        w.setMultiView(2, 1);
        QCOMPARE(w.paneArea(), QRect(QPoint(2, 2), QPoint(380, 280)));
        QCOMPARE(w.pane("0_0")->rect, QRect(QPoint(3, 3), QPoint(188, 280)));
        QCOMPARE(w.pane("1_0")->rect, QRect(QPoint(194, 3), QPoint(380, 280)));
        QCOMPARE(w.paneColumnWidths(), QList<int>{186});

        w.setMargins(3, 4, 5, 6);
        QCOMPARE(w.margins(), QRect(4, 6, 4, 6)); // left, top, right, bottom
        // The margins of both sides are added to the minimum of 100: 100 + 4 + 4 = 108 and 100 + 6
        // + 6 = 112.
        QCOMPARE(w.minimumSize(), QSize(108, 112));
    }

    void paneGridLimits()
    {
        Widget w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QStringList grids;
        // The grid starts at 1x1 and each call adds a pane column until there are five; the fifth
        // call changes nothing.
        for (int i = 0; i < 5; ++i) {
            w.setHorizontalMultiView();
            grids.append(gridOf(w));
        }
        QCOMPARE(grids, (QStringList{"2x1", "3x1", "4x1", "5x1", "5x1"}));
        // Five columns allow no second pane row, while three columns can grow to three rows. A
        // call beyond the limit leaves the grid as it is.
        w.setVerticalMultiView();
        QCOMPARE(gridOf(w), QStringLiteral("5x1"));
        w.setMultiView(3, 1);
        w.setVerticalMultiView();
        QCOMPARE(gridOf(w), QStringLiteral("3x2"));
        w.setVerticalMultiView();
        QCOMPARE(gridOf(w), QStringLiteral("3x3"));
        w.setVerticalMultiView();
        QCOMPARE(gridOf(w), QStringLiteral("3x3"));
        // There is one vertical bar for each pane row and one horizontal bar for each pane column.
        QCOMPARE(w.verticalBars().size(), 3);
        QCOMPARE(w.horizontalBars().size(), 3);

        // A smaller grid keeps the records and their scroll positions for later.
        w.pane("2_0")->firstRow = 7;
        w.resetMultiView();
        QCOMPARE(gridOf(w), QStringLiteral("1x1"));
        QVERIFY(w.paneKeys().contains("2_0"));
        w.setMultiView(3, 1);
        QCOMPARE(w.pane("2_0")->firstRow, 7);
    }

    void paneAtFallsBackToTheLastPane()
    {
        Widget w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(400, 300);
        w.setMultiView(2, 2);
        // The 5 pixel divider belongs to no pane, and right() + 2 lies within it. paneAt() then
        // answers with the last pane, here "1_1", which is not the nearest one.
        const SplitView *left = w.pane("0_0");
        // On the divider between the pane columns.
        QCOMPARE(w.paneAt(left->rect.right() + 2, left->rect.top() + 5), w.pane("1_1"));
        QCOMPARE(w.paneAt(left->rect.left(), left->rect.top()), w.pane("0_0"));
    }

    void hiddenBarsFreeTheirWidth()
    {
        Widget w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(400, 300);
        w.setScrollBarsVisible(false, true);
        w.setMultiView(1, 1);
        QCOMPARE(w.verticalBarThickness(), 0);
        // isHidden() tells that the bar was hidden explicitly. isVisible() would be false here in
        // any case, because the widget itself is never shown.
        QVERIFY(w.verticalBars().first()->isHidden());
        // The 16 pixels of the bar go to the panes: 382 + 16 = 398.
        QCOMPARE(w.paneArea().right(), 398);
    }

    void zoomSteps()
    {
        WidgetFixture f;
        for (int i = 0; i < 20; ++i)
            f.widget->zoomIn();
        // Exactly 2: adding 0.05 twenty times would end at 2.000000000000001.
        QCOMPARE(exactly(zoomFactor), QStringLiteral("2"));
        // 2 is the upper limit, so a further step leaves the factor there.
        f.widget->zoomIn();
        QCOMPARE(exactly(zoomFactor), QStringLiteral("2"));
        f.widget->zoomStandard();
        QCOMPARE(exactly(zoomFactor), QStringLiteral("1"));
        // Seven steps of 0.05 down would reach 0.65, but the factor stops at 0.7, the lower limit.
        for (int i = 0; i < 7; ++i)
            f.widget->zoomOut();
        QCOMPARE(exactly(zoomFactor), QStringLiteral("0.69999999999999996")); // the double 0.7
        QCOMPARE(zoomFactor, 0.7);

        // A widget without a view leaves the shared factor alone: from 0.7 a step up would
        // otherwise give 0.75.
        Widget bare;
        bare.setAttribute(Qt::WA_DeleteOnClose, false);
        bare.zoomIn();
        QCOMPARE(zoomFactor, 0.7);
        zoomFactor = 1.0;
        bare.zoomOut();
        bare.zoomIn();
        QCOMPARE(zoomFactor, 1.0);
    }

    void zoomHalvesTheUnzoomedLayout()
    {
        WidgetFixture f;
        f.widget->setMultiView(1, 1);
        QCOMPARE(f.widget->pane("0_0")->rect.bottomRight(), QPoint(382, 282));
        // This loop ends only because the steps reach exactly 2.0. A factor that stopped a
        // rounding error below it would keep the loop running forever.
        while (zoomFactor < 2.0)
            f.widget->zoomIn();
        // Free 383 x 283 widget pixels are 191 x 141 sheet pixels.
        QCOMPARE(f.widget->pane("0_0")->rect.bottomRight(), QPoint(190, 140));
        f.widget->zoomStandard();
        QCOMPARE(f.widget->pane("0_0")->rect.bottomRight(), QPoint(382, 282));
    }

    void zoomKeepsTheEditorOnItsCell()
    {
        WidgetFixture f(5);
        QVERIFY(f.showActive());
        f.widget->repaint();
        f.widget->edit(1, 1);
        QVERIFY(f.widget->editor()->isVisible());
        // The editor is measured before and after zooming while it stays open on the same cell.
        // Rounding of the cell edges may cost a pixel, hence the tolerance of 1.
        const QSize before = f.widget->editor()->size();
        for (int i = 0; i < 4; ++i)
            f.widget->zoomIn(); // 1.2
        f.widget->repaint();
        QVERIFY(f.widget->editor()->isVisible());
        const QSize after = f.widget->editor()->size();
        QVERIFY2(qAbs(after.width() - qRound(before.width() * 1.2)) <= 1,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before.width()).arg(after.width())));
        QVERIFY(qAbs(after.height() - qRound(before.height() * 1.2)) <= 1);
    }

    void multiLinesToggle_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // More than one line goes to a single line first. From there the toggle changes between 1
        // and -1, so the 5 does not come back.
        QTest::newRow("5") << 5 << 1;
        QTest::newRow("1") << 1 << -1;
        QTest::newRow("-1") << -1 << 1;
    }
    void multiLinesToggle()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        WidgetFixture f;
        f.widget->setMaximumLines(before);
        f.widget->setUnsetMultiLines();
        QCOMPARE(f.widget->maximumLines(), after);
    }

    void boldToggleReturnsToTheWidgetFontWeight()
    {
        WidgetFixture f;
        // The view starts with a light font to show that the first weight is not remembered: the
        // second toggle sets the weight of the application font, not Light.
        QFont light = f.view.font();
        light.setWeight(QFont::Light);
        f.view.setFont(light);
        f.widget->setUnsetFontBold();
        QCOMPARE(f.view.font().weight(), int(QFont::DemiBold));
        f.widget->setUnsetFontBold();
        QCOMPARE(f.view.font().weight(), QApplication::font().weight());
    }

    void permissions()
    {
        WidgetFixture f;
        f.widget->setConfirmRowDeletion(true);
        // Taking away editing also takes away cutting, pasting, deleting and inserting of rows.
        // The question before a deletion is a separate setting and stays on.
        f.widget->setEditable(false);
        QVERIFY(!f.widget->cutsToClipboard() && !f.widget->pastesRows() && !f.widget->deletesRows()
                && !f.widget->insertsRows() && !f.widget->insertsChildRows());
        QVERIFY(f.widget->confirmsRowDeletion());
        Widget bare;
        bare.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(bare.maxLevel(), -10);
        QCOMPARE(bare.cellPaddingX(), 0);
    }

    void verticalBarSkipsHiddenRows()
    {
        WidgetFixture f(10);
        QVERIFY(f.showActive());
        // Bar values count visible rows, not view rows. With 3 and 5 hidden, eight of ten rows
        // remain and the values run from 0 to 7.
        f.widget->setHiddenRows({3, 5});
        ScrollBar *bar = f.widget->verticalBars().first();
        QCOMPARE(bar->maximum(), 7);
        bar->setValue(4);
        QCOMPARE(f.widget->pane("0_0")->firstRow, 6); // rows 0, 1, 2, 4 are passed
        // The first row is set behind the bar's back, so that bar and pane disagree and
        // syncVerticalBar() has something to correct. It must move the bar without the bar
        // scrolling the pane in return.
        bar->setValue(0);
        f.widget->pane("0_0")->firstRow = 6;
        f.widget->syncVerticalBar(f.widget->pane("0_0"));
        QCOMPARE(bar->value(), 4);
        QCOMPARE(f.widget->pane("0_0")->firstRow, 6); // setting the bar did not scroll

        // A value beyond the visible rows puts the row count on top.
        f.widget->vBarValueChanged("0", 50);
        QCOMPARE(f.widget->pane("0_0")->firstRow, 10);
    }

    void barsScrollTheirPaneRowOrColumnOnly()
    {
        WidgetFixture f(30);
        QVERIFY(f.showActive());
        f.widget->setMultiView(2, 2);
        // The second vertical bar belongs to pane row 1 and moves both panes in it, "0_1" and
        // "1_1". The second horizontal bar does the same for pane column 1.
        f.widget->verticalBars().at(1)->setValue(5);
        QCOMPARE(f.widget->pane("0_1")->firstRow, 5);
        QCOMPARE(f.widget->pane("1_1")->firstRow, 5);
        QCOMPARE(f.widget->pane("0_0")->firstRow, 0);
        f.widget->horizontalBars().at(1)->setValue(1);
        QCOMPARE(f.widget->pane("1_0")->firstColumn, 1);
        QCOMPARE(f.widget->pane("1_1")->firstColumn, 1);
        QCOMPARE(f.widget->pane("0_0")->firstColumn, 0);

        // The signal carries the index of the bar as text and then the new value, so one slot can
        // serve several bars.
        QSignalSpy spy(f.widget->verticalBars().at(1), &ScrollBar::indexValueChanged);
        f.widget->verticalBars().at(1)->setValue(2);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("1"));
        QCOMPARE(spy.at(0).at(1).toInt(), 2);
    }

    // Scrolling repaints only the scrolled panes: the screen must then show what a full paint
    // shows.
    void scrolledPixelsMatchAFullPaint()
    {
        WidgetFixture f(300);
        // The long text makes row 7 higher than its neighbours when it wraps, so scrolling cannot
        // count on equal row heights.
        f.sheet.setCellText(7, 1, QStringLiteral("ein Wert, der in seiner Spalte umbricht"), false);
        QVERIFY(f.showActive());
        f.widget->repaint();
        ScrollBar *bar = f.widget->verticalBars().first();
        // The picture is taken from the screen. QWidget::grab() would render the widget anew and
        // so hide pixels that the scroll left wrong.
        auto screenImage
            = [&] { return f.widget->screen()->grabWindow(f.widget->winId()).toImage(); };
        // Single steps and jumps in both directions. Each picture after a scroll is compared with
        // one after a full repaint at the same value.
        for (int value : {1, 2, 5, 4, 0, 3}) {
            bar->setValue(value);
            QApplication::processEvents();
            const QImage scrolled = screenImage();
            f.widget->repaint();
            QApplication::processEvents();
            QVERIFY2(scrolled == screenImage(), qPrintable(QString::number(value)));
        }
    }

    // Scrolling moves the pixels of the rows still shown and paints only the rows that came into
    // view and the first row: with strips, bookmarks, the current cell at the top, hidden rows
    // (an odd number passed swaps the row colours) and a tree, steps both ways still show what
    // a full paint shows.
    void scrolledRowsMatchAFullPaint_data()
    {
        QTest::addColumn<bool>("tree");
        QTest::addColumn<bool>("strips");
        QTest::addColumn<int>("maximumLines");
        QTest::newRow("plain") << false << false << -1;
        QTest::newRow("strips, one line") << false << true << 1;
        QTest::newRow("tree") << true << false << -1;
        QTest::newRow("tree, strips, one line") << true << true << 1;
    }
    void scrolledRowsMatchAFullPaint()
    {
        QFETCH(bool, tree);
        QFETCH(bool, strips);
        QFETCH(int, maximumLines);
        // Every third row, beginning with r = 1, starts with a tab and so becomes a child of the
        // row before it: T1 under T0, T4 under T3. One arg() call fills both places, since it
        // replaces every occurrence of %1.
        QString text = QStringLiteral("N\tV\n");
        for (int r = 0; r < 80; ++r)
            text += (r % 3 == 1 ? QStringLiteral("\tT%1\t%1\n") : QStringLiteral("T%1\t%1\n"))
                        .arg(r);
        WidgetFixture f(80, tree ? text : QString());
        f.sheet.setCellText(6, 1, QStringLiteral("ein Wert, der in seiner Spalte umbricht"), false);
        // Bookmarks are stored by data row, so the view rows 4 and 9 are converted first.
        f.view.bookmarks.insert(f.view.dataRow(4), QString());
        f.view.bookmarks.insert(f.view.dataRow(9), QString());
        // Row 3 is the current one and comes to the top of the pane at bar value 3, which the
        // steps below reach from both sides.
        f.view.setCurrentRow(3);
        f.view.setCurrentColumn(1);
        if (strips) {
            f.widget->setRowNumbersVisible(true, true);
            f.widget->setMarkerStripsVisible(true, true);
        }
        f.widget->setMaximumLines(maximumLines);
        QVERIFY(f.showActive());
        ScrollBar *bar = f.widget->verticalBars().first();
        // The pane alone: a full paint also draws the frame, over which rows reach at its edges.
        auto screenImage = [&] {
            return f.widget->screen()
                ->grabWindow(f.widget->winId())
                .toImage()
                .copy(f.widget->pane("0_0")->rect);
        };
        // The first pass, -1, hides nothing. The second hides row 20 for all its steps: from value
        // 19 to 20 the first row then goes from 19 to 21, passing two rows of which only one is
        // visible.
        for (int hidden : {-1, 20}) {
            if (hidden >= 0)
                f.view.setRowHidden(hidden, true);
            // Each pass starts from a full paint at the top, so a mismatch comes from the steps
            // that follow.
            bar->setValue(0);
            f.widget->repaint();
            QApplication::processEvents();
            // The values mix single steps, longer jumps and changes of direction, and cross the
            // rows around 20 both ways.
            for (int value : {1, 2, 3, 4, 5, 3, 2, 12, 17, 18, 19, 20, 21, 19, 18, 16, 20, 1}) {
                bar->setValue(value);
                QApplication::processEvents();
                const QImage scrolled = screenImage();
                f.widget->repaint();
                QApplication::processEvents();
                QVERIFY2(scrolled == screenImage(),
                         qPrintable(QStringLiteral("%1 / %2").arg(hidden).arg(value)));
            }
        }
    }

    // The pane's first row draws into the last lines of the title band, which a scroll paints
    // again only in part: the focus frame of the current row coming to or leaving the top, and
    // a tree whose first column is hidden (its indent leaves the title's last line open) must
    // still show what a full paint shows.
    void scrolledRowsUnderTheTitleMatchAFullPaint_data()
    {
        QTest::addColumn<bool>("tree");
        QTest::newRow("focus frame") << false;
        QTest::newRow("tree, first column hidden") << true;
    }
    void scrolledRowsUnderTheTitleMatchAFullPaint()
    {
        QFETCH(bool, tree);
        QString text = QStringLiteral("N\tV\n");
        for (int r = 0; r < 60; ++r)
            text += (r % 3 == 1 ? QStringLiteral("\tT%1\t%1\n") : QStringLiteral("T%1\t%1\n"))
                        .arg(r);
        WidgetFixture f(60, tree ? text : QString());
        f.view.setCurrentRow(3);
        f.view.setCurrentColumn(1);
        if (tree) {
            // Hiding column 0 takes away the column that holds the tree, while the rows keep their
            // levels.
            f.widget->setColumnHidden(0, true);
        } else {
            // The style draws the focus frame only after focus moved by keyboard.
            f.view.focusOption.state |= QStyle::State_KeyboardFocusChange;
        }
        QVERIFY(f.showActive());
        ScrollBar *bar = f.widget->verticalBars().first();
        auto screenImage = [&] {
            return f.widget->screen()
                ->grabWindow(f.widget->winId())
                .toImage()
                .copy(f.widget->pane("0_0")->rect);
        };
        bar->setValue(0);
        f.widget->repaint();
        QApplication::processEvents();
        // Each step moves by one row. The current row 3 reaches the top at value 3 and leaves it
        // at 4, then the same happens on the way back.
        for (int value : {1, 2, 3, 4, 5, 4, 3, 2, 1, 0}) {
            bar->setValue(value);
            QApplication::processEvents();
            const QImage scrolled = screenImage();
            f.widget->repaint();
            QApplication::processEvents();
            QVERIFY2(scrolled == screenImage(), qPrintable(QString::number(value)));
        }
    }

    void repaintRowsOutsideThePaintedRangeIsSafe()
    {
        WidgetFixture f(200);
        QVERIFY(f.showActive());
        f.widget->repaint();
        const SplitView *pane = f.widget->pane("0_0");
        // Makes sure that both rows asked for below exist in the sheet of 200 rows but lie beyond
        // the painted ones.
        QVERIFY(pane->lastRow < 150);
        // Rows far below what the pane drew: their edges were never recorded.
        f.view.repaintRows = {pane->lastRow + 5, 190};
        // The rows come from the view's list and the panes from the argument. The list must be
        // emptied even if nothing could be painted, or it would still narrow a later paint.
        f.widget->repaintRows({f.widget->pane("0_0")});
        QVERIFY(f.view.repaintRows.isEmpty());
        f.view.repaintRows = {1, 2};
        f.widget->repaintRows({f.widget->pane("0_0")});
        QVERIFY(f.view.repaintRows.isEmpty());
    }

    void editorLeavesWhenItsCellScrollsAway()
    {
        WidgetFixture f(100);
        QVERIFY(f.showActive());
        f.widget->repaint();
        f.widget->edit(1, 0);
        QVERIFY(f.widget->editor()->isVisible());
        f.widget->verticalBars().first()->setValue(40);
        // The editor is moved far outside and given no size instead of being hidden. A hidden
        // widget loses the keyboard focus in Qt, and the last check requires that it is kept.
        QCOMPARE(f.widget->editor()->pos(), QPoint(-20000, -20000));
        QCOMPARE(f.widget->editor()->size(), QSize(0, 0));
        QVERIFY(f.widget->editor()->hasFocus());
    }

    void goToRow()
    {
        WidgetFixture f(100);
        QVERIFY(f.showActive());
        f.widget->repaint();
        SplitView *pane = f.widget->pane("0_0");
        // Going down puts the target at the bottom of the pane, so the first row is the top of the
        // page that ends with row 60. Going up, to row 10 below, puts the target at the top.
        QVERIFY(f.widget->gotoRowInPane(60, pane));
        QCOMPARE(f.view.currentRow(), 60);
        // Row 60 is the last fully shown row; the paint may draw part of the next one.
        QVERIFY(pane->lastRow == 60 || pane->lastRow == 61);
        QVERIFY(f.view.cellRect(60, 0, pane).bottom() <= pane->rect.bottom());
        QCOMPARE(pane->firstRow, f.view.pageTopRow(60, pane, -1, 1));
        QVERIFY(pane->firstRow > 40);
        // Bar value and first row are equal here only because no row is hidden yet.
        QCOMPARE(f.widget->verticalBars().first()->value(), pane->firstRow);
        QVERIFY(f.widget->gotoRowInPane(10, pane));
        QCOMPARE(pane->firstRow, 10);

        // A hidden row of a flat sheet only when asked to show it.
        f.widget->setRowHidden(20, true);
        // Read after row 20 was hidden, so showing it again must raise the maximum by exactly one.
        const int maximum = f.widget->verticalBars().first()->maximum();
        QVERIFY(!f.widget->gotoRowInPane(20, pane, false));
        QVERIFY(f.view.isRowHidden(20));
        QCOMPARE(f.view.currentRow(), 10);
        QVERIFY(f.widget->gotoRowInPane(20, pane, true));
        QVERIFY(!f.view.isRowHidden(20));
        QCOMPARE(f.widget->verticalBars().first()->maximum(), maximum + 1);
        QCOMPARE(f.view.currentRow(), 20);
        // The rows run from 0 to 99. Row 100 does not exist and is refused.
        QVERIFY(!f.widget->gotoRowInPane(100, pane));
    }

    void treeOpenAndClose()
    {
        WidgetFixture f(0, QString::fromLatin1(kTreeText));
        ScrollBar *bar = f.widget->verticalBars().first();
        // Closing hides the whole branch, opening shows the direct children only.
        f.widget->showHideChildsOfRow(0);
        // Two of five rows stay visible, A and E, so the bar ends at 1. After opening, only C is
        // hidden and four visible rows give 3.
        QCOMPARE(hiddenRows(f.view), (QList<int>{1, 2, 3}));
        QCOMPARE(bar->maximum(), 1);
        f.widget->showHideChildsOfRow(0);
        QCOMPARE(hiddenRows(f.view), QList<int>{2});
        QCOMPARE(bar->maximum(), 3);
        f.widget->showHideChildsOfRow(3); // D is followed by a row of a lower level
        QCOMPARE(hiddenRows(f.view), QList<int>{2});

        // Closes A again, so that showAllChilds() has all three rows below it to show and returns
        // their number.
        f.widget->showHideChildsOfRow(0);
        QCOMPARE(f.widget->showAllChilds(0), 3);
        QVERIFY(hiddenRows(f.view).isEmpty());
        // Without an argument the current row is meant. With none set there is nothing to show and
        // the result is 0.
        f.view.setCurrentRow(-1);
        QCOMPARE(f.widget->showAllChilds(), 0);

        // The path to a hidden row of level 2 opens.
        f.widget->showLevels(0);
        QCOMPARE(hiddenRows(f.view), (QList<int>{1, 2, 3}));
        // Opening A for the path to C shows all its direct children, so D appears as well and no
        // row stays hidden.
        f.widget->showTreeOfRow(2);
        QVERIFY(hiddenRows(f.view).isEmpty());
        QCOMPARE(bar->maximum(), 4);
    }

    void hideAndShowRows()
    {
        WidgetFixture f(3);
        ScrollBar *bar = f.widget->verticalBars().first();
        f.view.setCurrentRow(1);
        f.widget->hideCurrentRow();
        QCOMPARE(hiddenRows(f.view), QList<int>{1});
        QCOMPARE(bar->maximum(), 1);
        f.view.setCurrentRow(0);
        f.widget->hideCurrentRow();
        QCOMPARE(hiddenRows(f.view), (QList<int>{0, 1}));
        // The only visible row stays.
        f.widget->hideCurrentRow();
        QCOMPARE(hiddenRows(f.view), (QList<int>{0, 1}));
        QCOMPARE(bar->maximum(), 0);
        f.view.setCurrentRow(2);
        // Only the hidden row directly above the current one is shown: row 1 appears and row 0
        // stays hidden.
        f.widget->showCurrentRowUp();
        QCOMPARE(hiddenRows(f.view), QList<int>{0});
        f.widget->showAllRows();
        QVERIFY(hiddenRows(f.view).isEmpty());
        QCOMPARE(bar->maximum(), 2);
    }

    void alignmentSparesTheTreeColumn()
    {
        WidgetFixture f(0, QString::fromLatin1(kTreeText));
        // Column 0 holds the tree and keeps its alignment, whatever is asked for.
        const Qt::Alignment before = f.view.columnAlignment(0);
        f.view.setCurrentColumn(0);
        f.widget->setCurrentColAlignRight();
        QCOMPARE(f.view.columnAlignment(0), before);
        f.view.setCurrentColumn(1);
        f.widget->setCurrentColAlignRight();
        // Tested as a flag, because the value can also hold a vertical alignment.
        QVERIFY(f.view.columnAlignment(1) & Qt::AlignRight);
        f.widget->setCurrentColAlignCenter();
        QVERIFY(f.view.columnAlignment(1) & Qt::AlignHCenter);
    }

    void fitColumnWidths()
    {
        WidgetFixture f(3);
        const QString wide(30, QLatin1Char('W'));
        f.sheet.setCellText(1, 1, wide, false);
        f.view.setCurrentColumn(1);
        f.widget->optimizeCurrentColWidth();
        // The widest text decides, here the 30 letters in row 1, measured in the view's font, plus
        // 16 pixels.
        QCOMPARE(f.view.columnWidth(1), QFontMetrics(f.view.font()).horizontalAdvance(wide) + 16);
    }

    void sortTogglesAndKeepsTheRow()
    {
        WidgetFixture f(3);
        f.view.applyColumnDefs(true);
        f.view.setCurrentRow(0); // "r0"
        // sortCol() returns the new position of the current row. Ascending leaves "r0" at 0; the
        // second call on the same column reverses the order, which puts it last of three, at 2.
        QCOMPARE(f.widget->sortCol(1), 0);
        const int row = f.widget->sortCol(1); // descending now
        QCOMPARE(row, 2);
        QCOMPARE(f.view.cellValue(row, 0, false), QStringLiteral("r0"));
    }

    void rowCopyReachesTheClipboard()
    {
        WidgetFixture f(3);
        QApplication::clipboard()->setText(QStringLiteral("vorher"));
        QVERIFY(f.widget->copyRow(1));
        // The program's own text is set at once, but the system clipboard follows only later:
        // right after the call it still holds the old text. QTRY_COMPARE runs the event loop until
        // the new one arrives.
        QCOMPARE(clipboardText, QStringLiteral("r1\t1"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("vorher"));
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("r1\t1"));
        f.widget->setTextFromClipboard();
        f.widget->setTextToClipboard();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("r1\t1"));
        // The sheet has rows 0 to 2, so copying row 7 reports failure.
        QVERIFY(!f.widget->copyRow(7));
    }

    void tipTiming()
    {
        Tip tip(nullptr, QString());
        tip.setTipText(QStringLiteral("Grösse: Ärzte"));
        QCOMPARE(tip.text(), QStringLiteral("Grösse: Ärzte")); // no U+FFFD for the umlauts
        QElapsedTimer clock;
        clock.start();
        tip.showDelayed();
        QTRY_VERIFY_WITH_TIMEOUT(tip.isVisible(), 1000);
        const qint64 shownAt = clock.elapsed();
        // The limits leave room for a slow machine, but the lower one proves that the tip does not
        // appear immediately.
        QVERIFY2(shownAt >= 100 && shownAt < 600, qPrintable(QString::number(shownAt)));
        // A second call within the time starts both times again.
        QTest::qWait(200);
        tip.hide();
        clock.restart();
        tip.showDelayed();
        QTRY_VERIFY_WITH_TIMEOUT(tip.isVisible(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!tip.isVisible(), 4000);
        const qint64 hiddenAt = clock.elapsed();
        QVERIFY2(hiddenAt >= 2100 && hiddenAt < 2800, qPrintable(QString::number(hiddenAt)));

        // The tip exists only while tips are switched on. It is shared by all widgets, so the test
        // leaves it switched off.
        Widget::setTipsShown(true);
        QVERIFY(Widget::tip());
        Widget::setTipsShown(false);
        QVERIFY(!Widget::tip());
    }
};

// As this Q_OBJECT class has no header, its moc output is included after the class.
VESK_TEST(TestWidget)
#include "tst_widget.moc"
