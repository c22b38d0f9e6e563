// The plain settings files of the components' data folders: [section] and key=value lines.
#pragma once

#include <QHash>
#include <QString>

namespace Platform {

// Reads UTF-8 lines; keys are kept as written ("section/key"), values are trimmed and taken
// literally (no list or escape rules).
class ComIniFile
{
public:
    bool load(const QString &path);
    QString value(const QString &section, const QString &key, const QString &fallback = QString()) const;
    bool contains(const QString &section, const QString &key) const;

private:
    QHash<QString, QString> m_values;
};

} // namespace Platform
