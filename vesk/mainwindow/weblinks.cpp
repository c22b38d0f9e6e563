// WebLinks: the fixed addresses and their hand-over to the desktop.
#include "weblinks.h"

#include "desktop.h"

#include <QDir>

namespace WebLinks {

QString homePage()
{
    return QStringLiteral("https://www.vesk.ch/");
}

QString onlineHelp()
{
    return QStringLiteral("https://www.vesk.ch/hilfe/");
}

QString tarmedOnline()
{
    return QStringLiteral("https://www.tarmed-browser.ch/");
}

bool open(const QString &address)
{
    return Platform::Desktop::instance().openUrl(address);
}

bool openFolder(const QString &folder)
{
    return Platform::Desktop::instance().openFolder(QDir::toNativeSeparators(folder));
}

} // namespace WebLinks
