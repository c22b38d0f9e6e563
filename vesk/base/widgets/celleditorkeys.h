// The keys with which a table-cell editor hands control back to its table.
#pragma once

class QKeyEvent;

namespace CellEditorKeys {

enum Key { None, Escape, Down, Up, OnlyTab, OnlyReturn, ShiftTab };

// Which of the editor signals a key press stands for. Tab and Return count only without other
// modifiers (keypad Enter is Return); Shift+Tab arrives as Backtab.
Key classify(const QKeyEvent *event);

} // namespace CellEditorKeys
