// DATA::CellEditor input dialogs (date, relative file and folder, colour) driven through their
// keys, the special characters from the context menu and the tool bars, and the date texts.
#include "calendar.h"
#include "hbox.h"
#include "testregistry.h"
#include "widgetfixture.h"
#include "widgetinputs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <functional>

using namespace DATA;

namespace {

// Runs `answer` on the next modal dialog once it is up (at most 5 s of waiting).
void answerModal(std::function<void(QWidget *)> answer, int triesLeft = 500)
{
    // The call only sets a timer and returns, so it must be made before the one that opens the
    // dialog; the timer then fires inside the dialog's own event loop. 500 further tries at 10 ms
    // make up the 5 s, and after that the answer is dropped. The function is copied into the timer
    // because the caller's frame is gone by then.
    QTimer::singleShot(10, [answer, triesLeft] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible())
            answer(modal);
        else if (triesLeft > 0)
            answerModal(answer, triesLeft - 1);
    });
}

// Puts the path into a file dialog's name field and confirms the dialog. Typed keys would race
// the dialog's completer and folder model, which fill in and navigate while the keys arrive.
void answerFileDialog(const QString &path)
{
    // The path is captured by value, since the answer runs after this function has returned.
    // QVERIFY in here leaves only the lambda: the failure is recorded, but the test itself goes
    // on.
    answerModal([path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // This is the object name of the field in Qt's own file dialog; a native dialog of the
        // platform would have no such child.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        // QFileDialog declares accept as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// A sheet of three rows whose cell (0, 1) has the type and text under test. The constructor
// prepares type and text first, so the editor opened later already finds both.
struct InputsFixture : WidgetFixture
{
    explicit InputsFixture(int type, const QString &text) : WidgetFixture(3)
    {
        defineColumn(1, type);
        sheet.setCellText(0, 1, text, false);
    }
    // Gives null when the window could not be shown active, which the tests check before using the
    // editor. The editor belongs to the sheet and goes away with it.
    CellEditor *open()
    {
        if (!showActive())
            return nullptr;
        widget->edit(0, 1);
        return widget->editor();
    }
};

} // namespace

// The dialog tests share one order: open the editor, queue the answer, then call openInputHelper.
// That call returns only when the dialog has closed, so an answer queued after it would come too
// late, and locals captured by reference stay alive while the answer runs.
class TestWidgetInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<DATA::View *>();
        qRegisterMetaType<DATA::Widget *>();
    }

    // The start column is the date the dialog must open with. Key 0 confirms that date unchanged,
    // Right moves on one day before confirming, and Escape cancels.
    void dateDialog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        const QDate today = QDate::currentDate();
        QTest::newRow("yyyyMMdd, next day chosen")
            << "20240305" << QDate(2024, 3, 5) << int(Qt::Key_Right) << "06.03.2024";
        // Confirming without a move must give back the same date, so reading and writing agree on
        // the order of day and month.
        QTest::newRow("dd.MM.yyyy") << "05.03.2024" << QDate(2024, 3, 5) << 0 << "05.03.2024";
        // The year that gets filled in is not fixed in the test, so both expectations come from
        // completeDateText and not from a literal date.
        QTest::newRow("day and month completed")
            << "5.3." << QDate::fromString(completeDateText("5.3."), "dd.MM.yyyy") << 0
            << completeDateText("5.3.");
        QTest::newRow("empty: today") << "" << today << 0 << today.toString("dd.MM.yyyy");
        QTest::newRow("letters: today") << "abc" << today << 0 << today.toString("dd.MM.yyyy");
        // A cancelled dialog must not reformat the text either: it stays 20240305 and does not
        // become 05.03.2024.
        QTest::newRow("cancelled")
            << "20240305" << QDate(2024, 3, 5) << int(Qt::Key_Escape) << "20240305";
    }
    void dateDialog()
    {
        QFETCH(QString, text);
        QFETCH(QDate, start);
        QFETCH(int, key);
        QFETCH(QString, expected);
        InputsFixture f(TypeDate, text);
        CellEditor *editor = f.open();
        QVERIFY(editor);
        QDate shown;
        answerModal([&shown, key](QWidget *modal) {
            auto *dialog = qobject_cast<P5::CalendarDialog *>(modal);
            QVERIFY(dialog);
            // The date is read before any key is sent, so it is the one the dialog opened with.
            shown = dialog->calendar()->date();
            // One step to the right in the calendar is the next day, here from 5 to 6 March.
            if (key == Qt::Key_Right)
                QTest::keyClick(dialog->calendar(), Qt::Key_Right);
            QTest::keyClick(dialog, key == Qt::Key_Escape ? Qt::Key_Escape : Qt::Key_Return);
        });
        editor->openInputHelper(TypeDate);
        QCOMPARE(shown, start);
        QCOMPARE(editor->toPlainText(), expected);
        // The chosen text has to reach the cell as well as the editor, without the editor being
        // closed.
        QCOMPARE(f.view.cellValue(0, 1, false), expected);
        QVERIFY(editor->isVisible());
        // Asking the window for its focus widget works even while the window is not the active
        // one, where hasFocus would be false.
        QCOMPARE(editor->window()->focusWidget(), editor);
    }

    // Paths relative to the current folder, by whole components.
    void relativeFileAndFolder_data()
    {
        // The current folder is "prog". Paths below it lose that prefix, and a file or folder in
        // its parent gets "../". All others stay absolute, marked "=" here.
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("chosen");   // below the temporary folder; "*" the outside one
        QTest::addColumn<QString>("expected"); // "=" the chosen path unchanged
        QTest::newRow("file below") << false << "prog/data/list.txt"
                                    << "data/list.txt";
        QTest::newRow("file beside") << false << "prog/list.txt"
                                     << "list.txt";
        QTest::newRow("file above") << false << "list.txt"
                                    << "../list.txt";
        QTest::newRow("file elsewhere") << false << "*/list.txt"
                                        << "=";
        // "prog2" begins with the same letters as "prog" but is another folder. Comparing the
        // paths as plain text would wrongly cut it in the middle of a name.
        QTest::newRow("file in a folder named alike") << false << "prog2/sub/list.txt"
                                                      << "=";
        // The current folder relative to itself is the empty text, so here an empty result is a
        // real answer and not a cancelled choice.
        QTest::newRow("folder itself") << true << "prog"
                                       << "";
        QTest::newRow("folder below") << true << "prog/data"
                                      << "data";
        // "." is the temporary folder itself, the parent of "prog".
        QTest::newRow("folder above") << true << "."
                                      << "../";
        QTest::newRow("folder named alike") << true << "prog2/sub"
                                            << "=";
    }
    void relativeFileAndFolder()
    {
        QFETCH(bool, folder);
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        QTemporaryDir base;
        // A second temporary folder gives a path that lies neither below the current folder nor
        // directly above it.
        QTemporaryDir outside;
        QVERIFY(base.isValid() && outside.isValid());
        // mkpath also creates the missing folders on the way, so "prog" and "prog2" exist
        // afterwards.
        for (const char *dir : {"prog/data", "prog2/sub"})
            QVERIFY(QDir(base.path()).mkpath(dir));
        // The files are really created, because a file dialog that asks for existing files does
        // not accept a name that is not there.
        for (const char *file :
             {"prog/data/list.txt", "prog/list.txt", "list.txt", "prog2/sub/list.txt"}) {
            QFile touch(base.filePath(file));
            QVERIFY(touch.open(QIODevice::WriteOnly));
        }
        QFile touch(outside.filePath("list.txt"));
        QVERIFY(touch.open(QIODevice::WriteOnly));
        // The current folder belongs to the whole process, so the old one is remembered and set
        // again after the dialog.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(base.filePath("prog")));
        const QString path = chosen.startsWith('*') ? outside.path() + chosen.mid(1)
                                                    : QDir::cleanPath(base.filePath(chosen));

        InputsFixture f(folder ? TypeDirRel : TypeFileRel, QString());
        CellEditor *editor = f.open();
        QVERIFY(editor);
        // The editor gets some other text first. Without it, the empty result for the folder
        // itself could not be told from a dialog that wrote nothing.
        editor->setPlainText(QStringLiteral("vorher"));
        answerFileDialog(path);
        editor->openInputHelper(folder ? TypeDirRel : TypeFileRel);
        // The folder is set back before the comparisons, which would leave the function at once on
        // a mismatch.
        QDir::setCurrent(previous);
        QCOMPARE(editor->toPlainText(), expected == "=" ? path : expected);
        QCOMPARE(f.view.cellValue(0, 1, false), editor->toPlainText());
    }

    // The dialog must open with the colour from the cell, and the chosen one is written back as
    // "#" with six hex digits: red becomes #ff0000.
    void colourDialog()
    {
        InputsFixture f(TypeColor, QStringLiteral("#00ff00"));
        CellEditor *editor = f.open();
        QVERIFY(editor);
        QColor start;
        answerModal([&start](QWidget *modal) {
            auto *dialog = qobject_cast<QColorDialog *>(modal);
            QVERIFY(dialog);
            start = dialog->currentColor();
            dialog->setCurrentColor(Qt::red);
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        editor->openInputHelper(TypeColor);
        QCOMPARE(start, QColor(Qt::green));
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("#ff0000"));
        QCOMPARE(editor->window()->focusWidget(), editor);
    }

    void fontDialogAndFontBox()
    {
        // The cell holds the font in the form of QFont::toString, which the dialog has to read
        // back; a size of 13 shows that it did.
        QFont start(QStringLiteral("Sans"), 13);
        InputsFixture f(TypeFont, start.toString());
        CellEditor *editor = f.open();
        QVERIFY(editor);
        int size = 0;
        answerModal([&size](QWidget *modal) {
            auto *dialog = qobject_cast<QFontDialog *>(modal);
            QVERIFY(dialog);
            size = dialog->currentFont().pointSize();
            // Only the size is changed and compared, as the family that is really used depends on
            // the fonts installed.
            QFont chosen = dialog->currentFont();
            chosen.setPointSize(17);
            dialog->setCurrentFont(chosen);
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        editor->openInputHelper(TypeFont);
        QCOMPARE(size, 13);
        QFont written;
        // The cell text is parsed again instead of being compared as a string, since the remaining
        // fields of the font text are not the point here.
        QVERIFY(written.fromString(f.view.cellValue(0, 1, false)));
        QCOMPARE(written.pointSize(), 17);

        FontComboBox box;
        QSignalSpy clicked(&box, &FontComboBox::clicked);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::mousePress(&box, Qt::LeftButton);
        // Counted before the button is released, so the signal belongs to the press.
        QCOMPARE(clicked.count(), 1);
        QTest::mouseRelease(&box, Qt::LeftButton);
        // A press on a combo box can open its list, which should not stay open after the test.
        box.hidePopup();
    }

    // Every input dialog, closed without a choice or outlived by its sheet.
    void inputDialogs_data()
    {
        // QtTest does not run a slot ending in _data on its own. This one serves as the shared
        // table that the data slots of the next two tests call.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << int(TypeDate) << "05.03.2024";
        QTest::newRow("birth") << int(TypeBirth) << "05.03.1950";
        QTest::newRow("file") << int(TypeFile) << "/tmp/a.txt";
        QTest::newRow("folder") << int(TypeDir) << "/tmp";
        QTest::newRow("relative file") << int(TypeFileRel) << "a.txt";
        QTest::newRow("relative folder") << int(TypeDirRel) << "sub";
        QTest::newRow("colour") << int(TypeColor) << "#00ff00";
        QTest::newRow("font") << int(TypeFont) << QFont(QStringLiteral("Sans"), 13).toString();
    }

    // Cancelled, the dialog leaves the cell as it was and the editor open for typing on.
    void cancelledInputDialogKeepsTheEditor_data() { inputDialogs_data(); }
    // The answer is the same for all dialogs, so it uses nothing but the modal widget and its
    // reject slot, called by name.
    void cancelledInputDialogKeepsTheEditor()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        InputsFixture f(type, text);
        CellEditor *editor = f.open();
        QVERIFY(editor);
        // Shows that a dialog did come up; a call that opened none would pass all the other
        // checks.
        bool asked = false;
        answerModal([&asked](QWidget *modal) {
            asked = true;
            QMetaObject::invokeMethod(modal, "reject");
        });
        editor->openInputHelper(type);
        QVERIFY(asked);
        QCOMPARE(f.view.cellValue(0, 1, false), text);
        QCOMPARE(editor->toPlainText(), text);
        QVERIFY(editor->isVisible());
        // The focus has to return to the editor, so that typing goes on where the dialog
        // interrupted it.
        QCOMPARE(editor->window()->focusWidget(), editor);
    }

    // The sheet deleted while a dialog of its editor is open (its window closed by the host):
    // the dialog goes with the editor, nothing touches either afterwards.
    void widgetDeletedWhileAnInputDialogIsOpen_data() { inputDialogs_data(); }
    void widgetDeletedWhileAnInputDialogIsOpen()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        InputsFixture f(type, text);
        // The three QPointers turn null on deletion and so show what has gone, without touching
        // the objects themselves.
        QPointer<CellEditor> editor = f.open();
        QVERIFY(editor);
        QPointer<QWidget> dialog;
        QPointer<Widget> sheetWidget = f.widget;
        // The sheet is deleted inside the dialog's event loop, while openInputHelper of its editor
        // is still running. When the loop ends, that call must return without using the editor or
        // the dialog.
        answerModal([sheetWidget, &dialog](QWidget *modal) {
            dialog = modal;
            delete sheetWidget.data();
        });
        editor->openInputHelper(type);
        QVERIFY(f.widget.isNull());
        QVERIFY(editor.isNull());
        QVERIFY(dialog.isNull());
        // The view belongs to the fixture and outlives the widget, so the cell can still be read;
        // it must hold the old text.
        QCOMPARE(f.view.cellValue(0, 1, false), text);
    }

    void specialCharacterFromTheContextMenu()
    {
        InputsFixture f(TypeText, QStringLiteral("ab"));
        CellEditor *editor = f.open();
        QVERIFY(editor);
        // The character goes in at the cursor, so the cursor is put behind "ab" to get "ab¾".
        editor->moveCursor(QTextCursor::End);
        editor->setSpecialCharactersM(QStringLiteral("x")); // no menu open: nothing
        QCOMPARE(editor->toPlainText(), QStringLiteral("ab"));
        // The event is sent directly to the editor and the menu is still open when sendEvent
        // returns, so the panel inside it can be clicked next.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                editor->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(editor, &event);
        QVERIFY(editor->contextMenu());
        // Choosing a character may delete the menu, so it is held by a QPointer and the check
        // further down accepts either a deleted or a hidden one.
        QPointer<QMenu> menu = editor->contextMenu();
        editor->specialCharPanel()->findChildren<SpecButton *>().at(4)->click();
        QCOMPARE(editor->toPlainText(), QStringLiteral("ab¾"));
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("ab¾"));
        QVERIFY(!editor->contextMenu());
        QVERIFY(!menu || !menu->isVisible());
        // The menu must not cost the user the editor: it stays open after the character has gone
        // in.
        QVERIFY(editor->isVisible());
    }

    // A tool bar button goes to the visible, writable editor: the in-place one first, else the
    // second editor, which takes the focus; read-only or hidden editors get nothing.
    void specialCharacterToolBars()
    {
        InputsFixture f(TypeText, QStringLiteral("ab"));
        // The second editor is a window of its own, tied to the same sheet, and both editors
        // compete for the characters below.
        CellEditor second(nullptr, f.widget);
        f.widget->setSecondEditor(&second);
        QMainWindow window;
        QToolBar *bar = f.widget->editor()->createSpecialCharToolBar(&window);
        QVERIFY(bar);
        // Asking again gives the bar that already exists, so the same window does not get two.
        QCOMPARE(f.widget->editor()->createSpecialCharToolBar(&window), bar);
        QCOMPARE(bar->windowTitle(), QStringLiteral("Sonderzeichen"));
        const QList<SpecButton *> buttons = bar->findChildren<SpecButton *>();
        QCOMPARE(buttons.size(), 49);
        QCOMPARE(buttons.at(48)->text(), QStringLiteral("Ω"));
        // A button that took the focus on a click would draw it away from the editor that is meant
        // to receive the character.
        QCOMPARE(buttons.at(0)->focusPolicy(), Qt::NoFocus);
        window.addToolBar(bar);
        window.show();

        CellEditor *editor = f.open();
        QVERIFY(editor);
        // Both editors are visible now. The first click has to go to the one in the sheet,
        // although the other could take the character too.
        second.show();
        editor->moveCursor(QTextCursor::End);
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("ab½"));

        f.widget->hideEditor();
        // The second editor is emptied, so the text after the click is exactly the one character.
        second.setPlainText(QString());
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        QCOMPARE(second.toPlainText(), QStringLiteral("⅓"));
        QCOMPARE(second.focusWidget(), &second);

        // With the in-place editor hidden and the second one read-only no target is left, and the
        // text stays as it was.
        second.setReadOnly(true);
        QTest::mouseClick(buttons.at(2), Qt::LeftButton);
        QCOMPARE(second.toPlainText(), QStringLiteral("⅓"));
        // The second editor is declared after the fixture and so is destroyed before it; the sheet
        // must let go of it first.
        f.widget->setSecondEditor(nullptr);

        QMainWindow main;
        f.widget->editor()->addSpecialCharToolBars(&main, Qt::TopToolBarArea, true);
        const QList<QToolBar *> bars = CellEditor::specialCharToolBars();
        QCOMPARE(bars.size(), 6);
        QList<int> counts;
        for (QToolBar *each : bars)
            counts.append(each->findChildren<SpecButton *>().size());
        // The split bars together hold the same number of buttons as the single one: 9 + 5 * 8 =
        // 49.
        QCOMPARE(counts, (QList<int>{9, 8, 8, 8, 8, 8}));
        // The object names count from 1, so the bar at index 5 ends in 6.
        QCOMPARE(bars.at(5)->objectName(), QStringLiteral("Sonderzeichen6"));
        QCOMPARE(main.toolBarArea(bars.at(0)), Qt::TopToolBarArea);
    }

    void dateTexts()
    {
        QCOMPARE(dateText(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
        // An invalid date gives an empty text.
        QCOMPARE(dateText(QDate()), QString());
        QLabel label;
        // The tip is set beforehand to show that an invalid date leaves it alone instead of
        // clearing it.
        label.setToolTip(QStringLiteral("alt"));
        QCOMPARE(dateTextWithTip(&label, QDate()), QString());
        QCOMPARE(label.toolTip(), QStringLiteral("alt"));
        const QLocale before;
        // With the C locale as default the month and weekday would come out in English, so the
        // German tip shows that the text does not follow the default locale. The previous locale
        // is kept in a copy and set again, since the default applies to the whole process.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(dateTextWithTip(&label, QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
        QLocale::setDefault(before);
        QCOMPARE(label.toolTip(), QStringLiteral("05. März 2024  (Dienstag)"));
    }
};

VESK_TEST(TestWidgetInputs)
#include "tst_widgetinputs.moc"
