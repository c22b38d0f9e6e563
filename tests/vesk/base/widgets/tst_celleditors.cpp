// Table-cell editors and entry fields: leaving keys, typing limits, date completion.
#include "numberedit.h"
#include "pcombotableitem.h"
#include "pdateedit.h"
#include "plineedit.h"
#include "pnoteedit.h"
#include "pnumberedit.h"
#include "testregistry.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

// Covers the editors used inside table cells and the plain entry fields. Keys are sent as a user
// would type them, and the text or the signals that result are compared; the leaving keys are
// tested alike for four editor classes through one template.
class CellEditorsTest : public QObject
{
    Q_OBJECT

    template <typename Editor>
    static QStringList leavingSignals(Editor *editor, Qt::Key key, Qt::KeyboardModifiers mods)
    {
        QStringList fired;
        // Makes one slot per signal that notes the signal's name. The names are string literals,
        // so keeping the bare pointer is enough.
        auto note = [&fired](const char *name) { return [&fired, name] { fired << QLatin1String(name); }; };
        // Context of the connections. It is destroyed before fired, since it is declared after it,
        // and takes the connections along; otherwise a later signal of the editor would write to a
        // list that no longer exists.
        QObject ctx;
        QObject::connect(editor, &Editor::pressedEscapeKey, &ctx, note("escape"));
        QObject::connect(editor, &Editor::pressedDownKey, &ctx, note("down"));
        QObject::connect(editor, &Editor::pressedUpKey, &ctx, note("up"));
        QObject::connect(editor, &Editor::pressedOnlyTabKey, &ctx, note("tab"));
        QObject::connect(editor, &Editor::pressedOnlyReturnKey, &ctx, note("return"));
        QObject::connect(editor, &Editor::pressedShiftTabKey, &ctx, note("shifttab"));
        // The key is delivered directly, so all signals it causes are in the list on return. A
        // signal sent twice would appear twice and fail the comparison.
        QTest::keyClick(editor, key, mods);
        return fired;
    }

private slots:
    void leavingKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "escape";
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << "down";
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << "up";
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << "tab";
        // Qt reports Shift+Tab as the key Backtab, not as Tab with a modifier.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "shifttab";
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << "return";
        // Enter on the keypad has its own key code and carries the keypad modifier, so it must not
        // be sorted out as a modified key.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "return";
        // With Ctrl held, Return is no leaving key, and none of the six signals may come.
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "";
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << "";
    }

    void leavingKeys()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, expected);
        // An empty expectation has to become an empty list; QStringList(expected) would be a list
        // holding one empty text, which no result here equals.
        const QStringList want = expected.isEmpty() ? QStringList() : QStringList(expected);

        QWidget window;
        auto *line = new PLineEdit(&window);
        auto *number = new PNumberEdit(&window);
        auto *date = new PDateEdit(&window);
        auto *combo = new PComboTableItem(&window);
        // With entries in the list, Up and Down have something to select, yet they must still
        // leave the cell.
        combo->addItems({QStringLiteral("KVG"), QStringLiteral("UVG")});
        window.show();
        const auto k = Qt::Key(key);
        const auto m = Qt::KeyboardModifiers(mods);
        QCOMPARE(leavingSignals(line, k, m), want);
        QCOMPARE(leavingSignals(number, k, m), want);
        QCOMPARE(leavingSignals(date, k, m), want);
        QCOMPARE(leavingSignals(combo, k, m), want);
    }

    void lostFocusAndComboClose()
    {
        QWidget window;
        auto *line = new PLineEdit(&window);
        auto *combo = new PComboTableItem(&window);
        combo->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy lineLost(line, &PLineEdit::lostFocus);
        QSignalSpy comboLost(combo, &PComboTableItem::lostFocus);
        line->setFocus();
        combo->setFocus();
        QTRY_COMPARE(lineLost.count(), 1);
        line->setFocus();
        QTRY_COMPARE(comboLost.count(), 1);

        // The pointer turns null when the combo box is deleted, which makes the deletion on close
        // visible to the test.
        QPointer<PComboTableItem> guard(combo);
        combo->close();
        // Deletion may wait for the event loop, so the check is repeated for a while.
        QTRY_VERIFY(guard.isNull());
    }

    // The limit applies to typing only. It counts the text as it would be after the key, so a
    // replaced selection makes room.
    void typingLimit()
    {
        PLineEdit e;
        e.setMaxLength(3);
        QTest::keyClicks(&e, "abcd");
        QCOMPARE(e.text(), QStringLiteral("abc"));
        QTest::keyClick(&e, Qt::Key_Backspace);
        // After Backspace "ab" is left; x fills the third place and y is refused.
        QTest::keyClicks(&e, "xy");
        QCOMPARE(e.text(), QStringLiteral("abx"));
        e.selectAll();
        QTest::keyClicks(&e, "q");
        QCOMPARE(e.text(), QStringLiteral("q"));

        // Text set by the program is not cut; typing stays refused until it is short enough.
        e.setText(QStringLiteral("123456"));
        QCOMPARE(e.text(), QStringLiteral("123456"));
        QTest::keyClicks(&e, "7");
        QCOMPARE(e.text(), QStringLiteral("123456"));

        // A maximum of 0 means no limit, so the seventh character is taken.
        e.setMaxLength(0);
        QTest::keyClicks(&e, "7");
        QCOMPARE(e.text(), QStringLiteral("1234567"));
    }

    void numberCharacters()
    {
        PNumberEdit n;
        // The letters are dropped, the first point is kept and the second refused, and a minus is
        // refused when it is not in front: -12, then .5, then 3 gives -12.53.
        QTest::keyClicks(&n, "-12a.5.x-3");
        QCOMPARE(n.text(), QStringLiteral("-12.53"));
        n.setMaxLength(4);
        n.clear();
        QTest::keyClicks(&n, "123456");
        QCOMPARE(n.text(), QStringLiteral("1234"));
        // The decimal comma is the point: "1,5" is one and a half, never 15.
        n.setMaxLength(0);
        n.clear();
        // The first comma becomes the point and the second is refused, as there is one already:
        // 1.5 and then 2.
        QTest::keyClicks(&n, "1,5,2");
        QCOMPARE(n.text(), QStringLiteral("1.52"));
        n.clear();
        // Comma and point count as the same sign, so after "2.2" the comma is dropped and the 5
        // follows directly.
        QTest::keyClicks(&n, "2.2,5");
        QCOMPARE(n.text(), QStringLiteral("2.25"));
    }

    // Expected years that depend on today are worked out from the current date, so the rows stay
    // right in later years.
    void controlDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("valid");
        const QString thisYear = QString::number(QDate::currentDate().year());
        QTest::newRow("full") << "01.02.2024" << "01.02.2024" << true;
        QTest::newRow("short parts") << "1.2.24" << "01.02.2024" << true;
        QTest::newRow("no year") << "3.4." << ("03.04." + thisYear) << true;
        QTest::newRow("packed") << "29022024" << "29.02.2024" << true;
        // Two-digit years by the forms' rule: the last century when this one would put the day
        // more than a year ahead.
        QTest::newRow("packed short year") << "311299" << "31.12.1999" << true;
        // 2099 would lie far more than a year ahead, so 99 is read as 1999.
        QTest::newRow("short year of the last century") << "31.12.99" << "31.12.1999" << true;
        const QString nextYear = QString::number(QDate::currentDate().year() + 1);
        // The first of January next year is at most one year away, so it stays in this century.
        // This is the near side of the rule.
        QTest::newRow("short year of next year")
            << ("1.1." + nextYear.right(2)) << ("01.01." + nextYear) << true;
        // A date that cannot be read leaves the typed text as it was, so the user can correct it.
        QTest::newRow("no such day") << "30.02.2024" << "30.02.2024" << false;
        QTest::newRow("text") << "morgen" << "morgen" << false;
    }

    void controlDate()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, valid);
        PDateEdit d;
        d.setText(typed);
        // controlDate() does two things: it returns whether the date is valid and rewrites the
        // text in full form. It must therefore run before the text is compared.
        QCOMPARE(d.controlDate(), valid);
        QCOMPARE(d.text(), shown);
    }

    void noteLimitForTypingAndPasting()
    {
        PNoteEdit n;
        n.setMaxLength(5);
        QTest::keyClicks(&n, "abcdef");
        QCOMPARE(n.toPlainText(), QStringLiteral("abcde"));
        // A line break counts as a character too, so Return is refused once the limit of 5 is
        // reached.
        QTest::keyClick(&n, Qt::Key_Return);
        QCOMPARE(n.toPlainText(), QStringLiteral("abcde"));
        QTest::keyClick(&n, Qt::Key_Backspace);
        QTest::keyClick(&n, Qt::Key_Backspace);
        // Two places are free after the two Backspaces, so the paste is cut to "XY" and not
        // refused as a whole. This replaces the content of the system clipboard.
        QApplication::clipboard()->setText(QStringLiteral("XYZW"));
        n.paste();
        QCOMPARE(n.toPlainText(), QStringLiteral("abcXY"));
    }

    void numberEditReturn()
    {
        NumberEdit n;
        QSignalSpy ret(&n, &NumberEdit::pressedReturnKey);
        QTest::keyClicks(&n, "4a2");
        QCOMPARE(n.text(), QStringLiteral("42"));
        QTest::keyClick(&n, Qt::Key_Return);
        QCOMPARE(ret.count(), 1);
    }
};

VESK_TEST(CellEditorsTest)
#include "tst_celleditors.moc"
