// PCalendar: set-up of the calendar widget.
#include "pcalendar.h"

PCalendar::PCalendar(QWidget *parent, const QDate &date)
    : QCalendarWidget(parent)
{
    setLocale(QLocale(QLocale::German, QLocale::Switzerland));
    setFirstDayOfWeek(Qt::Monday);
    setGridVisible(true);
    // Leaves out the column of week numbers.
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setDate(date);
}

void PCalendar::setDate(const QDate &date)
{
    // The constructor's default argument is an invalid date, so a calendar made without one opens
    // on today.
    const QDate shown = date.isValid() ? date : QDate::currentDate();
    setSelectedDate(shown);
    setCurrentPage(shown.year(), shown.month());
    update();
}

#include "moc_pcalendar.cpp"
