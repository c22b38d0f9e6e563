// PTimeIn: the time typed digit by digit.
#include "ptimein.h"

#include <QKeyEvent>

// Collects the typed digits in m_digits and builds the shown text from them, so the user never
// types the colon. A digit is taken only while the result can still be a valid time, and
// controlTime() ends the entry.
PTimeIn::PTimeIn(QWidget *parent, const QString &name)
    : PLineIn(parent, name)
{
    // Text comes in through typing or the form's paste reader; a drop would set it unread.
    setAcceptDrops(false);
}

void PTimeIn::controlTime()
{
    if (text().size() != 5)
        setText(QString());
    // Cleared after a complete time too, so the next digit starts a new time instead of being
    // refused as a fifth.
    m_digits.clear();
}

void PTimeIn::setWholeTime(const QString &hhmm)
{
    m_digits = hhmm;
    m_digits.remove(QLatin1Char(':'));
    showDigits();
}

void PTimeIn::clear()
{
    QLineEdit::clear();
    m_digits.clear();
}

void PTimeIn::showDigits()
{
    switch (m_digits.size()) {
    case 0: setText(QString()); break;
    case 1: setText(m_digits); break;
    case 2: setText(m_digits + QLatin1Char(':')); break;
    default: setText(m_digits.left(2) + QLatin1Char(':') + m_digits.mid(2)); break;
    }
    end(false);
}

void PTimeIn::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    const int key = event->key();
    if (isReturn(event) || key == Qt::Key_Tab) {
        controlTime();
        return;
    }
    if (key == Qt::Key_Delete) {
        clear();
        return;
    }
    if (key == Qt::Key_Backspace) {
        m_digits.chop(1);
        showDigits();
        return;
    }
    const QString t = event->text();
    if (!isDigitText(t))
        return;
    const QChar d = t.at(0);
    bool accepted = false;
    // The number of digits so far selects the rule: after "2" the next digit may be at most 3, so
    // 23 passes and 24 does not.
    switch (m_digits.size()) {
    case 0: accepted = d <= QLatin1Char('2'); break;
    case 1: accepted = m_digits.at(0) != QLatin1Char('2') || d <= QLatin1Char('3'); break;
    case 2: accepted = d <= QLatin1Char('5'); break;
    case 3: accepted = true; break;
    default: break;
    }
    if (!accepted)
        return;
    m_digits += d;
    showDigits();
}

#include "moc_ptimein.cpp"
