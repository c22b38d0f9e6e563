// PIniFile: the settings file class of the practice program.
#include "pinifile.h"

#include "platformnames.h"
#include "savefile.h"

#include <QFile>

PIniFile::PIniFile(const QString &fileName)
    : m_fileName(fileName)
{
    if (!QFile::exists(m_fileName)) {
        QFile f(m_fileName);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    m_loaded = load();
}

PIniFile::~PIniFile()
{
    if (m_modified)
        save();
}

bool PIniFile::load()
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString content = Platform::fromAnsi(f.readAll());
    if (f.error() != QFileDevice::NoError)
        return false;

    QString group;
    bool inGroup = false;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed();
            inGroup = true;
            m_groups[group];
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        m_groups[group].insert(key, line.mid(eq + 1).trimmed());
    }
    return true;
}

bool PIniFile::isLoaded() const
{
    return m_loaded;
}

QString PIniFile::fileName() const
{
    return m_fileName;
}

void PIniFile::setGroup(const QString &group)
{
    m_group = group;
    m_hasGroup = true;
    m_groups[group];
}

QString PIniFile::readEntry(const QString &key, const QString &defaultValue) const
{
    if (!m_hasGroup)
        return defaultValue;
    const auto group = m_groups.constFind(m_group);
    if (group == m_groups.constEnd())
        return defaultValue;
    const auto it = group->constFind(key);
    return it == group->constEnd() ? defaultValue : it.value();
}

bool PIniFile::readBoolEntry(const QString &key, bool defaultValue) const
{
    const QString value = readEntry(key, QString());
    if (value.isEmpty())
        return defaultValue;
    bool ok = false;
    const long long number = value.toLongLong(&ok, 10);
    return ok && number != 0;
}

int PIniFile::readNumEntry(const QString &key, int defaultValue) const
{
    const QString value = readEntry(key, QString());
    if (value.isEmpty())
        return defaultValue;
    return value.toInt(nullptr, 10);
}

QStringList PIniFile::readListEntry(const QString &key, QChar separator) const
{
    return readEntry(key, QString()).split(separator, Qt::SkipEmptyParts);
}

void PIniFile::writeEntry(const QString &key, const QString &value)
{
    if (!m_hasGroup)
        return;
    // Writing back what is already there leaves the file untouched on save().
    QMap<QString, QString> &group = m_groups[m_group];
    const auto it = group.constFind(key);
    if (it != group.constEnd() && *it == value)
        return;
    group.insert(key, value);
    m_modified = true;
}

void PIniFile::writeEntry(const QString &key, const char *value)
{
    writeEntry(key, QString::fromLatin1(value));
}

void PIniFile::writeEntry(const QString &key, bool value)
{
    writeEntry(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void PIniFile::writeEntry(const QString &key, const QStringList &values, QChar separator)
{
    QString joined;
    for (const QString &item : values)
        joined += item + separator;
    writeEntry(key, joined);
}

bool PIniFile::save(const QString &fileName)
{
    if (!fileName.isEmpty())
        m_fileName = fileName;
    else if (!m_modified)
        return true;

    QString text;
    bool first = true;
    for (auto group = m_groups.constBegin(); group != m_groups.constEnd(); ++group) {
        if (!first)
            text += QLatin1String("\r\n");
        first = false;
        text += QLatin1Char('[') + group.key() + QLatin1String("]\r\n");
        for (auto it = group->constBegin(); it != group->constEnd(); ++it)
            text += it.key() + QLatin1String(" = ") + it.value() + QLatin1String("\r\n");
    }

    if (!writeWholeFile(m_fileName, Platform::toAnsi(text)))
        return false;
    m_modified = false;
    return true;
}
