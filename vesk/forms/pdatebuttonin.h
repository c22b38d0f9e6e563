// PDateButtonIn: the date field with its calendar button inside the field.
#pragma once

#include "pdatein.h"

class QPushButton;

// The button "Datum vom Kalender holen" opens the calendar; it hides itself when the field is too
// narrow to show a full date beside it.
class PDateButtonIn : public PDateIn
{
    Q_OBJECT
public:
    explicit PDateButtonIn(QWidget *parent = nullptr, const QString &name = QString());

    QPushButton *calendarButton() const { return m_button; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_button;
};
