// Description of one column of a table or of a statement's result.
#pragma once

#include <QString>

namespace P5 {

// Nine texts, all empty when the record is made. The Firebird driver fills every field from its
// catalogue; the SQLite 3 driver fills only name and type; the SQLite 2 driver never makes one.
struct ColumnInfo {
    QString name;
    QString type;          // "SMALLINT", "INTEGER", "VARCHAR", ... or "NUMERIC"/"DECIMAL"
    QString numericKind;   // "NUMERIC", "DECIMAL" or empty
    QString length;        // character types only
    QString scale;         // digits without a minus sign
    QString precision;     // NUMERIC/DECIMAL only
    QString notNull;       // "not null" or empty
    QString domain;
    QString defaultSource;
};

} // namespace P5
