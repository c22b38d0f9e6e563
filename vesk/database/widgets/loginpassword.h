// Switching the practice program to a new login password, and the text of the connection file.
#pragma once

#include "practiceglobals.h"

#include <QString>

// The text db_con holds: driver, host, database file, user, password and port (decimal), one per
// line.
QString connectionFileText(const ConnectionSettings &settings);
// The settings read from that text; missing lines are empty, a port that is no number is 0.
ConnectionSettings connectionSettingsFromText(const QString &text);

// Completes a password change that dialogAlterPassword accepted: backauto and db_con of the
// program folder are decrypted under loginPassword and written again under newPassword; db_con's
// content also becomes connectionSettings. Then newPassword becomes loginPassword and newPassword
// is emptied. A missing file is skipped; a db_con that cannot be written keeps its old
// encryption. Does nothing and returns false while newPassword is empty. Shows no message.
bool changeLoginPassword();
