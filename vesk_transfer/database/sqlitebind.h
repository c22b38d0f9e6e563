// Binding of values to the "?" placeholders of a prepared SQLite statement.
#pragma once

#include <QString>
#include <QVariantList>

struct sqlite3_stmt;

namespace P5 {

// Binds values in order: a null QVariant as NULL, integers as 64-bit integers, floating numbers
// as doubles, a QByteArray as a blob, anything else as text in UTF-8 or ISO 8859-1. Returns the
// SQLite result code of the first failing bind, or SQLITE_OK.
int bindSqliteValues(sqlite3_stmt *statement, const QVariantList &values, bool utf8);

} // namespace P5
