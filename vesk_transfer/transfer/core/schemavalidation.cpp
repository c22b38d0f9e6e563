#include "schemavalidation.h"

#include "programschema.h"
#include "sentrecord.h"
#include "xmlfilerow.h"
#include "xmllimits.h"
#include "xmlreadguard.h"

#include <QFile>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace P5 {

namespace {

// Messages of the validation are not collected.
void quietStructured(void *, xmlErrorPtr) {}
void quietGeneric(void *, const char *, ...) {}

} // namespace

SchemaValidator::SchemaValidator()
{
    initialise();
}

SchemaValidator::~SchemaValidator()
{
    for (const Entry &entry : qAsConst(m_schemas))
        if (entry.schema)
            xmlSchemaFree(static_cast<xmlSchemaPtr>(entry.schema));
}

void SchemaValidator::initialise()
{
    static const bool done = [] {
        xmlInitParser();
        XmlReadGuard::install();
        return true;
    }();
    Q_UNUSED(done);
}

QString SchemaValidator::resultText(Result result)
{
    switch (result) {
    case Valid: return QStringLiteral("1");
    case Invalid: return QStringLiteral("0");
    default: return QString();
    }
}

void *SchemaValidator::schemaFor(const QString &schemaFile)
{
    const QFileInfo info(schemaFile);
    const FileIdentity current = FileIdentity::of(schemaFile);
    auto it = m_schemas.find(schemaFile);
    if (it != m_schemas.end()) {
        if (it->schema && current.isValid() && it->file == current)
            return it->schema;
        if (it->schema)
            xmlSchemaFree(static_cast<xmlSchemaPtr>(it->schema));
        m_schemas.erase(it);
    }
    QFile file(schemaFile);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    file.close();

    xmlSetGenericErrorFunc(nullptr, quietGeneric);
    xmlSetStructuredErrorFunc(nullptr, quietStructured);
    // Parsed from the read bytes with the file's own location as base for includes and imports,
    // which are read from the schema's folder only.
    const XmlReadGuard::SchemaFolder folder(info.absolutePath());
    const QByteArray base = QFile::encodeName(info.absoluteFilePath());
    xmlDocPtr schemaDoc = xmlReadMemory(bytes.constData(), bytes.size(), base.constData(), nullptr,
                                        XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    if (!schemaDoc)
        return nullptr;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(schemaDoc);
    xmlSchemaPtr schema = nullptr;
    if (parser) {
        xmlSchemaSetParserStructuredErrors(parser, quietStructured, nullptr);
        schema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
    }
    xmlFreeDoc(schemaDoc);
    if (!schema)
        return nullptr;
    Entry entry;
    entry.schema = schema;
    entry.file = current;
    m_schemas.insert(schemaFile, entry);
    return schema;
}

namespace {

// Size and modification time as QFileInfo gives them, and the digest of the bytes.
QString stampText(const FileIdentity &file, const QByteArray &bytes)
{
    return QString::number(file.sizeOrZero()) + QLatin1Char(':')
           + QString::number(file.modifiedMs()) + QLatin1Char(':') + SentRecord::digestOf(bytes);
}

} // namespace

QString SchemaValidator::stampOf(const QString &xmlFile)
{
    const FileIdentity before = FileIdentity::of(xmlFile);
    QFile file(xmlFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return stampText(before, file.readAll());
}

SchemaValidator::Result SchemaValidator::validate(const QString &xmlFile)
{
    m_message.clear();
    m_schema.clear();
    m_stamp.clear();
    // Size and time before the bytes: a change while they are read leaves a stamp that no
    // longer matches, so the file is validated again before it is sent.
    const FileIdentity before = FileIdentity::of(xmlFile);
    QFile file(xmlFile);
    if (!file.open(QIODevice::ReadOnly))
        return XmlUnreadable;
    const QByteArray bytes = XmlLimits::readBytes(file); // a larger file is refused unread
    file.close();
    const Result result = validateBytes(bytes, xmlFile);
    m_stamp = stampText(before, bytes);
    return result;
}

SchemaValidator::Result SchemaValidator::validateBytes(const QByteArray &bytes, const QString &xmlFile)
{
    m_message.clear();
    m_schema.clear();
    m_stamp.clear();
    // A document beyond the limits is invalid before anything reads it further.
    const XmlLimits::Finding finding = XmlLimits::checkBytes(bytes);
    if (!finding.ok()) {
        m_message = finding.message;
        return Invalid;
    }
    xmlSetGenericErrorFunc(nullptr, quietGeneric);
    xmlSetStructuredErrorFunc(nullptr, quietStructured);
    const QByteArray base = QFile::encodeName(QFileInfo(xmlFile).absoluteFilePath());
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return Invalid;
    xmlDocPtr doc
        = xmlCtxtReadMemory(parser, bytes.constData(), bytes.size(), base.constData(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    const xmlError *error = xmlCtxtGetLastError(parser);
    if (error && XmlReadGuard::isEntityExpansionError(error->code))
        m_message = XmlReadGuard::entityExpansionText();
    xmlFreeParserCtxt(parser);
    // A text that is no XML document is not valid, whatever schema it would have.
    if (!doc)
        return Invalid;
    // The schema is chosen for these bytes, never for a text read before or after them.
    m_schema = ProgramSchema::forDocument(TransferRow::decodeText(bytes));
    auto *schema = m_schema.isEmpty() ? nullptr : static_cast<xmlSchemaPtr>(schemaFor(m_schema));
    if (!schema) {
        xmlFreeDoc(doc);
        return SchemaUnusable;
    }
    Result result = Invalid;
    if (xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema)) {
        xmlSchemaSetValidStructuredErrors(context, quietStructured, nullptr);
        result = xmlSchemaValidateDoc(context, doc) == 0 ? Valid : Invalid;
        xmlSchemaFreeValidCtxt(context);
    }
    xmlFreeDoc(doc);
    return result;
}

} // namespace P5
