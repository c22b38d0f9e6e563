// The TARMED list choice of the service window tests.
#pragma once

#include "mainsettings.h"

#include <QString>

// Chooses the TARMED lists of 01.01.2018 for the lifetime of the object and puts the previous
// choice back afterwards.
struct TarmedChoice
{
    TarmedListSettings saved = tarmedListSettings;
    TarmedChoice()
    {
        tarmedListSettings = TarmedListSettings();
        tarmedListSettings.dateFolder = QStringLiteral("20180101/");
    }
    ~TarmedChoice() { tarmedListSettings = saved; }
};
