/*
 * Checks a document text against an XML schema with libxml2 and keeps the first error as text for
 * the user. The constructor stores the text as UTF-8 and fetches the schema, from the cache or by
 * compiling it; validate() then holds the bytes to the limits, parses them and validates the
 * resulting tree. Diagnostics from compiling, parsing and validating all pass through
 * structuredError() into the one handler, from which firstError() builds its answer.
 */
#include "xmlschemacheck.h"

#include "invoicexmlresources.h"
#include "xmllimits.h"
#include "xmlreadguard.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace Z5 {

namespace {

// Compiled schemas by file name; kept for the life of the process.
QHash<QString, xmlSchemaPtr> &schemaCache()
{
    static QHash<QString, xmlSchemaPtr> cache;
    return cache;
}

void structuredError(void *data, xmlErrorPtr error)
{
    if (!error)
        return;
    // Levels other than warning and fatal count as critical. The type is only a label here, so
    // QtFatalMsg does not end the program.
    const QtMsgType type = error->level == XML_ERR_WARNING ? QtWarningMsg
                           : error->level == XML_ERR_FATAL ? QtFatalMsg
                                                           : QtCriticalMsg;
    const QString text = XmlReadGuard::isEntityExpansionError(error->code)
                             ? XmlReadGuard::entityExpansionText()
                             : QString::fromUtf8(error->message).trimmed();
    static_cast<FirstErrorHandler *>(data)->take(type, text, error->line, error->int2);
}

} // namespace

void FirstErrorHandler::take(QtMsgType type, const QString &text, int line, int column)
{
    messageType = type;
    description = text;
    sourceLocation = QSourceLocation(QUrl(), line, column);
    if (firstError.isEmpty() && type != QtWarningMsg) {
        firstLine = line;
        firstColumn = column;
        firstError = QStringLiteral("Zeile %1, Spalte %2: %3").arg(line).arg(column).arg(text);
    }
}

XmlSchemaCheck::XmlSchemaCheck(const QString &xml, const QString &schemaFile)
    : m_handler(new FirstErrorHandler)
{
    initInvoiceXmlResources();
    xmlInitParser();
    XmlReadGuard::install(); // the schema is compiled from memory: nothing else is ever read
    setXml(xml);
    loadSchema(schemaFile);
}

XmlSchemaCheck::~XmlSchemaCheck()
{
    delete m_handler;
}

void XmlSchemaCheck::setXml(const QString &xml)
{
    m_data = xml.toUtf8();
}

void XmlSchemaCheck::loadSchema(const QString &schemaFile)
{
    m_schemaError.clear();
    // An unknown name yields a null pointer, which leads on to reading and compiling the file.
    m_schema = schemaCache().value(schemaFile);
    if (m_schema)
        return;
    QFile file(schemaFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << QStringLiteral("Kann .xsd nicht öffnen ") + QDir::toNativeSeparators(schemaFile)
                                    + QStringLiteral(": ") + file.errorString();
        m_schemaError = QStringLiteral("Kann .xsd nicht öffnen: ") + QDir::toNativeSeparators(schemaFile);
        return;
    }
    const QByteArray text = file.readAll();
    m_handler->clearFirst();
    // The parser context reads from the buffer of text without copying it, so text must live until
    // xmlSchemaParse() is done.
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(text.constData(), text.size());
    xmlSchemaPtr schema = nullptr;
    if (parser) {
        xmlSchemaSetParserStructuredErrors(parser, structuredError, m_handler);
        schema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
    }
    if (!schema) {
        qWarning().noquote() << QStringLiteral(".xsd ist nicht gültig: ") + m_handler->description
                                    << m_handler->sourceLocation.line() << m_handler->sourceLocation.column();
        m_schemaError = QStringLiteral(".xsd ist nicht gültig: ") + m_handler->description;
        return;
    }
    schemaCache().insert(schemaFile, schema);
    m_schema = schema;
}

bool XmlSchemaCheck::validate()
{
    m_handler->clearFirst();
    if (!m_schema)
        return false;
    // The bytes the parser would read, held to the limits before it expands or collects anything.
    const XmlLimits::Finding finding = XmlLimits::checkBytes(m_data);
    if (!finding.ok()) {
        // Reported through the handler, so that firstError() words a broken limit like any other
        // error.
        m_handler->take(QtCriticalMsg, finding.message, finding.line, finding.column);
        return false;
    }
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(static_cast<xmlSchemaPtr>(m_schema));
    if (!context)
        return false;
    xmlSchemaSetValidStructuredErrors(context, structuredError, m_handler);
    bool valid = false;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (parser) {
        // Parse errors go to this global handler, validation errors to the one set on the context.
        // It is reset right after parsing, so that no pointer to m_handler stays behind in
        // libxml2.
        xmlSetStructuredErrorFunc(m_handler, structuredError);
        xmlDocPtr doc = xmlCtxtReadMemory(parser, m_data.constData(), m_data.size(), "invoice.xml", nullptr,
                                          XML_PARSE_NONET);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        if (doc) {
            // Zero means valid; a positive result is an error code, a negative one an internal
            // failure. A text that is not well-formed gives no doc and stays invalid.
            valid = xmlSchemaValidateDoc(context, doc) == 0;
            xmlFreeDoc(doc);
        }
        xmlFreeParserCtxt(parser);
    }
    xmlSchemaFreeValidCtxt(context);
    return valid;
}

QString XmlSchemaCheck::firstError() const
{
    if (!m_schemaError.isEmpty())
        return m_schemaError;
    if (!m_handler->firstError.isEmpty())
        return m_handler->firstError;
    // Without a recorded error, the handler's last message is given in the same form.
    return QStringLiteral("Zeile %1, Spalte %2: %3")
        .arg(m_handler->sourceLocation.line())
        .arg(m_handler->sourceLocation.column())
        .arg(m_handler->description);
}

} // namespace Z5
