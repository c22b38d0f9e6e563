// The SAX layer: walks QXmlStreamReader's tokens and calls the handler.
#include "xmlsax.h"

#include <QBuffer>
#include <QStack>
#include <QXmlStreamReader>

PXmlLocator::~PXmlLocator() = default;
PXmlHandler::~PXmlHandler() = default;

void PXmlHandler::setDocumentLocator(const PXmlLocator *locator)
{
    m_locator = locator;
}
bool PXmlHandler::startDocument() { return true; }
bool PXmlHandler::endDocument() { return true; }
bool PXmlHandler::startPrefixMapping(const QString &, const QString &) { return true; }
bool PXmlHandler::endPrefixMapping(const QString &) { return true; }
bool PXmlHandler::startElement(const QString &, const QString &, const QString &,
                               const PXmlAttributes &)
{
    return true;
}
bool PXmlHandler::endElement(const QString &, const QString &, const QString &) { return true; }
bool PXmlHandler::characters(const QString &) { return true; }
bool PXmlHandler::processingInstruction(const QString &, const QString &) { return true; }
bool PXmlHandler::xmlDeclaration(const QString &, const QString &, const QString &)
{
    return true;
}
bool PXmlHandler::documentType(const QString &)
{
    return true;
}
bool PXmlHandler::comment(const QString &)
{
    return true;
}
bool PXmlHandler::startCData()
{
    return true;
}
bool PXmlHandler::endCData()
{
    return true;
}
QString PXmlHandler::errorString() const { return QString(); }

namespace {

class StreamLocator : public PXmlLocator
{
public:
    explicit StreamLocator(const QXmlStreamReader &reader) : m_reader(reader) {}
    int lineNumber() const override { return int(m_reader.lineNumber()); }
    int columnNumber() const override { return int(m_reader.columnNumber()); }

private:
    const QXmlStreamReader &m_reader;
};

PXmlParseResult refusedByLimits(const XmlLimits::Finding &finding)
{
    PXmlParseResult result;
    result.message = finding.message;
    result.line = finding.line;
    result.column = finding.column;
    return result;
}

PXmlParseResult walkXmlTokens(QXmlStreamReader &reader, PXmlHandler &handler,
                              bool namespaceDeclarationsAsAttributes)
{
    PXmlParseResult result;
    // An entity that expands beyond this many characters is a parse error (nested entities).
    reader.setEntityExpansionLimit(4096);
    StreamLocator locator(reader);
    handler.setDocumentLocator(&locator);
    QStack<QStringList> prefixes;

    auto stop = [&]() {
        result.stoppedByHandler = true;
        result.line = int(reader.lineNumber());
        result.column = int(reader.columnNumber());
        handler.setDocumentLocator(nullptr);
        return result;
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (!handler.startDocument())
                return stop();
            if (!reader.documentVersion().isEmpty()
                && !handler.xmlDeclaration(
                    reader.documentVersion().toString(), reader.documentEncoding().toString(),
                    reader.isStandaloneDocument() ? QStringLiteral("yes") : QString()))
                return stop();
            break;
        case QXmlStreamReader::EndDocument:
            if (!handler.endDocument())
                return stop();
            break;
        case QXmlStreamReader::StartElement: {
            if (prefixes.size() >= kMaxXmlDepth) {
                reader.raiseError(XmlLimits::tooDeepText());
                break;
            }
            QStringList mapped;
            PXmlAttributes attrs;
            const auto declarations = reader.namespaceDeclarations();
            for (const auto &d : declarations) {
                const QString prefix = d.prefix().toString();
                mapped << prefix;
                if (!handler.startPrefixMapping(prefix, d.namespaceUri().toString()))
                    return stop();
                if (namespaceDeclarationsAsAttributes) {
                    PXmlAttribute a;
                    a.qName = prefix.isEmpty() ? QStringLiteral("xmlns")
                                               : QStringLiteral("xmlns:") + prefix;
                    a.localName = prefix.isEmpty() ? QStringLiteral("xmlns") : prefix;
                    a.value = d.namespaceUri().toString();
                    attrs << a;
                }
            }
            prefixes.push(mapped);
            const auto streamAttrs = reader.attributes();
            for (const auto &sa : streamAttrs) {
                PXmlAttribute a;
                a.qName = sa.qualifiedName().toString();
                a.localName = sa.name().toString();
                a.namespaceUri = sa.namespaceUri().toString();
                a.value = sa.value().toString();
                attrs << a;
            }
            if (!handler.startElement(reader.namespaceUri().toString(), reader.name().toString(),
                                      reader.qualifiedName().toString(), attrs))
                return stop();
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (!handler.endElement(reader.namespaceUri().toString(), reader.name().toString(),
                                    reader.qualifiedName().toString()))
                return stop();
            const QStringList mapped = prefixes.isEmpty() ? QStringList() : prefixes.pop();
            for (const QString &p : mapped)
                if (!handler.endPrefixMapping(p))
                    return stop();
            break;
        }
        case QXmlStreamReader::Characters:
            if (reader.isCDATA()) {
                if (!handler.startCData() || !handler.characters(reader.text().toString())
                    || !handler.endCData())
                    return stop();
            } else if (!handler.characters(reader.text().toString())) {
                return stop();
            }
            break;
        case QXmlStreamReader::Comment:
            if (!handler.comment(reader.text().toString()))
                return stop();
            break;
        case QXmlStreamReader::DTD:
            if (!handler.documentType(reader.text().toString()))
                return stop();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (!handler.processingInstruction(reader.processingInstructionTarget().toString(),
                                               reader.processingInstructionData().toString()))
                return stop();
            break;
        default:
            break;
        }
    }
    handler.setDocumentLocator(nullptr);
    if (reader.hasError()) {
        result.message = reader.errorString();
        result.line = int(reader.lineNumber());
        result.column = int(reader.columnNumber());
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

PXmlParseResult parseXml(QIODevice *device, PXmlHandler &handler,
                         bool namespaceDeclarationsAsAttributes, XmlLimits::Entities entities)
{
    // The parser reads the very bytes that were checked; a file beyond the size limit is not read
    // into memory at all.
    return parseXml(XmlLimits::readBytes(*device), handler, namespaceDeclarationsAsAttributes,
                    entities);
}

PXmlParseResult parseXmlText(const QString &text, PXmlHandler &handler,
                             bool namespaceDeclarationsAsAttributes)
{
    const XmlLimits::Finding finding = XmlLimits::checkText(text);
    if (!finding.ok())
        return refusedByLimits(finding);
    QXmlStreamReader reader(text);
    return walkXmlTokens(reader, handler, namespaceDeclarationsAsAttributes);
}

PXmlParseResult parseXml(const QByteArray &data, PXmlHandler &handler,
                         bool namespaceDeclarationsAsAttributes, XmlLimits::Entities entities)
{
    const XmlLimits::Finding finding = XmlLimits::checkBytes(data, entities);
    if (!finding.ok())
        return refusedByLimits(finding);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&buffer);
    return walkXmlTokens(reader, handler, namespaceDeclarationsAsAttributes);
}
