// Saving a setting the user made: a failure is never silent.
#pragma once

#include <QString>

class PIniFile;

// ini.save(fileName); on failure the user is told (the file, the reason, that the setting holds
// only until the program ends). False when not saved.
bool saveSettingOrTell(PIniFile &ini, const QString &fileName = QString());
