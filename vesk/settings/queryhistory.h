// The statements typed into the SQL console, kept in sqlqueries.txt of the program folder.
#pragma once

#include <QString>
#include <QStringList>

namespace QueryHistory {

// The most statements sqlqueries.txt keeps.
constexpr int kMaxSaved = 20;

// sqlqueries.txt (records of LF + statement, newest first) as a history ordered oldest first,
// each statement without surrounding blanks (a CR of a CR LF file included), blank lines
// dropped; empty for a missing file or one without a line feed. A file an editor saved as UTF-8
// (valid UTF-8 beyond ASCII, or with its mark) is read as UTF-8.
QStringList read();
// The history (oldest first) as sqlqueries.txt holds it: the newest kMaxSaved entries, newest
// first, each preceded by LF. Entries with a character outside the 8-bit code page are left out
// (they would come back with "?").
QByteArray fileText(const QStringList &history);
// Writes fileText(history) as the whole file, atomically; false when it cannot be written, the
// old file then whole and *error (when given) naming the file and the reason.
[[nodiscard]] bool write(const QStringList &history, QString *error = nullptr);
// Whether an entry, without its surrounding blanks, equals the statement.
bool contains(const QStringList &history, const QString &statement);

} // namespace QueryHistory
