// The bytes of a file a target wrote or had written, for the targets that compare what was saved.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace Fuzz {

// The whole file; empty when it cannot be read.
inline QByteArray fileContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace Fuzz
