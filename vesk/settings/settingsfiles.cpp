// Reading the settings files of the program folder.
#include "settingsfiles.h"
#include "textimport.h"

#include "messagesink.h"
#include "pinifile.h"
#include "platformnames.h"
#include "programfolder.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <functional>

namespace {

void reportIniNotStored(const QString &reason)
{
    Messages::Notice notice;
    notice.text = reason + QStringLiteral("\n\n Die Einstellung wurde nicht gespeichert. ");
    notice.caption = QStringLiteral("Fehler");
    notice.ms = 4000;
    Messages::show(notice);
}

} // namespace

namespace SettingsFiles {

QString inFolder(const QString &name)
{
    return programFolder() + name;
}

QString readText(const QString &name, bool *opened)
{
    QFile file(inFolder(name));
    bool ok = file.open(QIODevice::ReadOnly);
    QByteArray bytes;
    if (ok) {
        bytes = file.readAll();
        // A read error (EIO) half-way is no shorter file: the file counts as unreadable.
        ok = file.error() == QFileDevice::NoError;
    }
    if (opened)
        *opened = ok;
    return ok ? decodeSettingsText(bytes) : QString();
}

QString decodeSettingsText(const QByteArray &bytes)
{
    // The program writes these files 8-bit; one saved by an editor may be UTF-8 (with or without
    // its mark). Read as 8-bit, "Rückforderungsbeleg" would become "RÃ¼ckforderungsbeleg" and be
    // printed and stored so.
    return TextImport::decodeEightBitFile(bytes);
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
    return writeIniEntriesInGroups({group}, keys, values);
}

namespace {

// The file is 8-bit: a character the code page lacks would come back as "?".
bool valuesFitTheFile(const QStringList &values)
{
    for (const QString &value : values) {
        const QString problem = Platform::nonAnsiMessage(value);
        if (!problem.isEmpty()) {
            reportIniNotStored(QLatin1Char(' ') + problem + QLatin1Char(' '));
            return false;
        }
    }
    return true;
}

// Writes into the groups of vesk.ini the keys `write` picks (all when it is empty) and saves
// once: the whole file is replaced at once or not at all.
bool writeKeys(const QStringList &groups, const QStringList &keys, const QStringList &values,
               const std::function<bool(PIniFile &, int)> &write)
{
    PIniFile ini(inFolder(QStringLiteral("vesk.ini")));
    bool ok = ini.isLoaded();
    if (ok) {
        for (const QString &group : groups) {
            ini.setGroup(group);
            for (int i = 0; i < keys.size(); ++i) {
                if (!write || write(ini, i))
                    ini.writeEntry(keys.at(i), values.value(i));
            }
        }
        ok = ini.save();
    }
    if (!ok) {
        // A refused value (a line break in it) is named; otherwise the file could not be written.
        const QString reason = ini.errorString().contains(QStringLiteral("Zeilenumbruch"))
                                   ? QLatin1Char(' ') + ini.errorString() + QLatin1Char(' ')
                                   : QStringLiteral(" Die Datei 'vesk.ini' kann nicht geschrieben werden. ");
        reportIniNotStored(reason);
    }
    return ok;
}

} // namespace

bool writeIniEntriesInGroups(const QStringList &groups, const QStringList &keys,
                             const QStringList &values)
{
    return valuesFitTheFile(values) && writeKeys(groups, keys, values, nullptr);
}

bool writeChangedIniEntries(const QString &group, const QStringList &keys, const QStringList &shown,
                            const QStringList &values)
{
    return writeChangedIniEntriesInGroups({group}, keys, shown, values);
}

bool writeChangedIniEntriesInGroups(const QStringList &groups, const QStringList &keys,
                                    const QStringList &shown, const QStringList &values)
{
    if (!valuesFitTheFile(values))
        return false;
    // Read again under the save's lock: a key another workstation stored while the dialog was
    // open keeps its value unless the user changed it here.
    const QString absent = QStringLiteral("\x01");
    return writeKeys(groups, keys, values, [&](PIniFile &ini, int i) {
        return values.value(i) != shown.value(i) || ini.readEntry(keys.at(i), absent) == absent;
    });
}

bool writeChangedIniUnit(const QString &group, const QStringList &keys, const QStringList &shown,
                         const QStringList &values)
{
    if (!valuesFitTheFile(values))
        return false;
    bool changed = false;
    for (int i = 0; i < keys.size(); ++i)
        changed = changed || values.value(i) != shown.value(i);
    const QString absent = QStringLiteral("\x01");
    return writeKeys({group}, keys, values, [&](PIniFile &ini, int i) {
        return changed || ini.readEntry(keys.at(i), absent) == absent;
    });
}

} // namespace SettingsFiles
