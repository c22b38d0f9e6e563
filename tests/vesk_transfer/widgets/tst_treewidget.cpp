// P5::TreeWidget and P5::TreeView: right clicks, keys, double clicks, the column menu, tool tips.
#include "testregistry.h"
#include "treewidget.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QToolTip>
#include <QStandardItemModel>
#include <QtTest>

// Sends right clicks, keys, double clicks and tool tip events to the tree classes and checks the
// signals, the column menu and the resulting widths. Most tests build the same small tree with
// fill(), act on it and read the outcome from signal spies. Item pointers travel through those
// spies as QVariant, which is why the pointer type is declared to the meta type system here and
// registered in initTestCase().
Q_DECLARE_METATYPE(QTreeWidgetItem *)

namespace {

// Opens the view's size hint per column to the test.
class ProbeTree : public P5::TreeWidget
{
public:
    using P5::TreeWidget::TreeWidget;
    using QTreeView::sizeHintForColumn;
};

// Searches the column menu by label and returns the first match, so of two equal labels the
// earlier entry wins. The result is nullptr if no label matches.
QAction *entry(P5::TreeWidget &tree, const QString &text)
{
    for (QAction *a : tree.columnsMenu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class TestTreeWidget : public QObject
{
    Q_OBJECT

    void fill(P5::TreeWidget &tree)
    {
        tree.setColumnCount(4);
        auto *parent = new QTreeWidgetItem(&tree, {QStringLiteral("Rechnung"), QStringLiteral("100.00"),
                                                   QStringLiteral("offen"), QStringLiteral("x")});
        // The child gives the first item something to expand, which keysAndDoubleClick() relies
        // on.
        new QTreeWidgetItem(parent, {QStringLiteral("Position 1")});
        new QTreeWidgetItem(&tree, {QStringLiteral("Mahnung"), QStringLiteral("5.00")});
        // Key presses act on the current item, so they reach "Rechnung".
        tree.setCurrentItem(parent);
    }

private slots:
    void initTestCase()
    {
        // Has to happen before the first spy is created, since a spy can only record arguments of
        // registered types; Qt Test runs this slot before the tests.
        qRegisterMetaType<QTreeWidgetItem *>();
    }

    void rightClicks()
    {
        P5::TreeWidget tree;
        fill(tree);
        tree.resize(400, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // rightClicked is overloaded, so each spy names its signature. A click on an item emits
        // both signals.
        QSignalSpy withItem(&tree, qOverload<const QPoint &, QTreeWidgetItem *>(&P5::TreeWidget::rightClicked));
        QSignalSpy plain(&tree, qOverload<const QPoint &>(&P5::TreeWidget::rightClicked));
        const QRect first = tree.visualItemRect(tree.topLevelItem(0));
        // popup() takes viewport coordinates, while the signals carry global ones, as the
        // mapToGlobal() comparison below shows.
        tree.popup(first.center());
        QCOMPARE(plain.count(), 1);
        QCOMPARE(withItem.count(), 1);
        QCOMPARE(withItem.at(0).at(1).value<QTreeWidgetItem *>(), tree.topLevelItem(0));
        QCOMPARE(withItem.at(0).at(0).toPoint(), tree.viewport()->mapToGlobal(first.center()));
        // With two collapsed rows in a tree 300 pixels high, y = 280 hits no item, so the signal
        // with an item must not fire again.
        tree.popup(QPoint(10, 280)); // empty space below the items
        QCOMPARE(withItem.count(), 1);
    }

    void keysAndDoubleClick()
    {
        P5::TreeWidget tree;
        fill(tree);
        tree.show();
        QSignalSpy ret(&tree, &P5::TreeWidget::pressedReturn);
        QSignalSpy space(&tree, &P5::TreeWidget::pressedSpace);
        QSignalSpy f2(&tree, &P5::TreeWidget::pressedF2);
        QTreeWidgetItem *item = tree.topLevelItem(0);
        QVERIFY(!item->isExpanded());
        // Return and Enter behave alike: each toggles the expansion and emits pressedReturn. The
        // item goes from collapsed to expanded and back, with two signals in all.
        QTest::keyClick(&tree, Qt::Key_Return);
        QVERIFY(item->isExpanded());
        QTest::keyClick(&tree, Qt::Key_Enter);
        QVERIFY(!item->isExpanded());
        QCOMPARE(ret.count(), 2);
        QCOMPARE(ret.at(0).at(0).value<QTreeWidgetItem *>(), item);
        QTest::keyClick(&tree, Qt::Key_Space);
        QTest::keyClick(&tree, Qt::Key_F2);
        QCOMPARE(space.count(), 1);
        QCOMPARE(f2.count(), 1);

        QSignalSpy doubled(&tree, &P5::TreeWidget::mouseDoubleClicked);
        // The second item is not the current one beforehand, so the signal has to carry the item
        // that was clicked. Mouse events for an item view go to its viewport.
        const QPoint at = tree.visualItemRect(tree.topLevelItem(1)).center();
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).value<QTreeWidgetItem *>(), tree.topLevelItem(1));
    }

    void columnMenu()
    {
        QWidget holder;
        ProbeTree tree(&holder);
        fill(tree);
        // The titles belong to the columns from 1 on: "A" is column 1 and "B" column 2. Column 0
        // gets no entry.
        tree.setColumnsPopup({QStringLiteral("A"), QStringLiteral("B")}, &holder);
        QCOMPARE(tree.columnsMenu()->actions().size(), 4); // two entries, separator, all-columns
        QVERIFY(entry(tree, QStringLiteral("Spalte 'A'' umschalten")));
        holder.show();
        tree.setColumnHidden(2, true);
        QSignalSpy right(&tree, qOverload<const QPoint &>(&P5::TreeWidget::rightClicked));
        tree.popup(tree.visualItemRect(tree.topLevelItem(0)).center());
        QCOMPARE(right.count(), 0); // the menu instead of the signals
        // With column 2 hidden, the entry offers to show all columns; once none of the titled ones
        // is hidden, it offers to hide them, as checked further down.
        QCOMPARE(tree.allColumnsAction()->text(), QStringLiteral("Alle Spalten anzeigen"));
        tree.columnsMenu()->hide();

        tree.allColumnsAction()->trigger();
        QVERIFY(!tree.isColumnHidden(1) && !tree.isColumnHidden(2));
        // The holder is fitted to column 0 as it stands, the size hints of the two titled columns
        // and 40 pixels extra: 100, 60 and 50 would give 250. Column 3 has no title and is not
        // counted.
        const int expected = tree.columnWidth(0) + tree.sizeHintForColumn(1) + tree.sizeHintForColumn(2) + 40;
        QCOMPARE(holder.width(), expected);
        QCOMPARE(holder.maximumWidth(), expected); // fixed for 100 ms
        // A timer releases the fixed width, so the test polls until the maximum is back at 5000.
        QTRY_COMPARE(holder.maximumWidth(), 5000);
        QCOMPARE(holder.minimumWidth(), 60);

        tree.popup(tree.visualItemRect(tree.topLevelItem(0)).center());
        QCOMPARE(tree.allColumnsAction()->text(), QStringLiteral("Alle Spalten verstecken"));
        tree.columnsMenu()->hide();
        tree.allColumnsAction()->trigger();
        for (int c = 1; c < 4; ++c)
            QVERIFY(tree.isColumnHidden(c)); // also column 3, beyond the titles
        QVERIFY(!tree.isColumnHidden(0));
    }

    void toggleWithoutWidgetSendsWidth()
    {
        P5::TreeWidget tree;
        fill(tree);
        // Two titles alike: the entry toggles the first of them.
        tree.setColumnsPopup({QStringLiteral("Betrag"), QStringLiteral("Betrag")}, nullptr);
        tree.show();
        QSignalSpy width(&tree, &P5::TreeWidget::sendWidth);
        // Both entries have the same label, and entry() returns the first, which is column 1. With
        // no widget to resize, each toggle emits sendWidth, on hiding as well as on showing.
        entry(tree, QStringLiteral("Spalte 'Betrag'' umschalten"))->trigger();
        QVERIFY(tree.isColumnHidden(1));
        QVERIFY(!tree.isColumnHidden(2));
        QCOMPARE(width.count(), 1);
        entry(tree, QStringLiteral("Spalte 'Betrag'' umschalten"))->trigger();
        QVERIFY(!tree.isColumnHidden(1));
        QCOMPARE(width.count(), 2);
    }

    void rowToolTip()
    {
        P5::TreeWidget tree;
        tree.setColumnCount(2);
        auto *wide = new QTreeWidgetItem(&tree, {QStringLiteral("Sehr langer Text der nicht passt"),
                                                 QStringLiteral("zweite\nZeile")});
        auto *narrow = new QTreeWidgetItem(&tree, {QStringLiteral("a"), QStringLiteral("b")});
        // Too narrow for the long text, but wide enough for "a"; this decides which row gets a
        // tip.
        tree.setColumnWidth(0, 150);
        tree.setColumnWidth(1, 100);
        tree.resize(200, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));

        const QPoint wideAt = tree.visualItemRect(wide).center();
        // The event is built by hand and sent to the viewport, so the test need not wait for a
        // hovering mouse. It carries the viewport position and the global one.
        QHelpEvent wideTip(QEvent::ToolTip, wideAt, tree.viewport()->mapToGlobal(wideAt));
        QApplication::sendEvent(tree.viewport(), &wideTip);
        QTRY_VERIFY(QToolTip::isVisible());
        // The tip joins the cells of the row with a blank and also turns the line break in
        // "zweite\nZeile" into one.
        QCOMPARE(QToolTip::text(), QStringLiteral("Sehr langer Text der nicht passt zweite Zeile"));

        const QPoint narrowAt = tree.visualItemRect(narrow).center();
        QHelpEvent narrowTip(QEvent::ToolTip, narrowAt, tree.viewport()->mapToGlobal(narrowAt));
        QApplication::sendEvent(tree.viewport(), &narrowTip);
        // Nothing is cut off in this row, so the event stays unaccepted, and the tip still showing
        // from the wide row has to disappear.
        QVERIFY(!narrowTip.isAccepted());
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void treeViewReportsCurrentIndex()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("eins")));
        model.appendRow(new QStandardItem(QStringLiteral("zwei")));
        P5::TreeView view;
        QCOMPARE(view.objectName(), QStringLiteral("P5TreeView"));
        view.setModel(&model);
        // Row 1 is made current while the event below points at (2, 2), in row 0. The signal must
        // report the current index, not the one under the mouse.
        view.setCurrentIndex(model.index(1, 0));
        view.show();
        QSignalSpy right(&view, &P5::TreeView::rightClicked);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(100, 100));
        QApplication::sendEvent(view.viewport(), &event);
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.at(0).at(0).toPoint(), QPoint(100, 100));
        QCOMPARE(right.at(0).at(1).toModelIndex(), model.index(1, 0));
        // Repeated calls must return the same menu object.
        QCOMPARE(view.menu(), view.menu());
    }
};

VESK_TEST(TestTreeWidget)
#include "tst_treewidget.moc"
