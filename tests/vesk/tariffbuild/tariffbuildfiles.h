// Files the tariff tool tests write and read back byte for byte. Header only.
#pragma once

#include "testsupport.h"

#include <QByteArray>
#include <QString>

inline bool writeLatin1(const QString &path, const QString &text)
{
    return TestSupport::writeFile(path, text.toLatin1());
}

inline QString readLatin1(const QString &path)
{
    return QString::fromLatin1(TestSupport::readFile(path));
}
