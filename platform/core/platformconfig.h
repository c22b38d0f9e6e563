// Configuration of the platform layer: platform.ini in the program folder, each key overridable
// by an environment variable. The programs only read it; vesk.ini never holds platform keys.
#pragma once

#include <QString>

namespace Platform {

// The folder platform.ini is looked up in. vesk sets its program folder at start-up; until then,
// and in the other programs, the executable's folder is used, then its parent folder.
void setConfigFolder(const QString &folder);
QString configFolder();

// The value of [section] key: the environment variable when it is set, else platform.ini,
// else the default. envVar may be null for keys without an override. A key with a built-in
// value (builtInSetting) never resolves to an empty text: it gives the built-in value instead.
QString setting(const QString &section, const QString &key, const char *envVar,
                const QString &defaultValue = QString());
int settingInt(const QString &section, const QString &key, const char *envVar, int defaultValue);

// The built-in value of a key the programs cannot work without, the same as the shipped
// platform.ini holds ([Login] DefaultPassword); a null string for every other key.
QString builtInSetting(const QString &section, const QString &key);

// Forget what was read from platform.ini (tests write a new file between cases).
void reloadConfig();

} // namespace Platform
