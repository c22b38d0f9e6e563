// Reading the settings files of the program folder.
#include "settingsfiles.h"

#include "pinifile.h"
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

QStringList iniEntries(const QString &group, const QStringList &keys, const QStringList &defaults)
{
    QStringList values;
    for (int i = 0; i < keys.size(); ++i)
        values << defaults.value(i);
    const QString path = inFolder(QStringLiteral("vesk.ini"));
    if (!QFile::exists(path))
        return values;
    PIniFile ini(path);
    if (!ini.isLoaded())
        return values;
    ini.setGroup(group);
    for (int i = 0; i < keys.size(); ++i)
        values[i] = ini.readEntry(keys.at(i), values.at(i));
    return values;
}

QString iniEntry(const QString &group, const QString &key, const QString &defaultValue)
{
    return iniEntries(group, {key}, {defaultValue}).value(0);
}

bool writeIniEntries(const QString &group, const QStringList &keys, const QStringList &values)
{
    PIniFile ini(inFolder(QStringLiteral("vesk.ini")));
    if (!ini.isLoaded())
        return false;
    ini.setGroup(group);
    for (int i = 0; i < keys.size(); ++i)
        ini.writeEntry(keys.at(i), values.value(i));
    return ini.save();
}

} // namespace SettingsFiles
