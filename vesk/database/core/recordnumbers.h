// Record numbers kept in text or number columns (patient, case, invoice numbers): which texts are
// numbers, and the largest number stored, so that a new record gets the next free one.
#pragma once

#include <QString>
#include <QVariantList>

class PSQLiteDatabase;

namespace RecordNumbers {

// A record number: 1 to 18 decimal digits, blanks around them allowed ("007" is 7). Empty texts,
// signs, points and words ("Ende der Liste") are none.
bool isRecordNumber(const QString &text);

// The SQL condition that holds for the rows whose column is a record number as above.
// column must be a plain identifier (it becomes part of the statement).
QString numberCondition(const QString &column);

// The largest record number in table.column over the rows that also satisfy where (an SQL
// condition with "?" bound to params; empty for all rows); rows whose column is no number do not
// count. 0 when there is none; *ok false (and 0) when the statement failed.
qulonglong largest(PSQLiteDatabase &db, const QString &table, const QString &column,
                   const QString &where = QString(), const QVariantList &params = {},
                   bool *ok = nullptr);

} // namespace RecordNumbers
