// P5::XML_FormatParser: turns a well-formed XML document into indented text.
#pragma once

#include "xmlsax.h"

namespace P5 {

// A content handler for parseXml() with namespace declarations as attributes. Each element
// starts a line of its own (one tab per level), each attribute stands on a line of its own below
// its element's name, and an element without child elements is closed on the line where its
// content ends. Text and attribute values are written as they are (escaped where XML needs it):
// the white space inside a value is part of the data and is kept; only white space between tags
// is dropped. Comments, processing instructions and the document type do not appear.
class XML_FormatParser : public PXmlHandler
{
public:
    XML_FormatParser();

    void reset();
    // The first non-empty namespace prefix declared in the document.
    QString firstPrefix() const { return m_prefix; }
    // The formatted text without white space at its ends.
    QString result() const { return m_output.trimmed(); }

    bool startPrefixMapping(const QString &prefix, const QString &uri) override;
    bool startElement(const QString &namespaceUri, const QString &localName, const QString &qName,
                      const PXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceUri, const QString &localName,
                    const QString &qName) override;
    bool characters(const QString &text) override;

    static QString escapeText(const QString &text);
    static QString escapeAttribute(const QString &value);

private:
    void flushText(bool keepWhitespace);

    QString m_output;
    QString m_prefix;
    QString m_pending; // text since the last tag
    int m_depth = 0;
    int m_attributeCount = 0;
    bool m_lastWasStart = false;
};

// Formats an XML text: the part before the root element (XML declaration, comments, document
// type), trimmed, on its own line(s), then the formatted document. Empty when the text is no
// well-formed XML (ok, when given, tells which).
QString formatXmlText(const QString &text, bool *ok = nullptr);

// The position of the root element's start tag in the text, -1 when there is none.
int rootElementPosition(const QString &text);

} // namespace P5
