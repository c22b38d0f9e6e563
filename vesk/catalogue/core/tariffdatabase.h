// Opening the tariff databases below the program folder (tariffs.db and the TarMed catalogues).
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace TariffDatabase {

// The tariff database of the program folder: metatariffs, own tariffs, medicaments, lists.
inline const QString kTariffs = QStringLiteral("tariffs/tariffs.db");

// Opens programFolder() + relativeFile in db; false (no message) when the file is missing or does
// not open. A missing file is never created by the open.
bool open(PSQLiteDatabase &db, const QString &relativeFile = kTariffs);

} // namespace TariffDatabase
