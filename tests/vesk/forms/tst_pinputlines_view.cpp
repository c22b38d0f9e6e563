// Tests of the input form's view and editing: columns, object names that steer the form, hidden
// lines, title navigation, the line clipboard between forms, erasing, the undo history, the
// shared colours and the form language.
#include "inputcolors.h"
#include "pfieldwidgets.h"
#include "pinputlines.h"
#include "testregistry.h"
#include "testsupport.h"
#include "translation.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Three groups of four text lines each, keyed k0 .. k11.
void buildGroups(PInputLines &form, int groups = 3, int perGroup = 4)
{
    for (int g = 0; g < groups; ++g) {
        form.addTitle(QStringLiteral("Gruppe %1").arg(g + 1));
        for (int i = 0; i < perGroup; ++i) {
            const int n = g * perGroup + i;
            form.addLine(QStringLiteral("Feld %1").arg(n), QString());
            form.setLineKey(QStringLiteral("k%1").arg(n));
        }
    }
}

void showForm(PInputLines &form, int w, int h)
{
    // The size is set before the show so that the first layout already works with it. A QVERIFY
    // that fails in this helper returns from the helper only: the failure is recorded, but the
    // calling test goes on.
    form.resize(w, h);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Focus follows the active window (on a desktop without a window manager too).
    QApplication::setActiveWindow(&form);
    // Gives the activation and focus events time to arrive, since the tests send their keys to
    // QApplication::focusWidget().
    QTest::qWait(20);
}

QSet<int> columnsOf(const PInputLines &form)
{
    // Rows of one column share their x, so the set holds one value per column and its size is the
    // number of columns. Hidden rows don't count, as only the visible ones are asked for.
    QSet<int> xs;
    for (QWidget *row : form.visibleRows())
        xs.insert(form.rowPosition(row).x());
    return xs;
}

} // namespace

// Drives real forms through their public calls and through key events, then compares texts, focus,
// marks and geometry. Most slots build their forms themselves, often with buildGroups, and call
// showForm before they send keys, because the keys go to whichever widget has the focus. Expected
// contents are usually written as textsOfAllLines gives them: the text of each line followed by a
// tab, with titles left out. Colours, clipboard, menu dictionary and shared tool bar belong to the
// process and not to a form, so init or the slot itself has to reset them.
class TestPInputLinesView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void threeColumnsAndOneColumn();
    void verticalFormatPlansColumns();
    void dialogAndNoTitleNames();
    void hiddenLinesFromRowConfigurationFile();
    void hidingLastLineOfGroupDropsItsTitle();
    void keyboardMovesBetweenLinesAndGroups();
    void keysInFolderAndFileLinesHandledOnce();
    void shiftPageKeysMarkGroupWise();
    void scrollBarsStopAboveBottomBar_data();
    void scrollBarsStopAboveBottomBar();
    void undoBackToUnmodifiedSnapshot();
    void historyDropsOldestBeyondMaximum();
    void undoRestoresStoredValuesWhole_data();
    void undoRestoresStoredValuesWhole();
    void copyPasteBetweenForms();
    void pasteTakesWhatTheClipboardHolds_data();
    void pasteTakesWhatTheClipboardHolds();
    void pasteFromSystemClipboardLines();
    void forbiddenCopyPasteKeepsText();
    void erasingSkipsReadOnlyLines();
    void erasingKeepsHiddenLines_data();
    void erasingKeepsHiddenLines();
    void erasingMarkedTakesTheLinesShownMarked_data();
    void erasingMarkedTakesTheLinesShownMarked();
    void coloursFromSettingsFile();
    void languageAndLabelTranslation();
    void sharedToolBarMovesBottomBox();
    void showingRunsNoPendingEvents();
};

// QtTest calls this before each test function and each data row. It resets the colours and the
// clipboard, which outlive the forms, so that no slot sees what an earlier one left there.
void TestPInputLinesView::init()
{
    inputColors() = InputColors::defaults();
    QApplication::clipboard()->clear();
}

void TestPInputLinesView::threeColumnsAndOneColumn()
{
    PInputLines form;
    buildGroups(form);
    showForm(form, 900, 6 * 22 + 30);
    form.setColumnWidth(true, 290);
    // Lays the lines out again with the new column width before the columns are counted.
    form.adjustLines();
    // Horizontal format: 16 rows in columns of at most 6 rows.
    QVERIFY(columnsOf(form).size() >= 3);
    // No column begins with a spacer; a title at a column top hides under the strip.
    for (QWidget *row : form.visibleRows()) {
        // Spacer rows are known by their object name EmptyField, and y = 0 is the top of a column.
        const QPoint p = form.rowPosition(row);
        if (row->objectName() == QLatin1String("EmptyField"))
            QVERIFY(p.y() != 0);
    }
    form.setOneColumn();
    QCOMPARE(columnsOf(form).size(), 1);
    QVERIFY(form.isOneColumn());
    // Rows follow one another by the row height.
    const QList<QWidget *> rows = form.visibleRows();
    // Rows 1 and 2 are compared because row 0 is the title at the top of the column, which hides
    // under the strip.
    QCOMPARE(form.rowPosition(rows.at(2)).y() - form.rowPosition(rows.at(1)).y(), form.rowHeight());

    // Without a tab bar the views button alternates between several columns and one column.
    QPushButton views;
    // The view state reads several columns from here although setOneColumn ran above. The first
    // setViews therefore leads to one column and the second back to several.
    form.setViewsButton(&views);
    QCOMPARE(form.viewState(), PInputLines::ViewSeveralColumns);
    form.setViews();
    QCOMPARE(form.viewState(), PInputLines::ViewOneColumn);
    // In the one-column state the tool tip announces the view that the next press brings back.
    QCOMPARE(views.toolTip(), QStringLiteral("Alle Gruppen anzeigen"));
    form.setViews();
    QCOMPARE(form.viewState(), PInputLines::ViewSeveralColumns);
    QVERIFY(!form.isOneColumn());
}

void TestPInputLinesView::verticalFormatPlansColumns()
{
    PInputLines form(nullptr, QStringLiteral("NoTitle"));
    for (int i = 0; i < 10; ++i)
        form.addLine(QStringLiteral("L%1").arg(i), QString());
    // Without a frame and, below, without a vertical scroll bar the viewport keeps the full 900
    // pixels on which the column sum rests.
    form.setFrameStyle(QFrame::NoFrame);
    showForm(form, 900, 400);
    form.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 300 only decides how many columns there are. The four columns then share the 900 pixels
    // evenly, so each is 225 wide and not 300.
    form.setColumnWidth(false, 300);
    form.setFormatHV(); // horizontal -> vertical
    QVERIFY(!form.isHorizontal());
    QCOMPARE(form.viewport()->width(), 900);
    // 900 / 300 + 1 = 4 columns of ceil(10 / 4) = 3 rows.
    QCOMPARE(columnsOf(form).size(), 4);
    // With three rows per column, rows 0 to 2 fill the first column and row 3 opens the second: x
    // = 900 / 4 = 225. Its y is 0 because a form named NoTitle has no top margin.
    QCOMPARE(form.rowPosition(form.visibleRows().at(3)), QPoint(225, 0));
    // A height of 0 is not taken literally; the form then has rows of 22 pixels.
    form.setRowHeight(0);
    QCOMPARE(form.rowHeight(), 22);
}

void TestPInputLinesView::dialogAndNoTitleNames()
{
    // The name given to the constructor steers the form: Dialog means one column and no popup,
    // copy and paste, hiding or history. The object name becomes PInputLinesDialog.
    PInputLines dialog(nullptr, QStringLiteral("Dialog"));
    buildGroups(dialog, 2, 2);
    // Asked for on purpose: the dialog must end up without a history even so.
    dialog.enableHistory(true);
    showForm(dialog, 600, 300);
    // Polled, since the switch to one column need not be finished when showForm returns.
    QTRY_VERIFY(dialog.isOneColumn());
    QVERIFY(dialog.forbidPopup());
    QVERIFY(dialog.forbidCopyPaste());
    QVERIFY(dialog.forbidHiding());
    QVERIFY(!dialog.historyEnabled());
    QCOMPARE(dialog.objectName(), QStringLiteral("PInputLinesDialog"));
    QCOMPARE(dialog.topMargin(), 22);
    // With hiding forbidden the call has no effect and the line stays visible.
    dialog.hideLine(1);
    QVERIFY(!dialog.isLineHidden(1));

    PInputLines noTitle(nullptr, QStringLiteral("NoTitle"));
    buildGroups(noTitle, 1, 2);
    // The form does contain a title here, so the margin of 0 comes from the name and not from a
    // lack of titles. The dialog above keeps 22 pixels.
    QCOMPARE(noTitle.topMargin(), 0);
    QVERIFY(!noTitle.repeatTitle());
    PInputLines plain;
    QCOMPARE(plain.objectName(), QStringLiteral("PInputLines"));
    QVERIFY(plain.repeatTitle());
}

void TestPInputLinesView::hiddenLinesFromRowConfigurationFile()
{
    TestSupport::TempProgramFolder folder;
    // The file holds one flag per line, each followed by a tab: 1 for shown, 0 for hidden. Here A
    // is shown and B hidden; C has no flag and stays visible.
    QVERIFY(folder.write(QStringLiteral("rows.txt"), QByteArray("1\t0\t")));
    PInputLines form;
    form.addLine(QStringLiteral("A"), QString());
    form.addLine(QStringLiteral("B"), QString());
    form.addLine(QStringLiteral("C"), QString());
    form.setConfRowsFile(folder.file(QStringLiteral("rows.txt")));
    showForm(form, 500, 300);
    // The flags take effect in the course of showing the form, so the test polls for the first
    // result and then checks the others directly.
    QTRY_VERIFY(form.isLineHidden(1));
    QVERIFY(!form.isLineHidden(0));
    QVERIFY(!form.isLineHidden(2));
    // The label above a hidden line is marked, which is how a user sees that something is hidden
    // below it.
    QVERIFY(form.data().label(0)->isMarked());
    QCOMPARE(form.visibleRows().size(), 2);

    // A double click on the marked label shows the hidden line below; saving writes 1 1 1.
    form.showLine(0);
    QVERIFY(!form.isLineHidden(1));
    QVERIFY(!form.data().label(0)->isMarked());
    form.hideLine(2);
    form.saveConfRows();
    QCOMPARE(folder.read(QStringLiteral("rows.txt")), QByteArray("1\t1\t0\t"));
    // showLine on an unmarked label shows the line above it.
    form.showLine(2); // line 1 is shown: nothing to do
    QVERIFY(form.isLineHidden(2));
    form.showLine(1); // line 1's label is marked: shows line 2
    QVERIFY(!form.isLineHidden(2));

    PInputLines missing;
    missing.addLine(QStringLiteral("A"), QString());
    // A file that doesn't exist is no error: loading leaves the lines visible. This form is never
    // shown, so the test calls loadConfRows itself.
    missing.setConfRowsFile(folder.file(QStringLiteral("none.txt")));
    missing.loadConfRows();
    QVERIFY(!missing.isLineHidden(0));
}

void TestPInputLinesView::hidingLastLineOfGroupDropsItsTitle()
{
    PInputLines form;
    buildGroups(form, 3, 1);
    showForm(form, 500, 300);
    const int rowsBefore = form.visibleRows().size(); // T1 a S T2 b S T3 c
    // Three titles, three lines and two spacers between the groups make 8 rows.
    QCOMPARE(rowsBefore, 8);
    form.hideLine(1);
    QCOMPARE(form.visibleRows().size(), 5);
    for (QWidget *row : form.visibleRows()) {
        if (auto *title = qobject_cast<LabelField *>(row))
            QVERIFY(title->text() != QStringLiteral("Gruppe 2"));
    }
    form.showLine(0);
    QCOMPARE(form.visibleRows().size(), 8);
}

void TestPInputLinesView::keyboardMovesBetweenLinesAndGroups()
{
    PInputLines form;
    buildGroups(form);
    // Puts a read-only line into the middle of group 1, so that moving down and moving up both
    // have to pass over it.
    form.setLineReadOnly(2, true);
    showForm(form, 900, 400);
    QVERIFY(form.setFocusLine(0));
    QTest::qWait(10);
    QCOMPARE(form.currentLine(), 0);
    QCOMPARE(form.currentGroup(), QStringLiteral("Gruppe 1"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(form.data().focusedLine(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // skips read-only line 2
    QCOMPARE(form.data().focusedLine(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(form.data().focusedLine(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QCOMPARE(form.data().focusedLine(), 4);
    QCOMPARE(form.currentGroup(), QStringLiteral("Gruppe 2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown); // last group: stays
    // The first of the two keys went from 4 to 8; the second found no further group and left the
    // focus there.
    QCOMPARE(form.data().focusedLine(), 8);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QCOMPARE(form.data().focusedLine(), 4);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp); // first group: stays
    QCOMPARE(form.data().focusedLine(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); // first line: nothing
    QCOMPARE(form.data().focusedLine(), 0);

    QSignalSpy last(&form, &PInputLines::signalLastRowReturn);
    QSignalSpy escape(&form, &PInputLines::pressedEscapeKey);
    form.setFocusLine(11);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(last.count(), 1);
    QCOMPARE(escape.count(), 1);
    // The current line's label and group wear the current colours.
    QCOMPARE(form.data().label(11)->palette().color(QPalette::Active, QPalette::WindowText),
             inputColors().colorMarkText_Sel);
    QCOMPARE(form.data().widget(11)->parentWidget()->palette().color(QPalette::Window),
             inputColors().colorBoxBG_Sel);
    QCOMPARE(form.data().widget(0)->parentWidget()->palette().color(QPalette::Window),
             inputColors().colorBoxBG);
}

void TestPInputLinesView::keysInFolderAndFileLinesHandledOnce()
{
    // Folder and file lines are compared with a plain text line, which comes first. A key pressed
    // in them must reach the form's handling a single time, whichever inner widget has the focus.
    PInputLines form;
    form.addLine(QStringLiteral("Text"), QString());
    form.addDirLine(QStringLiteral("Ordner"), QString());
    form.addFileLine(QStringLiteral("Datei"), QString());
    // Counted without opening the print dialog.
    QObject::disconnect(&form, &PInputLines::printRequested, &form, &PInputLines::print);
    showForm(form, 500, 300);
    QSignalSpy escape(&form, &PInputLines::pressedEscapeKey);
    QSignalSpy print(&form, &PInputLines::printRequested);
    for (int line = 0; line < 3; ++line) {
        QVERIFY(form.setFocusLine(line));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(escape.count(), line + 1);
        QCOMPARE(print.count(), line + 1);
    }
}

void TestPInputLinesView::shiftPageKeysMarkGroupWise()
{
    PInputLines form;
    buildGroups(form);
    showForm(form, 900, 400);
    // Starts inside group 1 and not at its first line, so that the start of the selection differs
    // from the group starts 0, 4 and 8.
    QVERIFY(form.setFocusLine(1));
    QTest::qWait(10);
    // Draws the marks as text, one character per line, so that a failed comparison shows the whole
    // picture at once.
    auto marked = [&form]() {
        QString s;
        for (int i = 0; i < form.data().lineCount(); ++i)
            s += form.isLineSelected(i) ? QLatin1Char('x') : QLatin1Char('.');
        return s;
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(form.data().focusedLine(), 4);
    QCOMPARE(marked(), QStringLiteral(".xxxx......."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(form.data().focusedLine(), 8);
    QCOMPARE(marked(), QStringLiteral(".xxxxxxxx..."));
    QCOMPARE(form.selectionStart(), 1);
    QCOMPARE(form.selectionEnd(), 8);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ShiftModifier);
    QCOMPARE(form.data().focusedLine(), 4);
    QCOMPARE(marked(), QStringLiteral(".xxxx......."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ShiftModifier);
    QCOMPARE(form.data().focusedLine(), 0);
    QCOMPARE(marked(), QStringLiteral("xx.........."));
}

void TestPInputLinesView::scrollBarsStopAboveBottomBar_data()
{
    QTest::addColumn<int>("view"); // 0 several columns (horizontal), 1 one column, 2 vertical
    QTest::newRow("horizontal format") << 0;
    QTest::newRow("one column") << 1;
    QTest::newRow("vertical format") << 2;
}

void TestPInputLinesView::scrollBarsStopAboveBottomBar()
{
    QFETCH(int, view);
    PInputLines form;
    // 36 lines are far too many for a window of 400 by 260, so each of the three views needs its
    // scroll bar.
    buildGroups(form, 6, 6);
    form.bottomBox()->layout()->addWidget(new QPushButton(QStringLiteral("OK")));
    showForm(form, 400, 260);
    if (view == 1)
        form.setOneColumn();
    else if (view == 2)
        form.setFormatHV();
    form.resize(420, 280); // the bars are laid out again on a resize
    QTest::qWait(50);

    // The horizontal format adds columns to the right and scrolls sideways; the other two views
    // scroll downwards.
    QScrollBar *bar = view == 0 ? form.horizontalScrollBar() : form.verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QWidget *box = form.bottomBox();
    QVERIFY(box->isVisible());
    // The box has to sit directly on the lower frame. QRect::bottom() is the last pixel inside the
    // rectangle, top + height - 1, which is why 1 is subtracted.
    QCOMPARE(box->geometry().bottom(), form.height() - form.frameWidth() - 1);
    // Mapped into the coordinates of the form, because the position of the bar is relative to its
    // own parent while the box is placed in the form.
    const QRect barRect(bar->mapTo(&form, QPoint(0, 0)), bar->size());
    QVERIFY2(!barRect.intersects(box->geometry()),
             qPrintable(QStringLiteral("bar %1,%2 %3x%4, box top %5")
                            .arg(barRect.x()).arg(barRect.y()).arg(barRect.width())
                            .arg(barRect.height()).arg(box->y())));
    // Touching, not only apart: the last pixel row of the bar lies right above the first one of
    // the box.
    QCOMPARE(barRect.bottom() + 1, box->y());
    // The bars and the lines leave each other room too.
    QVERIFY(!barRect.intersects(form.viewport()->geometry()));
    QVERIFY(!box->geometry().intersects(form.viewport()->geometry()));
}

void TestPInputLinesView::undoBackToUnmodifiedSnapshot()
{
    PInputLines form;
    buildGroups(form, 1, 3);
    form.enableHistory(true);
    showForm(form, 500, 300);
    const QString unmodified = form.textsOfAllLines();
    // The history starts with one entry, the state before any edit. Undo can go back to it but no
    // further.
    QCOMPARE(form.historyEntries().size(), 1);

    for (int i = 0; i < 3; ++i) {
        form.setFocusLine(i);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("v%1").arg(i));
    }
    form.setFocusLine(0); // focus change records the last edit
    QVERIFY(form.isModified());
    QCOMPARE(form.historyEntries().size(), 4);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    // The position goes from entry 3 to entry 2, the state before v2 was typed.
    QCOMPARE(form.textsOfAllLines(), QStringLiteral("v0\tv1\t\t"));
    // The entry carries the line that was current when it was recorded: line 1, where v1 was typed.
    QCOMPARE(form.data().focusedLine(), 1);
    QVERIFY(form.canUndo());
    QVERIFY(form.canRedo());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier); // stays at 0
    // Of these three undos the first two reach entries 1 and 0, and the third has no effect. Back
    // at entry 0 the form counts as unmodified again.
    QCOMPARE(form.textsOfAllLines(), unmodified);
    QVERIFY(!form.isModified());
    QVERIFY(!form.canUndo());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form.textsOfAllLines(), QStringLiteral("v0\t\t\t"));

    // A change after an undo is appended behind all entries.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
    form.recordHistory();
    // The redo left the position at entry 1 of 4. The new state becomes entry 4, and entries 2 and
    // 3, which were undone, are kept rather than cut off: 5 entries in all.
    QCOMPARE(form.historyEntries().size(), 5);
    QCOMPARE(form.historyPosition(), 4);
}

// A stored value may hold a tab, a line break, a backslash or blanks at its ends (an import, an
// older version): undo brings every line back as it was, never shifted into the next line.
void TestPInputLinesView::undoRestoresStoredValuesWhole_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("tab") << QStringLiteral("Anna\tMaria");
    QTest::newRow("line break") << QStringLiteral("Zeile 1\nZeile 2");
    QTest::newRow("backslashes") << QStringLiteral("C:\\temp\\new\\tab");
    QTest::newRow("blanks at the ends") << QStringLiteral("  Meyer ");
}

void TestPInputLinesView::undoRestoresStoredValuesWhole()
{
    QFETCH(QString, stored);
    PInputLines form;
    form.addLine(QStringLiteral("Name"), QString());
    form.addLine(QStringLiteral("Vorname"), QString());
    form.addLine(QStringLiteral("Ort"), QString());
    form.enableHistory(true);
    form.setText(0, stored);
    form.setText(1, QStringLiteral("Urs"));
    form.setText(2, QStringLiteral("Bern"));
    // Makes the filled form the first entry. Otherwise undo could lead back to the state before
    // these texts were set.
    form.restartHistory();
    form.setText(2, QStringLiteral("Thun"));
    // The form isn't shown and no focus changes, so the new state has to be recorded by hand.
    form.recordHistory();
    form.undoLines();
    QCOMPARE(form.text(0), stored);
    QCOMPARE(form.text(1), QStringLiteral("Urs"));
    QCOMPARE(form.text(2), QStringLiteral("Bern"));
    form.redoLines();
    QCOMPARE(form.text(0), stored);
    QCOMPARE(form.text(1), QStringLiteral("Urs"));
    QCOMPARE(form.text(2), QStringLiteral("Thun"));
}

void TestPInputLinesView::historyDropsOldestBeyondMaximum()
{
    PInputLines form;
    form.addLine(QStringLiteral("A"), QString());
    form.enableHistory(true);
    form.restartHistory();
    // Six states arise: the empty one from restartHistory and then 1 to 5. Three are kept, namely
    // 3, 4 and 5, with the position on the last, index 2. One undo therefore gives 4.
    form.setHistoryMaximum(3);
    for (int i = 1; i <= 5; ++i) {
        form.setText(0, QString::number(i));
        form.recordHistory();
    }
    QCOMPARE(form.historyEntries().size(), 3);
    QCOMPARE(form.historyPosition(), 2);
    form.undoLines();
    QCOMPARE(form.text(0), QStringLiteral("4"));


    // With the maximum 0 every recording drops the oldest entry: only the newest state is kept
    // and undo restores the current state.
    PInputLines none;
    none.addLine(QStringLiteral("A"), QString());
    none.enableHistory(true);
    none.setHistoryMaximum(0);
    none.restartHistory();
    none.setText(0, QStringLiteral("x"));
    none.recordHistory();
    QCOMPARE(none.historyEntries().size(), 1);
    none.undoLines();
    QCOMPARE(none.text(0), QStringLiteral("x"));
}

void TestPInputLinesView::copyPasteBetweenForms()
{
    PInputLines source;
    PInputLines target;
    // Both forms get the same labels and so are of the same kind, which is what allows pasting by
    // line number further down.
    for (int i = 0; i < 6; ++i) {
        source.addLine(QStringLiteral("L%1").arg(i), QStringLiteral("s%1").arg(i));
        target.addLine(QStringLiteral("L%1").arg(i), QString());
    }
    // Lies inside the range 2 to 4 that is copied, so one of the three texts finds its line
    // closed.
    target.setLineReadOnly(3, true);
    showForm(source, 500, 300);
    source.setFocusLine(2);
    QTest::qWait(10);
    // Shift+Down twice from line 2 marks lines 2 .. 4.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(source.selectionStart(), 2);
    QCOMPARE(source.selectionEnd(), 4);
    QVERIFY(source.isLineSelected(3));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    // The system clipboard gets plain text with a line break after each line, so that other
    // programs can use it too. The block read below adds the form kind and the line range, with
    // the end included.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("s2\ns3\ns4\n"));
    const PInputLinesBlock copied = PInputLines::clipboardBlock();
    QCOMPARE(copied.kind, source.formKind());
    QCOMPARE(copied.start, 2);
    QCOMPARE(copied.end, 4);
    QCOMPARE(copied.texts, (QStringList{"s2", "s3", "s4"}));
    // Any other key unmarks the lines.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(!source.hasSelection());
    QVERIFY(!source.isLineSelected(3));

    showForm(target, 500, 300);
    {
        // Collects the messages that the paste produces, so the test can read them. The braces end
        // its life before the later pastes.
        MessageWindow::Recorder messages;
        target.pasteAuto(); // back to lines 2 .. 4; read-only line 3 stays, its text is named
        QCOMPARE(target.textsOfAllLines(), QStringLiteral("\t\ts2\t\ts4\t\t"));
        QVERIFY2(messages.texts().join(QLatin1Char('|')).contains(QStringLiteral("\"s3\" (Feld")),
                 qPrintable(messages.texts().join(QLatin1Char('|'))));
    }
    target.clearLines();
    target.setFocusLine(0);
    QTest::qWait(10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(target.textsOfAllLines(), QStringLiteral("s2\ts3\ts4\t\t\t\t"));

    // A block of a form of another kind is not placed by line.
    PInputLines::putBlockOnClipboard({QStringLiteral("OTHER"), 0, 1, {"x", "y"}},
                                     QStringLiteral("x\ny\n"));
    target.clearLines();
    target.pasteAuto();
    QCOMPARE(target.textsOfAllLines(), QStringLiteral("\t\t\t\t\t\t"));
}

// Ctrl+V pastes what the clipboard holds now: a block copied from a form only while the
// clipboard still holds it, and by line only into a form of the same kind. Text merely
// highlighted elsewhere (the desktop's selection, X11 only: the test also runs there) is never
// what Ctrl+V pastes.
void TestPInputLinesView::pasteTakesWhatTheClipboardHolds_data()
{
    QTest::addColumn<bool>("sameKind");
    QTest::addColumn<QString>("laterClipboard"); // put on the clipboard after the copy
    QTest::addColumn<QString>("laterSelection"); // then highlighted in another program
    QTest::addColumn<QString>("ctrlV");          // textsOfAllLines after Ctrl+V at line 3
    QTest::addColumn<QString>("placedTexts");           // after "Automatische Plazierung"
    const QString untouched = QStringLiteral("\t\t\tPhone\tFax\tAllergie: Penicillin\t");
    QTest::newRow("block still on the clipboard")
        << true << QString() << QString() << "\t\t\tMuster\tAnna\tAllergie: Penicillin\t"
        << "Muster\tAnna\t\tPhone\tFax\tAllergie: Penicillin\t";
    QTest::newRow("another program's text since")
        << true << "032 123 45 67" << QString() << "\t\t\t032 123 45 67\tFax\tAllergie: Penicillin\t"
        << untouched;
    QTest::newRow("another program's text, an address highlighted")
        << true << "032 123 45 67" << "Bahnhofstrasse 1\n3000 Bern"
        << "\t\t\t032 123 45 67\tFax\tAllergie: Penicillin\t" << untouched;
    QTest::newRow("form of another kind")
        << false << QString() << QString() << "\t\t\tMuster\tAnna\tAllergie: Penicillin\t" << untouched;
}

void TestPInputLinesView::pasteTakesWhatTheClipboardHolds()
{
    QFETCH(bool, sameKind);
    QFETCH(QString, laterClipboard);
    QFETCH(QString, laterSelection);
    QFETCH(QString, ctrlV);
    QFETCH(QString, placedTexts);
    const QStringList labels{"Name", "Vorname", "Ort", "Telefon", "Fax", "Bemerkung"};
    PInputLines source;
    // The labels decide the kind of a form. With other labels the source has as many lines as the
    // target but counts as a different form.
    for (int i = 0; i < labels.size(); ++i)
        source.addLine(sameKind ? labels.at(i) : QStringLiteral("Anderes %1").arg(i), QString());
    source.setText(0, QStringLiteral("Muster"));
    source.setText(1, QStringLiteral("Anna"));
    showForm(source, 500, 300);
    source.setFocusLine(0);
    QTest::qWait(10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QClipboard *clipboard = QApplication::clipboard();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QVERIFY(clipboard->supportsSelection());
    // Replaces the copied block. From here on automatic placement must not fall back on what was
    // copied earlier.
    if (!laterClipboard.isEmpty())
        clipboard->setText(laterClipboard);
    // Set last, so that the highlighted text is the most recent one. Platforms without a selection
    // skip this, and the row then checks the clipboard alone.
    if (!laterSelection.isEmpty() && clipboard->supportsSelection())
        clipboard->setText(laterSelection, QClipboard::Selection);

    auto freshTarget = [&](PInputLines &target) {
        for (const QString &label : labels)
            target.addLine(label, QString());
        target.setText(3, QStringLiteral("Phone"));
        target.setText(4, QStringLiteral("Fax"));
        target.setText(5, QStringLiteral("Allergie: Penicillin"));
        showForm(target, 500, 300);
    };
    PInputLines target;
    freshTarget(target);
    target.setFocusLine(3);
    QTest::qWait(10);
    // With the whole text selected, the pasted text replaces Phone instead of being inserted into
    // it.
    target.lineEdit(3)->selectAll();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(target.textsOfAllLines(), ctrlV);

    // A second form, because the first has been changed by Ctrl+V. The clipboard is still the
    // same, so both ways of pasting are judged on equal contents.
    PInputLines placed;
    freshTarget(placed);
    placed.pasteAuto();
    QCOMPARE(placed.textsOfAllLines(), placedTexts);
}

void TestPInputLinesView::pasteFromSystemClipboardLines()
{
    PInputLines form;
    for (int i = 0; i < 9; ++i)
        form.addLine(QStringLiteral("L%1").arg(i), QString());
    form.setLineReadOnly(6, true);
    showForm(form, 500, 300);
    QApplication::clipboard()->setText(QStringLiteral(" a \nb\nc"));
    form.setFocusLine(5);
    QTest::qWait(10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.text(5), QStringLiteral("a"));
    QCOMPARE(form.text(6), QString());
    QCOMPARE(form.text(7), QStringLiteral("c"));
}

void TestPInputLinesView::forbiddenCopyPasteKeepsText()
{
    PInputLines form;
    form.addLine(QStringLiteral("A"), QStringLiteral("Text"));
    form.setForbidCopyPaste(true);
    showForm(form, 400, 200);
    form.setFocusLine(0);
    auto *edit = form.lineEdit(0);
    edit->selectAll();
    // With copy and paste forbidden, cutting behaves like copying: the text reaches the clipboard
    // but stays in the line. init emptied the clipboard, so the text found there can only come
    // from this key.
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Text"));
    QCOMPARE(form.text(0), QStringLiteral("Text"));
}

void TestPInputLinesView::erasingSkipsReadOnlyLines()
{
    PInputLines form;
    buildGroups(form, 2, 2);
    form.addComboLine(QStringLiteral("Wahl"), {QStringLiteral("A"), QStringLiteral("B")}, 1);
    for (int i = 0; i < 4; ++i)
        form.setText(i, QStringLiteral("x"));
    form.setLineReadOnly(1, true);
    // Without a current line there is nothing to erase, and the call must not pick a line by
    // itself.
    form.eraseCurrentLine(); // no line had the focus yet
    QCOMPARE(form.textsOfAllLines(), QStringLiteral("x\tx\tx\tx\tB\t"));
    showForm(form, 500, 300);
    form.setFocusLine(0);
    QTest::qWait(10);
    form.eraseTitelGroup();
    QCOMPARE(form.textsOfAllLines(), QStringLiteral("\tx\tx\tx\tB\t"));
    form.eraseAll();
    // A combo line can't become empty: it goes back to its first entry, from B to A.
    QCOMPARE(form.textsOfAllLines(), QStringLiteral("\tx\t\t\tA\t"));
}

// Every way of emptying lines empties only what is shown: a line hidden by the user keeps its
// value, so a save after "Felder unter dem Titel" stores the hidden AHV number unchanged.
void TestPInputLinesView::erasingKeepsHiddenLines_data()
{
    QTest::addColumn<QString>("eraser");
    QTest::newRow("Felder unter dem Titel") << "group";
    QTest::newRow("Alle Felder") << "all";
    QTest::newRow("Markierte Felder, all marked") << "marked";
}

void TestPInputLinesView::erasingKeepsHiddenLines()
{
    QFETCH(QString, eraser);
    PInputLines form;
    form.addTitle(QStringLiteral("Versicherung"));
    form.addLine(QStringLiteral("AHV-Nr"), QStringLiteral("756.1234.5678.97"));
    form.addLine(QStringLiteral("Versicherten-Nr"), QStringLiteral("80756001"));
    form.addTitle(QStringLiteral("Adresse"));
    form.addLine(QStringLiteral("Ort"), QStringLiteral("Bern"));
    showForm(form, 500, 300);
    form.hideLine(0);
    QVERIFY(form.isLineHidden(0));
    form.setFocusLine(1);
    QTest::qWait(10);
    if (eraser == QLatin1String("group")) {
        form.eraseTitelGroup();
        QCOMPARE(form.textsOfAllLines(), QStringLiteral("756.1234.5678.97\t\tBern\t"));
    } else if (eraser == QLatin1String("all")) {
        form.eraseAll();
        QCOMPARE(form.textsOfAllLines(), QStringLiteral("756.1234.5678.97\t\t\t"));
    } else {
        form.selectAllLines();
        form.eraseSelectedLines();
        QCOMPARE(form.textsOfAllLines(), QStringLiteral("756.1234.5678.97\t\t\t"));
    }
}

void TestPInputLinesView::coloursFromSettingsFile()
{
    TestSupport::TempProgramFolder folder;
    const QString ini = folder.file(QStringLiteral("vesk.ini"));
    // The file doesn't exist yet, which loadInputColors reports with false.
    QVERIFY(!loadInputColors(ini));
    QVERIFY(!QFile::exists(ini)); // loading never creates the file
    QVERIFY(folder.write(QStringLiteral("vesk.ini"),
                         "[colors_input]\r\ncolorBoxBG=#102030\r\ncolorBoxBG_Sel=#405060\r\n"
                         "title_Bold=0\r\n[other]\r\ncolorTriangle=#ffffff\r\n"));
    QVERIFY(loadInputColors(ini));
    QCOMPARE(inputColors().colorBoxBG, QColor(0x10, 0x20, 0x30));
    // This key stands in the file under another section, so it isn't read and the default stays.
    QCOMPARE(inputColors().colorTriangle, QColor(96, 0, 0));
    QVERIFY(!inputColors().title_Bold);

    PInputLines form;
    buildGroups(form, 2, 2);
    showForm(form, 500, 300);
    form.setFocusLine(2);
    QTest::qWait(10);
    form.updateColors();
    QCOMPARE(form.data().widget(0)->parentWidget()->palette().color(QPalette::Window),
             QColor(0x10, 0x20, 0x30));
    QCOMPARE(form.data().widget(2)->parentWidget()->palette().color(QPalette::Window),
             QColor(0x40, 0x50, 0x60));

    inputColors().colorMarkText_Sel = QColor(1, 2, 3);
    QVERIFY(saveInputColors(ini));
    // Resets the colours in memory, so that the values checked after loading can only come from
    // the file. colorBoxBG was not changed here and has to survive the saving too.
    inputColors() = InputColors::defaults();
    QVERIFY(loadInputColors(ini));
    QCOMPARE(inputColors().colorMarkText_Sel, QColor(1, 2, 3));
    QCOMPARE(inputColors().colorBoxBG, QColor(0x10, 0x20, 0x30));
    QVERIFY(folder.read(QStringLiteral("vesk.ini")).contains("colorMarkText_Sel = #010203"));
}

void TestPInputLinesView::languageAndLabelTranslation()
{
    TestSupport::TempProgramFolder folder;
    PInputLines form;
    QVERIFY(folder.write(QStringLiteral("vesk.ini"), "[Menus]\r\nSprache=Deutsch\r\n"));
    form.loadLanguage(folder.path());
    // German is the language of the labels themselves, so it is kept as an empty name, which means
    // no translation.
    QCOMPARE(form.language(), QString());
    QVERIFY(folder.write(QStringLiteral("vesk.ini"), "[Menus]\r\nSprache=francais\r\n"));
    form.loadLanguage(folder.path());
    QCOMPARE(form.language(), QStringLiteral("francais"));

    // The dictionary is global. The copy is put back at the end so that the added entry doesn't
    // reach other tests.
    const TranslationDictionary saved = menuDictionary;
    TranslationEntry entry;
    entry.setFromList({QStringLiteral("Nom"), QStringLiteral("Cognome")});
    menuDictionary.insert(QStringLiteral("Name"), entry);
    // With francais set, translate takes the first text of the entry, Nom. A label without an
    // entry comes back unchanged.
    QCOMPARE(form.translate(QStringLiteral("Name")), QStringLiteral("Nom"));
    QCOMPARE(form.translate(QStringLiteral("Unbekannt")), QStringLiteral("Unbekannt"));
    form.setLanguage(QString());
    // The entry for Name is still in the dictionary; the empty language alone makes translate
    // return the label as it is.
    QCOMPARE(form.translate(QStringLiteral("Name")), QStringLiteral("Name"));
    menuDictionary = saved;
}

void TestPInputLinesView::sharedToolBarMovesBottomBox()
{
    QMainWindow main;
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    auto *first = new PInputLines;
    auto *second = new PInputLines;
    for (PInputLines *f : {first, second}) {
        f->addLine(QStringLiteral("A"), QString());
        f->bottomBox()->layout()->addWidget(new QPushButton(QStringLiteral("OK")));
    }
    QMdiSubWindow *w1 = area->addSubWindow(first);
    QMdiSubWindow *w2 = area->addSubWindow(second);
    main.show();
    first->bottomToToolBarOn(&main, area);
    QVERIFY(PInputLines::sharedToolBar());
    QCOMPARE(PInputLines::sharedToolBar()->objectName(), QStringLiteral("Eingabefenster"));
    // Attaching moves the bottom box itself into the tool bar by giving it a new parent.
    QCOMPARE(first->bottomBox()->parentWidget(), PInputLines::sharedToolBar());
    second->bottomToToolBarOn(&main, area);
    QCOMPARE(second->bottomBox()->parentWidget(), PInputLines::sharedToolBar());
    // The bar shows the box of one form at a time. When the second form attaches, the box of the
    // first goes back to its own form, yet both stay attached, so the count is 2.
    QCOMPARE(first->bottomBox()->parentWidget(), first);
    QCOMPARE(PInputLines::attachedFormCount(), 2);
    // Both forms are told which sub-window is meant. w1 contains first, so first puts its box into
    // the bar and second takes its own back.
    first->setToolBar(w1);
    second->setToolBar(w1);
    QCOMPARE(first->bottomBox()->parentWidget(), PInputLines::sharedToolBar());
    QCOMPARE(PInputLines::sharedToolBarForm(), first);
    Q_UNUSED(w2);
    delete first; // a destroyed form detaches itself
    QCOMPARE(PInputLines::attachedFormCount(), 1);
    second->bottomToToolBarOff();
    // The bar and the count are shared by all forms of the process, so the test ends with none
    // attached.
    QCOMPARE(PInputLines::attachedFormCount(), 0);
    QCOMPARE(second->bottomBox()->parentWidget(), second);
}

void TestPInputLinesView::showingRunsNoPendingEvents()
{
    // Qt shows a parent's children from a copied list: an event loop run inside the form's
    // show event could delete a sibling (a finished layout animation) Qt then reads.
    QWidget parent;
    auto *form = new PInputLines(&parent);
    buildGroups(*form, 2, 2);
    // The QPointer turns null as soon as the sibling is deleted, so it can be asked without
    // touching freed memory.
    QPointer<QWidget> sibling = new QWidget(&parent);
    sibling->deleteLater();
    bool timerFired = false;
    // A timer of 0 ms fires once events are processed. It shows an event loop run during the show
    // even if the sibling should survive it.
    QTimer::singleShot(0, &parent, [&timerFired]() { timerFired = true; });
    parent.show();
    // Checked straight after show(), before the test itself lets events run. The two polls below
    // then run them and prove that both really were pending.
    QVERIFY(sibling);
    QVERIFY(!timerFired);
    QTRY_VERIFY(!sibling);
    QTRY_VERIFY(timerFired);
}

VESK_TEST(TestPInputLinesView)
#include "tst_pinputlines_view.moc"

// "Leeren › Markierte Felder" erases the lines shown marked and nothing else: a selection whose
// marks a key took away leaves no range behind, and a marked line that is hidden is kept.
void TestPInputLinesView::erasingMarkedTakesTheLinesShownMarked_data()
{
    QTest::addColumn<QString>("marking"); // after Shift+Down twice on lines 0 .. 2 and End
    QTest::addColumn<QString>("after");
    QTest::newRow("group marked later") << "group" << "a\tb\tc\td\t\t\t\t\t";
    QTest::newRow("nothing marked") << "none" << "a\tb\tc\td\te\tf\tg\th\t";
    QTest::newRow("all marked, one line hidden") << "all" << "\t\t\t\t\tf\t\t\t";
}

void TestPInputLinesView::erasingMarkedTakesTheLinesShownMarked()
{
    QFETCH(QString, marking);
    QFETCH(QString, after);
    PInputLines form;
    buildGroups(form, 2, 4);
    const QStringList values{"a", "b", "c", "d", "e", "f", "g", "h"};
    for (int i = 0; i < values.size(); ++i)
        form.setText(i, values.at(i));
    showForm(form, 500, 400);
    form.setFocusLine(0);
    QTest::qWait(10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(form.isLineSelected(1));
    // End takes the marks away. The range 0 to 2 behind them has to go as well, or
    // eraseSelectedLines at the end would still act on it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QVERIFY(!form.isLineSelected(1));
    form.setFocusLine(5);
    QTest::qWait(10);
    if (marking == QLatin1String("group")) {
        form.selectGroup();
        QVERIFY(form.isLineSelected(6));
    } else if (marking == QLatin1String("all")) {
        // The focused line is hidden first and everything is selected after that, so f is the one
        // value that must remain.
        form.hideLine(5);
        form.selectAllLines();
    }
    form.eraseSelectedLines();
    QCOMPARE(form.textsOfAllLines(), after);
}
