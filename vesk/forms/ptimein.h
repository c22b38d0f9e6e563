// PTimeIn: the time field of a form line (hh:mm typed as four digits).
#pragma once

#include "plinein.h"

// Builds the time from typed digits only, refusing hours above 23 and minutes above 59 as they
// are typed; an incomplete time is erased when controlTime() runs (Return, Enter, Tab).
class PTimeIn : public PLineIn
{
    Q_OBJECT
public:
    explicit PTimeIn(QWidget *parent = nullptr, const QString &name = QString());

    QString typedDigits() const { return m_digits; }
    // Sets a whole time "hh:mm" as if its four digits were typed.
    void setWholeTime(const QString &hhmm);

public slots:
    // A text that is not exactly five characters is erased.
    void controlTime();
    // Erases text and typed digits. Hides QLineEdit::clear.
    void clear();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showDigits();

    QString m_digits;
};
