// The connection file db_con as the connection dialog writes it, and the driver choice it offers.
#pragma once

#include <QString>
#include <QStringList>

namespace ConnectionFile {

// The drivers the dialog offers, by display name: "SQLite" alone while the program type
// VESK_DEFAULT is on, else all seven ("SQLite", "Firebird", "ODBC", "PostgresSQL", "MySQL",
// "Oracle", "TDS").
QStringList driverChoices(bool defaultType);
// The combo item of a stored driver name ("QPSQL7" -> 3); 0 for an unknown name and always 0
// while only "SQLite" is offered.
int driverChoiceIndex(const QString &storedName, bool defaultType);
// The stored name of a chosen display name ("Firebird" -> "QIBASE"); "MySQL", "Oracle" and "TDS"
// keep their display name while VESK_DEFAULT is on. Surrounding blanks are dropped first.
QString storedDriverName(const QString &displayName, bool defaultType);

// Writes connectionSettings into db_con of the program folder, encrypted under loginPassword,
// replacing the file as a whole. False when it cannot be written: db_con then holds what it held
// before, also when the write failed after its content landed (it is put back). True when db_con
// holds the new settings, also when that could not be undone after such a failure.
bool write();

} // namespace ConnectionFile
