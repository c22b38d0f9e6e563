// PPriceIn: the price key filter and the decimals rule.
#include "ppricein.h"

#include "messagewindow.h"

#include <QKeyEvent>
#include <QLocale>

PPriceIn::PPriceIn(QWidget *parent, const QString &name)
    : PLineIn(parent, name)
{
    // Text comes in through typing or the form's paste reader; a drop would set it unread.
    setAcceptDrops(false);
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
    if (handleCursorKey(event))
        return;

    if (isReturn(event)) {
        emit pressedReturnKey();
        return;
    }
    // The decimal comma of a Swiss keyboard is the point: "1,5" is one and a half, not 15.
    const QString t = event->text() == QLatin1String(",") ? QStringLiteral(".") : event->text();
    const bool point = t == QLatin1String(".");
    const bool digit = isDigitText(t);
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
    // The integer part keeps room for the point and two decimals; a digit more is refused with
    // a word, so that an amount is never taken shorter than typed without the user seeing it.
    if (m_maxTyped > 0 && digit
        && ((dot >= 0 && c < p && p > m_maxTyped - 3) || (dot < 0 && length >= m_maxTyped - 3))) {
        MessageWindow::notice(QStringLiteral(" Höchstens %1 Stellen vor dem Punkt! ").arg(m_maxTyped - 3),
                              3000);
        return;
    }
    if (digit || point)
        insertAtCursor(t);
}

#include "moc_ppricein.cpp"
