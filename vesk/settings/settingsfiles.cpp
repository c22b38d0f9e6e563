// Reading the settings files of the program folder.
#include "settingsfiles.h"

#include "platformnames.h"
#include "programfolder.h"

#include <QFile>

namespace SettingsFiles {

QString inFolder(const QString &name)
{
    return programFolder() + name;
}

QString readText(const QString &name, bool *opened)
{
    QFile file(inFolder(name));
    const bool ok = file.open(QIODevice::ReadOnly);
    if (opened)
        *opened = ok;
    return ok ? Platform::fromAnsi(file.readAll()) : QString();
}

QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

QString lineAt(const QStringList &lines, int i)
{
    return i < lines.size() ? lines.at(i) : QString();
}

} // namespace SettingsFiles
