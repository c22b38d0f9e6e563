// PNumberIn: the digits-only key filter.
#include "pnumberin.h"

#include <QKeyEvent>

// Handles a key press in a fixed order: handleCursorKey() has first refusal, "+" and "-" step the
// number, Return becomes a signal, and only then may a digit or a kept decimal mark go in.
// Anything else is dropped.
PNumberIn::PNumberIn(QWidget *parent, const QString &name)
    : PLineIn(parent, name)
{
    // Text comes in through typing or the form's paste reader; a drop would set it unread.
    setAcceptDrops(false);
}

void PNumberIn::keyPressEvent(QKeyEvent *event)
{
    if (handleCursorKey(event))
        return;

    const QString t = event->text();
    if (t == QLatin1String("+")) {
        bool ok = false;
        const qulonglong n = text().toULongLong(&ok);
        // An empty field counts as 0 and steps to 1; a text that is no whole number, such as
        // "1.5", stays as it is.
        if (!ok && !text().isEmpty())
            return;
        const QString next = QString::number(n + 1);
        if (m_maxTyped == 0 || next.size() <= m_maxTyped)
            setText(next);
        return;
    }
    if (t == QLatin1String("-")) {
        bool ok = false;
        const qulonglong n = text().toULongLong(&ok);
        if (ok && n > 0)
            setText(QString::number(n - 1));
        return;
    }
    const bool digit = isDigitText(t);
    if (digit && hasSelectedText())
        del();
    if (isReturn(event)) {
        emit pressedReturnKey();
        return;
    }
    const bool mark = m_keepDecimalMark && (t == QLatin1String(",") || t == QLatin1String("."));
    if (mark && hasSelectedText())
        del();
    // Selected text is already deleted here, so typing over it works in a full field.
    if (m_maxTyped > 0 && text().size() >= m_maxTyped)
        return;
    if (digit)
        insertAtCursor(t);
    else if (mark && !text().contains(QLatin1Char('.')))
        insertAtCursor(QStringLiteral("."));
}

#include "moc_pnumberin.cpp"
