// P5::TableView driven through its events: structure, column layout, painting, mouse selection,
// header sorting, keys, clipboard, read-only refusal and find.
#include "cellformat.h"
#include "datastruct.h"
#include "message.h"
#include "tablecolors.h"
#include "tabledata.h"
#include "tablemodel.h"
#include "tableview.h"
#include "testregistry.h"
#include "tip.h"

#include <QClipboard>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using P5::TableData;
using P5::TableModel;
using P5::TableView;

// QSignalSpy keeps signal arguments as QVariant, which needs the pointer type declared as a
// metatype. The macro has to stand at global scope; initTestCase() adds the registration at run
// time.
Q_DECLARE_METATYPE(P5::TableView *)

namespace {

// Opens the protected geometry of the last paint to the test.
class ProbeView : public TableView
{
public:
    using TableView::TableView;
    using TableView::leftNumberWidth;
};

// A view over rows "r<i>c<j>" with `cols` columns and no row-number columns.
struct Fixture {
    // Views do not own the data. The destructor body deletes the view before the members are
    // destroyed, so the data outlives the view that reads it.
    std::unique_ptr<TableData> data = std::make_unique<TableData>();
    ProbeView *view = new ProbeView; // deletes itself on close; the fixture closes it

    Fixture(int rows, int cols, int width = 400, int height = 300)
    {
        // With the attribute off, closing the view does not delete it, and the delete in the
        // destructor remains the only one.
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        for (int r = 0; r < rows; ++r) {
            QStringList row;
            for (int c = 0; c < cols; ++c)
                row << QStringLiteral("r%1c%2").arg(r).arg(c);
            data->appendRow(row);
        }
        view->setHeadersVisible(false, false);
        view->setTableData(data.get(), false);
        view->resize(width, height);
        // Renders the view without showing it. The row tops and column widths that cellPoint()
        // reads come from a paint, so a test that changes the layout has to grab again before it
        // computes points.
        view->grab();
    }
    ~Fixture() { delete view; }

    // Adds up the widths of the shown columns before col and goes to the middle of col: with no
    // left offset and two columns of 200 pixels, column 1 gives x = 300. The row must not lie
    // above firstRow(), and the geometry is that of the last paint.
    QPoint cellPoint(int row, int col) const
    {
        const QVector<int> tops = view->rowTops();
        int x = view->outerMarginLeft() + view->leftNumberWidth() - view->horizontalBar()->value();
        for (int c = 0; c < col; ++c)
            if (!view->isColumnHidden(c))
                x += view->columnWidth(c);
        // rowTops() starts at the first painted row: with firstRow() at 5, row 7 has its top at
        // index 2. The last entry is the bottom edge of the last painted row, so a row beyond it
        // yields a point just below the table.
        const int k = row - view->firstRow();
        const int y = k < tops.size() ? tops.at(k) + 3 : tops.last() + 3;
        return QPoint(x + view->columnWidth(col) / 2, y);
    }

    // sendEvent() delivers synchronously, so the view has finished handling the move when this
    // returns, and no real pointer is involved.
    void move(const QPoint &p)
    {
        QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }

    // The move goes first, so the view knows the pointer position before the press arrives, as
    // with a real mouse. The release carries NoButton as its button state because Qt gives the
    // state after the event.
    void click(const QPoint &p, Qt::MouseButton button = Qt::LeftButton)
    {
        move(p);
        QMouseEvent press(QEvent::MouseButtonPress, p, button, button, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }

    void clickCell(int row, int col) { click(cellPoint(row, col)); }

    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(view, &release);
    }

    // Holds Control or Shift the way the view learns of it: a press of the modifier key alone
    // (Qt reports the modifier of the key itself as held).
    void hold(Qt::KeyboardModifier mod)
    {
        // QKeyEvent::modifiers() flips the bit of the modifier key that is itself pressed, so
        // NoModifier passed here is read as Control or Shift held. Passing mod would be read as
        // not held.
        QKeyEvent press(QEvent::KeyPress, mod == Qt::ShiftModifier ? Qt::Key_Shift : Qt::Key_Control,
                        Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    }

    void releaseModifiers()
    {
        // The same flip turns ControlModifier into no modifier at all. The event thus reports that
        // nothing is held, and tests call this after Shift as well as after Control.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(view, &release);
    }

    QString column0() const
    {
        QStringList out;
        for (int r = 0; r < view->tableModel()->visibleRowCount(); ++r)
            out << view->cellText(r, 0);
        return out.join(QLatin1Char('|'));
    }
};

class TestTableView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<P5::TableView *>();
    }

    // Runs after each test function and each data row. The show hook and the row buffer are static
    // and would carry over into the next test; the hooks set below also capture local variables by
    // reference, which are gone once their test returns.
    void cleanup()
    {
        P5::Message::setShowHook({});
        TableData::clearRowBuffer();
    }

    void freshViewAndClearSelection()
    {
        TableView view;
        // -2 is the state before anything was selected, and -1 is the state after
        // clearSelection(). Later tests rely on the difference to show that an action left the
        // selection untouched.
        QCOMPARE(view.currentRow(), -2);
        QCOMPARE(view.currentColumn(), -2);
        QCOMPARE(view.rowCount(), 0);
        QCOMPARE(view.cellText(0, 0), QString());
        QVERIFY(TableView::allViews().contains(&view));
        view.grab(); // no model: only the frame, no crash
        view.clearSelection();
        QCOMPARE(view.currentRow(), -1);
        QCOMPARE(view.currentColumn(), -1);
        QVERIFY(view.markedRows().isEmpty());
    }

    void modelWithAndWithoutHeaderRow()
    {
        TableData data;
        data.setRows({{"Name", "Ort"}, {"Meier", "Bern"}, {"Huber", "Chur"}});
        TableView view;
        // Handed over without a delete: the model lives as long as a view holds it.
        auto *model = new TableModel;
        model->setData(&data);
        // With true, the first data row supplies the titles and is no longer counted: three data
        // rows give two view rows, and view row 0 is "Meier".
        view.setModel(model, true);
        QCOMPARE(view.headerTitles(), QStringList({"Name", "Ort"}));
        QVERIFY(view.headerShown());
        QCOMPARE(view.rowCount(), 2);
        QCOMPARE(view.cellText(0, 0), QStringLiteral("Meier"));

        // A second model on a view whose header is shown: the titles become numbers.
        TableData other;
        other.setRows({{"a", "b", "c"}});
        auto *second = new TableModel;
        second->setData(&other);
        view.setModel(second, false);
        QCOMPARE(view.headerTitles(), QStringList({"1", "2", "3"}));
        // One title for three columns replaces just the first; the others keep their numbers.
        view.adjustColumnWidths({"X"}, false);
        QCOMPARE(view.headerTitles(), QStringList({"X", "2", "3"}));
    }

    void sharedModelLivesWhileAViewHoldsIt()
    {
        TableData data;
        data.setRows({{"a"}, {"b"}});
        auto *model = new TableModel;
        model->setData(&data);
        // On the heap so that it can be deleted before the second view, which then becomes the
        // sole holder of the model.
        auto *first = new TableView;
        TableView second;
        first->setModel(model, false);
        second.setModel(model, false);
        delete first;
        QCOMPARE(second.tableModel(), model);
        // The view is the last holder here. Letting go of the old model before taking the new one
        // would destroy the very model being set.
        second.setModel(model, false); // the same model again is kept, not deleted
        QCOMPARE(second.cellText(0, 0), QStringLiteral("a"));
        QCOMPARE(second.cellText(1, 0), QStringLiteral("b")); // still alive
        QCOMPARE(data.rowCount(), 2);                          // data is never deleted by views
    }

    void fitModeSpreadsTheWidth()
    {
        // 301 pixels over the three shown columns are 100 each with 1 left over, which goes to the
        // first column. The hidden column reports width 0.
        Fixture f(3, 4, 301, 200);
        f.view->setColumnHidden(1, true);
        f.view->grab();
        QCOMPARE(f.view->columnWidth(0), 101);
        QCOMPARE(f.view->columnWidth(1), 0);
        QCOMPARE(f.view->columnWidth(2), 100);
        QCOMPARE(f.view->columnWidth(3), 100);
        QVERIFY(f.view->equalWidths());

        // Below the minimum width the view leaves fit mode for good.
        f.view->setMinimumAllColsWidth(90);
        f.view->grab();
        QVERIFY(!f.view->equalWidths());
        QCOMPARE(f.view->columnWidth(0), 90);
        // At 800 pixels an equal share for three columns would be 266, yet the width stays 90:
        // more room does not bring fit mode back.
        f.view->resize(800, 200);
        f.view->grab();
        QVERIFY(!f.view->equalWidths());
        QCOMPARE(f.view->columnWidth(0), 90);
    }

    void hidingColumns()
    {
        Fixture f(2, 3);
        f.view->setColumnHidden(0, true);
        f.view->setColumnHidden(1, true);
        QVERIFY(f.view->isColumnHidden(1));
        // The refusal leaves column 0 hidden; showAllCols() is the way out that the next line
        // takes.
        f.view->setColumnHidden(0, false); // only the last column is shown: refused
        QVERIFY(f.view->isColumnHidden(0));
        f.view->showAllCols();
        QVERIFY(!f.view->isColumnHidden(0));
        // A hidden column has width 0, so showing it again must also give it a usable width.
        QVERIFY(f.view->columnWidth(0) >= 20);

        f.view->setCurrentColumn(1);
        f.view->setColumnHidden(1, true); // the current column moves right
        QCOMPARE(f.view->currentColumn(), 2);
        f.view->setColumnHidden(1, false);
        f.view->setColumnHidden(2, true); // none to the right: it moves left
        QCOMPARE(f.view->currentColumn(), 1);
    }

    void setColumnWidthLeavesFitMode()
    {
        Fixture f(2, 3, 300, 200);
        TableView view;
        TableData data;
        data.setRows({{"a", "b", "c"}});
        view.setHeadersVisible(false, false);
        view.setTableData(&data, false);
        view.resize(300, 200);
        view.setMinimumAllColsWidth(120);
        // A single explicit width ends fit mode. The other columns get fixed widths at that
        // moment: 300 / 3 = 100, raised to the minimum 120, while the explicit 50 may stay below
        // the minimum.
        view.setColumnWidth(1, 50);
        QVERIFY(!view.equalWidths());
        QCOMPARE(view.columnWidth(1), 50);
        QCOMPARE(view.columnWidth(0), 120); // the equal share 100, raised to the minimum
        QCOMPARE(view.columnWidth(2), 120);
        // 5 lies outside this table of one row and three columns, and -1 reports that there was
        // nothing to optimise.
        QVERIFY(view.optimizeColumnWidth(5, 0) == -1);
    }

    void panes_data()
    {
        QTest::addColumn<bool>("sideFirst");
        QTest::addColumn<QRect>("side");
        QTest::addColumn<QRect>("stacked");
        // The first split takes half of the whole 400 x 300 view, the second halves only what is
        // left to the main view. The side pane therefore has the full height of 300 here, and the
        // stacked pane only the left 200 pixels. In the other order the stacked pane keeps the
        // full width.
        QTest::newRow("side by side first") << true << QRect(200, 0, 200, 300) << QRect(0, 150, 200, 150);
        QTest::newRow("stacked first") << false << QRect(200, 0, 200, 150) << QRect(0, 150, 400, 150);
    }

    void panes()
    {
        QFETCH(bool, sideFirst);
        QFETCH(QRect, side);
        QFETCH(QRect, stacked);
        Fixture f(5, 2, 400, 300);
        if (sideFirst) {
            // The vertical call makes the pane at the right, the horizontal one the pane below.
            f.view->setVerticalMultiView();
            f.view->setHorizontalMultiView();
        } else {
            f.view->setHorizontalMultiView();
            f.view->setVerticalMultiView();
        }
        f.view->setVerticalMultiView(); // a third pane is refused
        const QList<TableView *> panes = f.view->multiViews();
        QCOMPARE(panes.size(), 2);
        // multiViews() lists the panes in the order they were made, so the index depends on which
        // split came first.
        TableView *sidePane = panes.at(sideFirst ? 0 : 1);
        TableView *stackedPane = panes.at(sideFirst ? 1 : 0);
        QCOMPARE(sidePane->geometry(), side);
        QCOMPARE(stackedPane->geometry(), stacked);
        QCOMPARE(sidePane->tableModel(), f.view->tableModel());
        QCOMPARE(stackedPane->cellText(4, 1), QStringLiteral("r4c1"));
        f.view->resetMultiView();
        QVERIFY(f.view->multiViews().isEmpty());
        QCOMPARE(f.view->paneWidth(), 0);
        QCOMPARE(f.view->cellText(4, 1), QStringLiteral("r4c1")); // the model outlives the panes
    }

    void contextMenuSignalNamesTheCell()
    {
        Fixture f(5, 2);
        QSignalSpy menu(f.view, &TableView::contextMenu);
        const QPoint p = f.cellPoint(3, 1);
        // The pointer is moved over the cell before the menu event, just as click() does before a
        // press.
        f.move(p);
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, f.view->mapToGlobal(p));
        // Arguments 1 and 2 of the signal are the row and the column under the pointer. The event
        // also makes that column current.
        QApplication::sendEvent(f.view, &e);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.first().at(1).toInt(), 3);
        QCOMPARE(menu.first().at(2).toInt(), 1);
        QCOMPARE(f.view->currentColumn(), 1);
    }

    // The strip above the table (where a table window puts its tool bar) stays free of grid lines.
    void topStripHasNoGridLines()
    {
        Fixture f(3, 3, 300, 200);
        f.view->adjustColumnWidths({"A", "B", "C"}, false);
        f.view->setOuterMargins(0, 0, 40, 0);
        const QImage image = f.view->grab().toImage();
        // The alpha bits are forced on both here and on the pixels below, so only the colour
        // decides the comparison.
        const QRgb grid = P5::TableColors::grid().rgb();
        int inStrip = 0, below = 0;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < 40; ++y)
                inStrip += (image.pixel(x, y) | 0xff000000u) == grid;
            below += (image.pixel(x, 120) | 0xff000000u) == grid;
        }
        QCOMPARE(inStrip, 0);
        // Guards the check before it: if the grid colour were not found below the strip either, a
        // count of 0 inside the strip would prove nothing.
        QVERIFY(below > 0);
    }

    void cellTips()
    {
        Fixture f(3, 2);
        f.data->setValue(1, 0, QStringLiteral("ZH"));
        f.data->setValue(0, 0, QStringLiteral("Genève"));
        // Tips are looked up by the text of the cell, not by its row, so the same text has the
        // same tip wherever it stands in the column.
        f.view->setColumnTips(0, {{QStringLiteral("ZH"), QStringLiteral("Kanton Zürich")},
                                  {QStringLiteral("Genève"), QStringLiteral("Kanton Genf – Süd")}});
        // The switch is static and concerns the single tip shared by the views. It exists only
        // while tips are enabled, hence the null check after switching it off at the end.
        TableView::setTipEnabled(true);
        P5::Tip *tip = TableView::tip();
        QVERIFY(tip);
        QSignalSpy over(f.view, &TableView::mouseOverRowCol);
        f.move(f.cellPoint(1, 0));
        QCOMPARE(over.count(), 1);
        QCOMPARE(over.first().at(0).toInt(), 1);
        QCOMPARE(tip->text(), QStringLiteral("Kanton Zürich"));
        // The text is set at once, but the tip may appear later, so its visibility is polled.
        // Hiding, checked below, has to be immediate.
        QTRY_VERIFY(tip->isVisible());
        // An umlaut in the cell, and a character beyond Latin-1 in the tip.
        f.move(f.cellPoint(0, 0));
        QCOMPARE(tip->text(), QStringLiteral("Kanton Genf – Süd"));
        f.move(f.cellPoint(2, 0)); // no tip for this text
        QVERIFY(!tip->isVisible());
        TableView::setTipEnabled(false);
        QVERIFY(!TableView::tip());
    }

    void draggingAColumnBorder()
    {
        Fixture f(3, 3, 300, 200);
        f.view->show();
        QApplication::setActiveWindow(f.view);
        f.view->setFocus();
        // Window activation arrives through the event loop, so the focus is polled before the drag
        // begins.
        QTRY_VERIFY(f.view->hasFocus());
        f.view->grab();
        // Column 0 starts at x = 0, so its width is also the x of its right border. The press
        // lands 2 pixels left of it, which must still count as the border and not as the cell.
        const int border = f.view->columnWidth(0);
        const int y = f.view->rowTops().first() + 3;
        f.move(QPoint(border - 2, y));
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(border - 2, y), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view, &press);
        auto drag = [&](int x) {
            // A move during a drag has no button of its own, only the held one in the button
            // state.
            QMouseEvent e(QEvent::MouseMove, QPoint(x, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.view, &e);
        };
        drag(60);
        QCOMPARE(f.view->columnWidth(0), 60);
        QVERIFY(!f.view->equalWidths());
        drag(15); // narrower than 21: the last width above 20 stays
        QCOMPARE(f.view->columnWidth(0), 60);
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(15, y), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(f.view, &release);
        QCOMPARE(f.view->currentRow(), -2); // a resize is no selection
        // A repaint must keep the dragged width and not spread the columns equally again, which
        // would bring back 100.
        f.view->grab();
        QCOMPARE(f.view->columnWidth(0), 60);
    }

    void paintsRowsGridAndCurrentRow()
    {
        Fixture f(4, 2, 300, 300);
        f.view->setCurrentRow(1);
        f.view->setCurrentColumn(0);
        const QImage img = f.view->grab().toImage();
        const QVector<int> tops = f.view->rowTops();
        // Four rows give five entries: the last one is the bottom of row 3.
        QCOMPARE(tops.size(), 5);
        // Inside column 0, which is 150 pixels wide, but right of its short text, so the samples
        // meet only background and lines.
        const int x = 140;
        QCOMPARE(img.pixelColor(x, tops[0] + 3), P5::TableColors::evenRow());
        QCOMPARE(img.pixelColor(x, tops[1] + 3), P5::TableColors::oddRow());
        QCOMPARE(img.pixelColor(x, tops[0]), P5::TableColors::grid());
        QCOMPARE(img.pixelColor(x, tops[1]), P5::TableColors::highlight()); // top of current row
        QCOMPARE(img.pixelColor(x, tops[2]), P5::TableColors::highlight()); // its bottom
        QCOMPARE(img.pixelColor(x, tops[3]), P5::TableColors::grid());
        // The current row is shown by its edges only: its text is red when it is marked, never
        // for being current (the arrow keys would make it look marked).
        for (int y = tops[1] + 2; y < tops[2] - 1; ++y)
            for (int xx = 0; xx < 150; ++xx)
                QVERIFY(img.pixelColor(xx, y) != P5::TableColors::highlight());

        // Marked rows draw red text but no red lines; no current row, no red line at all.
        f.view->clearSelection();
        f.clickCell(2, 0);
        // The click made row 2 both marked and current. Taking the current row away leaves the
        // mark, so red found afterwards comes from marking alone.
        f.view->setCurrentRow(-1);
        const QImage marked = f.view->grab().toImage();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(marked.pixelColor(x, tops[i]), P5::TableColors::grid());
        // One pixel of the full highlight colour is enough, since smoothed glyph edges have mixed
        // colours. The scan stays between the row's two lines so that a line cannot count as text.
        bool redText = false;
        for (int y = tops[2] + 1; y < tops[3] - 1 && !redText; ++y)
            for (int xx = 0; xx < 150 && !redText; ++xx)
                redText = marked.pixelColor(xx, y) == P5::TableColors::highlight();
        QVERIFY(redText);
    }

    void wrappedCellMakesItsRowTaller()
    {
        Fixture f(3, 1, 300, 300);
        f.data->setValue(0, 0, QStringLiteral("eins\nzwei\ndrei"));
        f.view->grab();
        const QVector<int> tops = f.view->rowTops();
        const int base = f.view->baseRowHeight();
        // Three lines of text need more than two base heights, while the next row keeps the base
        // height: rows are measured one by one.
        QVERIFY(tops[1] - tops[0] > 2 * base);
        QCOMPARE(tops[2] - tops[1], base);

        // With the header shown the first row starts one base row height below the top.
        f.view->adjustColumnWidths({"Titel"}, false);
        f.view->grab();
        QCOMPARE(f.view->rowTops().first(), base);
    }

    void cellDisplayByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shown");
        // These are cell types, not the sort types of setColumnSortType(): 2 formats a number with
        // fixed decimals here, but sorts as text there.
        QTest::newRow("price one decimal") << 2 << "12.5" << 2 << "12.50";
        QTest::newRow("price whole") << 2 << "7" << 2 << "7.00";
        QTest::newRow("price empty") << 2 << "" << 2 << "";
        QTest::newRow("price three decimals") << 2 << "1.5" << 3 << "1.500";
        // With no decimals the point still stays, so "7" becomes "7."; an empty price stays empty
        // and does not become a zero.
        QTest::newRow("price no decimals") << 2 << "7" << 0 << "7.";
        QTest::newRow("date digits") << 3 << "20240131" << 2 << "20240131";
        QTest::newRow("date dotted") << 3 << "31.01.2024" << 2 << "31.01.2024";
        // Type 4 rewrites the long text form as dd.MM.yyyy, while type 3 above shows its text
        // unchanged.
        QTest::newRow("date text form") << 4 << "Wed Jan 31 2024" << 2 << "31.01.2024";
        QTest::newRow("text") << 0 << " a " << 2 << " a ";
        QTest::newRow("number") << 1 << "12" << 2 << "12";
        QTest::newRow("combo") << 8 << "ja" << 2 << "ja";
        QTest::newRow("code 5") << 5 << "x" << 2 << "x";
        // For this type and the next two displayText() gives no text at all, so a password is not
        // readable in the table.
        QTest::newRow("file") << 7 << "/tmp/a" << 2 << "";
        QTest::newRow("password") << 16 << "geheim" << 2 << "";
        QTest::newRow("colour") << 14 << "red" << 2 << "";
    }

    void cellDisplayByType()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(QString, shown);
        QCOMPARE(P5::CellFormat::displayText(type, text, decimals), shown);
    }

    void checkAndIconCellsArePainted()
    {
        // Tab-separated text with the column names in its first line. The structure is declared
        // before the fixture, so it is destroyed after the view that uses it.
        std::unique_ptr<P5::DataStruct> ds(P5::DataStruct::fromText(QStringLiteral(
            "fieldname\tfieldtyp\tcombolist\nHaken\tcheck\tja\nBild\ticonlist\ta=fileOpen,b=fileSave")));
        Fixture f(2, 2, 300, 200);
        f.data->setValue(0, 0, QStringLiteral("nein"));
        f.data->setValue(0, 1, QStringLiteral("a"));
        f.view->setDataStruct(ds.get());
        f.view->setHeadersVisible(false, false);
        const QImage off = f.view->grab().toImage();
        f.data->setValue(0, 0, QStringLiteral("ja"));
        f.data->setValue(0, 1, QStringLiteral("b"));
        const QImage on = f.view->grab().toImage();
        const QVector<int> tops = f.view->rowTops();
        // One pixel is left out at the top and bottom to keep the row lines out of the comparison.
        const QRect row0(0, tops[0] + 1, 300, tops[1] - tops[0] - 2);
        // The row is compared in two halves of 150 pixels, one per column, so a change in the
        // check cell cannot hide an icon cell that was not repainted.
        QVERIFY(off.copy(QRect(0, row0.y(), 150, row0.height()))
                != on.copy(QRect(0, row0.y(), 150, row0.height())));
        QVERIFY(off.copy(QRect(150, row0.y(), 150, row0.height()))
                != on.copy(QRect(150, row0.y(), 150, row0.height())));
    }

    void clicksSelectAndSignal()
    {
        Fixture f(10, 3);
        QSignalSpy touched(f.view, &TableView::touchedWithMouse);
        QSignalSpy changed(f.view, &TableView::currentRowColChanged);
        QSignalSpy same(f.view, &TableView::currentRowColNotChangedClick);
        QSignalSpy left(f.view, &TableView::clickedLeftButton);
        f.clickCell(2, 1);
        QCOMPARE(f.view->currentRow(), 2);
        QCOMPARE(f.view->currentColumn(), 1);
        QCOMPARE(f.view->markedRows(), QList<int>({2}));
        QCOMPARE(touched.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(2).toBool(), true);
        QCOMPARE(left.first().at(0).toInt(), 2);
        // A second click on the same cell raises the not-changed signal instead of the changed
        // one, whose count stays at 1.
        f.clickCell(2, 1);
        QCOMPARE(same.count(), 1);
        QCOMPARE(changed.count(), 1);

        // Control-click toggles marks; Shift-click marks the range.
        f.hold(Qt::ControlModifier);
        f.clickCell(4, 1);
        f.clickCell(6, 1);
        QCOMPARE(f.view->markedRows(), QList<int>({2, 4, 6}));
        // Unmarking row 4 does not make it current: the current row stays at 6, which is still
        // marked.
        f.clickCell(4, 1);
        QCOMPARE(f.view->markedRows(), QList<int>({2, 6}));
        QCOMPARE(f.view->currentRow(), 6);
        f.releaseModifiers();

        f.clickCell(7, 0);
        f.hold(Qt::ShiftModifier);
        // The range runs from the current row 7 to the clicked row 3. The list starts with 7,
        // which was marked already, and then takes the new rows from the top: 3, 4, 5, 6.
        f.clickCell(3, 0);
        QCOMPARE(f.view->markedRows(), QList<int>({7, 3, 4, 5, 6}));
        f.releaseModifiers();

        // A press below the last painted row makes the row after it current.
        Fixture g(2, 1, 200, 300);
        g.click(QPoint(100, g.view->rowTops().last() + 20));
        // The data rows are 0 and 1, so the current row now equals rowCount() and names no record.
        // Code that reads the current row has to allow for that.
        QCOMPARE(g.view->currentRow(), 2);
    }

    void controlClickOnTheOnlyMarkedRowLeavesNoCurrentRow()
    {
        Fixture f(5, 1);
        f.clickCell(1, 0);
        f.hold(Qt::ControlModifier);
        f.clickCell(1, 0);
        QVERIFY(f.view->markedRows().isEmpty());
        // Control-click removed the last mark, and with it the current row. The value is -1,
        // cleared, and not the -2 of an untouched view.
        QCOMPARE(f.view->currentRow(), -1);
    }

    void headerClickSorts()
    {
        Fixture f(3, 2);
        f.data->setValue(0, 0, QStringLiteral("b"));
        f.data->setValue(1, 0, QStringLiteral("c"));
        f.data->setValue(2, 0, QStringLiteral("a"));
        f.view->adjustColumnWidths({"Name", "Wert"}, false);
        f.view->grab();
        // The header is one base row high, so half of that is its middle. The point is taken after
        // the grab because the column widths come from that paint.
        const QPoint header(f.view->columnWidth(0) / 2, f.view->baseRowHeight() / 2);

        QSignalSpy clicked(f.view, &TableView::clickedHeader);
        // The signal is sent even when the column cannot be sorted; only the order stays as it is.
        f.click(header); // no sort type: nothing sorts
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(f.column0(), QStringLiteral("b|c|a"));

        f.view->tableModel()->setColumnSortType(0, 2);
        f.click(header);
        QCOMPARE(f.column0(), QStringLiteral("a|b|c"));
        // Clicks on the same header alternate between the two directions, starting with ascending;
        // the third is ascending again.
        f.click(header);
        QCOMPARE(f.column0(), QStringLiteral("c|b|a"));
        f.click(header);
        QCOMPARE(f.column0(), QStringLiteral("a|b|c"));
        QCOMPARE(f.view->currentRow(), -2); // a header press changes no current cell
    }

    void sortKeepsTheCurrentRowOnItsRecord()
    {
        Fixture f(3, 1);
        f.data->setRows({{"b"}, {"c"}, {"a"}});
        f.view->adjustColumnWidths({"Name"}, false);
        f.view->tableModel()->setColumnSortType(0, 2);
        // Showing the header moved the rows down, so a fresh paint is needed before clickCell()
        // computes its point.
        f.view->grab();
        f.clickCell(1, 0); // "c"
        const QPoint header(f.view->columnWidth(0) / 2, f.view->baseRowHeight() / 2);
        f.click(header);
        // "c" moves from view row 1 to the last row, and with the next click to the first. Reading
        // through currentRow() checks that the row number follows.
        QCOMPARE(f.view->cellText(f.view->currentRow(), 0), QStringLiteral("c"));
        f.click(header);
        QCOMPARE(f.view->cellText(f.view->currentRow(), 0), QStringLiteral("c"));
    }

    void navigationKeys()
    {
        Fixture f(30, 2, 300, 200);
        QSignalSpy changed(f.view, &TableView::currentRowColChanged);
        // Down adds 1 to the untouched -2, so it takes two presses to reach row 0, and each of
        // them sends the signal. The column behaves the same with Right.
        f.key(Qt::Key_Down);
        QCOMPARE(f.view->currentRow(), -1);
        f.key(Qt::Key_Down);
        QCOMPARE(f.view->currentRow(), 0);
        QCOMPARE(changed.count(), 2);
        f.key(Qt::Key_Right);
        f.key(Qt::Key_Right);
        QCOMPARE(f.view->currentColumn(), 0);
        f.key(Qt::Key_End);
        QCOMPARE(f.view->currentRow(), 29);
        QVERIFY(f.view->firstRow() > 0);
        // Home scrolls to the top and makes row 0 current, but only because the view was scrolled,
        // as the second Home below shows.
        f.key(Qt::Key_Home);
        QCOMPARE(f.view->firstRow(), 0);
        QCOMPARE(f.view->currentRow(), 0);
        f.key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(changed.last().at(2).toBool(), true);
        f.key(Qt::Key_Home); // first row already 0: nothing, also for the current row
        QCOMPARE(f.view->currentRow(), 1);

        // Wheel: half a notch scrolls nothing, two notches two rows.
        QWheelEvent half(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -60), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.view, &half);
        QCOMPARE(f.view->firstRow(), 0);
        QWheelEvent two(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.view, &two);
        QCOMPARE(f.view->firstRow(), 2);
    }

    void copyKeysAndSlots()
    {
        Fixture f(3, 3);
        f.data->setValue(1, 1, QStringLiteral("Zürich"));
        QClipboard *cb = QGuiApplication::clipboard();
        f.clickCell(1, 1);
        // C alone puts the row on the system clipboard with tabs between the cells; with Control
        // it goes to the row buffer of TableData instead.
        f.key(Qt::Key_C);
        // \xfc is ü in Latin-1. The escape ends there because the r after it is no hex digit.
        QCOMPARE(cb->text().toLatin1(), QByteArray("r1c0\tZ\xfcrich\tr1c2"));
        f.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(TableData::rowBuffer(), QStringList({"r1c0", "Zürich", "r1c2"}));

        f.view->copyCellToClipboard();
        QCOMPARE(cb->text(), QStringLiteral("Zürich"));
        cb->setText(QStringLiteral("a\tb\r\nc"));
        // Tab, carriage return and line feed are dropped without a blank in their place, so "a",
        // "b" and "c" join up.
        f.view->pasteCellFromClipboardWithoutReturnsTabs();
        QCOMPARE(f.data->value(1, 1), QStringLiteral("abc"));
        f.view->pasteCellFromClipboard();
        QCOMPARE(f.data->value(1, 1), QStringLiteral("a\tb\r\nc"));
        cb->clear();
        // An empty clipboard must leave the cell alone and not blank it.
        f.view->pasteCellFromClipboard();
        QCOMPARE(f.data->value(1, 1), QStringLiteral("a\tb\r\nc"));
        f.view->emptySelectedCol();
        QCOMPARE(f.data->value(0, 1), QString());
        QCOMPARE(f.data->value(2, 1), QString());
    }

    void rowKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("after"); // column 0 after the key on row 1, editable view
        QTest::addColumn<int>("current");
        // The cut removes row 1, and the current row number stays, so it now names the record that
        // followed.
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier) << "r0c0|r2c0" << 1;
        // V inserts after the current row and B before it, and the new row becomes current: 2
        // after V, 1 after B. N and M do the same with a blank row, seen as nothing between two
        // bars.
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << "r0c0|r1c0|B|r2c0" << 2;
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier) << "r0c0|B|r1c0|r2c0" << 1;
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << "r0c0|r1c0||r2c0" << 2;
        QTest::newRow("Ctrl+M") << int(Qt::Key_M) << int(Qt::ControlModifier) << "r0c0||r1c0|r2c0" << 1;
        // Without Control the row comes from the clipboard ("K") and not from the row buffer
        // ("B").
        QTest::newRow("v") << int(Qt::Key_V) << int(Qt::NoModifier) << "r0c0|r1c0|K|r2c0" << 2;
        QTest::newRow("b") << int(Qt::Key_B) << int(Qt::NoModifier) << "r0c0|K|r1c0|r2c0" << 1;
    }

    void rowKeys()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, after);
        QFETCH(int, current);
        // The same key goes to a read-only and to an editable view, so a row that changes nothing
        // in the first is shown to work in the second.
        for (const bool readOnly : {true, false}) {
            Fixture f(3, 2);
            f.view->setReadOnly(readOnly);
            QGuiApplication::clipboard()->setText(QStringLiteral("K\tL"));
            f.data->copyRowToBuffer(-1);
            TableData::clearRowBuffer();
            // The row buffer is static, so a separate table can fill it and the rows under test
            // stay untouched.
            TableData buffer;
            buffer.setRows({{"B", "C"}});
            buffer.copyRowToBuffer(0);
            f.clickCell(1, 0);
            f.key(key, Qt::KeyboardModifiers(mods));
            if (readOnly) {
                QCOMPARE(f.column0(), QStringLiteral("r0c0|r1c0|r2c0"));
                QCOMPARE(f.view->currentRow(), 1);
            } else {
                QCOMPARE(f.column0(), after);
                QCOMPARE(f.view->currentRow(), current);
            }
        }
    }

    void findForwardAndBackward()
    {
        Fixture f(5, 2);
        f.data->setRows({{"Apfel", "1"}, {"Birne", "2"}, {"apfelmus", "3"}, {"Kiwi", "4"}, {"APFEL", "5"}});
        f.view->adjustColumnWidths({"Frucht", "Nr"}, false);
        f.view->grab();
        QSignalSpy found(f.view, &TableView::searchTextFound);
        int notices = 0;
        // Counts notices as they are about to be shown. The counter is a local variable, which is
        // why cleanup() takes the hook out again.
        P5::Message::setShowHook([&notices](P5::Message *) { ++notices; });

        // No current column: the forward search looks in column 0 and makes it current.
        QCOMPARE(f.view->findForward(QStringLiteral("APFEL")), 0);
        QCOMPARE(f.view->currentColumn(), 0);
        QCOMPARE(f.view->markedRows(), QList<int>({0}));
        QCOMPARE(found.count(), 1);
        f.view->setTextToFind(QStringLiteral("apfel"));
        // F3 searches on from row 0. "apfel" also matches inside "apfelmus", so row 2 is next:
        // case is ignored and part of the cell is enough.
        f.key(Qt::Key_F3);
        QCOMPARE(f.view->currentRow(), 2);
        QCOMPARE(f.view->findText(), 4);
        QCOMPARE(f.view->findText(), 0); // wraps from the last row
        QCOMPARE(f.view->findTextRev(), 4); // from row 0 backward: the last row first
        f.key(Qt::Key_F4);
        QCOMPARE(f.view->currentRow(), 2);

        // The current row itself is found last.
        f.view->setCurrentRow(3);
        // The search starts behind row 3 and runs 4, 0, 1, 2 before it comes back to 3, so a sole
        // match is still found where it already stands.
        QCOMPARE(f.view->findForward(QStringLiteral("Kiwi")), 3);
        QCOMPARE(f.view->findForward(QStringLiteral("   ")), -1);
        // Gives a notice that waits in the event loop the chance to appear, or the count of 0
        // would prove little.
        QApplication::processEvents();
        QCOMPARE(notices, 0); // blanks search nothing and say nothing
    }

    void failedSearchShowsANoticeThatClosesItself()
    {
        Fixture f(3, 2);
        f.view->adjustColumnWidths({"Frucht", "Nr"}, false);
        f.view->setCurrentColumn(1);
        QSignalSpy found(f.view, &TableView::searchTextFound);
        QPointer<P5::Message> notice;
        QString text;
        P5::Message::setShowHook([&](P5::Message *m) {
            notice = m;
            text = m->text();
        });
        // Without a search text the call returns -1 like a failed search, but it asks for no
        // notice.
        QCOMPARE(f.view->findTextRev(), -1); // nothing to find yet
        f.view->setTextToFind(QStringLiteral("<b>Zitrone"));
        QCOMPARE(f.view->findText(), -1);
        // The notice comes up after findText() has returned, so it has to be waited for.
        QTRY_VERIFY(notice);
        QCOMPARE(found.count(), 0);
        // The search text is escaped because the notice is written as rich text: "<b>" has to
        // appear as typed and not switch to bold. 'Nr' is the title of the current column 1.
        QCOMPARE(text, QStringLiteral("<info>Der Text:<br><br>'&lt;b&gt;Zitrone'<br><br>ist in der "
                                      "Spalte 'Nr' nicht zu finden."));
        QVERIFY(notice->isVisible());
        // QPointer turns null when the notice is deleted. The limit of 6 s is given because the
        // default 5 s would leave little room after the 4 s.
        QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 6000); // closed after 4 s and deleted
    }
};

} // namespace

VESK_TEST(TestTableView)
#include "tst_tableview.moc"
