// PCalendarDialog: the modal dialog "Kalender für Datumseingabe" and the chosen date it keeps.
#pragma once

#include <QDate>
#include <QDialog>

class PCalendar;
class QPushButton;

// A PCalendar starting at today with "OK" and "Abbrechen". A double click on a day, "OK" or
// Return store the date as the program-wide chosen date and end with Accepted (1); "Abbrechen"
// ends with 0 and Escape closes the dialog. Every calendar dialog shares that one chosen date.
class PCalendarDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PCalendarDialog(QWidget *parent = nullptr);

    PCalendar *calendar() const { return m_calendar; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Invalid until a first date was chosen in any calendar dialog.
    static QDate chosenDate();
    static void setChosenDate(const QDate &date);

public slots:
    void accept() override;

private:
    PCalendar *m_calendar;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
