// Editing in place: the editable table, its cell editor and the popup list of choices, driven by
// mouse and key events on a shown window.
#include "celleditor.h"
#include "celllistview.h"
#include "datastruct.h"
#include "tabledata.h"
#include "tableedit.h"
#include "tablemodel.h"
#include "testregistry.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using P5::CellEditor;
using P5::CellListView;
using P5::FieldDef;
using P5::TableData;
using P5::TableEdit;

namespace {

class ProbeEdit : public TableEdit
{
public:
    using TableEdit::leftNumberWidth;
};

FieldDef field(const QString &name, int type, const QStringList &choices = {},
               const QString &defaultValue = QString())
{
    FieldDef f;
    f.fieldname = name;
    f.type = type;
    f.combolist = choices;
    f.defaultvalue = defaultValue;
    return f;
}

// Columns: 0 text, 1 check ("x" or ""), 2 combo, 3 text not editable, 4 text. Rows r0..r4.
struct EditFixture {
    QWidget window;
    ProbeEdit *edit = new ProbeEdit;
    QLineEdit *other = new QLineEdit;
    TableData data;
    P5::DataStruct ds;

    EditFixture()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->setAttribute(Qt::WA_DeleteOnClose, false);
        for (int r = 0; r < 5; ++r)
            data.appendRow({QStringLiteral("t%1").arg(r), r % 2 ? QStringLiteral("x") : QString(),
                            QStringLiteral("rot"), QStringLiteral("fest%1").arg(r),
                            QStringLiteral("e%1").arg(r)});
        ds.addTitle({field("Text", FieldDef::Text), field("Haken", FieldDef::Check, {"x"}),
                     field("Farbe", FieldDef::Combo, {"rot", "grün", "blau"}),
                     field("Fest", FieldDef::Text), field("Ende", FieldDef::Text)},
                    QStringLiteral("Liste"));
        edit->setHeadersVisible(false, false);
        edit->setTableData(&data, false);
        edit->setDataStruct(&ds);
        edit->setColumnEditable(3, false);
        window.resize(700, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        active = QTest::qWaitForWindowActive(&window);
        edit->grab();
    }
    bool active = false;

    CellEditor *editor() const { return edit->cellEditor(); }

    QPoint cellPoint(int row, int col) const
    {
        int x = edit->outerMarginLeft() + edit->leftNumberWidth() - edit->horizontalBar()->value();
        for (int c = 0; c < col; ++c)
            if (!edit->isColumnHidden(c))
                x += edit->columnWidth(c);
        return QPoint(x + edit->columnWidth(col) / 2, edit->rowTops().value(row - edit->firstRow()) + 3);
    }

    void doubleClick(int row, int col)
    {
        const QPoint p = cellPoint(row, col);
        QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        QMouseEvent press(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &release);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &dbl);
        QApplication::sendEvent(edit, &release);
    }

    // Press and release on whichever widget has the keyboard focus, as typing does.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : edit;
        QTest::keyClick(target, Qt::Key(k), mods);
    }

    QPoint editorCell() const { return QPoint(editor()->row(), editor()->column()); }
};

} // namespace

class TestTableEdit : public QObject
{
    Q_OBJECT

private slots:
    // Non-editable columns, hidden columns and hidden rows refuse a double click.
    void refusedCells()
    {
        EditFixture f;
        f.edit->setColumnHidden(4, true);
        f.edit->setRowHidden(2, true);
        f.edit->setCurrentRow(0);
        f.edit->setCurrentColumn(0);
        f.doubleClick(1, 3);
        f.edit->edit(1, 4);
        f.edit->edit(2, 0);
        QVERIFY(f.editor()->isHidden());
        QCOMPARE(f.editor()->row(), -1);
        QCOMPARE(f.edit->currentColumn(), 3); // the click itself still moves the current cell
        f.edit->setCurrentColumn(0);
        f.edit->edit(2, 0);
        QCOMPARE(f.edit->currentColumn(), 0);
    }

    // The editor opens without the blanks around the text; the cell keeps them until the text
    // changes, then holds exactly the editor's text. Escape keeps what was typed.
    void typingWritesThrough()
    {
        EditFixture f;
        f.data.setValue(1, 0, QStringLiteral("  a b  "));
        QSignalSpy edited(f.edit, &TableEdit::edited);
        QSignalSpy escaped(f.edit, &TableEdit::pressedEscape);
        f.doubleClick(1, 0);
        QVERIFY(f.editor()->isVisible());
        QVERIFY(f.editor()->hasFocus());
        QCOMPARE(edited.count(), 1);
        QCOMPARE(f.editor()->toPlainText(), QStringLiteral("a b"));
        QCOMPARE(f.data.value(1, 0), QStringLiteral("  a b  "));
        QTest::keyClicks(f.editor(), QStringLiteral("cd"));
        QCOMPARE(f.data.value(1, 0), QStringLiteral("a bcd"));
        // Escape takes the typing back: the cell is as it was, blanks included.
        f.key(Qt::Key_Escape);
        QCOMPARE(escaped.count(), 1);
        QVERIFY(f.editor()->isHidden());
        QCOMPARE(f.data.value(1, 0), QStringLiteral("  a b  "));
        // What was written before Escape (Return moves on) stays.
        f.doubleClick(1, 0);
        QTest::keyClicks(f.editor(), QStringLiteral("x"));
        f.key(Qt::Key_Return);
        f.key(Qt::Key_Escape);
        QCOMPARE(f.data.value(1, 0), QStringLiteral("a bx"));
    }

    // Return, Enter, Tab and Backtab never change the text; Return moves one row down.
    void moveKeys_data()
    {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QPoint>("end");
        const int none = Qt::NoModifier, alt = Qt::AltModifier;
        QTest::newRow("Tab") << QPoint(0, 0) << int(Qt::Key_Tab) << none << QPoint(0, 2);
        QTest::newRow("Tab skips the fixed column") << QPoint(0, 2) << int(Qt::Key_Tab) << none << QPoint(0, 4);
        QTest::newRow("Tab at row end") << QPoint(1, 4) << int(Qt::Key_Tab) << none << QPoint(2, 0);
        QTest::newRow("Tab at table end") << QPoint(4, 4) << int(Qt::Key_Tab) << none << QPoint(4, 4);
        QTest::newRow("Backtab") << QPoint(2, 4) << int(Qt::Key_Backtab) << none << QPoint(2, 2);
        QTest::newRow("Backtab at row start") << QPoint(2, 0) << int(Qt::Key_Backtab) << none << QPoint(1, 4);
        QTest::newRow("Backtab at table start") << QPoint(0, 0) << int(Qt::Key_Backtab) << none << QPoint(0, 0);
        QTest::newRow("Return") << QPoint(1, 2) << int(Qt::Key_Return) << none << QPoint(2, 2);
        QTest::newRow("Return in the last row") << QPoint(4, 0) << int(Qt::Key_Return) << none << QPoint(4, 0);
        QTest::newRow("Enter does nothing") << QPoint(1, 0) << int(Qt::Key_Enter) << none << QPoint(1, 0);
        QTest::newRow("Alt+Down") << QPoint(1, 0) << int(Qt::Key_Down) << alt << QPoint(2, 0);
        QTest::newRow("Alt+Up") << QPoint(1, 0) << int(Qt::Key_Up) << alt << QPoint(0, 0);
        QTest::newRow("Alt+Right") << QPoint(1, 2) << int(Qt::Key_Right) << alt << QPoint(1, 4);
        QTest::newRow("Alt+Left") << QPoint(1, 2) << int(Qt::Key_Left) << alt << QPoint(1, 0);
        QTest::newRow("plain Down stays") << QPoint(1, 0) << int(Qt::Key_Down) << none << QPoint(1, 0);
    }
    void moveKeys()
    {
        QFETCH(QPoint, start);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QPoint, end);
        EditFixture f;
        f.edit->setColumnEditable(1, false); // the check column is not reached by keys here
        f.edit->edit(start.x(), start.y());
        const QString before = f.data.value(start.x(), start.y());
        QTest::keyClick(f.editor(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(f.editorCell(), end);
        QCOMPARE(QPoint(f.edit->currentRow(), f.edit->currentColumn()), end);
        QCOMPARE(f.data.value(start.x(), start.y()), before);
        QVERIFY(f.editor()->isVisible());
    }

    // A check cell: a double click makes it current with the editor hidden; reached by Tab, Space
    // toggles between the first choice and the default value.
    void checkCells()
    {
        EditFixture f;
        f.doubleClick(2, 1);
        QCOMPARE(QPoint(f.edit->currentRow(), f.edit->currentColumn()), QPoint(2, 1));
        QVERIFY(f.editor()->isHidden());

        f.edit->edit(0, 0);
        QTest::keyClick(f.editor(), Qt::Key_Tab);
        QCOMPARE(f.editorCell(), QPoint(0, 1));
        QVERIFY(f.editor()->isHidden());
        QTest::keyClick(f.editor(), Qt::Key_Space);
        QCOMPARE(f.data.value(0, 1), QStringLiteral("x"));
        QTest::keyClick(f.editor(), Qt::Key_Space);
        QCOMPARE(f.data.value(0, 1), QString());

        // An empty list of choices: nothing happens.
        f.ds.clear();
        f.ds.addTitle({field("Text", FieldDef::Text), field("Haken", FieldDef::Check)}, QStringLiteral("L"));
        QTest::keyClick(f.editor(), Qt::Key_Space);
        QCOMPARE(f.data.value(0, 1), QString());
    }

    // A combo cell takes no typing; Space or a click opens the list under the editor, and a
    // choice by keys or mouse lands in the cell.
    void comboCells()
    {
        EditFixture f;
        f.edit->edit(1, 2);
        QTest::keyClicks(f.editor(), QStringLiteral("zz"));
        QTest::keyClick(f.editor(), Qt::Key_Backspace);
        QCOMPARE(f.data.value(1, 2), QStringLiteral("rot"));

        QTest::keyClick(f.editor(), Qt::Key_Space);
        CellListView *list = f.editor()->listView();
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->items(), QStringList({"rot", "grün", "blau"}));
        QCOMPARE(list->currentText(), QStringLiteral("rot"));
        // The list opens just under the editor's lower edge, at its left edge.
        const QPoint under = f.edit->mapToGlobal(f.editor()->pos()) + QPoint(1, f.editor()->height() - 1);
        QVERIFY((list->pos() - under).manhattanLength() <= 4);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->markedItem(), 1);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!list->isVisible());
        QCOMPARE(f.data.value(1, 2), QStringLiteral("grün"));

        f.edit->edit(3, 2);
        QTest::mouseClick(f.editor()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(list->isVisible());
        const QPoint third(10, list->itemTop(2) + 2);
        QTest::mouseMove(list, third);
        QMouseEvent move(QEvent::MouseMove, third, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        QCOMPARE(list->markedItem(), 2);
        QMouseEvent release(QEvent::MouseButtonRelease, third, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list, &release);
        QCOMPARE(f.data.value(3, 2), QStringLiteral("blau"));
    }

    // Text that wraps makes the row and the editor taller; clicking into another widget closes
    // the editor and keeps the text.
    void wrapAndFocusOut()
    {
        EditFixture f;
        f.edit->edit(0, 4);
        const int before = f.editor()->height();
        QTest::keyClicks(f.editor(), QStringLiteral(" und noch viel mehr Text, der umbrechen muss"));
        QVERIFY2(f.editor()->height() > before, qPrintable(QString::number(f.editor()->height())));
        const QVector<int> tops = f.edit->rowTops();
        QCOMPARE(f.editor()->height(), tops.at(1) - tops.at(0) + 1);

        f.other->setFocus(Qt::MouseFocusReason);
        QVERIFY(f.editor()->isHidden());
        QVERIFY(f.data.value(0, 4).endsWith(QStringLiteral("umbrechen muss")));
    }

    // The current line is coloured only when the editor holds two lines or more.
    void currentLineHighlight()
    {
        EditFixture f;
        f.edit->edit(0, 0);
        CellEditor *e = f.editor();
        const int spacing = QFontMetrics(e->font()).lineSpacing();
        e->resize(e->width(), spacing + f.edit->cellMarginTop() + f.edit->cellMarginBottom() + 2);
        e->highlightCurrentLine();
        QCOMPARE(e->extraSelections().value(0).format.background().color(), QColor(Qt::white));
        e->resize(e->width(), 2 * spacing + f.edit->cellMarginTop() + f.edit->cellMarginBottom());
        e->highlightCurrentLine();
        QCOMPARE(e->extraSelections().value(0).format.background().color(),
                 QColor(Qt::yellow).lighter(170));
    }

    // F2 edits the current cell.
    void f2Edits()
    {
        EditFixture f;
        f.edit->setCurrentRow(2);
        f.edit->setCurrentColumn(4);
        f.edit->setFocus();
        QTest::keyClick(f.edit, Qt::Key_F2);
        QCOMPARE(f.editorCell(), QPoint(2, 4));
        QVERIFY(f.editor()->isVisible());
    }

    // Layout of the list: fitting content without a scroll bar, long content at the maximum
    // height with one; scrolling to the current text; keys, wheel and a one-item list.
    void listLayoutAndScrolling()
    {
        QWidget parent;
        CellListView list(&parent);
        list.setItems({"a", "b", "c"}, 120, 300);
        QCOMPARE(list.height(), list.contentHeight());
        QCOMPARE(list.width(), 119);
        list.show();
        QVERIFY(!list.verticalBar()->isVisible());
        list.close();

        QStringList many;
        for (int i = 0; i < 60; ++i)
            many << QStringLiteral("Eintrag %1").arg(i);
        list.setItems(many, 120, 300);
        QCOMPARE(list.height(), 300);
        QCOMPARE(list.width(), 120 + 16 - 1);
        list.setCurrentText(QStringLiteral("Eintrag 10"));
        list.show();
        QVERIFY(list.verticalBar()->isVisible());
        list.scrollToCurrent();
        QCOMPARE(list.firstItem(), 10);
        QWheelEvent down(QPointF(5, 5), list.mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&list, &down);
        QCOMPARE(list.firstItem(), 11);
        QWheelEvent up(QPointF(5, 5), list.mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&list, &up);
        QApplication::sendEvent(&list, &up);
        QCOMPARE(list.firstItem(), 9);
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.markedItem(), 11);
        QTest::keyClick(&list, Qt::Key_End);
        QCOMPARE(list.markedItem(), 59);
        QCOMPARE(list.firstItem(), 9); // End and Home do not scroll
        QTest::keyClick(&list, Qt::Key_Home);
        QCOMPARE(list.markedItem(), 0);

        // A text not in the list scrolls to the end; Up then marks the first item.
        list.setItems(many, 120, 300);
        list.setCurrentText(QStringLiteral("fehlt"));
        list.scrollToCurrent();
        QCOMPARE(list.firstItem(), list.lastFirstItem());
        QTest::keyClick(&list, Qt::Key_Up);
        QCOMPARE(list.markedItem(), 0);
        list.close();

        // One item: keys and wheel do nothing, a click still chooses.
        QSignalSpy chosen(&list, &CellListView::textChanged);
        list.setItems({"einzig"}, 120, 300);
        list.show();
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.markedItem(), -1);
        QMouseEvent move(QEvent::MouseMove, QPoint(10, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(10, 3), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &release);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("einzig"));
    }

    // Pictures replace the texts; a fill without pictures shows texts again.
    void listPictures()
    {
        QWidget parent;
        CellListView list(&parent);
        QPixmap red(10, 10);
        red.fill(Qt::red);
        list.setItemsWithIcons({red, QPixmap()}, {"rot", "leer", "drei"}, 100, 300);
        QCOMPARE(list.items(), QStringList({"rot", "leer", "drei"}));
        list.show();
        const QImage withIcons = list.grab().toImage();
        bool anyRed = false;
        for (int y = 0; y < withIcons.height() && !anyRed; ++y)
            for (int x = 0; x < withIcons.width() && !anyRed; ++x)
                anyRed = withIcons.pixelColor(x, y) == QColor(Qt::red);
        QVERIFY(anyRed);
        list.setItems({"rot"}, 100, 300);
        const QImage texts = list.grab().toImage();
        for (int y = 0; y < texts.height(); ++y)
            for (int x = 0; x < texts.width(); ++x)
                QVERIFY(texts.pixelColor(x, y) != QColor(Qt::red));
    }
};

VESK_TEST(TestTableEdit)
#include "tst_tableedit.moc"
