// The text of the connection file.
#pragma once

#include "practiceglobals.h"

#include <QString>

// The text db_con holds: driver, host, database file, user, password and port (decimal), one per
// line.
QString connectionFileText(const ConnectionSettings &settings);
// The settings read from that text; missing lines are empty, a port that is no number is 0.
ConnectionSettings connectionSettingsFromText(const QString &text);
