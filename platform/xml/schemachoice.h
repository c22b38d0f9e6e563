// The choice of the schema a document is validated against, shared by the validator windows of
// the practice and the transfer programs.
#pragma once

#include <QString>

namespace SchemaChoice {

// The schema file of the given folder (the program's own schemas) for the document text: the
// schema its root element's xsi:schemaLocation names for the root's namespace, by its bare file
// name (a path in the document is never followed), when that file is in the folder and declares
// the root element in that namespace. A document naming another file, or none, gets the one
// schema of the folder that declares its root element in its namespace, unless the name it
// gives carries a version ("…_450.xsd"): a version the folder lacks has no schema here.
// Empty when the folder has no such schema (or several), or the text has no root element.
QString shippedSchema(const QString &documentText, const QString &schemaFolder);

} // namespace SchemaChoice
