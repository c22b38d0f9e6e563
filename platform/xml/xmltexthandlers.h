// Content handlers that turn a parsed XML document into text: PXmlFormatHandler rebuilds it as
// indented XML, PXmlTextHandler as an indented outline of names and values. Meant for a parse
// that reports namespace declarations as attributes (parseXml(..., true)).
#pragma once

#include "xmlsax.h"

#include <QList>
#include <QStringBuilder>
#include <QVector>

// The document from its root element on, one element per line (one tab per level) and each
// attribute on a line of its own below its element's name; an element without child elements is
// closed on the line where its content ends. The content reads back the same: text, attribute
// values, CDATA sections, comments and processing instructions are kept and escaped where XML
// needs it, the white space inside a value included; only white space between tags gives way to
// the indentation. What stands before the root element (declaration, document type, comments)
// is not written: the caller keeps that text as it is (xmlRootElementPosition).
class PXmlFormatHandler : public PXmlHandler
{
public:
    PXmlFormatHandler();
    void reset();
    // The first namespace prefix declared in the document.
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
    bool comment(const QString &text) override;
    bool startCData() override;
    bool endCData() override;
    QString errorString() const override;

    static QString escapeText(const QString &text);
    static QString escapeAttribute(const QString &value);

private:
    struct HeldItem
    {
        bool markup;    // a comment, processing instruction or CDATA section, else text
        bool keepsLine; // a comment or processing instruction: a line of its own between tags
        QString xml;
    };
    void addMarkup(const QString &xml, bool keepsLine);
    // Writes what came since the last tag: inside a value as it is, between tags without the
    // white space (comments and processing instructions then on lines of their own).
    void flushHeld(bool value);

    QString m_output;
    QString m_firstPrefix;
    QList<HeldItem> m_held;
    int m_depth = 0;
    bool m_inCData = false;
    bool m_lastWasStart = false;
    bool m_rootSeen = false;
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
    // Writes the text collected since the last tag, cleaned, at the end of the current element's
    // line (after its name, before its attribute lines).
    void flushText();
    // After the line of an element that starts was appended: its text goes to the end of it.
    void openElementLine() { m_lineEnds.append(m_text.size() - 1); }
    // Appends a piece (a string or a concatenation of strings) to the text. A concatenation
    // appended with += asks for exactly the new size, a reallocation on every line: a small text
    // (one file of a list) grows by doubling instead. A large one grows as it is written, which the
    // allocator does in place: room held ahead by doubling took an outline at the limit to 53 MB,
    // above the largest block the allocator keeps for reuse (32 MB), so that every such outline
    // took fresh memory and paid a page fault for each of its pages.
    template <typename Piece> void appendToText(const Piece &piece)
    {
        const int size = m_text.size() + QConcatenable<Piece>::size(piece);
        if (size >= m_text.capacity() && size < kTextDoublingLimit)
            m_text.reserve(qMax(size, 2 * m_text.capacity()));
        m_text += piece;
    }
    static constexpr int kTextDoublingLimit = 1 << 20; // characters

    QString m_text;
    QString m_pendingText;
    int m_depth = 0;
    // For each open element, where its own line ends in m_text (the index of its line feed):
    // its text goes there, also text that follows a child element.
    QVector<int> m_lineEnds;
};

// LF, CR and TAB become blanks, white space at both ends goes.
QString cleanXmlText(const QString &text);
// The text of a file parsed with the handler (namespace declarations as attributes); false when
// the file cannot be read. What the handler collected before a syntax error is kept; result,
// when given, tells whether the document was read whole.
bool parseXmlFile(const QString &fileName, PXmlHandler &handler, PXmlParseResult *result = nullptr);
// A German line on a document that could not be read whole: the parser's message and where.
QString damagedXmlText(const PXmlParseResult &result);
// The position of the root element's start tag in an XML text (after the declaration, comments,
// processing instructions and the document type), -1 when there is none.
int xmlRootElementPosition(const QString &text);
// The position after the ">" closing the markup declaration ("<!DOCTYPE ...>", its internal
// subset included) whose "<" stands at lt; -1 when it is not closed.
int xmlMarkupDeclarationEnd(const QString &text, int lt);
// Whether both documents are well-formed and give a reader the same content: elements,
// namespaces, attributes, text (white space between tags aside), comments and processing
// instructions. The text form parses decoded text, the byte form bytes in their declared encoding.
bool sameXmlContent(const QString &first, const QString &second);
bool sameXmlContent(const QByteArray &first, const QByteArray &second);
// The German message when a formatting would change the document and the text is kept.
QString formatChangedContentMessage();
