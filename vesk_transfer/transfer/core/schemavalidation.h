// Validation of XML files against their schema on libxml2. One validator per thread: it keeps the
// schemas it compiled (by path and modification time) and shares nothing with other validators,
// so two lists validate at the same time without a lock.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace P5 {

class SchemaValidator
{
public:
    enum Result {
        Valid,          // "1"
        Invalid,        // "0"
        SchemaUnusable, // the schema file cannot be read or is not a valid schema: no verdict
        XmlUnreadable,  // the XML file cannot be opened
    };

    SchemaValidator();
    ~SchemaValidator();
    SchemaValidator(const SchemaValidator &) = delete;
    SchemaValidator &operator=(const SchemaValidator &) = delete;

    // Includes and imports of the schema resolve against the schema file's folder and are read
    // from there only; the document reads no DTD, entity or URL.
    Result validate(const QString &xmlFile, const QString &schemaFile);
    // Why the last validate refused the file before validating it (German), or "".
    QString message() const { return m_message; }
    // The stamp of the bytes the last validate judged (stampOf's form; "" when none was read):
    // a verdict holds only while the file still has it.
    QString lastStamp() const { return m_stamp; }
    // Size, modification time and SHA-256 digest of the file as it is now, as one text; "" when
    // it cannot be read.
    static QString stampOf(const QString &xmlFile);

    // Whether the schema file can be read and compiled (kept for later validations).
    bool schemaUsable(const QString &schemaFile) { return schemaFor(schemaFile) != nullptr; }

    // "1", "0" or "" for the result.
    static QString resultText(Result result);

    // Prepares the library once; call on the GUI thread before the first validating thread runs.
    static void initialise();

private:
    struct Entry {
        void *schema = nullptr; // xmlSchemaPtr
        QDateTime modified;
        qint64 size = -1;
    };
    void *schemaFor(const QString &schemaFile);
    QHash<QString, Entry> m_schemas;
    QString m_message;
    QString m_stamp;
};

} // namespace P5
