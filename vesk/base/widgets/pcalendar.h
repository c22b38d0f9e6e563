// PCalendar: the month calendar of date entry.
#pragma once

#include <QCalendarWidget>
#include <QDate>

// A month calendar (weeks start on Monday, German day names). Double click or Return on a day
// emits activated(QDate) as every calendar widget does.
class PCalendar : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit PCalendar(QWidget *parent = nullptr, const QDate &date = QDate());

    QDate date() const { return selectedDate(); }

public slots:
    // Shows the date, or today when it is invalid.
    void setDate(const QDate &date);
};
