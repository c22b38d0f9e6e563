// How the input forms tell the user about a problem: one P5::Message box.
#pragma once

#include <QString>

namespace P5 {

// Shows a box with one "OK" button that deletes itself when closed. The text uses the tags of
// P5::Message ("<warn><title:Speichern>..."); it is also written to the debug output.
void showFormMessage(const QString &taggedText);

} // namespace P5
