// PCalendar and PCalendarDialog: the date shown and the program-wide chosen date.
#include "pcalendar.h"
#include "pcalendardialog.h"
#include "testregistry.h"

#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The chosen date is one static value shared by all dialogs, so it outlives each test. Tests that
// check it first set it themselves, except the first one, which depends on running before the
// others.
class CalendarTest : public QObject
{
    Q_OBJECT

    static QTableView *dayTable(PCalendar *c) { return c->findChild<QTableView *>(); }

    // Where a day number sits in the calendar's day table (unique for days 13 to 22).
    static QPoint dayCell(PCalendar *c, int day)
    {
        QTableView *table = dayTable(c);
        QAbstractItemModel *model = table->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int col = 0; col < model->columnCount(); ++col) {
                const QModelIndex idx = model->index(r, col);
                // The grid also shows days of the neighbouring months, and the first match wins;
                // outside 13 to 22 that could be the wrong month's cell.
                if (model->data(idx).toInt() == day) {
                    const QRect rect = table->visualRect(idx);
                    // A hidden cell has no valid rectangle, so the search goes on past it.
                    if (rect.isValid())
                        return rect.center();
                }
            }
        }
        // A null point means not found; callers must check it before clicking.
        return QPoint();
    }

private slots:
    // Must stay the first test: QtTest runs the slots in order, and okStoresDate leaves a valid
    // date behind.
    void chosenDateStartsInvalid()
    {
        QVERIFY(!PCalendarDialog::chosenDate().isValid());
    }

    void setDateShowsDateOrToday()
    {
        PCalendar c(nullptr, QDate(2024, 2, 29));
        QCOMPARE(c.date(), QDate(2024, 2, 29));
        QCOMPARE(c.monthShown(), 2);
        // An invalid date falls back to today and does not keep the 29 February shown before.
        c.setDate(QDate());
        QCOMPARE(c.date(), QDate::currentDate());
        QCOMPARE(c.firstDayOfWeek(), Qt::Monday);
    }

    void okStoresDate()
    {
        PCalendarDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Kalender für Datumseingabe"));
        QVERIFY(d.isModal());
        QCOMPARE(d.calendar()->date(), QDate::currentDate());
        d.show();
        d.calendar()->setDate(QDate(2023, 7, 14));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QCOMPARE(d.result(), 1);
        QCOMPARE(PCalendarDialog::chosenDate(), QDate(2023, 7, 14));
    }

    void cancelAndEscapeKeepDate()
    {
        // A known date, unlike any set in the dialogs below, shows whether Cancel or Escape
        // changed it.
        PCalendarDialog::setChosenDate(QDate(2020, 1, 1));
        PCalendarDialog d;
        d.show();
        d.calendar()->setDate(QDate(2023, 8, 1));
        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        QCOMPARE(d.result(), 0);

        PCalendarDialog e;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.calendar()->setDate(QDate(2023, 9, 1));
        QTest::keyClick(&e, Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QCOMPARE(e.result(), 0);
        QCOMPARE(PCalendarDialog::chosenDate(), QDate(2020, 1, 1));
    }

    void returnAndDoubleClickAccept()
    {
        PCalendarDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.calendar()->setDate(QDate(2022, 3, 9));
        // Return is sent to the day table, where the key arrives in real use, and must still
        // accept the dialog.
        dayTable(d.calendar())->setFocus();
        QTest::keyClick(dayTable(d.calendar()), Qt::Key_Return);
        QCOMPARE(d.result(), 1);
        QCOMPARE(PCalendarDialog::chosenDate(), QDate(2022, 3, 9));

        PCalendarDialog e;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.calendar()->setDate(QDate(2022, 5, 1));
        const QPoint cell = dayCell(e.calendar(), 18);
        QVERIFY(!cell.isNull());
        // Cell rectangles are in the coordinates of the viewport, so the clicks have to go there
        // and not to the table.
        QWidget *vp = dayTable(e.calendar())->viewport();
        // A real double click starts with a single one. Together they must move the date from the
        // 1st to the 18th and accept.
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, cell);
        QCOMPARE(e.result(), 1);
        QCOMPARE(PCalendarDialog::chosenDate(), QDate(2022, 5, 18));
    }
};

VESK_TEST(CalendarTest)
#include "tst_calendar.moc"
