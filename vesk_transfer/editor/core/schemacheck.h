// The schema check of the XML validator window: the schema named in a document, the check of a
// text against an XSD file (libxml2, then Qt's XML Patterns for the message of a text it does not
// accept), and the result texts of the report.
#pragma once

#include <QString>

namespace P5 {

namespace SchemaCheckText {
extern const char *const schemaUnreadable; // "Schema Datei konnte nicht gelesen werden"
extern const char *const schemaInvalid;    // "Schema ist nicht valide. ..."
extern const char *const dataUnreadable;   // "XML-Daten konnten nicht gelesen werden."
}

// The schema file named in the text's xsi:schemaLocation: from the last space before the first
// ".xsd" (any case) to its end; empty without "xsi:schemaLocation" or ".xsd".
QString schemaFileName(const QString &text);
// The namespace of the same attribute: from 20 characters after "xsi:schemaLocation" to the next
// space; empty under the same conditions.
QString schemaNamespace(const QString &text);

// Checks the text against the schema file (included and imported schema files are found
// relative to it, in its folder only). A text libxml2 finds valid is valid; any other is checked
// with Qt's XML Patterns, which gives the message. The schema built at one check is kept for the next ones on the application's
// thread (the latest four files) as long as the schema file and every file it included or
// imported hold the same bytes; else it is built anew. The text is given to the parser in the
// encoding its XML declaration names. Returns "" when the text is valid, one of the texts above, or
// the error
// "<p><b>Fehler</b><br>Zeile: L, Zeichen: C" + description + "</p>" of the last message.
QString checkAgainstSchema(const QString &text, const QString &schemaFile);

} // namespace P5
