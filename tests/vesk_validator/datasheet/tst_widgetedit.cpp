// DATA::Widget editing through DATA::CellEditor: keys per column type, write-back while typing,
// the report and history steps when the editor is left, the editor's own keys, check toggles,
// the value list of combo and icon-list cells and the editor's context menu.
#include "celllistview.h"
#include "hbox.h"
#include "sheetscrollbar.h"
#include "testregistry.h"
#include "widgetfixture.h"

#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>

using namespace DATA;

namespace {

QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QPixmap colourIcon(Qt::GlobalColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return pixmap;
}

void openContextMenu(CellEditor *editor)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                            editor->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(editor, &event);
}

} // namespace

class TestWidgetEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<DATA::View *>();
        qRegisterMetaType<DATA::Widget *>();
    }

    void init()
    {
        zoomFactor = 1.0;
        QApplication::clipboard()->clear();
    }

    void keysByColumnType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString typed = QStringLiteral("12-3.4a");
        QTest::newRow("text") << int(TypeText) << typed << typed;
        QTest::newRow("number: digits and minus") << int(TypeNumber) << typed << "12-34";
        QTest::newRow("price: also the point") << int(TypePrice) << typed << "12-3.4";
        QTest::newRow("date: digits and points") << int(TypeDate) << typed << "123.4";
        QTest::newRow("birth as date") << int(TypeBirth) << typed << "123.4";
        QTest::newRow("combo takes no keys") << int(TypeCombo) << typed << "";
        QTest::newRow("icon list takes no keys") << int(TypeIconList) << typed << "";
    }
    void keysByColumnType()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        WidgetFixture f(3);
        f.sheet.setCellText(0, 1, QString(), false);
        f.defineColumn(1, type);
        QVERIFY(f.showActive());
        f.widget->edit(0, 1);
        CellEditor *editor = f.widget->editor();
        QVERIFY(editor->isVisible());
        QVERIFY(editor->hasFocus());
        QTest::keyClicks(editor, typed);
        QCOMPARE(editor->toPlainText(), expected);
        QCOMPARE(f.view.cellValue(0, 1, false), expected); // written while typing
        // Backspace and the arrows reach typed columns too.
        QTest::keyClick(editor, Qt::Key_Left);
        QTest::keyClick(editor, Qt::Key_Backspace);
        if (!expected.isEmpty()) {
            QString edited = expected;
            edited.remove(edited.size() - 2, 1);
            QCOMPARE(editor->toPlainText(), edited);
        }
    }

    // The editor opens on the cell's text as it is: a key typed keeps the cell's blanks.
    void editorKeepsTheBlanksOfTheCell()
    {
        WidgetFixture f(3);
        f.sheet.setCellText(1, 1, QStringLiteral(" 007 "), false);
        QVERIFY(f.showActive());
        f.widget->edit(1, 1);
        QTRY_VERIFY(f.widget->editor()->hasFocus());
        QCOMPARE(f.widget->editor()->toPlainText(), QStringLiteral(" 007 "));
        f.widget->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(f.widget->editor(), QStringLiteral("8"));
        f.widget->hideEditor();
        QCOMPARE(f.view.cellValue(1, 1, false), QStringLiteral(" 007 8"));
    }

    void editorOverTheCell()
    {
        WidgetFixture f(5);
        QVERIFY(f.showActive());
        f.widget->repaint();
        SplitView *pane = f.widget->pane("0_0");
        f.widget->edit(2, 1);
        const QRect cell = f.view.cellRect(2, 1, pane);
        CellEditor *editor = f.widget->editor();
        // Inside the cell by the paddings 6 and 4: +5, +2, -1, -1 for a row below the first.
        QCOMPARE(editor->geometry(), QRect(QPoint(cell.left() + 5, cell.top() + 2),
                                           QPoint(cell.right() - 1, cell.bottom() - 1)));
        QCOMPARE(editor->toPlainText(), QStringLiteral("2"));
        QCOMPARE(f.view.currentRow(), 2);
        QCOMPARE(f.view.currentColumn(), 1);

        // A date held as yyyyMMdd opens as dd.MM.yyyy; anything else opens empty.
        f.defineColumn(1, TypeDate);
        f.view.addDateColumn(1);
        f.sheet.setCellText(3, 1, QStringLiteral("20240229"), false);
        f.widget->edit(3, 1);
        QCOMPARE(editor->toPlainText(), QStringLiteral("29.02.2024"));
        f.sheet.setCellText(4, 1, QStringLiteral("29.02.2024"), false);
        f.widget->edit(4, 1);
        QCOMPARE(editor->toPlainText(), QString());

        // Check cells are toggled, never typed into.
        f.defineColumn(0, TypeCheck, {"x"});
        f.widget->edit(1, 0);
        QVERIFY(!editor->isVisible());

        // Refused: a column that is not editable only takes the focus to the widget.
        f.view.setColumnEditable(1, false);
        f.widget->edit(2, 1);
        QVERIFY(!editor->isVisible());
        QVERIFY(f.widget->hasFocus());
    }

    void treeEditKeepsTheLevelTabs()
    {
        WidgetFixture f(0, QStringLiteral("N\tV\nA\t0\n\tB\t1\n\t\tC\t2\n"));
        QVERIFY(f.showActive());
        f.widget->edit(2, 0);
        QCOMPARE(f.widget->editor()->toPlainText(), QStringLiteral("C"));
        QTest::keyClicks(f.widget->editor(), QStringLiteral("x"));
        QCOMPARE(f.sheet.cellText(2, 0), QStringLiteral("\t\tCx"));

        // Level rules: only level 1 may be edited.
        f.widget->setEditableLevels({1});
        f.widget->edit(2, 0);
        QVERIFY(!f.widget->editor()->isVisible());
        f.widget->edit(1, 1);
        QVERIFY(f.widget->editor()->isVisible());
    }

    void leavingReportsAndRecordsHistory()
    {
        WidgetFixture f(3);
        f.widget->setHistoryEnabled(true);
        QVERIFY(f.showActive());
        QSignalSpy changed(f.widget.data(), &Widget::cellContentChanged);
        f.widget->edit(1, 1);
        QTest::keyClicks(f.widget->editor(), QStringLiteral("5"));
        QCOMPARE(f.view.historyCount(), 0); // typing writes the cell, history comes on leaving
        f.widget->setFocus();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(2).toInt(), 1);
        QCOMPARE(changed.at(0).at(3).toInt(), 1);
        QCOMPARE(changed.at(0).at(4).toInt(), -1);
        QCOMPARE(f.view.historyCount(), 2); // the old text, then the new one

        f.widget->edit(1, 1);
        QTest::keyClicks(f.widget->editor(), QStringLiteral("6"));
        f.widget->setFocus();
        QCOMPARE(f.view.historyCount(), 3);
        QCOMPARE(f.view.cellValue(1, 1, false), QStringLiteral("156"));
        QVERIFY(f.view.historyBack());
        QCOMPARE(f.view.cellValue(1, 1, false), QStringLiteral("15"));

        // Leaving without a change reports nothing.
        f.widget->edit(2, 1);
        f.widget->setFocus();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(f.view.historyCount(), 3);
    }

    // Escape takes back what was typed: the cell holds its old text, and leaving reports
    // nothing.
    void escapeRestoresTheText()
    {
        WidgetFixture f(3);
        f.view.setHistoryEnabled(true);
        QVERIFY(f.showActive());
        QSignalSpy escape(f.widget.data(), &Widget::pressedEscape);
        QSignalSpy changed(f.widget.data(), &Widget::cellContentChanged);
        f.widget->edit(0, 1);
        QTest::keyClicks(f.widget->editor(), QStringLiteral("9"));
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("09"));
        QTest::keyClick(f.widget->editor(), Qt::Key_Escape);
        QCOMPARE(escape.size(), 1);
        QVERIFY(!f.widget->editor()->isVisible());
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("0"));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(f.view.historyCount(), 0);
    }

    // In the first column of a tree the row's level lives in the cell's leading tabs: Escape
    // puts them back with the text, so the row stays under its parent.
    void escapeKeepsTheTreeLevel()
    {
        WidgetFixture f(0, QString::fromLatin1("N\tV\nA\t0\n\tB\t1\nC\t2\n"));
        QVERIFY(f.showActive());
        f.widget->edit(1, 0);
        QTest::keyClicks(f.widget->editor(), "x");
        QTest::keyClick(f.widget->editor(), Qt::Key_Escape);
        QCOMPARE(f.sheet.cellText(1, 0), QStringLiteral("\tB"));
        QCOMPARE(f.widget->sheetText(f.sheet.titles(), false),
                 QStringLiteral("N\tV\r\nA\t0\r\n\tB\t1\r\nC\t2"));
    }

    // Sorting, "first look" or another view while the editor is open: the editor is closed
    // (its edit reported for its own record) before the rows move, and what is typed next goes
    // into no other record.
    void reorderingClosesTheEditor_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("title click") << "title";
        QTest::newRow("sort command") << "sort";
        QTest::newRow("first look") << "first look";
        QTest::newRow("another view") << "view";
        QTest::newRow("sort index built") << "sort index";
    }

    void reorderingClosesTheEditor()
    {
        QFETCH(QString, how);
        WidgetFixture f(5);
        View other;
        other.setSheet(&f.sheet);
        other.setTitles(f.sheet.titles());
        other.columnWidths = {120, 120};
        f.view.setColumnSortKind(1, SortInteger);
        QVERIFY(f.showActive());
        f.widget->sortCol(1);
        f.widget->sortCol(1); // descending: view row 1 shows r3
        QSignalSpy changed(f.widget.data(), &Widget::cellContentChanged);
        f.widget->edit(1, 1);
        QTest::keyClicks(f.widget->editor(), QStringLiteral("X"));
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("3X"));

        if (how == QLatin1String("title")) {
            const SplitView *pane = f.widget->pane(QStringLiteral("0_0"));
            const QRect cell = f.view.cellRect(0, 1, pane);
            const QPoint title(cell.center().x(), pane->rect.top() + 3);
            QMouseEvent press(QEvent::MouseButtonPress, title, f.widget->mapToGlobal(title),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.widget, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, title, f.widget->mapToGlobal(title),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(f.widget, &release);
        } else if (how == QLatin1String("sort")) {
            f.widget->sortCol(1);
        } else if (how == QLatin1String("sort index")) {
            f.widget->buildSortIndex(1, true);
        } else if (how == QLatin1String("first look")) {
            f.widget->resetToFirstLook();
        } else {
            f.widget->setView(&other, QApplication::font());
        }
        QVERIFY(f.widget->view()->dataRow(1) != 3); // the rows did move under view row 1
        QVERIFY(!f.widget->editor()->isVisible());
        QTest::keyClicks(f.widget->editor(), QStringLiteral("Y"));
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("3X"));
        QCOMPARE(f.sheet.cellText(1, 1), QStringLiteral("1"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(2).toInt(), 1);
        f.widget->setView(&f.view, QApplication::font());
    }

    // Two widgets on one sheet: rows inserted or removed through one move the record under the
    // other's open editor. What is typed next goes into that editor's own record, wherever it
    // now stands, and nowhere once its record is removed.
    void editorFollowsItsRecordThroughAnotherWidget_data()
    {
        QTest::addColumn<bool>("sharedView");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("editorOpen");
        for (const bool shared : {false, true}) {
            const char *kind = shared ? "one view" : "two views";
            QTest::addRow("%s, row above removed", kind)
                << shared << "remove 1" << QStringList{"0", "2", "3XY", "4"} << true;
            QTest::addRow("%s, row above inserted", kind)
                << shared << "insert 0" << QStringList{"", "0", "1", "2", "3XY", "4"} << true;
            QTest::addRow("%s, its record removed", kind)
                << shared << "remove 3" << QStringList{"0", "1", "2", "4"} << false;
            QTest::addRow("%s, rows sorted", kind)
                << shared << "sort 1" << QStringList{"0", "1", "2", "3XY", "4"} << true;
        }
    }

    void editorFollowsItsRecordThroughAnotherWidget()
    {
        QFETCH(bool, sharedView);
        QFETCH(QString, change);
        QFETCH(QStringList, values);
        QFETCH(bool, editorOpen);
        WidgetFixture f(5);
        View otherView;
        otherView.setSheet(&f.sheet);
        otherView.setTitles(f.sheet.titles());
        otherView.columnWidths = {120, 120};
        Widget other;
        other.setAttribute(Qt::WA_DeleteOnClose, false);
        other.setView(sharedView ? &f.view : &otherView, QApplication::font());
        other.resize(400, 300);
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QSignalSpy changed(&other, &Widget::cellContentChanged);
        other.edit(3, 1);
        QTest::keyClicks(other.editor(), QStringLiteral("X"));
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("3X"));

        const int at = change.section(QLatin1Char(' '), 1).toInt();
        if (change.startsWith(QLatin1String("remove"))) {
            QVERIFY(f.widget->removeRowAt(at));
        } else if (change.startsWith(QLatin1String("insert"))) {
            QVERIFY(f.widget->insertRowBeside(at, true));
        } else {
            f.view.setColumnSortKind(at, SortInteger);
            f.widget->sortCol(at);
            f.widget->sortCol(at); // descending
        }
        QTest::keyClicks(other.editor(), QStringLiteral("Y"));
        QStringList stored;
        for (int r = 0; r < f.sheet.rowCount(); ++r)
            stored << f.sheet.cellText(r, 1);
        QCOMPARE(stored, values);
        QCOMPARE(other.editor()->isVisible(), editorOpen);
        if (editorOpen) {
            // Leaving reports the edit at the row the record now shows in.
            const int row = other.view()->viewRowOfDataRow(values.indexOf(QStringLiteral("3XY")),
                                                           other.view()->sortColumn);
            QCOMPARE(other.editor()->row(), row);
            other.setFocus();
            QCOMPARE(changed.size(), 1);
            QCOMPARE(changed.at(0).at(2).toInt(), row);
        }
        QCOMPARE(changed.size(), editorOpen ? 1 : 0);
    }

    // A formula open in the editor of a second window: rows inserted or removed through the
    // first move its references as they move the stored formula's, so typing on and leaving
    // write the total over the same amounts, and a step back brings back the formula it
    // opened with, moved too.
    void openFormulaFollowsRowsOfAnotherWindow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("totalRow");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("value");
        QTest::newRow("row inserted above")
            << "insert 0" << 4 << "=SUMME(#(2,2):#(3,2))+00" << "=SUMME(#(2,2):#(3,2))" << "1580";
        QTest::newRow("row removed above")
            << "remove 0" << 2 << "=SUMME(#(1,2):#(1,2))+00" << "=SUMME(#(1,2):#(1,2))" << "80";
        QTest::newRow("row inserted right above the total")
            << "insert 2" << 4 << "=SUMME(#(1,2):#(3,2))+00" << "=SUMME(#(1,2):#(3,2))" << "1079";
        QTest::newRow("range's last row cut and pasted back")
            << "cut 1" << 3 << "=SUMME(#(1,2):#(2,2))+00" << "=SUMME(#(1,2):#(2,2))" << "1580";
    }
    void openFormulaFollowsRowsOfAnotherWindow()
    {
        QFETCH(QString, change);
        QFETCH(int, totalRow);
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QFETCH(QString, value);
        Sheet sheet;
        sheet.setRows({{"Posten", "Betrag"},
                       {"Miete", "1500"},
                       {"Strom", "80"},
                       {"Total", "=SUMME(#(1,2):#(2,2))"},
                       {"Ende", ""}},
                      -1, true);
        View first;
        View second;
        for (View *v : {&first, &second}) {
            v->setSheet(&sheet);
            v->setTitles(sheet.titles());
            v->columnWidths = {120, 120};
            v->calculating = true;
        }
        Widget a;
        a.setAttribute(Qt::WA_DeleteOnClose, false);
        a.setView(&first, QApplication::font());
        a.resize(400, 300);
        a.show();
        Widget b;
        b.setAttribute(Qt::WA_DeleteOnClose, false);
        b.setView(&second, QApplication::font());
        b.resize(400, 300);
        b.setHistoryEnabled(true);
        b.show();
        QApplication::setActiveWindow(&b);
        QVERIFY(QTest::qWaitForWindowActive(&b));
        b.edit(2, 1);
        b.editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(b.editor(), QStringLiteral("+0"));
        QCOMPARE(sheet.cellText(2, 1), QStringLiteral("=SUMME(#(1,2):#(2,2))+0"));

        const int at = change.section(QLatin1Char(' '), 1).toInt();
        if (change.startsWith(QLatin1String("insert"))) {
            QVERIFY(a.insertRowBeside(at, true));
            sheet.setCellText(0, 1, QStringLiteral("999"), false);
        } else if (change.startsWith(QLatin1String("cut"))) {
            QVERIFY(a.removeRow(at, true));
            a.pasteRows(at - 1);
            QCOMPARE(sheet.cellText(at, 0), QStringLiteral("Strom"));
        } else {
            QVERIFY(a.removeRowAt(at));
        }
        // The next key shows the formula moved, before it types anything.
        QTest::keyClick(b.editor(), Qt::Key_End);
        QCOMPARE(b.editor()->toPlainText(), opened + QStringLiteral("+0"));
        QTest::keyClicks(b.editor(), QStringLiteral("0"));
        b.setFocus();
        QCOMPARE(sheet.cellText(totalRow - 1, 1), typed);
        QCOMPARE(first.cellValue(totalRow - 1, 1, true), value);
        // Leaving reported the edit with the formula it opened with, moved.
        QVERIFY(second.historyBack());
        QCOMPARE(sheet.cellText(totalRow - 1, 1), opened);
    }

    // The host's editor open on a total: rows another window inserts move its references as
    // they move the cell's, so typing on never writes back the old row numbers.
    void secondEditorFormulaFollowsRows()
    {
        Sheet sheet;
        sheet.setRows({{"Posten", "Betrag"},
                       {"Miete", "1500"},
                       {"Strom", "80"},
                       {"Total", "=SUMME(#(1,2):#(2,2))"}},
                      -1, true);
        View first;
        View second;
        for (View *v : {&first, &second}) {
            v->setSheet(&sheet);
            v->setTitles(sheet.titles());
            v->columnWidths = {120, 120};
            v->calculating = true;
        }
        Widget a;
        a.setAttribute(Qt::WA_DeleteOnClose, false);
        a.setView(&first, QApplication::font());
        a.resize(400, 300);
        a.show();
        Widget b;
        b.setAttribute(Qt::WA_DeleteOnClose, false);
        b.setView(&second, QApplication::font());
        b.resize(400, 300);
        QWidget host;
        auto *hostEditor = new CellEditor(&host, nullptr);
        hostEditor->attachToWidget(&b);
        host.show();
        b.show();
        b.edit(2, 1);
        b.setCurrentTextToSecondEditor();
        QFocusEvent focusIn(QEvent::FocusIn);
        QApplication::sendEvent(hostEditor, &focusIn);
        QVERIFY(a.insertRowBeside(0, true));
        sheet.setCellText(0, 1, QStringLiteral("999"), false);
        hostEditor->moveCursor(QTextCursor::End);
        QTest::keyClicks(hostEditor, QStringLiteral("*1"));
        QFocusEvent focusOut(QEvent::FocusOut);
        QApplication::sendEvent(hostEditor, &focusOut);
        QCOMPARE(sheet.cellText(3, 1), QStringLiteral("=SUMME(#(2,2):#(3,2))*1"));
        QCOMPARE(first.cellValue(3, 1, true), QStringLiteral("1580"));
    }

    // The host's editor writes into the record it was loaded from, as the sheet's own editor
    // does: rows inserted, removed or sorted through another widget move that record, and
    // once it is removed what is typed goes nowhere.
    void secondEditorFollowsItsRecord_data() { editorFollowsItsRecordThroughAnotherWidget_data(); }

    void secondEditorFollowsItsRecord()
    {
        QFETCH(bool, sharedView);
        QFETCH(QString, change);
        QFETCH(QStringList, values);
        WidgetFixture f(5);
        View otherView;
        otherView.setSheet(&f.sheet);
        otherView.setTitles(f.sheet.titles());
        otherView.columnWidths = {120, 120};
        Widget other;
        other.setAttribute(Qt::WA_DeleteOnClose, false);
        other.setView(sharedView ? &f.view : &otherView, QApplication::font());
        other.resize(400, 300);
        QWidget host;
        auto *second = new CellEditor(&host, nullptr);
        second->attachToWidget(&other);
        host.show();
        other.show();
        other.edit(3, 1);
        other.setCurrentTextToSecondEditor();
        QCOMPARE(second->toPlainText(), QStringLiteral("3"));
        QSignalSpy changed(&other, &Widget::cellContentChanged);
        QFocusEvent focusIn(QEvent::FocusIn);
        QApplication::sendEvent(second, &focusIn);
        second->moveCursor(QTextCursor::End);
        QTest::keyClicks(second, QStringLiteral("X"));
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("3X"));

        const int at = change.section(QLatin1Char(' '), 1).toInt();
        if (change.startsWith(QLatin1String("remove"))) {
            QVERIFY(f.widget->removeRowAt(at));
        } else if (change.startsWith(QLatin1String("insert"))) {
            QVERIFY(f.widget->insertRowBeside(at, true));
        } else {
            f.view.setColumnSortKind(at, SortInteger);
            f.widget->sortCol(at);
            f.widget->sortCol(at); // descending
        }
        second->moveCursor(QTextCursor::End);
        QTest::keyClicks(second, QStringLiteral("Y"));
        QStringList stored;
        for (int r = 0; r < f.sheet.rowCount(); ++r)
            stored << f.sheet.cellText(r, 1);
        QCOMPARE(stored, values);

        // Leaving it reports the edit at the row its record now shows in, and a step back
        // takes back that record's cell.
        QFocusEvent focusOut(QEvent::FocusOut);
        QApplication::sendEvent(second, &focusOut);
        const int record = values.indexOf(QStringLiteral("3XY"));
        QCOMPARE(changed.size(), record < 0 ? 0 : 1);
        if (record < 0)
            return;
        QCOMPARE(changed.at(0).at(2).toInt(),
                 other.view()->viewRowOfDataRow(record, other.view()->sortColumn));
        other.historyBack();
        values[record] = QStringLiteral("3");
        stored.clear();
        for (int r = 0; r < f.sheet.rowCount(); ++r)
            stored << f.sheet.cellText(r, 1);
        QCOMPARE(stored, values);
    }

    // A step back reports the cell it took back by its view row, as every other report does.
    void historyStepReportsTheViewRow()
    {
        WidgetFixture f(5);
        f.widget->setHistoryEnabled(true);
        f.view.setColumnSortKind(1, SortInteger);
        QVERIFY(f.showActive());
        f.widget->sortCol(1);
        f.widget->sortCol(1); // descending: view row 1 shows r3
        QCOMPARE(f.view.dataRow(1), 3);
        f.widget->edit(1, 1);
        QTest::keyClicks(f.widget->editor(), QStringLiteral("7"));
        f.widget->setFocus();
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("37"));
        const int shownAt = f.view.viewRowOfDataRow(3, f.view.sortColumn);
        QSignalSpy changed(f.widget.data(), &Widget::cellContentChanged);
        f.widget->historyBack();
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("3"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(2).toInt(), shownAt);
        QCOMPARE(f.view.dataRow(changed.at(0).at(2).toInt()), 3);
    }

    void tabReturnAndMoves()
    {
        WidgetFixture f(5);
        QVERIFY(f.showActive());
        f.widget->repaint();
        QSignalSpy tab(f.widget.data(), &Widget::pressedTab);
        QSignalSpy newRow(f.widget.data(), &Widget::pressedReturnForCreatingNewRow);
        CellEditor *editor = f.widget->editor();
        f.widget->edit(1, 1);
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(tab.size(), 1);
        QCOMPARE(editor->toPlainText(), QStringLiteral("1")); // Tab never reaches the text
        QCOMPARE(f.view.currentColumn(), 1);

        QTest::keyClick(editor, Qt::Key_Backtab);
        QCOMPARE(f.view.currentColumn(), 0);
        QTRY_VERIFY(editor->isVisible());
        QCOMPARE(editor->column(), 0);

        // Return moves down unless a new-row column is set.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(f.view.currentRow(), 2);
        QTRY_COMPARE(editor->row(), 2);
        QTRY_VERIFY(editor->isVisible());
        QCOMPARE(editor->toPlainText(), QStringLiteral("r2"));

        f.widget->setNewRowColumn(1);
        QTest::keyClick(editor, Qt::Key_Return); // column 0: nothing
        QCOMPARE(newRow.size(), 0);
        QCOMPARE(f.view.currentRow(), 2);
        f.widget->edit(2, 1);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(newRow.size(), 1);
        QCOMPARE(f.view.currentRow(), 2);

        // Alt+Down at the last row, all rows shown: nothing moves.
        f.widget->edit(4, 1);
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(f.view.currentRow(), 4);
        QVERIFY(editor->isVisible());
    }

    void spaceTogglesACheckCellLikeAClick()
    {
        WidgetFixture f(3);
        f.widget->setHistoryEnabled(true);
        f.sheet.setCellText(0, 1, QString(), false);
        f.defineColumn(1, TypeCheck, {"x"});
        f.defineColumn(0, TypeText);
        QVERIFY(f.showActive());
        QSignalSpy changed(f.widget.data(), &Widget::cellContentChanged);
        f.widget->edit(0, 0);
        f.view.setCurrentColumn(1);
        QTest::keyClick(f.widget->editor(), Qt::Key_Space);
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("x"));
        QTest::keyClick(f.widget->editor(), Qt::Key_Space);
        QCOMPARE(f.view.cellValue(0, 1, false), QString());
        QCOMPARE(changed.size(), 2);
        QCOMPARE(f.view.historyCount(), 3); // the old text once, then each new value

        // Without values the box holds "1".
        f.defineColumn(1, TypeCheck);
        QTest::keyClick(f.widget->editor(), Qt::Key_Space);
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("1"));
    }

    void comboValueListByMouse()
    {
        const QStringList values{"eins", "zwei", "drei", "vier", "fünf"};
        WidgetFixture f(3);
        f.defineColumn(1, TypeCombo, values);
        f.sheet.setCellText(0, 1, QStringLiteral("zwei"), false);
        QVERIFY(f.showActive());
        f.widget->edit(0, 1);
        CellEditor *editor = f.widget->editor();
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        CellListView *list = editor->valueList();
        QVERIFY(list);
        QVERIFY(list->isVisible());
        QCOMPARE(list->itemTexts(), values);
        QVERIFY(list->isItemHighlighted(1));
        QCOMPARE(list->focusItem(), 1);
        QCOMPARE(list->currentItem(), -1);
        // Under the editor, one pixel in; the offscreen platform adds its 2 px window frame.
        const QPoint below = f.widget->mapToGlobal(editor->pos() + QPoint(1, editor->height() - 1));
        QVERIFY((list->pos() - below).manhattanLength() <= 4);

        QTest::mouseMove(list, QPoint(10, list->itemTop(3) + 2));
        QCOMPARE(list->currentItem(), 3);
        QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(10, list->itemTop(3) + 2));
        QVERIFY(!list->isVisible());
        QCOMPARE(editor->toPlainText(), QStringLiteral("vier"));
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("vier"));
    }

    void valueListKeysAndMarks()
    {
        WidgetFixture f(3);
        f.defineColumn(1, TypeCombo, {"a", "b", "b", "c"});
        f.sheet.setCellText(0, 1, QStringLiteral("b"), false);
        QVERIFY(f.showActive());
        f.widget->edit(0, 1);
        CellEditor *editor = f.widget->editor();
        QTest::keyClick(editor, Qt::Key_Space); // Space on a combo cell opens the list
        CellListView *list = editor->valueList();
        QVERIFY(list && list->isVisible());
        QVERIFY(list->isItemHighlighted(1) && list->isItemHighlighted(2));
        QCOMPARE(list->focusItem(), 2);          // the frame is on the last equal entry
        QTest::keyRelease(list, Qt::Key_Return); // nothing highlighted yet
        QVERIFY(list->isVisible());
        QTest::keyRelease(list, Qt::Key_Down);
        QCOMPARE(list->currentItem(), 2);
        QTest::keyRelease(list, Qt::Key_End);
        QCOMPARE(list->currentItem(), 3);
        QTest::keyRelease(list, Qt::Key_Return);
        QVERIFY(!list->isVisible());
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("c"));

        // A text not among the values: nothing marked, Down and Up both start at entry 0.
        list->setItems({"a", "b", "c"}, 100, 300);
        list->setCurrentText(QStringLiteral("z"));
        QCOMPARE(list->focusItem(), -1);
        QTest::keyRelease(list, Qt::Key_Down);
        QCOMPARE(list->currentItem(), 0);
        list->setItems({"a", "b", "c"}, 100, 300);
        list->setCurrentText(QStringLiteral("z"));
        QTest::keyRelease(list, Qt::Key_Up);
        QCOMPARE(list->currentItem(), 0);
    }

    void valueListSizes()
    {
        CellListView list;
        QStringList values;
        for (int i = 0; i < 20; ++i)
            values.append(QStringLiteral("Wert %1").arg(i));
        list.setItems(values, 120, 300);
        const int lh = list.lineHeight();
        const int band = lh + lh / 2;
        QCOMPARE(list.itemTop(1), band);
        QCOMPARE(list.contentHeight(), 20 * band + 1);
        QCOMPARE(list.height(), qMin(300, 20 * band + 1));
        QVERIFY(20 * band + 1 > 300);
        QCOMPARE(list.width(), 120 + 15);
        int expectedMax = 0;
        while (20 * band - expectedMax * band > 300)
            ++expectedMax;
        QCOMPARE(list.maxFirstItem(), expectedMax);
        list.show();
        QVERIFY(list.verticalBar()->isVisible());
        for (int i = 0; i < 30; ++i) {
            QWheelEvent notch(QPointF(5, 5), QPointF(list.mapToGlobal(QPoint(5, 5))), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(&list, &notch);
        }
        QCOMPARE(list.firstItem(), expectedMax);

        // A long value wraps at the width minus 6 and takes its lines plus half a line.
        const QString longValue = QStringLiteral("ein recht langer Wert ").repeated(2);
        list.setItems({longValue, "kurz"}, 80, 300);
        const int wrapped
            = QFontMetrics(list.font())
                  .boundingRect(QRect(0, 0, 74, 1000),
                                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, longValue)
                  .height();
        QVERIFY(wrapped > 2 * lh);
        QCOMPARE(list.itemTop(1), wrapped + lh / 2);
        QCOMPARE(list.width(), 79); // everything fits

        // Icons: the shorter list is padded.
        list.setIconItems({colourIcon(Qt::red), colourIcon(Qt::blue), colourIcon(Qt::green)},
                          {"a", "b", "c", "d", "e"}, 80, 300);
        QCOMPARE(list.itemTexts().size(), 5);
        list.setIconItems({colourIcon(Qt::red), colourIcon(Qt::blue)}, {"a"}, 80, 300);
        QCOMPARE(list.itemTexts(), (QStringList{"a", ""}));
        QCOMPARE(list.itemTop(2) - list.itemTop(1), lh + lh / 2); // an empty text takes a line
    }

    void contextMenu()
    {
        WidgetFixture f(3);
        f.sheet.setCellText(0, 1, QString(), false);
        QVERIFY(f.showActive());
        f.widget->edit(0, 1);
        CellEditor *editor = f.widget->editor();
        openContextMenu(editor);
        QVERIFY(editor->contextMenu());
        QCOMPARE(actionTexts(editor->contextMenu()), QStringList{"Sonderzeichen"});
        const QList<SpecButton *> buttons
            = editor->specialCharPanel()->findChildren<SpecButton *>();
        QCOMPARE(buttons.size(), 40);
        QCOMPARE(editor->specialCharPanel()->findChildren<P5::HBox *>().size(), 5);
        QCOMPARE(buttons.first()->text(), QStringLiteral("½"));
        QCOMPARE(buttons.last()->text(), QStringLiteral("↓"));
        buttons.at(17)->click(); // °
        QCOMPARE(editor->toPlainText(), QStringLiteral("°"));
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("°"));

        editor->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("Ablage"));
        openContextMenu(editor);
        QCOMPARE(actionTexts(editor->contextMenu()),
                 (QStringList{"Sonderzeichen", "-", "Rückgängig", "-", "Kopieren", "Ausschneiden",
                              "Einfügen"}));
        editor->contextMenu()->close();
    }

    // A sheet loaded while the editor is open: the editor closes, and what is typed next goes
    // into no row of the new sheet (it overwrote the row of the same index before).
    void reloadClosesTheEditor()
    {
        WidgetFixture f(5);
        QVERIFY(f.showActive());
        QSignalSpy changed(f.widget.data(),
                           SIGNAL(cellContentChanged(DATA::Widget *, DATA::View *, int, int, int)));
        f.widget->edit(2, 1);
        QTest::keyClicks(f.widget->editor(), "A");
        QCOMPARE(f.view.cellValue(2, 1, false), QStringLiteral("2A"));
        changed.clear();
        f.widget->setRows({{"N", "V"}, {"n0", "new0"}, {"n1", "new1"}, {"n2", "new2"}}, -1, true);
        QVERIFY(!f.widget->editor()->isVisible());
        QVERIFY(QApplication::focusWidget() != f.widget->editor());
        QTest::keyClicks(f.widget->editor(), "B"); // even keys sent to the closed editor itself
        QCOMPARE(f.view.cellValue(2, 1, false), QStringLiteral("new2"));
        QCOMPARE(changed.count(), 0);
    }

    // Closing the branch over the row being edited closes the editor; the edit so far is kept
    // and the hidden cell takes no more keys.
    void closingTheBranchClosesTheEditor()
    {
        WidgetFixture f(0, QString::fromLatin1("N\tV\nA\t0\n\tB\t1\n\t\tC\t2\n"));
        QVERIFY(f.showActive());
        f.widget->edit(2, 1);
        QTest::keyClicks(f.widget->editor(), "8");
        f.widget->showHideChildsOfRow(1);
        QVERIFY(f.view.isRowHidden(2));
        QVERIFY(!f.widget->editor()->isVisible());
        QVERIFY(QApplication::focusWidget() != f.widget->editor());
        QTest::keyClicks(QApplication::focusWidget(), "9");
        QCOMPARE(f.view.cellValue(2, 1, false), QStringLiteral("28"));
    }

    // Child rows that replace a subtree above the row being edited: the editor closes first, so
    // the rows moving down take nothing typed later.
    void childRowsCloseTheEditor()
    {
        WidgetFixture f(0, QString::fromLatin1("N\tV\nA\t0\n\tB\t1\nC\t2\n"));
        QVERIFY(f.showActive());
        f.widget->edit(2, 1);
        QTest::keyClicks(f.widget->editor(), "8");
        f.widget->replaceChildRows({{"x", "y", "v1"}, {"z", "w", "v2"}}, 0, false, 2);
        QVERIFY(!f.widget->editor()->isVisible());
        QTest::keyClicks(f.widget->editor(), "9");
        QCOMPARE(f.sheet.rowCount(), 4);
        QCOMPARE(f.sheet.cellText(3, 0), QStringLiteral("C"));
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("28"));
        QCOMPARE(f.sheet.cellText(2, 1), QStringLiteral("v2"));
    }

    // The second editor belongs to the host: either of the two may go first.
    void sheetAndSecondEditorOutliveEachOther()
    {
        QWidget host;
        auto *second = new CellEditor(&host, nullptr);
        {
            WidgetFixture f(3);
            second->attachToWidget(f.widget);
            QCOMPARE(f.widget->secondEditor(), second);
            host.show();
            QVERIFY(f.showActive());
            f.widget->edit(1, 1);
            QTest::keyClicks(f.widget->editor(), QStringLiteral("a"));
            QCOMPARE(second->toPlainText(), QStringLiteral("1a"));
        }
        QVERIFY(!second->owner());
        QTest::keyClicks(second, QStringLiteral("b")); // writes into no sheet

        WidgetFixture g(3);
        second->attachToWidget(g.widget);
        QVERIFY(g.showActive());
        delete second;
        QVERIFY(!g.widget->secondEditor());
        g.widget->edit(1, 1);
        QTest::keyClicks(g.widget->editor(), QStringLiteral("c"));
        QCOMPARE(g.view.cellValue(1, 1, false), QStringLiteral("1c"));
        g.widget->showHideSecondEditor();
        g.widget->setCurrentTextToSecondEditor();
    }
};

VESK_TEST(TestWidgetEdit)
#include "tst_widgetedit.moc"
