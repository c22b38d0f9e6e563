// The navigation keys that every line editor of the input forms reports the same way.
#pragma once

#include <Qt>

namespace P5 {

// Tab, Shift+Tab and the Ctrl+arrow keys as the widget's signals (Ctrl+Right and Ctrl+Left move
// like Tab and Shift+Tab). True when the key was one of them.
template <class Widget>
bool emitTabAndCtrlKeys(Widget *widget, int key, Qt::KeyboardModifiers mods)
{
    if (key == Qt::Key_Backtab && mods == Qt::ShiftModifier) {
        emit widget->pressedShiftTabKey();
        return true;
    }
    if (key == Qt::Key_Tab) {
        emit widget->pressedTabKey();
        return true;
    }
    if (mods != Qt::ControlModifier)
        return false;
    switch (key) {
    case Qt::Key_Up:
        emit widget->pressedCtrlUpKey();
        return true;
    case Qt::Key_Down:
        emit widget->pressedCtrlDownKey();
        return true;
    case Qt::Key_Right:
        emit widget->pressedTabKey();
        return true;
    case Qt::Key_Left:
        emit widget->pressedShiftTabKey();
        return true;
    default:
        return false;
    }
}

} // namespace P5
