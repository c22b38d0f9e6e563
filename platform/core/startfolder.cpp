// The start folder of the editor windows' file dialogs.
#include "startfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Platform {

QString desktopStartFolder()
{
    // This is the answer unless the desktop check below succeeds; it needs an existing
    // QCoreApplication object.
    QString folder = QCoreApplication::applicationDirPath();
    QString home = QDir::homePath();
    if (home.size() < 8)
        home = QStringLiteral("C:/Windows");
    // One trailing separator goes, so that "/home/user/" gives "/home/user/Desktop" and not a path
    // with a doubled slash.
    if (home.size() > 1 && (home.endsWith(QLatin1Char('/')) || home.endsWith(QLatin1Char('\\'))))
        home.chop(1);
    QString desktop = QDir::toNativeSeparators(home + QStringLiteral("/Desktop"));
    desktop.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo desk(desktop);
    if (desk.exists() && desk.isDir() && desk.isReadable())
        folder = desktop;
    return folder;
}

} // namespace Platform
