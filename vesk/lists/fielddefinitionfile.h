// The reader of field-definition files (one table column per line), shared by lists and forms.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Column numbers of a definition row that the lists read.
enum FieldDefinitionColumn {
    FieldDefName = 0,
    FieldDefKind = 6,
    FieldDefComboItems = 12
};

// The rows of a field-definition file, read as Latin-1: the whole file split at line feeds with
// empty lines dropped, the first line (a header) skipped, each further line split at tabs with
// empty fields kept; a line whose first field, stripped, begins with "#" is a comment. A carriage
// return before the line feed stays part of the last field. A missing file, an empty one or one
// with fewer than two lines gives no rows.
QList<QStringList> readFieldDefinitionFile(const QString &path);

// Field `column` of a definition row; "" when the row is shorter.
QString fieldDefinitionField(const QStringList &row, int column);
