// The SQL echo window: every statement a PSQLiteDatabase runs, while it is switched on.
#pragma once

class QPlainTextEdit;

// true: creates the top-level window "VESK SQLite SQL-Befehle" (600 x 400) when there is none,
// shows it and echoes every statement into it. false: empties, closes and forgets the window and
// stops the echo; nothing happens when there is no window.
void showSqlLog(bool on);

// The echo window, or nullptr while it is switched off.
QPlainTextEdit *sqlLogWindow();
