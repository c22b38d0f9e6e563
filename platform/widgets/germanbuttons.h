// Qt's standard buttons ("Yes", "No", "Cancel", ...) in German in every program of the suite,
// whether Qt's own German translation is installed or not.
#pragma once

#include <QDialogButtonBox>
#include <QString>

class QApplication;
class QMessageBox;

namespace Platform {

// The German text of a standard button ("Ja", "Nein", "Abbrechen", ...); empty for NoButton.
QString germanButtonText(QDialogButtonBox::StandardButton button);

// Gives the standard buttons of the box their German texts where they still show Qt's English
// ones; a text the caller gave a button stays.
void germanButtons(QDialogButtonBox *box);
void germanButtons(QMessageBox *box);

// For main(), right after the application: loads Qt's German translation (qtbase_de) when it is
// installed, and gives the standard buttons of every message box and button box the program
// shows German texts (also those of a library, and without the translation).
void useGermanDialogs(QApplication &app);

} // namespace Platform
