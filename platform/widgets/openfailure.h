// Opening files and folders on the desktop, with the critical box the system shows on failure.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace Platform {

// A failure box as it would be shown: critical icon, one button.
struct OpenFailureBox {
    QWidget *parent = nullptr;
    QString title;
    QString text;
    QString button;
};

using OpenFailureSink = std::function<void(const OpenFailureBox &)>;

// Installs the sink that shows failure boxes and returns the one it replaces; an empty sink
// restores the modal QMessageBox. Tests install a recorder, so no box blocks them.
OpenFailureSink setOpenFailureSink(OpenFailureSink sink);

// Opens the file through Desktop::instance() with the verb ("" means "open"; "print" prints).
// On failure: with showMessage, one level of the override cursor is taken back and the box
// "Öffnen:" / "Die Datei:\n<path>\nkonnte nicht geöffnet werden." / "OK" is shown without parent;
// then, with removeOnFailure, the file is deleted. The path is shown with native separators.
// Returns whether the desktop accepted the request.
bool openFileWithVerb(const QString &path, const QString &verb, bool removeOnFailure,
                      bool showMessage);

// The box above for a failure the caller detected itself, parented to the active window.
void reportOpenFailure(const QString &path);

// Shows the folder in the file manager; on failure takes back one override-cursor level and
// shows "Öffnen:" / "Der Ordner:\n<path>\nkonnte nicht geöffnet werden." / "OK" without parent.
bool openFolderWithMessage(const QString &folder);

} // namespace Platform
