// The one choice of the schema every validation of the transfer program checks a document
// against: the list's column, the check before sending, and the validator window.
#pragma once

#include <QString>

namespace P5 {
namespace ProgramSchema {

// The folder of the program's own schemas (set once at the start; "" for none).
void setFolder(const QString &folder);
QString folder();

// The program's own schema for the document: the one of the folder for its root element's
// namespace and the version its schema name carries (SchemaChoice::shippedSchema). A path the
// document names is never followed and a schema lying beside the document is never taken.
// "" when the program has none for it: the document then has no verdict.
QString forDocument(const QString &documentText);

} // namespace ProgramSchema
} // namespace P5
