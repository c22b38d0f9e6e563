// PLineEdit: key signals and the typing limit.
#include "plineedit.h"

#include "celleditorkeys.h"

#include <QKeyEvent>

PLineEdit::PLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void PLineEdit::setMaxLength(int n)
{
    m_maxTyped = qMax(0, n);
}

bool PLineEdit::acceptsCharacter(QChar) const
{
    return true;
}

bool PLineEdit::handleLeavingKey(QKeyEvent *event)
{
    switch (CellEditorKeys::classify(event)) {
    case CellEditorKeys::Escape:
        emit pressedEscapeKey();
        break;
    case CellEditorKeys::Down:
        emit pressedDownKey();
        break;
    case CellEditorKeys::Up:
        emit pressedUpKey();
        break;
    case CellEditorKeys::OnlyTab:
        emit pressedOnlyTabKey();
        break;
    case CellEditorKeys::OnlyReturn:
        emit pressedOnlyReturnKey();
        return false; // returnPressed()/editingFinished() of the line edit still come
    case CellEditorKeys::ShiftTab:
        emit pressedShiftTabKey();
        break;
    case CellEditorKeys::None:
        return false;
    }
    event->accept();
    return true;
}

bool PLineEdit::event(QEvent *e)
{
    // Tab and Shift+Tab never reach keyPressEvent: the focus chain takes them first.
    if (e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (handleLeavingKey(key))
                return true;
        }
    }
    return QLineEdit::event(e);
}

void PLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (handleLeavingKey(event))
        return;
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (printable) {
        for (const QChar c : typed) {
            if (!acceptsCharacter(c)) {
                event->accept();
                return;
            }
        }
        if (m_maxTyped > 0) {
            const int after = text().size() - selectedText().size() + typed.size();
            if (after > m_maxTyped) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void PLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit lostFocus();
}
