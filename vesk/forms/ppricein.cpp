// PPriceIn: the price key filter and the decimals rule.
#include "ppricein.h"

#include <QKeyEvent>
#include <QLocale>

PPriceIn::PPriceIn(QWidget *parent, const QString &name)
    : PLineIn(parent, name)
{
}

void PPriceIn::setDecimals(int decimals)
{
    if (decimals < 0)
        m_decimals = -1;
    else if (decimals < 2)
        m_decimals = 2;
    else
        m_decimals = decimals;
}

void PPriceIn::controlPrice()
{
    if (text().isEmpty())
        return;
    const double value = text().toDouble();
    setText(QString::number(value, 'f',
                            m_decimals < 0 ? int(QLocale::FloatingPointShortest) : m_decimals));
}

void PPriceIn::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool moveKey = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home
        || key == Qt::Key_End;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ShiftModifier && moveKey) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    switch (key) {
    case Qt::Key_Left: cursorBackward(false); return;
    case Qt::Key_Right: cursorForward(false); return;
    case Qt::Key_Home: home(false); return;
    case Qt::Key_End: end(false); return;
    case Qt::Key_Delete: del(); return;
    case Qt::Key_Backspace: backspace(); return;
    default: break;
    }

    if (isReturn(event)) {
        emit pressedReturnKey();
        return;
    }
    const QString t = event->text();
    const bool point = t == QLatin1String(".");
    const bool digit = t.size() == 1 && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9');
    if ((digit || point) && hasSelectedText())
        del();
    const QString current = text();
    const int dot = current.indexOf(QLatin1Char('.'));
    if (point && dot >= 0)
        return;
    if (m_maxTyped > 0 && current.size() >= m_maxTyped)
        return;

    const int p = dot + 1; // behind the ".", 0 without one
    const int length = current.size();
    const int c = cursorPosition();
    if (m_decimals > 0 && dot >= 0 && c >= p && length - p >= m_decimals)
        return;
    // The integer part keeps room for the point and two decimals.
    if (m_maxTyped > 0 && dot >= 0 && c < p && p > m_maxTyped - 3)
        return;
    if (m_maxTyped > 0 && dot < 0 && !point && length >= m_maxTyped - 3)
        return;
    if (digit || point)
        insertAtCursor(t);
}
