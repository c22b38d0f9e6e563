// The folder that the open and save dialogs of the editor windows start in.
#pragma once

#include <QString>

namespace Platform {

// The user's "Desktop" folder below the home folder when it exists and is readable, otherwise
// the folder of the running program. A home path of 7 characters or fewer counts as "C:/Windows".
QString desktopStartFolder();

} // namespace Platform
