// Files the tariff tool tests write and read back byte for byte, in the 8-bit code page
// (Windows-1252) of the tools' text files. Header only.
#pragma once

#include "platformnames.h"
#include "testsupport.h"

#include <QByteArray>
#include <QString>

inline bool writeAnsi(const QString &path, const QString &text)
{
    return TestSupport::writeFile(path, Platform::toAnsi(text));
}

inline QString readAnsi(const QString &path)
{
    return Platform::fromAnsi(TestSupport::readFile(path));
}
