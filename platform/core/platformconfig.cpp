#include "platformconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

namespace Platform {

namespace {

struct ConfigState {
    QMutex mutex;
    QString folder;
    bool loaded = false;
    QHash<QString, QString> values; // "section/key" -> value
};

// Keys without which a program cannot work, with the value the shipped platform.ini holds: a
// program folder without platform.ini (the fallback folder of vesk) or a platform.ini without
// the key still works. The login needs the default password to write the first password file.
struct BuiltIn {
    const char *section;
    const char *key;
    const char *value;
};

const BuiltIn kBuiltIns[] = {
    {"Login", "DefaultPassword", "tramolix"},
};

ConfigState &state()
{
    static ConfigState s;
    return s;
}

QString defaultFolder()
{
    if (!QCoreApplication::instance())
        return QDir::currentPath();
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(exeDir + QStringLiteral("/platform.ini")))
        return exeDir;
    const QString parent = QFileInfo(exeDir).absolutePath();
    if (QFileInfo::exists(parent + QStringLiteral("/platform.ini")))
        return parent;
    return exeDir;
}

// Same format as the other settings files: "[section]" lines, "key = value" split at the first
// equals sign with both sides stripped. Read as Latin-1 like every settings file.
void load(ConfigState &s)
{
    s.values.clear();
    s.loaded = true;
    const QString folder = s.folder.isEmpty() ? defaultFolder() : s.folder;
    QFile f(QDir(folder).filePath(QStringLiteral("platform.ini")));
    if (!f.open(QIODevice::ReadOnly))
        return;
    QString section;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        s.values.insert(section + QLatin1Char('/') + line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
}

} // namespace

void setConfigFolder(const QString &folder)
{
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    s.folder = folder;
    s.loaded = false;
}

QString configFolder()
{
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.folder.isEmpty() ? defaultFolder() : s.folder;
}

void reloadConfig()
{
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    s.loaded = false;
}

QString builtInSetting(const QString &section, const QString &key)
{
    for (const BuiltIn &b : kBuiltIns) {
        if (section == QLatin1String(b.section) && key == QLatin1String(b.key))
            return QString::fromLatin1(b.value);
    }
    return QString();
}

namespace {

QString configuredValue(const QString &section, const QString &key, const char *envVar,
                        const QString &defaultValue)
{
    if (envVar && qEnvironmentVariableIsSet(envVar))
        return qEnvironmentVariable(envVar);
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.loaded)
        load(s);
    const auto it = s.values.constFind(section + QLatin1Char('/') + key);
    return it == s.values.constEnd() ? defaultValue : it.value();
}

} // namespace

QString setting(const QString &section, const QString &key, const char *envVar,
                const QString &defaultValue)
{
    const QString value = configuredValue(section, key, envVar, defaultValue);
    if (!value.trimmed().isEmpty())
        return value;
    const QString builtIn = builtInSetting(section, key);
    return builtIn.isNull() ? value : builtIn;
}

int settingInt(const QString &section, const QString &key, const char *envVar, int defaultValue)
{
    bool ok = false;
    const int v = setting(section, key, envVar).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

} // namespace Platform
