// Z5::XmlSchemaCheck: validation of one document text against an XML schema file or resource.
#pragma once

#include "messagehandler.h"

#include <QByteArray>
#include <QString>

namespace Z5 {

// Keeps the last message (as MessageHandler does) and also the first error.
class FirstErrorHandler : public MessageHandler
{
public:
    QString firstError; // "Zeile L, Spalte C: text", plain text
    int firstLine = 0;
    int firstColumn = 0;
    void clearFirst()
    {
        firstError.clear();
        firstLine = firstColumn = 0;
    }
    // One diagnostic of the schema machinery.
    void take(QtMsgType type, const QString &description, int line, int column);
};

// The check runs on libxml2, the library of the reference validator xmllint, so that checking
// a written file costs about what xmllint needs for it. The schema of a file name is read and
// compiled once per process and kept (GUI thread only); a file that cannot be opened or does
// not compile is tried again at the next check.
class XmlSchemaCheck
{
public:
    XmlSchemaCheck(const QString &xml, const QString &schemaFile);
    ~XmlSchemaCheck();

    XmlSchemaCheck(const XmlSchemaCheck &) = delete;
    XmlSchemaCheck &operator=(const XmlSchemaCheck &) = delete;

    void setXml(const QString &xml);
    void loadSchema(const QString &schemaFile);
    // True when the document is valid against the loaded schema; false without a usable schema.
    bool validate();

    FirstErrorHandler *handler() const { return m_handler; }
    // The first error of the last validate(), or why there was no schema to validate against.
    QString firstError() const;

private:
    void *m_schema = nullptr; // the compiled schema (owned by the process-wide cache)
    FirstErrorHandler *m_handler = nullptr;
    QByteArray m_data;
    QString m_schemaError;
};

} // namespace Z5
