// Validation of XML files on libxml2 against the program's own schema for each document
// (ProgramSchema), the one validation of the transfer lists and of sending. One validator per
// thread: it keeps the schemas it compiled (by path, while the file stays the same) and shares nothing
// with other validators, so two lists validate at the same time without a lock.
#pragma once

#include "fileidentity.h"

#include <QHash>
#include <QString>

namespace P5 {

class SchemaValidator
{
public:
    enum Result {
        Valid,          // "1"
        Invalid,        // "0"
        SchemaUnusable, // the program has no schema for the document, or it cannot be read or
                        // compiled: no verdict
        XmlUnreadable,  // the XML file cannot be opened
    };

    SchemaValidator();
    ~SchemaValidator();
    SchemaValidator(const SchemaValidator &) = delete;
    SchemaValidator &operator=(const SchemaValidator &) = delete;

    // Validates the file against the program's own schema for the namespace and version of the
    // very bytes judged. Includes and imports of the schema resolve against the schema file's
    // folder and are read from there only; the document reads no DTD, entity or URL.
    Result validate(const QString &xmlFile);
    // The same for bytes already read (those a sending hands over); xmlFile is where they are from.
    Result validateBytes(const QByteArray &bytes, const QString &xmlFile);
    // Why the last validate refused the file before validating it (German), or "".
    QString message() const { return m_message; }
    // The schema the last validate chose for the document ("" when the program has none).
    QString lastSchema() const { return m_schema; }
    // The stamp of the bytes the last validate judged (stampOf's form; "" when none was read):
    // a verdict holds only while the file still has it.
    QString lastStamp() const { return m_stamp; }
    // Size, modification time and SHA-256 digest of the file as it is now, as one text; "" when
    // it cannot be read.
    static QString stampOf(const QString &xmlFile);

    // "1", "0" or "" for the result.
    static QString resultText(Result result);

    // Prepares the library once; call on the GUI thread before the first validating thread runs.
    static void initialise();

private:
    struct Entry {
        void *schema = nullptr; // xmlSchemaPtr
        FileIdentity file;      // as the schema file was when it was compiled
    };
    void *schemaFor(const QString &schemaFile);
    QHash<QString, Entry> m_schemas;
    QString m_message;
    QString m_schema;
    QString m_stamp;
};

} // namespace P5
