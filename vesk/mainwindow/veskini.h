// The program's settings file in the program folder.
#pragma once

#include "programfolder.h"

#include <QString>

inline QString veskIniPath()
{
    return programFolder() + QStringLiteral("vesk.ini");
}
