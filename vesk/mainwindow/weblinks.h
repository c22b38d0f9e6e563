// The web addresses the practice program opens in the browser, and the folder it shows.
#pragma once

#include <QString>

namespace WebLinks {

// The maker's home page, its online help, and a public site for browsing the TARMED catalogue.
QString homePage();
QString onlineHelp();
QString tarmedOnline();

// Hands the address to the desktop (Platform::Desktop); true when the desktop accepted it.
bool open(const QString &address);
// Shows the folder in the file manager, native separators; the outcome is the desktop's.
bool openFolder(const QString &folder);

} // namespace WebLinks
