// Schema validation of XML files with the validating SAX parser of Xerces-C.
#pragma once

#include <QString>

// The HTML entries of the validation that is running; emptied by every run. Process-wide: two
// validations must never overlap (GUI thread only).
extern QString xmlErrorText;

// The external schema location for a validation: the namespace, one blank and the schema path
// with every blank written as "%20".
QString schemaLocationString(const QString &namespaceUri, const QString &schemaPath);

// Validates the file (absolute, or relative to the working folder) against the schema named by
// the location string (may be empty: the file's own schema location is used). Returns "" when
// the parser reported no error; otherwise the error entries "<p><b>Fehler</b><br>Zeile: L,
// Zeichen: C<br>message</p>" (warnings and fatal errors in their own form), or the text of a
// parser exception.
QString validateXmlWithSchema(const QString &xmlFile, const QString &schemaLocation);
