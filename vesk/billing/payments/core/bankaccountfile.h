// The file "pkonto": the bank's three address lines, the account number, the layout code and the
// bank's customer identification number of the payment slip, one a line.
#pragma once

#include <QStringList>

namespace BankAccountFile {

// The six lines of programFolder() + "pkonto" as they stand (not stripped); empty lines fill up
// to six, lines after the sixth are dropped. Six empty lines when the file is missing or
// unreadable.
QStringList read();
// Writes the six lines joined by line feeds, in the local 8-bit encoding, replacing the file in
// one step; false when it could not be written (the old file then stays as it was, *error names
// the file and the reason).
[[nodiscard]] bool write(const QStringList &lines, QString *error = nullptr);

} // namespace BankAccountFile
