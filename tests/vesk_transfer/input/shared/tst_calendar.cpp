// P5::Calendar and P5::CalendarDialog through their events: grid, clicks, keys, navigation limits,
// the month button, the bottom row and the dialog's confirmation.
#include "buttonmove.h"
#include "calendar.h"
#include "testregistry.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

using P5::Calendar;
using P5::CalendarDialog;

namespace {
// The centre of a cell of the week rows (row 0..5) in the calendar's plain grid.
QPoint dayCell(const Calendar &c, int week, int column)
{
    // The height is split into nine rows: one at the top, the day names, six weeks and the bottom
    // row, hence the offset of 2. At 280 x 225 a cell is 40 x 25, and week 0, column 6 gives the
    // point (260, 62).
    const int cw = c.width() / 7;
    const int ch = c.height() / 9;
    return QPoint(column * cw + cw / 2, (week + 2) * ch + ch / 2);
}

// Runs f on the modal dialog once it is open.
void whenModal(std::function<void(QWidget *)> f)
{
    // Has to be called before exec(), which blocks: the timer fires only in the event loop that
    // exec() starts. The lambda holds its own copy of f, because whenModal has returned by then.
    QTimer::singleShot(0, [f] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        f(QApplication::activeModalWidget());
    });
}
} // namespace

// Each test builds its own calendar or dialog, drives it by slot, key or mouse and reads the date
// back. Only the static CalendarDialog::chosenDate outlives them.
class TestCalendar : public QObject
{
    Q_OBJECT

private:
    // Calls a private slot by name, as a connected button would.
    static void invoke(Calendar &c, const char *slot, int arg = -1)
    {
        // A negative arg means a slot without parameter, which leaves 0 free as a real argument,
        // as in setMonth(0). invokeMethod returns false when no slot fits the name and argument,
        // so a renamed slot fails the test.
        if (arg < 0)
            QVERIFY(QMetaObject::invokeMethod(&c, slot));
        else
            QVERIFY(QMetaObject::invokeMethod(&c, slot, Q_ARG(int, arg)));
    }

private slots:
    void gridStart()
    {
        // April 2024 starts on a Monday; September 2024 on a Sunday.
        QCOMPARE(Calendar::gridStart(QDate(2024, 4, 17)), QDate(2024, 4, 1));
        // 1 September is a Sunday, the last column, so the grid goes back six days to Monday 26
        // August. A month starting on a Monday gets no extra week in front.
        QCOMPARE(Calendar::gridStart(QDate(2024, 9, 10)), QDate(2024, 8, 26));
    }

    void monthButtonText()
    {
        // "Mai" is the whole name and takes no full stop; the shortened names do.
        QCOMPARE(Calendar::monthButtonText(QDate(2024, 5, 1)), QStringLiteral("Mai 2024"));
        QCOMPARE(Calendar::monthButtonText(QDate(2024, 6, 1)), QStringLiteral("Jun. 2024"));
        QCOMPARE(Calendar::monthButtonText(QDate(2024, 3, 1)), QStringLiteral("Mär. 2024"));
        Calendar c(nullptr, QDate(2024, 5, 20));
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QCOMPARE(c.monthButton()->text(), QStringLiteral("Mai 2024"));
    }

    void setDateAndMonth()
    {
        Calendar c(nullptr, QDate(2024, 1, 31));
        // An invalid date falls back to today instead of being stored.
        c.setDate(QDate());
        QCOMPARE(c.date(), QDate::currentDate());
        c.setDate(QDate(2024, 1, 31));
        // Months outside 1 to 12 are ignored, on both sides of the range.
        invoke(c, "setMonth", 13);
        invoke(c, "setMonth", 0);
        QCOMPARE(c.date(), QDate(2024, 1, 31));
        // February 2024 has no 31st, so the day drops to the last one of the month, the 29th.
        invoke(c, "setMonth", 2);
        QCOMPARE(c.date(), QDate(2024, 2, 29));
    }

    void yearLimits()
    {
        // 1759 is the lowest year the button reaches: from there it does nothing, while from 1760
        // it still makes the step.
        Calendar c(nullptr, QDate(1759, 6, 1));
        invoke(c, "setYminus");
        QCOMPARE(c.date(), QDate(1759, 6, 1));
        c.setDate(QDate(1760, 6, 1));
        invoke(c, "setYminus");
        QCOMPARE(c.date(), QDate(1759, 6, 1));
        // The upper end is 3001: the first step gets there, the second changes nothing.
        c.setDate(QDate(3000, 2, 29 - 1));
        invoke(c, "setYplus");
        QCOMPARE(c.date(), QDate(3001, 2, 28));
        invoke(c, "setYplus");
        QCOMPARE(c.date(), QDate(3001, 2, 28));
        // Year and month steps shorten the day as well: 29 February becomes the 28th in 2025, and
        // 31 March goes back to 29 February.
        c.setDate(QDate(2024, 2, 29));
        invoke(c, "setYplus");
        QCOMPARE(c.date(), QDate(2025, 2, 28));
        c.setDate(QDate(2024, 3, 31));
        invoke(c, "setMminus");
        QCOMPARE(c.date(), QDate(2024, 2, 29));
    }

    void keys_data()
    {
        // keys() runs once for each row below, each time with a new calendar, so the rows do not
        // build on one another.
        QTest::addColumn<int>("key");
        QTest::addColumn<QDate>("expected");
        // From Wednesday 17 April 2024.
        QTest::newRow("Up") << int(Qt::Key_Up) << QDate(2024, 4, 10);
        QTest::newRow("Down") << int(Qt::Key_Down) << QDate(2024, 4, 24);
        QTest::newRow("Right") << int(Qt::Key_Right) << QDate(2024, 4, 18);
        QTest::newRow("plus") << int(Qt::Key_Plus) << QDate(2024, 4, 18);
        QTest::newRow("Left") << int(Qt::Key_Left) << QDate(2024, 4, 16);
        QTest::newRow("minus") << int(Qt::Key_Minus) << QDate(2024, 4, 16);
        // Home and End stay within the week: Monday the 15th and Sunday the 21st.
        QTest::newRow("Home") << int(Qt::Key_Home) << QDate(2024, 4, 15);
        QTest::newRow("End") << int(Qt::Key_End) << QDate(2024, 4, 21);
        QTest::newRow("PageUp forward") << int(Qt::Key_PageUp) << QDate(2024, 5, 17);
        QTest::newRow("PageDown back") << int(Qt::Key_PageDown) << QDate(2024, 3, 17);
        QTest::newRow("T today") << int(Qt::Key_T) << QDate::currentDate();
        QTest::newRow("other key") << int(Qt::Key_X) << QDate(2024, 4, 17);
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(QDate, expected);
        Calendar c(nullptr, QDate(2024, 4, 17));
        QTest::keyClick(&c, Qt::Key(key));
        QCOMPARE(c.date(), expected);
    }

    void clicks()
    {
        Calendar c(nullptr, QDate(2024, 9, 10));
        // 280 and 225 divide evenly by 7 and 9, so the cells of dayCell leave no pixels over.
        c.resize(280, 225);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // First row of September 2024: Mon 26 Aug .. Sun 1 Sep.
        QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, dayCell(c, 0, 6));
        QCOMPARE(c.date(), QDate(2024, 9, 1));
        // Day-name row and bottom row choose nothing.
        const int ch = c.height() / 9;
        // With rows of 25 pixels, y = 37 lies in the day names (25 to 49) and y = 223 in the
        // bottom row (200 to 224).
        QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, QPoint(10, ch + ch / 2));
        QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, QPoint(10, c.height() - 2));
        QCOMPARE(c.date(), QDate(2024, 9, 1));
        // A grey day of the next month switches to that month.
        QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, dayCell(c, 5, 6));
        // Week 5, column 6 is 41 days after 26 August, which is 6 October.
        QCOMPARE(c.date(), QDate(2024, 10, 6));
        // The right button chooses nothing.
        QTest::mouseClick(&c, Qt::RightButton, Qt::NoModifier, dayCell(c, 2, 2));
        // The grid now starts on 30 September, so that cell is 16 October; a left click there
        // would have changed the date.
        QCOMPARE(c.date(), QDate(2024, 10, 6));
    }

    void bottomRowAndTodayButton()
    {
        Calendar c(nullptr, QDate(2021, 1, 3)); // ISO week 53 of 2020
        c.resize(280, 225);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // 3 January 2021 is a Sunday and still belongs to the last ISO week of 2020; week 1 starts
        // the day after.
        QCOMPARE(c.date().weekNumber(), 53);
        QTest::mouseClick(c.todayButton(), Qt::LeftButton);
        QCOMPARE(c.date(), QDate::currentDate());
        QCOMPARE(c.todayButton()->text(), QStringLiteral("Heute"));
        // The today button takes the middle third of the bottom row.
        QCOMPARE(c.todayButton()->geometry().left(), 280 / 3 + 1);
        QCOMPARE(c.todayButton()->geometry().bottom(), 224);
    }

    void monthMenu()
    {
        Calendar c(nullptr, QDate(2024, 1, 31));
        c.resize(280, 225);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QTest::mouseClick(c.monthButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // The pointer is tested first, as the popup may not exist before the click has been
        // handled.
        QTRY_VERIFY(c.monthPopup() && c.monthPopup()->isVisible());
        const auto buttons = c.monthPopup()->findChildren<P5::ButtonPopup *>();
        QCOMPARE(buttons.size(), 12);
        // findChildren lists the buttons in child order, so index 1 should be the second month;
        // the text check confirms it before the click.
        P5::ButtonPopup *february = buttons.at(1);
        QCOMPARE(february->text(), QStringLiteral("Feb."));
        QTest::mouseClick(february, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        // The menu shortens the day just as setMonth does: the 31st becomes the 29th.
        QCOMPARE(c.date(), QDate(2024, 2, 29));
        QTRY_VERIFY(!c.monthPopup()->isVisible());
    }

    void dialogConfirmsAndCancels()
    {
        // Starts from an invalid date, so that the cancelled dialog can be shown to leave it
        // alone.
        CalendarDialog::chosenDate = QDate();
        {
            CalendarDialog dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Kalender für Datumseingabe"));
            dialog.calendar()->setDate(QDate(2024, 4, 17));
            whenModal([](QWidget *w) {
                auto *d = qobject_cast<CalendarDialog *>(w);
                // Moves to the 18th before Escape, so there is a changed date that cancelling has
                // to drop.
                QTest::keyClick(d->calendar(), Qt::Key_Right);
                QTest::keyClick(d->calendar(), Qt::Key_Escape);
            });
            QCOMPARE(dialog.exec(), 0);
            QCOMPARE(CalendarDialog::chosenDate, QDate());
        }
        {
            CalendarDialog dialog;
            dialog.calendar()->setDate(QDate(2024, 4, 17));
            whenModal([](QWidget *w) {
                auto *d = qobject_cast<CalendarDialog *>(w);
                QTest::keyClick(d->calendar(), Qt::Key_Right);
                QTest::keyClick(d->calendar(), Qt::Key_Return);
            });
            // Return ends exec() with 1 and stores the date reached by the key, the 18th, not the
            // 17th set at the start.
            QCOMPARE(dialog.exec(), 1);
            QCOMPARE(CalendarDialog::chosenDate, QDate(2024, 4, 18));
        }
        {
            // A double click on a day confirms it; one into the bottom row confirms nothing.
            CalendarDialog dialog;
            dialog.calendar()->setDate(QDate(2024, 4, 17));
            whenModal([](QWidget *w) {
                auto *d = qobject_cast<CalendarDialog *>(w);
                Calendar *c = d->calendar();
                QTest::mouseDClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(5, c->height() - 3));
                // The dialog must still be open here, or the clicks below would have nothing to
                // confirm.
                QVERIFY(d->isVisible());
                // A real double click is a click followed by the double-click event.
                QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, dayCell(*c, 0, 0));
                // April 2024 starts on a Monday, so cell (0, 0) is 1 April itself. The first click
                // therefore stays in the month, and the cell still means the same day when the
                // double click arrives.
                QTest::mouseDClick(c, Qt::LeftButton, Qt::NoModifier, dayCell(*c, 0, 0));
            });
            QCOMPARE(dialog.exec(), 1);
            QCOMPARE(CalendarDialog::chosenDate, QDate(2024, 4, 1));
        }
    }
};

VESK_TEST(TestCalendar)
#include "tst_calendar.moc"
