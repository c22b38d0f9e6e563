// P5::Edit through key events: navigation signals, number and price typing, date keys and tips,
// the date dialog, password masking.
#include "calendar.h"
#include "edit.h"
#include "formvalues.h"
#include "testregistry.h"
#include "tip.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using P5::Edit;

namespace {
// A window with the editor under test and a plain line edit that can take the focus from it. Both
// are children of widget, which deletes them, so the two pointers are valid as long as the Window
// lives.
struct Window
{
    QWidget widget;
    Edit *edit;
    QLineEdit *other;
    Window()
    {
        auto *layout = new QVBoxLayout(&widget);
        edit = new Edit(&widget);
        other = new QLineEdit(&widget);
        layout->addWidget(edit);
        layout->addWidget(other);
        widget.show();
        // The constructor does not wait for the window to become active. Tests that depend on real
        // focus wait for that themselves.
        edit->setFocus();
    }
};

// Sends one key click per character, so the editor judges each against the text left by the one
// before. toLatin1() limits this to Latin-1 characters.
void typeKeys(QWidget *w, const QString &keys)
{
    for (const QChar c : keys)
        QTest::keyClick(w, c.toLatin1());
}
} // namespace

// The tests set an input kind as a plain number, send keys and read back the text, the reference
// date or the signals. Kinds 3 and 4 are used for dates here and 16 for passwords; the labels in
// typing_data() name the others. The tests with a window make a new one, so that focus and text
// start fresh.
class TestEdit : public QObject
{
    Q_OBJECT

private slots:
    // Return, Enter and Ctrl+Right are all reported as pressedTabKey, and Ctrl+Left as
    // pressedShiftTabKey. Whoever listens sees one "next" and one "previous" signal, whichever key
    // was used.
    void navigationKeysAreSignals_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("signal");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "pressedTabKey";
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << "pressedTabKey";
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "pressedTabKey";
        QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << "pressedTabKey";
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "pressedShiftTabKey";
        QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << "pressedShiftTabKey";
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << "pressedPageUp";
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << "pressedPageDown";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << "pressedEscapeKey";
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << "pressedCtrlUpKey";
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << "pressedCtrlDownKey";
    }

    void navigationKeysAreSignals()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, signal);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        // The text is there to show that a navigation key neither types nor deletes anything on
        // its way to becoming a signal.
        w.edit->setText(QStringLiteral("abc"));
        const QByteArray signature = QByteArray("2") + signal.toLatin1() + "()";
        QSignalSpy spy(w.edit, signature.constData());
        QTest::keyClick(w.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.count(), 1);
        QVERIFY(w.edit->hasFocus());
        QCOMPARE(w.edit->text(), QStringLiteral("abc"));
    }

    // The row labels name the kinds: 0 is text, 1 a number, 2 a price and 7 a file. The cursor
    // column matters because the same key can be accepted at one position and refused at another.
    void typing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // This is QLineEdit's own default maximum length, so these rows run without a practical
        // limit.
        const int none = 32767;
        // In a number line plus adds one instead of typing a sign. Here 9 would become 10, which
        // needs two characters where one is allowed, so the text stays.
        QTest::newRow("number plus at max length") << 1 << 1 << "9" << 1 << "+" << "9";
        QTest::newRow("number plus on empty") << 1 << none << "" << 0 << "+" << "1";
        // The step works on the whole number wherever the cursor stands: at position 0 of 41 it
        // still gives 42. An empty line counts as 0 and becomes 1.
        QTest::newRow("number plus steps") << 1 << none << "41" << 0 << "+" << "42";
        QTest::newRow("number plus leaves a GLN") << 1 << none << "7601000000000" << 13 << "+"
                                                  << "7601000000000";
        // Leading zeros mark a text that must keep its form; a step would turn 0012 into 13.
        QTest::newRow("number plus leaves leading zeros") << 1 << none << "0012" << 4 << "+" << "0012";
        QTest::newRow("number letters swallowed") << 1 << none << "12" << 2 << "ab" << "12";
        QTest::newRow("number full") << 1 << 3 << "123" << 3 << "4" << "123";
        QTest::newRow("number minus types sign") << 1 << none << "5" << 0 << "-" << "-5";
        QTest::newRow("price decimals full") << 2 << none << "12.50" << 5 << "3" << "12.50";
        // The limit of two decimals concerns digits behind the point. The same key that is refused
        // at the end of 12.50 is accepted at the front and gives 312.50.
        QTest::newRow("price digit in front") << 2 << none << "12.50" << 0 << "3" << "312.50";
        QTest::newRow("price second point") << 2 << none << "12.5" << 4 << "." << "12.5";
        QTest::newRow("price minus in front") << 2 << none << "12" << 0 << "-"
                                              << "-12";
        QTest::newRow("price minus inside refused") << 2 << none << "12" << 1 << "-"
                                                    << "12";
        QTest::newRow("price second minus refused") << 2 << none << "-12" << 0 << "-"
                                                    << "-12";
        QTest::newRow("price nothing before the minus") << 2 << none << "-12" << 0 << "3"
                                                        << "-12";
        // The refused e drops out alone and typing goes on, so 1 and 3 remain and make 13.
        QTest::newRow("price exponent refused") << 2 << none << "" << 0 << "1e3"
                                                << "13";
        // Room is kept for the point and two decimals. With a maximum of 6, three digits plus
        // ".00" fill it exactly, so a fourth digit is refused while the point in the next row is
        // accepted.
        QTest::newRow("price room for point") << 2 << 6 << "123" << 3 << "4" << "123";
        QTest::newRow("price point still fits") << 2 << 6 << "123" << 3 << "." << "123.";
        QTest::newRow("price letters swallowed") << 2 << none << "1" << 1 << "x" << "1";
        QTest::newRow("file space types") << 7 << none << "a" << 1 << " " << "a ";
        // Plus and minus have their special meaning in other kinds; in plain text they are
        // ordinary characters.
        QTest::newRow("text plain") << 0 << none << "" << 0 << "a+-" << "a+-";
    }

    void typing()
    {
        QFETCH(int, kind);
        QFETCH(int, maxLength);
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Window w;
        // The order matters: kind and maximum length are set before the text they govern, and the
        // cursor comes last because setText() moves it to the end.
        w.edit->setInputType(kind);
        w.edit->setMaxLength(maxLength);
        w.edit->setText(start);
        w.edit->setCursorPosition(cursor);
        typeKeys(w.edit, typed);
        QCOMPARE(w.edit->text(), expected);
    }

    void ctrlDeleteEmptiesEveryKind()
    {
        // The same text goes into all these kinds by setText(), which does not pass through the
        // key filter. The kind is printed on failure, since the loop has no row labels.
        for (int kind : {0, 1, 2, 3, 4, 7, 16}) {
            Window w;
            w.edit->setInputType(kind);
            w.edit->setText(QStringLiteral("12.03.2024"));
            QTest::keyClick(w.edit, Qt::Key_Delete, Qt::ControlModifier);
            QVERIFY2(w.edit->text().isEmpty(), qPrintable(QString::number(kind)));
        }
    }

    void upDownReachTheLineEdit()
    {
        Window w;
        w.edit->setInputType(1);
        w.edit->setText(QStringLiteral("123"));
        w.edit->setCursorPosition(1);
        // Down must not act as a step key in a number line: 123 stays 123.
        QTest::keyClick(w.edit, Qt::Key_Down);
        QCOMPARE(w.edit->text(), QStringLiteral("123"));
    }

    void decimals()
    {
        Edit e;
        // The pairs are input and result. 0 becomes 2, a negative number becomes -1, and a
        // positive one is kept. The same editor is used throughout, so a later call has to replace
        // the earlier value.
        const QList<QPair<int, int>> cases{{1, 2}, {0, 2}, {-5, -1}, {3, 3}};
        for (const auto &c : cases) {
            e.setDecimals(c.first);
            QCOMPARE(e.decimals(), c.second);
        }
    }

    void controlPriceKeepsWhatIsNoNumber()
    {
        Edit e;
        e.setInputType(2);
        // The spy is in place before the valid price is checked, so the single count at the end
        // also shows that 12.5 was completed without a report.
        QSignalSpy invalid(&e, &Edit::invalidPrice);
        e.setText(QStringLiteral("12.5"));
        e.controlPrice();
        QCOMPARE(e.text(), QStringLiteral("12.50"));
        // This text cannot be typed in a price line, where a minus inside is refused, but
        // setText() lets it in. controlPrice() then leaves it as it is and reports it.
        e.setText(QStringLiteral("1-2"));
        e.controlPrice();
        QCOMPARE(e.text(), QStringLiteral("1-2"));
        QCOMPARE(invalid.count(), 1);
    }

    // The modifier picks the size of the step: none for a day, Ctrl for a month and Shift for a
    // year.
    void dateKeys_data()
    {
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("day forward") << QDate(2024, 12, 31) << int(Qt::Key_Plus) << int(Qt::NoModifier) << QDate(2025, 1, 1);
        QTest::newRow("day back") << QDate(2024, 3, 1) << int(Qt::Key_Minus) << int(Qt::NoModifier) << QDate(2024, 2, 29);
        // There is no 29 February 2025, so the result falls back to the last day of that month. In
        // the next row 31 March less one month becomes 29 February in the same way.
        QTest::newRow("year from leap day") << QDate(2024, 2, 29) << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << QDate(2025, 2, 28);
        QTest::newRow("month back to February") << QDate(2024, 3, 31) << int(Qt::Key_Minus) << int(Qt::ControlModifier) << QDate(2024, 2, 29);
        QTest::newRow("H is today") << QDate(2020, 1, 1) << int(Qt::Key_H) << int(Qt::NoModifier) << QDate::currentDate();
        QTest::newRow("T is today") << QDate(2020, 1, 1) << int(Qt::Key_T) << int(Qt::NoModifier) << QDate::currentDate();
    }

    void dateKeys()
    {
        QFETCH(QDate, reference);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QDate, expected);
        Window w;
        w.edit->setInputType(3);
        w.edit->setDate(reference);
        QTest::keyClick(w.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Reference date, text and tooltip show the same day and have to change together after a
        // key.
        QCOMPARE(w.edit->referenceDate(), expected);
        QCOMPARE(w.edit->text(), P5::FormValues::plainDateText(expected));
        QCOMPARE(w.edit->toolTip(), P5::FormValues::dateToolTip(expected));
    }

    void typedDigitsShowTheReferenceDateTip()
    {
        Window w;
        w.edit->setInputType(4);
        QVERIFY(w.edit->dateTip());
        QVERIFY(!w.edit->dateTip()->isVisible());
        w.edit->setDate(QDate(2024, 3, 5));
        // clear() empties the text but leaves the reference date at 5 March 2024. The 15 typed
        // next is not yet taken as a day, so the tip still shows the 5th.
        w.edit->clear();
        typeKeys(w.edit, QStringLiteral("15"));
        QCOMPARE(w.edit->text(), QStringLiteral("15")); // typed, not completed
        QCOMPARE(w.edit->referenceDate(), QDate(2024, 3, 5));
        QCOMPARE(w.edit->dateTip()->text(), QStringLiteral("Dienstag, den 05. März 2024"));
        QTRY_VERIFY(w.edit->dateTip()->isVisible());
        QCOMPARE(w.edit->toolTip(), QStringLiteral("05. März 2024  (Dienstag)"));
    }

    void spaceOpensTheDateDialog()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        w.edit->setInputType(3);
        w.edit->setText(QStringLiteral("17.04.2024"));
        // The dialog is modal and runs its own event loop inside the key click below. The steps
        // that answer it must be queued beforehand, or the test would stand still at that click.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto *d = qobject_cast<P5::CalendarDialog *>(QApplication::activeModalWidget());
            QVERIFY(d);
            QCOMPARE(d->calendar()->date(), QDate(2024, 4, 17));
            // Down moves the calendar by one week, from 17 to 24 April, and Return accepts it.
            QTest::keyClick(d->calendar(), Qt::Key_Down);
            QTest::keyClick(d->calendar(), Qt::Key_Return);
        });
        QTest::keyClick(w.edit, Qt::Key_Space);
        QCOMPARE(w.edit->text(), QStringLiteral("24.04.2024"));
        // The editor hides when the focus leaves it, as hidesWhenFocusLeaves() shows. After the
        // dialog has taken the focus it must be visible again.
        QVERIFY(w.edit->isVisible());

        // A cancelled dialog leaves the text.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto *d = qobject_cast<P5::CalendarDialog *>(QApplication::activeModalWidget());
            // Had the dialog been accepted, one week after 24.04.2024 would have given 01.05.2024,
            // so an unchanged text proves the cancel.
            QTest::keyClick(d->calendar(), Qt::Key_Down);
            QTest::keyClick(d->calendar(), Qt::Key_Escape);
        });
        QTest::keyClick(w.edit, Qt::Key_Space);
        QCOMPARE(w.edit->text(), QStringLiteral("24.04.2024"));
    }

    void hidesWhenFocusLeaves()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        w.edit->setFocus();
        // The editor must really hold the focus first, because without it there is no loss of
        // focus that could hide it.
        QTRY_VERIFY(w.edit->hasFocus());
        w.other->setFocus();
        QTRY_VERIFY(!w.edit->isVisible());
    }

    void passwordIsMasked()
    {
        Edit e;
        e.setInputType(16);
        QCOMPARE(e.echoMode(), QLineEdit::Password);
        // Going back to kind 0 must also undo the masking, or an editor reused after a password
        // line would hide ordinary text.
        e.setInputType(0);
        QCOMPARE(e.echoMode(), QLineEdit::Normal);
    }
};

VESK_TEST(TestEdit)
#include "tst_edit.moc"
