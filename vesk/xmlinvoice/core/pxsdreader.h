// PXSDReader: reads an XML Schema file into the schema node tree for the XML writer.
#pragma once

#include "pxsdschema.h"
#include "xmlsax.h"

#include <QStack>
#include <QStringList>

#include <memory>

// Understands the part of XML Schema that the invoice request schemas use (elements, named and
// anonymous types, sequences, choices, attributes, simple content, extensions, restriction
// facets; annotations are skipped) and rejects the rest with a report naming the element and the
// open elements. The schema element names must be written without a prefix.
class PXSDReader : public PXmlHandler
{
public:
    enum TagType {
        PTNothing, PTAll, PTAnnotation, PTAny, PTAnyAttribute, PTAppInfo, PTAttribute,
        PTAttributeGroup, PTChoice, PTComplexContent, PTComplexType, PTDocumentation, PTElement,
        PTExtension, PTField, PTGroup, PTImport, PTInclude, PTKey, PTKeyref, PTList, PTNotation,
        PTRedefine, PTRestriction, PTSchema, PTSelector, PTSequence, PTSimpleContent,
        PTSimpleType, PTUnion, PTUnique
    };
    static QString tagTypeName(int kind);

    PXSDReader();
    ~PXSDReader() override;

    // Reads the file (a relative name from the current folder) into a fresh schema. A file
    // already read without error under the same name is kept and not read again. Callers judge
    // the outcome by errorString(): empty when the schema was read completely.
    bool parseFile(const QString &fileName);
    // The schema of the last parse; owned by the reader, valid until the next parse.
    PXSDSchema *rootNode() const { return m_schema.get(); }

    void setDocumentLocator(const PXmlLocator *locator) override;
    bool startDocument() override;
    bool startPrefixMapping(const QString &prefix, const QString &uri) override;
    bool startElement(const QString &namespaceUri, const QString &localName, const QString &qName,
                      const PXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceUri, const QString &localName,
                    const QString &qName) override;
    QString errorString() const override;

private:
    void reset();
    bool dispatch(const QString &qName, const PXmlAttributes &attributes);
    bool open(const QString &qName, const PXmlAttributes &attributes, int context);
    void push(PXSDNode *node, int kind);
    PXSDNode *current() const;
    void buildParseError(const QString &qName, const PXmlAttributes &attributes);
    void fail(const QString &message, int line, int column);

    const PXmlLocator *m_locator = nullptr;
    QString m_line;
    QString m_column;
    bool m_error = false;
    QString m_parseError;
    QString m_message;
    std::unique_ptr<PXSDSchema> m_schema;
    QStack<PXSDNode *> m_nodes;
    QStack<int> m_kinds;
    QStack<QString> m_names;
    QStack<PXmlAttributes> m_attributes;
    int m_skipDepth = 0;          // inside an annotation: everything is passed over
    QString m_parsedFile;         // the file whose schema is held, after a parse without error
};
