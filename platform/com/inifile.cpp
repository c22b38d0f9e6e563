/*
 * Parses a settings file line by line into one hash keyed by "section/key", which the lookups then
 * read. A load replaces everything held before, so after a failed open the lookups find nothing.
 */
#include "inifile.h"

#include <QFile>
#include <QTextStream>

namespace Platform {

bool ComIniFile::load(const QString &path)
{
    m_values.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    in.setCodec("UTF-8");
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without "=" or with nothing before it is dropped; "a=b=c" splits at the first "="
        // into key "a" and value "b=c".
        if (eq <= 0)
            continue;
        m_values.insert(section + QLatin1Char('/') + line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return true;
}

QString ComIniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    return m_values.value(section + QLatin1Char('/') + key, fallback);
}

bool ComIniFile::contains(const QString &section, const QString &key) const
{
    return m_values.contains(section + QLatin1Char('/') + key);
}

} // namespace Platform
