// The main road's step "full backup of the program folder, restored".
#pragma once

#include <QString>

// Writes a full backup of the program folder with the password "Main-Road-2026" into
// outFolder/backup/, restores it into outFolder/restored/ and compares every table of the
// restored practice database with the original. Empty when all went well, else what failed.
QString runBackupStep(const QString &programFolder, const QString &outFolder);
