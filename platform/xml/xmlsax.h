// A small SAX layer over QXmlStreamReader: content handlers receive start and end of elements,
// prefix mappings, character data and processing instructions, and can stop the parse.
#pragma once

#include "xmllimits.h"

#include <QString>
#include <QVector>

class QIODevice;

struct PXmlAttribute {
    QString qName;
    QString localName;
    QString namespaceUri;
    QString value;
};
using PXmlAttributes = QVector<PXmlAttribute>;

// Where the parser stands (1-based line and column, after the token just reported).
class PXmlLocator
{
public:
    virtual ~PXmlLocator();
    virtual int lineNumber() const = 0;
    virtual int columnNumber() const = 0;
};

// Content handler: every operation answers true to go on, false to stop the parse.
class PXmlHandler
{
public:
    virtual ~PXmlHandler();
    virtual void setDocumentLocator(const PXmlLocator *locator);
    virtual bool startDocument();
    virtual bool endDocument();
    virtual bool startPrefixMapping(const QString &prefix, const QString &uri);
    virtual bool endPrefixMapping(const QString &prefix);
    virtual bool startElement(const QString &namespaceUri, const QString &localName,
                              const QString &qName, const PXmlAttributes &attributes);
    virtual bool endElement(const QString &namespaceUri, const QString &localName,
                            const QString &qName);
    virtual bool characters(const QString &text);
    virtual bool processingInstruction(const QString &target, const QString &data);
    // The XML declaration of the document, when it has one (before the root element).
    virtual bool xmlDeclaration(const QString &version, const QString &encoding,
                                const QString &standalone);
    // The document type declaration as written ("<!DOCTYPE ...>").
    virtual bool documentType(const QString &text);
    virtual bool comment(const QString &text);
    // A CDATA section: its text reaches characters() between the two calls.
    virtual bool startCData();
    virtual bool endCData();
    // The handler's report after it stopped the parse; empty when it has none.
    virtual QString errorString() const;

protected:
    const PXmlLocator *locator() const { return m_locator; }

private:
    const PXmlLocator *m_locator = nullptr;
};

constexpr int kMaxXmlDepth = XmlLimits::kMaxDepth;

struct PXmlParseResult {
    bool ok = false;             // the whole document was read
    bool stoppedByHandler = false;
    QString message;             // the parser's message on a syntax error
    int line = 0;
    int column = 0;
};

// Every entry point first holds the document to the limits of xmllimits.h: a document beyond them
// is not parsed, and the result carries the refusal as its message. Entity declarations are
// allowed only for the program's own schema files.
// With namespaceDeclarationsAsAttributes the declarations (xmlns:p="...") also reach
// startElement as attributes, before the element's own attributes.
PXmlParseResult parseXml(QIODevice *device, PXmlHandler &handler,
                         bool namespaceDeclarationsAsAttributes = false,
                         XmlLimits::Entities entities = XmlLimits::Entities::Refused);
PXmlParseResult parseXml(const QByteArray &data, PXmlHandler &handler,
                         bool namespaceDeclarationsAsAttributes = false,
                         XmlLimits::Entities entities = XmlLimits::Entities::Refused);
// A document already decoded (an editor's text): an encoding in its declaration is not applied.
PXmlParseResult parseXmlText(const QString &text, PXmlHandler &handler,
                             bool namespaceDeclarationsAsAttributes = false);
