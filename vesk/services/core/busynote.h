// The busy note of the main window's status line as the service window's dialogs use it: input
// errors are shown there and the dialog opens again. The main window installs the hooks; without
// them the notes are left out (tests install recorders).
#pragma once

#include <QString>

#include <functional>

namespace BusyNote {

using ShowHook = std::function<void(const QString &text, bool animate)>;
using ClearHook = std::function<void()>;

void setHooks(ShowHook show, ClearHook clear);
// A non-empty text shown (animated or standing), the empty text hides the note.
void show(const QString &text, bool animate = false);
// "Bereit", the note hidden, a wait cursor lifted.
void clear();

} // namespace BusyNote
