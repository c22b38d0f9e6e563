// Z5::XmlSchemaCheck: validation of one document text against an XML schema file or resource.
#pragma once

#include "messagehandler.h"

#include <QByteArray>
#include <QString>

class QXmlSchema;
class QXmlSchemaValidator;

namespace Z5 {

// Keeps the last message (as MessageHandler does) and also the first error or fatal error.
class FirstErrorHandler : public MessageHandler
{
public:
    QString firstError;          // "Zeile L, Spalte C: text", plain text
    int firstLine = 0;
    int firstColumn = 0;
    void clearFirst() { firstError.clear(); firstLine = firstColumn = 0; }

protected:
    void handleMessage(QtMsgType type, const QString &description, const QUrl &identifier,
                       const QSourceLocation &sourceLocation) override;
};

// The schema of a file name is read and compiled once per process and kept (GUI thread only);
// a file that cannot be opened or does not compile is tried again at the next check.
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

    // The plain text of a diagnostic as Qt delivers it (HTML).
    static QString plainText(const QString &description);

private:
    QXmlSchema *m_schema = nullptr;
    QXmlSchemaValidator *m_validator = nullptr;
    FirstErrorHandler *m_handler = nullptr;
    QByteArray m_data;
    QString m_schemaError;
};

} // namespace Z5
