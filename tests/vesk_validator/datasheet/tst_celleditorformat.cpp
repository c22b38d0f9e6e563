// DATA::CellEditor rich-text formatting: the shared "Format" and "Schriftformat" tool bars acting
// on the in-place editor of a "richtext" cell, through clicks on their buttons.
#include "combobox.h"
#include "testregistry.h"
#include "widgetfixture.h"
#include "widgetinputs.h"

#include <QColorDialog>
#include <QMainWindow>
#include <QTextBlock>
#include <QTextList>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace DATA;

namespace {

// A window with the sheet as its central widget and the format tool bars built by the sheet's
// editor; cell (1, 1) holds "alpha beta" and is a "richtext" cell (column 0 plain text).
struct FormatFixture : WidgetFixture
{
    // WidgetFixture builds the sheet, view and widget first. This body then moves the widget into
    // the window and creates the shared tool bars, so the order matters: the bars need the
    // widget's editor, and addToolBar needs the bars to exist.
    FormatFixture() : WidgetFixture(3)
    {
        defineColumn(1, TypeRichText);
        sheet.setCellText(1, 1, QStringLiteral("alpha beta"), false);
        window.setCentralWidget(widget);
        window.resize(700, 400);
        // The window becomes the parent of the bars, so they live exactly as long as this fixture.
        // CellEditor hands them out through static functions, which is why the next two lines need
        // no editor to reach them.
        widget->editor()->createFormatToolBar(&window);
        window.addToolBar(CellEditor::formatToolBar());
        window.addToolBar(CellEditor::fontToolBar());
    }
    // A QMainWindow deletes its central widget, and the window member is destroyed before the
    // WidgetFixture base. Taking the widget out first keeps it alive for the base to clean up.
    ~FormatFixture() { widget->setParent(nullptr); }

    // Hides the function of the same name in WidgetFixture: here the main window has to be shown
    // and active, because the sheet is only its central widget and the buttons to click sit in the
    // window's tool bars.
    bool showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // Opens the editor on the cell with the cursor at `position`.
    CellEditor *open(int row, int col, int position)
    {
        widget->edit(row, col);
        CellEditor *editor = widget->editor();
        // textCursor() returns a copy, so moving it has no effect until setTextCursor() hands it
        // back. Setting a position without KeepAnchor also drops a selection, so the tests start
        // with a bare cursor.
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(position);
        editor->setTextCursor(cursor);
        return editor;
    }

    // Finds a button's action by its exact text, including the mnemonic ampersand: "&Fett"
    // matches, "Fett" does not. Returns null when no action has that text. It is static because
    // the bar is shared, so a test without a FormatFixture can use it too.
    static QAction *action(const QString &text)
    {
        const QList<QAction *> actions = CellEditor::formatToolBar()->actions();
        for (QAction *a : actions) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

    // Sends a real mouse click to the tool button instead of triggering the action, so the tests
    // also cover what a click outside the cell does to the open editor. A failing QVERIFY here
    // leaves only this helper; the calling test is marked as failed but runs on.
    static void click(const QString &text)
    {
        QAction *a = action(text);
        QVERIFY2(a, qPrintable(text));
        auto *button = qobject_cast<QToolButton *>(CellEditor::formatToolBar()->widgetForAction(a));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QMainWindow window;
};

// Picks the colour in the colour dialog that is about to open, then accepts or cancels it.
void formatAnswerColour(const QColor &colour, bool accept)
{
    // The dialog blocks the click that opens it, so this must be called before the click. The
    // timer then fires inside the dialog's own event loop, after 50 ms, when the dialog is the
    // active modal widget. The lambda captures by value because this function has long returned by
    // then.
    QTimer::singleShot(50, [colour, accept] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setCurrentColor(colour);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

// Without a selection, QTextCursor::charFormat() describes the character before the cursor. In
// "alpha beta", position 3 therefore reads the "p" and position 8 the "e" of "beta". The editor's
// own cursor is not moved, since a separate one is made on its document.
QTextCharFormat formatAt(CellEditor *editor, int position)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    return cursor.charFormat();
}

} // namespace

// The tool bars are static and outlive a single editor, so the tests depend on each one leaving
// none behind. That holds because each window used as parent for the bars is destroyed within its
// test.
class TestCellEditorFormat : public QObject
{
    Q_OBJECT

private slots:
    // Calls each formatting slot while no bars exist. The cell is rich text and fully selected, so
    // the missing bars are the only reason left for the text to stay as it is.
    void withoutToolBarNothingChanges()
    {
        WidgetFixture f(3);
        f.defineColumn(1, TypeRichText);
        f.sheet.setCellText(1, 1, QStringLiteral("alpha"), false);
        QVERIFY(f.showActive());
        // Guards the premise of the test: bars left over from an earlier test would make the calls
        // below format the text.
        QVERIFY(!CellEditor::formatToolBar());
        f.widget->edit(1, 1);
        CellEditor *editor = f.widget->editor();
        editor->selectAll();
        const QString before = editor->toHtml();
        editor->textBold();
        editor->textItalic();
        editor->textUnderline();
        editor->textSize(QStringLiteral("20"));
        editor->textFamily(QStringLiteral("Serif"));
        editor->textStyle(4);
        // A null action has to be accepted as well, since there is no alignment button to pass.
        editor->textAlign(nullptr);
        CellEditor::resetFormatToolBar(f.widget);
        QCOMPARE(editor->toHtml(), before);
    }

    // With no selection, bold applies to the whole word around the cursor: position 2 lies in
    // "alpha", so all of that word changes and "beta" does not.
    void boldOnWordUnderCursorAndBack()
    {
        FormatFixture f;
        QVERIFY(f.showActive());
        CellEditor *editor = f.open(1, 1, 2); // inside "alpha"
        f.click(QStringLiteral("&Fett"));
        QVERIFY(editor->isVisible());
        QCOMPARE(formatAt(editor, 3).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(editor, 8).fontWeight(), int(QFont::Normal)); // "beta" untouched
        // The cell is read while the editor is still open, so formatting must reach the sheet at
        // once and not only when editing ends.
        QVERIFY(f.view.cellValue(1, 1, false).contains(QLatin1String("font-weight:600")));

        // Taking bold off again gives the normal weight, not the thinnest one.
        QVERIFY(f.action(QStringLiteral("&Fett"))->isChecked());
        f.click(QStringLiteral("&Fett"));
        QCOMPARE(formatAt(editor, 3).fontWeight(), int(QFont::Normal));

        // Both steps are undone in the editor, and the cell follows.
        editor->undo();
        QCOMPARE(formatAt(editor, 3).fontWeight(), int(QFont::Bold));
        editor->undo();
        QCOMPARE(formatAt(editor, 3).fontWeight(), int(QFont::Normal));
        QVERIFY(!f.view.cellValue(1, 1, false).contains(QLatin1String("font-weight:600")));
    }

    void italicUnderlineAndSizeOnSelection()
    {
        FormatFixture f;
        QVERIFY(f.showActive());
        CellEditor *editor = f.open(1, 1, 6);
        QTextCursor cursor = editor->textCursor();
        // The first call sets the anchor at 6 and clears any selection, the second moves only the
        // cursor to 10. Selected are the characters 6 to 9, "beta".
        cursor.setPosition(6);
        cursor.setPosition(10, QTextCursor::KeepAnchor); // "beta"
        editor->setTextCursor(cursor);
        f.click(QStringLiteral("&Kursiv"));
        f.click(QStringLiteral("&Unterstrichen"));
        QVERIFY(formatAt(editor, 8).fontItalic());
        QVERIFY(formatAt(editor, 8).fontUnderline());
        QVERIFY(!formatAt(editor, 3).fontItalic());

        // The size box is found by its object name. The tests emit its textActivated signal
        // directly, which stands for a choice by the user but does not change the text the box
        // shows.
        auto *size
            = CellEditor::fontToolBar()->findChild<P5::ComboBox *>(QStringLiteral("comboSize"));
        QVERIFY(size);
        emit size->textActivated(QStringLiteral("24"));
        QCOMPARE(formatAt(editor, 8).fontPointSize(), 24.0);
        emit size->textActivated(QStringLiteral("groß")); // no number: ignored
        emit size->textActivated(QStringLiteral("0"));
        QCOMPARE(formatAt(editor, 8).fontPointSize(), 24.0);

        // Moving the cursor into plain text shows its style on the buttons again.
        cursor.setPosition(2);
        // Position 2 has no KeepAnchor, so the selection goes and the buttons have to follow the
        // format at the bare cursor, here the untouched "alpha".
        editor->setTextCursor(cursor);
        QVERIFY(!f.action(QStringLiteral("&Kursiv"))->isChecked());
        cursor.setPosition(8);
        editor->setTextCursor(cursor);
        QVERIFY(f.action(QStringLiteral("&Kursiv"))->isChecked());
        QVERIFY(f.action(QStringLiteral("&Unterstrichen"))->isChecked());
        // Only the signal was emitted above, so the box did not get its text from the user's
        // choice. The 24 was written into it to match the format at the cursor.
        QCOMPARE(size->currentText(), QStringLiteral("24"));

        // Two undos reach past the underline only if the ignored sizes "groß" and "0" left no undo
        // steps of their own. The italic, applied first, must still be there.
        editor->undo(); // the size
        editor->undo(); // the underline
        QVERIFY(!formatAt(editor, 8).fontUnderline());
        QVERIFY(formatAt(editor, 8).fontItalic());
    }

    void colourFromDialog()
    {
        FormatFixture f;
        QVERIFY(f.showActive());
        CellEditor *editor = f.open(1, 1, 2);
        // Has to come before the click, which does not return until the dialog is closed.
        formatAnswerColour(QColor(200, 0, 0), true);
        f.click(QStringLiteral("Farbe"));
        QVERIFY(editor->isVisible()); // the editor stayed open over the dialog
        QCOMPARE(formatAt(editor, 3).foreground().color(), QColor(200, 0, 0));
        // The action's icon is repainted in the chosen colour; the pixel in the middle of the 16 x
        // 16 image is enough to tell.
        const QImage icon = f.action(QStringLiteral("Farbe"))->icon().pixmap(16, 16).toImage();
        QCOMPARE(icon.pixelColor(8, 8), QColor(200, 0, 0));

        // A cancelled dialog changes nothing.
        formatAnswerColour(QColor(0, 0, 200), false);
        f.click(QStringLiteral("Farbe"));
        QCOMPARE(formatAt(editor, 3).foreground().color(), QColor(200, 0, 0));
        // One undo takes back the accepted red. Had the cancelled dialog added a step, this undo
        // would only remove that one and the text would still be red.
        editor->undo();
        QVERIFY(formatAt(editor, 3).foreground().color() != QColor(200, 0, 0));
    }

    void alignmentFollowsTheCursor()
    {
        FormatFixture f;
        // Set before the editor opens, so that it loads two paragraphs. "one" fills positions 0 to
        // 2, the paragraph break is at 3, and "two" starts at 4.
        f.sheet.setCellText(1, 1, QStringLiteral("<p>one</p><p>two</p>"), false);
        QVERIFY(f.showActive());
        CellEditor *editor = f.open(1, 1, 1);
        QVERIFY(editor->hasFocus());
        f.click(QStringLiteral("Z&entriert"));
        QCOMPARE(editor->document()->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
        // Alignment belongs to the paragraph with the cursor, so the second one keeps the default;
        // a block format with no alignment set reports AlignLeft.
        QCOMPARE(editor->document()->lastBlock().blockFormat().alignment(), Qt::AlignLeft);
        QVERIFY(f.action(QStringLiteral("Z&entriert"))->isChecked());

        QTextCursor cursor = editor->textCursor();
        // 4 + 1 = 5, inside "two". Moving there must switch the checked button from centred to
        // left without a click.
        cursor.setPosition(editor->document()->lastBlock().position() + 1);
        editor->setTextCursor(cursor);
        QVERIFY(f.action(QStringLiteral("&Linksbündig"))->isChecked());
        f.click(QStringLiteral("&Blocksatz"));
        QCOMPARE(editor->document()->lastBlock().blockFormat().alignment(), Qt::AlignJustify);
        f.click(QStringLiteral("&Rechtsbündig"));
        QCOMPARE(editor->document()->lastBlock().blockFormat().alignment(), Qt::AlignRight);
        // Each alignment click is its own undo step, so one undo returns from right to justified
        // and not to left.
        editor->undo();
        QCOMPARE(editor->document()->lastBlock().blockFormat().alignment(), Qt::AlignJustify);
    }

    // A click toggles a checkable button before the editor is asked, so in a plain cell the editor
    // has to set the button back: bold to unchecked, alignment to left. Text and cell value stay
    // as they were.
    void plainCellOnlyUnchecks()
    {
        FormatFixture f;
        QVERIFY(f.showActive());
        CellEditor *editor = f.open(1, 0, 1); // column 0 is plain text
        QVERIFY(!editor->acceptRichText());
        const QString before = f.view.cellValue(1, 0, false);
        f.click(QStringLiteral("&Fett"));
        QVERIFY(!f.action(QStringLiteral("&Fett"))->isChecked());
        f.click(QStringLiteral("&Rechtsbündig"));
        QVERIFY(f.action(QStringLiteral("&Linksbündig"))->isChecked());
        QCOMPARE(formatAt(editor, 1).fontWeight(), int(QFont::Normal));
        QCOMPARE(f.view.cellValue(1, 0, false), before);
    }

    // The index is the entry passed to textStyle(). Entries 1, 4 and 8 map to their own list
    // style, while 9 lies past the upper roman entry and falls back to the disc.
    void listStyles_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("style");
        QTest::newRow("1 disc") << 1 << int(QTextListFormat::ListDisc);
        QTest::newRow("4 decimal") << 4 << int(QTextListFormat::ListDecimal);
        QTest::newRow("8 upper roman") << 8 << int(QTextListFormat::ListUpperRoman);
        QTest::newRow("9 disc") << 9 << int(QTextListFormat::ListDisc);
    }

    void listStyles()
    {
        QFETCH(int, index);
        QFETCH(int, style);
        FormatFixture f;
        QVERIFY(f.showActive());
        CellEditor *editor = f.open(1, 1, 2);
        editor->textStyle(index);
        QVERIFY(editor->textCursor().currentList());
        QCOMPARE(int(editor->textCursor().currentList()->format().style()), style);
        // Index 0 means no list: the paragraph leaves the list it was just put into.
        editor->textStyle(0);
        QVERIFY(!editor->textCursor().currentList());
    }

    void withoutOpenEditorTheCellsStayAlone()
    {
        FormatFixture f;
        QVERIFY(f.showActive());
        CellEditor *editor = f.open(1, 1, 2);
        QTest::keyClick(editor, Qt::Key_Escape);
        // Hides the editor explicitly, so the check below does not rest on what Escape alone does.
        f.widget->hideEditor();
        QVERIFY(!editor->isVisible());
        // Taken after the editor is hidden, so whatever Escape and hiding did to the cell is
        // already part of the reference value.
        const QString before = f.view.cellValue(1, 1, false);
        // The hidden editor still holds the cell it edited: nothing may reach that cell now.
        f.click(QStringLiteral("&Fett"));
        f.click(QStringLiteral("Z&entriert"));
        editor->textStyle(4);
        emit CellEditor::fontToolBar()
            ->findChild<P5::ComboBox *>(QStringLiteral("comboSize"))
            ->textActivated(QStringLiteral("30"));
        QCOMPARE(f.view.cellValue(1, 1, false), before);

        // An empty cell: bold on no word at all changes no text.
        f.sheet.setCellText(2, 1, QString(), false);
        // Position 0 is the only valid one in an empty cell, and there is no word around it to
        // format.
        editor = f.open(2, 1, 0);
        f.click(QStringLiteral("&Fett"));
        QCOMPARE(editor->toPlainText(), QString());
    }

    // The bars belong to the window and not to the editor that built them. When the first sheet
    // goes, they stay, and the next editor to call createFormatToolBar() takes them over.
    void barsServeTheNextSheetWhenTheirEditorGoes()
    {
        // Declared first, so it is destroyed last: both sheets come and go while the parent of the
        // bars exists.
        QMainWindow host;
        {
            WidgetFixture first(3);
            first.widget->editor()->createFormatToolBar(&host);
        }
        // A QPointer turns null when its object is deleted, so the check below would notice bars
        // that had died with the first editor.
        QPointer<QToolBar> bar = CellEditor::formatToolBar();
        QVERIFY(bar);
        WidgetFixture next(3);
        next.defineColumn(1, TypeRichText);
        next.sheet.setCellText(1, 1, QStringLiteral("gamma"), false);
        QVERIFY(next.showActive());
        next.widget->editor()->createFormatToolBar(&host);
        QCOMPARE(CellEditor::formatToolBar(), bar.data()); // not built again
        next.widget->edit(1, 1);
        QTextCursor cursor = next.widget->editor()->textCursor();
        cursor.setPosition(2);
        next.widget->editor()->setTextCursor(cursor);
        // The host window is never shown and the bars were not added to it, so there is no button
        // to click; the action is triggered directly.
        FormatFixture::action(QStringLiteral("&Fett"))->trigger();
        QCOMPARE(formatAt(next.widget->editor(), 3).fontWeight(), int(QFont::Bold));
    }

    void disabledOrGoneToolBarChangesNothing()
    {
        // On the heap, because the test deletes the window with its bars halfway through and then
        // goes on with another sheet.
        auto *f = new FormatFixture;
        QVERIFY(f->showActive());
        CellEditor *editor = f->open(1, 1, 2);
        CellEditor::formatToolBar()->setEnabled(false);
        editor->selectAll();
        const QString before = editor->toHtml();
        // Puts the button into the state that asks for bold. textBold() would therefore change the
        // selected text if the disabled bar did not stop it.
        f->action(QStringLiteral("&Fett"))->setChecked(true);
        editor->textBold();
        editor->textSize(QStringLiteral("30"));
        QCOMPARE(editor->toHtml(), before);
        CellEditor::formatToolBar()->setEnabled(true);

        // The window with the tool bars goes; the editors live on and format nothing.
        WidgetFixture other(3);
        other.defineColumn(1, TypeRichText);
        QVERIFY(other.showActive());
        // Destroys the window and with it the bars. The static accessors must then return null,
        // not pointers to deleted bars, because the other editor still asks for them.
        delete f;
        QVERIFY(!CellEditor::formatToolBar());
        QVERIFY(!CellEditor::fontToolBar());
        other.widget->edit(1, 1);
        other.widget->editor()->selectAll();
        other.widget->editor()->textBold();
        CellEditor::resetFormatToolBar(other.widget);
        // A new window builds them again.
        QMainWindow window;
        other.widget->editor()->createFormatToolBar(&window);
        QVERIFY(CellEditor::formatToolBar());
        // The parent shows that these are new bars made for this window.
        QCOMPARE(CellEditor::formatToolBar()->parent(), &window);
    }
};

VESK_TEST(TestCellEditorFormat)
#include "tst_celleditorformat.moc"
