// The context menu of a table view: entries by keyword, separators, the owner's actions around
// them, what each entry does, and the entries that show a hidden column.
#include "actiontable.h"
#include "tabledata.h"
#include "tablemodel.h"
#include "tableview.h"
#include "testregistry.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QtTest>

using P5::TableData;
using P5::TableView;

namespace {

// Re-exports leftNumberWidth() as public, because the fixture needs it to work out where the first
// column starts.
class MenuView : public TableView
{
public:
    using TableView::leftNumberWidth;
};

// A shown view of four rows and three columns with texts such as "n2", "o2", "p2". The view is
// given a pointer to data, so data is declared first: members are destroyed in reverse order, and
// the rows outlive the view.
struct MenuFixture {
    TableData data;
    MenuView view;

    MenuFixture()
    {
        // The view is a member and not a heap object, so closing it must not delete it.
        view.setAttribute(Qt::WA_DeleteOnClose, false);
        for (int r = 0; r < 4; ++r)
            data.appendRow({QStringLiteral("n%1").arg(r), QStringLiteral("o%1").arg(r),
                            QStringLiteral("p%1").arg(r)});
        view.setHeadersVisible(false, false);
        view.setTableData(&data, false);
        view.adjustColumnWidths({"Name", "Ort", "PLZ"}, false);
        view.resize(450, 300);
        view.show();
        // Renders the view at once, without waiting for the event loop, before a test reads its
        // geometry.
        view.grab();
    }

    // Right click on the cell: the pointer moves there first, as a real mouse does.
    void rightClick(int row, int col)
    {
        int x = view.outerMarginLeft() + view.leftNumberWidth();
        // Hidden columns take no room: with column 1 hidden, a click on column 2 lands at the left
        // start plus the width of column 0 plus half the width of column 2. The horizontal scroll
        // position is not subtracted, so the view has to stand at its left edge.
        for (int c = 0; c < col; ++c)
            if (!view.isColumnHidden(c))
                x += view.columnWidth(c);
        x += view.columnWidth(col) / 2;
        // rowTops() is indexed from the first shown row, and 3 pixels more puts the point inside
        // the row. A row out of view would fall back to a top of 0.
        const int y = view.rowTops().value(row - view.firstRow()) + 3;
        QMouseEvent move(QEvent::MouseMove, QPoint(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(x, y), view.mapToGlobal(QPoint(x, y)));
        QApplication::sendEvent(&view, &e);
    }

    // The entries as texts, "---" for a separator, a submenu as "title[entries]".
    static QStringList entries(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                out << QStringLiteral("---");
            else if (a->menu())
                out << a->text() + QLatin1Char('[') + entries(a->menu()).join(QLatin1Char(','))
                           + QLatin1Char(']');
            else
                out << a->text();
        }
        return out;
    }
    // Reads the menu of the latest popup; enableContextMenu() has to come first, since without it
    // the menu pointer is null.
    QStringList entries() const { return entries(view.contextMenuWidget()); }

    // Finds a top-level entry by its exact text, not one inside a submenu. Tests call trigger() on
    // the result directly, so the entry must be in the latest popup.
    QAction *action(const QString &text) const
    {
        for (QAction *a : view.contextMenuWidget()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};

} // namespace

class TestTableMenu : public QObject
{
    Q_OBJECT

private slots:
    // Every row is clicked at column 1, hence 'Ort' in the expected texts. "multiView" alone
    // yields four items: two splits, a separator and the undo entry. With columns 0 and 2 hidden,
    // "hideSelectedCol" adds nothing because only one column is still visible, so the separator
    // ends up last.
    void keywordsAndSeparators_data()
    {
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no separator before the first entry")
            << QStringList{"addSeparator", "setEqualAllColWidths"} << QList<int>{}
            << QStringList{"Spaltenbreiten anpassen"};
        QTest::newRow("one separator after it")
            << QStringList{"setEqualAllColWidths", "addSeparator", "addSeparator"} << QList<int>{}
            << QStringList{"Spaltenbreiten anpassen", "---"};
        QTest::newRow("nothing hidden: no show entries, unknown keyword ignored")
            << QStringList{"showAllCols", "showHiddenCol", "addSeparator", "hideSelectedCol",
                           "emptySelectedCol", "frobnicate", "multiView"}
            << QList<int>{}
            << QStringList{"Spalte 'Ort' verstecken", "Spalte 'Ort' leeren",
                           "Fenster horizontal teilen", "Fenster vertikal teilen", "---",
                           "Alle Teilungen aufheben"};
        QTest::newRow("two hidden columns")
            << QStringList{"showAllCols", "showHiddenCol", "addSeparator", "hideSelectedCol"}
            << QList<int>{0, 2}
            << QStringList{"Alle Spalten anzeigen", "Spalte anzeigen['Name',---,'PLZ']", "---"};
    }
    void keywordsAndSeparators()
    {
        QFETCH(QStringList, keywords);
        QFETCH(QList<int>, hidden);
        QFETCH(QStringList, expected);
        MenuFixture f;
        // Columns are hidden before the click, as both the entries and the click position depend
        // on them.
        for (int c : hidden)
            f.view.setColumnHidden(c, true);
        f.view.enableContextMenu(keywords, {}, {});
        f.rightClick(1, 1);
        QCOMPARE(f.entries(), expected);
        // The popup may become visible only once the event loop runs, so this polls; hiding it
        // afterwards keeps it from staying open into the next data row.
        QTRY_VERIFY(f.view.contextMenuWidget()->isVisible());
        f.view.contextMenuWidget()->hide();
    }

    // The owner's actions frame the keyword entries, as in the transfer window's lists.
    void ownActionsAround()
    {
        MenuFixture f;
        // Declared after the fixture, so these actions are destroyed first; a QAction removes
        // itself from the widgets that hold it.
        QAction open(QStringLiteral("Datei öffnen")), send(QStringLiteral("Senden"));
        f.view.enableContextMenu({"setEqualAllColWidths"}, {&open}, {&send});
        f.rightClick(0, 0);
        QCOMPARE(f.entries(), QStringList({"Datei öffnen", "Spaltenbreiten anpassen", "Senden"}));
        f.view.contextMenuWidget()->hide();
    }

    // Each entry does what it says, on the clicked column.
    void entriesAct()
    {
        MenuFixture f;
        f.view.enableContextMenu({"hideSelectedCol", "emptySelectedCol", "setEqualAllColWidths",
                                  "multiView", "showAllCols"},
                                 {}, {});
        // One popup serves all the triggers up to the next right click: trigger() runs an action
        // without a mouse click, and the entries stay bound to 'Ort'.
        f.rightClick(2, 1);
        f.action(QStringLiteral("Spalte 'Ort' leeren"))->trigger();
        // The click was on row 2, yet all four rows of the column are emptied; column 0 shows that
        // its neighbours are untouched.
        for (int r = 0; r < 4; ++r)
            QCOMPARE(f.view.cellText(r, 1), QString());
        QCOMPARE(f.view.cellText(0, 0), QStringLiteral("n0"));

        f.action(QStringLiteral("Fenster vertikal teilen"))->trigger();
        QCOMPARE(f.view.multiViews().size(), 1);
        f.action(QStringLiteral("Fenster horizontal teilen"))->trigger();
        QCOMPARE(f.view.multiViews().size(), 2);
        f.action(QStringLiteral("Alle Teilungen aufheben"))->trigger();
        QCOMPARE(f.view.multiViews().size(), 0);

        // Setting one width by hand ends the equal widths, so the check after the trigger proves
        // that the entry restored them.
        f.view.setColumnWidth(0, 50);
        QVERIFY(!f.view.equalWidths());
        f.action(QStringLiteral("Spaltenbreiten anpassen"))->trigger();
        QVERIFY(f.view.equalWidths());

        f.action(QStringLiteral("Spalte 'Ort' verstecken"))->trigger();
        QVERIFY(f.view.isColumnHidden(1));
        f.view.contextMenuWidget()->hide();

        // Two columns left: still offered; one left: no longer.
        f.rightClick(0, 0);
        QVERIFY(f.entries().contains(QStringLiteral("Spalte 'Name' verstecken")));
        f.action(QStringLiteral("Spalte 'Name' verstecken"))->trigger();
        f.view.contextMenuWidget()->hide();
        QCOMPARE(f.view.visibleCols(), 1);
        // Only column 2 is left, and it now starts where column 0 did; rightClick() allows for
        // that by skipping the hidden ones.
        f.rightClick(0, 2);
        QVERIFY(!f.entries().join(QLatin1Char(' ')).contains(QStringLiteral("verstecken")));
        f.action(QStringLiteral("Alle Spalten anzeigen"))->trigger();
        QCOMPARE(f.view.visibleCols(), 3);
        f.view.contextMenuWidget()->hide();
    }

    // A "Spalte anzeigen" entry shows its column and makes it current; the entries of a popup
    // are freed with the next one.
    void showHiddenColumnEntry()
    {
        MenuFixture f;
        f.view.enableContextMenu({"showHiddenCol"}, {}, {});
        f.view.setColumnHidden(2, true);
        f.rightClick(0, 0);
        // With a single keyword and one hidden column, the submenu is the first item of the menu.
        QMenu *sub = f.view.contextMenuWidget()->actions().value(0)->menu();
        QVERIFY(sub);
        auto *entry = qobject_cast<P5::ActionTable *>(sub->actions().value(0));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("'PLZ'"));
        // QPointer turns null when the action is destroyed, which lets the test watch for its
        // deletion; the raw entry pointer must not be used after the next popup.
        QPointer<P5::ActionTable> first(entry);
        entry->trigger();
        QVERIFY(!f.view.isColumnHidden(2));
        QCOMPARE(f.view.currentColumn(), 2);
        f.view.contextMenuWidget()->hide();

        // Another column has to be hidden, or the second popup would have no submenu. Column 2 is
        // visible again, so only 'Ort' is listed.
        f.view.setColumnHidden(1, true);
        f.rightClick(0, 0);
        QCOMPARE(f.entries(), QStringList({"Spalte anzeigen['Ort']"}));
        // Polls because the old entry may be deleted only when the event loop runs.
        QTRY_VERIFY(first.isNull());
        f.view.contextMenuWidget()->hide();
    }

    // Outside the rows nothing pops up; without enableContextMenu there is no menu at all.
    void noMenu()
    {
        MenuFixture f;
        f.rightClick(0, 0);
        QVERIFY(!f.view.contextMenuWidget());
        f.view.enableContextMenu({"setEqualAllColWidths"}, {}, {});
        // Rows run from 0 to 3 and columns from 0 to 2, so the first call is outside by its row
        // and the second by its column. The menu exists by now but must stay empty.
        f.view.popup(nullptr, 9, 0);
        f.view.popup(nullptr, 0, 3);
        QVERIFY(f.view.contextMenuWidget()->actions().isEmpty());
    }
};

VESK_TEST(TestTableMenu)
#include "tst_tablemenu.moc"
