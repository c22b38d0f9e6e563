// The keys with which a table-cell editor hands control back to its table.
#pragma once

#include <QObject>

class QEvent;
class QKeyEvent;

namespace CellEditorKeys {

enum Key { None, Escape, Down, Up, OnlyTab, OnlyReturn, ShiftTab };

// Which of the editor signals a key press stands for. Tab and Return count only without other
// modifiers (keypad Enter is Return); Shift+Tab arrives as Backtab.
Key classify(const QKeyEvent *event);

// The press of Tab or Shift+Tab that event is, or nullptr. The focus chain takes these before
// keyPressEvent, so the editors look for them in event().
QKeyEvent *tabPress(QEvent *event);

// Emits the editor's signal for key (pressedEscapeKey() ... pressedShiftTabKey()); false for None.
template <typename Editor>
bool emitLeavingSignal(Editor *editor, Key key)
{
    switch (key) {
    case Escape:
        emit editor->pressedEscapeKey();
        return true;
    case Down:
        emit editor->pressedDownKey();
        return true;
    case Up:
        emit editor->pressedUpKey();
        return true;
    case OnlyTab:
        emit editor->pressedOnlyTabKey();
        return true;
    case OnlyReturn:
        emit editor->pressedOnlyReturnKey();
        return true;
    case ShiftTab:
        emit editor->pressedShiftTabKey();
        return true;
    case None:
        break;
    }
    return false;
}

} // namespace CellEditorKeys
