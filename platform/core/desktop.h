// The desktop's "open" and "print" actions for files, web addresses and folders.
#pragma once

#include <QString>

namespace Platform {

// Hands a file, a web address or a folder to the desktop. The calls are synchronous, like the
// shell's execute operation they stand in for: true when the desktop accepted the request.
// One process-wide instance; tests install a FakeDesktop with setInstance().
class Desktop
{
public:
    virtual ~Desktop() = default;

    // verb "" and "open" open the file with its associated program, "print" prints it; any other
    // verb opens. The path is passed on as it stands (one argument, no shell).
    virtual bool openDocument(const QString &path, const QString &verb = QString()) = 0;
    // A web address as text, passed on without percent-encoding (not a QUrl).
    virtual bool openUrl(const QString &rawUrl) = 0;
    // Shows the folder in the file manager.
    virtual bool openFolder(const QString &folder) = 0;

    // The installed instance, or the CommandDesktop when none is installed.
    static Desktop &instance();
    // Not owned; nullptr restores the CommandDesktop.
    static void setInstance(Desktop *desktop);
};

} // namespace Platform
