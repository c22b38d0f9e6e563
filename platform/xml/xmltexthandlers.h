// Content handlers that turn a parsed XML document into text: PXmlFormatHandler rebuilds it as
// indented XML, PXmlTextHandler as an indented outline of names and values. Meant for a parse
// that reports namespace declarations as attributes (parseXml(..., true)).
#pragma once

#include "xmlsax.h"

class PXmlFormatHandler : public PXmlHandler
{
public:
    PXmlFormatHandler();
    void reset();
    QString firstPrefix() const { return m_firstPrefix; }
    QString output() const { return m_output; }
    QString strippedText() const { return m_output.trimmed(); }

    bool startPrefixMapping(const QString &prefix, const QString &uri) override;
    bool startElement(const QString &namespaceUri, const QString &localName, const QString &qName,
                      const PXmlAttributes &attributes) override;
    bool characters(const QString &text) override;
    bool endElement(const QString &namespaceUri, const QString &localName,
                    const QString &qName) override;
    bool processingInstruction(const QString &target, const QString &data) override;
    QString errorString() const override;

private:
    QString m_output;
    QString m_firstPrefix;
    int m_depth = 0;
    int m_attributeCount = 0;
};

class PXmlTextHandler : public PXmlHandler
{
public:
    PXmlTextHandler();
    void reset();
    QString text() const { return m_text; }

    bool startElement(const QString &namespaceUri, const QString &localName, const QString &qName,
                      const PXmlAttributes &attributes) override;
    bool characters(const QString &text) override;
    bool endElement(const QString &namespaceUri, const QString &localName,
                    const QString &qName) override;
    QString errorString() const override;

protected:
    QString m_text;
    int m_depth = 0;
    int m_attributeCount = 0;
};

// LF, CR and TAB become blanks, white space at both ends goes.
QString cleanXmlText(const QString &text);
// The text of a file parsed with the handler (namespace declarations as attributes); false when
// the file cannot be read. What the handler collected before a syntax error is kept.
bool parseXmlFile(const QString &fileName, PXmlHandler &handler);
