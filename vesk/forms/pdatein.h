// PDateIn: the date field of date and birth-date lines, with date completion and its tip window;
// dateToText, the dd.MM.yyyy text of a date.
#pragma once

#include "plinein.h"

#include <QDate>

class PTip;

// "dd.MM.yyyy" built from the date's day, month and year; empty for an invalid date.
QString dateToText(const QDate &date);

// Takes digits and dots only and completes short entries to a full date when it loses the focus
// (a missing year or century from today, birth dates never in the future). Wrong or future dates
// are reported in a small tip window next to the field; the text stays for correction. The date
// value is the last valid date typed, completed, stepped or chosen; clearing leaves it.
// Created by forms only as PDateButtonIn.
class PDateIn : public PLineIn
{
    Q_OBJECT
public:
    explicit PDateIn(QWidget *parent = nullptr, const QString &name = QString());
    ~PDateIn() override;

    void setBirthDate(bool birthDate) { m_birthDate = birthDate; }
    bool isBirthDate() const { return m_birthDate; }

    QDate dateValue() const { return m_date; }
    void setDateValue(const QDate &date) { m_date = date; }
    // The internal entry: day, month, four-digit year without dots once complete.
    QString workText() const { return m_workText; }
    PTip *tipWindow() const { return m_tip; }

    // "dd.MM.yyyy" of the date (empty when invalid); sets the field's tool tip to the long German
    // form, e.g. "05. März 2008  (Mittwoch)".
    QString displayText(const QDate &date);
    using QLineEdit::displayText;

    // German weekday and month names from the platform's English or German names.
    static QString germanWeekday(const QDate &date);
    static QString germanMonth(const QDate &date);

    // The date that completion and H/T take as today; setToday() with a valid date fixes it
    // (for tests), an invalid date returns to the system date.
    static QDate today();
    static void setToday(const QDate &date);

public slots:
    // Completes and checks the typed date; runs whenever the field loses the focus.
    void controlDate();
    // Opens the calendar on the field's date.
    virtual void setInput();
    // Empties text and work text; the date value stays. Hides QLineEdit::clear.
    void clear();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showMessageTip(const QString &message);
    void placeTip();
    void setWorkTextDate();

    QDate m_date;
    QString m_workText;
    bool m_birthDate = false;
    PTip *m_tip;
};
