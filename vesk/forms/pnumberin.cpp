// PNumberIn: the digits-only key filter.
#include "pnumberin.h"

#include <QKeyEvent>

namespace {

bool isDigitKey(const QString &t)
{
    return t.size() == 1 && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9');
}

} // namespace

PNumberIn::PNumberIn(QWidget *parent, const QString &name)
    : PLineIn(parent, name)
{
}

void PNumberIn::keyPressEvent(QKeyEvent *event)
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

    const QString t = event->text();
    if (t == QLatin1String("+")) {
        bool ok = false;
        const qulonglong n = text().toULongLong(&ok);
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
    const bool digit = isDigitKey(t);
    if (digit && hasSelectedText())
        del();
    if (isReturn(event)) {
        emit pressedReturnKey();
        return;
    }
    if (m_maxTyped > 0 && text().size() >= m_maxTyped)
        return;
    if (digit)
        insertAtCursor(t);
}
