// P5::Calendar: the month calendar of the input forms; P5::CalendarDialog: it in a modal dialog.
#pragma once

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QPointer>

#include "popupwidget.h"
#include <QStringList>

namespace P5 {

class ButtonMove;
class ButtonPopup;
class ButtonRep;
class HBox;
class VBox;

// Paints itself: navigation buttons, the day names (weeks start on Monday), six week rows and a
// bottom row with the ISO week number, a "Heute" button and the chosen date. The shown month is
// always the month of the chosen date; month names are German whatever the system locale.
class Calendar : public QFrame
{
    Q_OBJECT
public:
    Calendar(QWidget *parent, const QDate &date);
    ~Calendar() override;

    QDate date() const { return m_selectedDate; }
    // The text of the month button: "Mai 2024" when it fits in 8 characters, else "Jun. 2024".
    static QString monthButtonText(const QDate &date);
    // The first day of the grid: the Monday on or before the first day of the date's month.
    static QDate gridStart(const QDate &date);
    ButtonPopup *monthButton() const { return m_monthButton; }
    ButtonMove *todayButton() const { return m_todayButton; }
    PopupWidget *monthPopup() const { return m_monthPopup; }

signals:
    void mouseClickClick();

public slots:
    // An invalid date chooses today.
    void setDate(const QDate &date);

private slots:
    void setMonth(int month);
    void setPopup(const QPoint &point);
    void setYminus();
    void setMminus();
    void setMplus();
    void setYplus();
    void setToday();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void changeDate(const QDate &date);
    QRect cellRect(int row, int column) const;

    QFont m_drawFont;
    QColor m_monthColour;
    QStringList m_dayNames;
    QStringList m_monthNames;
    QDate m_selectedDate;
    ButtonRep *m_yearForwardButton;
    ButtonRep *m_yearBackButton;
    ButtonRep *m_monthForwardButton;
    ButtonRep *m_monthBackButton;
    ButtonPopup *m_monthButton;
    ButtonMove *m_todayButton;
    QPointer<PopupWidget> m_monthPopup;
};

// A modal dialog around a calendar with "OK" and "Abbrechen". Confirming (OK, Return, a double
// click on a day) stores the calendar's date in chosenDate, shared by every dialog of the
// process, and ends with 1; cancelling (Abbrechen, Escape) ends with 0 and leaves chosenDate.
class CalendarDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CalendarDialog(QWidget *parent = nullptr);
    ~CalendarDialog() override;

    Calendar *calendar() const { return m_calendar; }
    static QDate chosenDate;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void check();
    void cancel();

private:
    Calendar *m_calendar;
    VBox *m_calendarBox;
    HBox *m_dialogButtonRow;
    ButtonMove *m_okButton;
    ButtonMove *m_cancelButton;
};

} // namespace P5
