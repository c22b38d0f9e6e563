// Key classification shared by the table-cell editors.
#include "celleditorkeys.h"

#include <QKeyEvent>

namespace CellEditorKeys {

Key classify(const QKeyEvent *event)
{
    // Keypad Enter carries KeypadModifier; without masking it, the comparison with NoModifier
    // below would fail.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    // Escape, Down and Up count with modifiers too: Ctrl+Down is still Down, while Ctrl+Tab gives
    // None.
    case Qt::Key_Escape:
        return Escape;
    case Qt::Key_Down:
        return Down;
    case Qt::Key_Up:
        return Up;
    case Qt::Key_Tab:
        if (mods == Qt::NoModifier)
            return OnlyTab;
        return mods == Qt::ShiftModifier ? ShiftTab : None;
    case Qt::Key_Backtab:
        return ShiftTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return mods == Qt::NoModifier ? OnlyReturn : None;
    default:
        return None;
    }
}

QKeyEvent *tabPress(QEvent *event)
{
    // The cast below needs this check; key releases are left out as well.
    if (event->type() != QEvent::KeyPress)
        return nullptr;
    auto *key = static_cast<QKeyEvent *>(event);
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ? key : nullptr;
}

} // namespace CellEditorKeys
