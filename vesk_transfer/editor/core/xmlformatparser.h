// P5::XML_FormatParser: turns a well-formed XML document into indented text.
#pragma once

#include "xmltexthandlers.h"

namespace P5 {

// A content handler for parseXml() with namespace declarations as attributes: the format handler
// of the practice program (each element on a line of its own, one tab per level, each attribute
// on a line of its own below its element's name; values, CDATA sections, comments and processing
// instructions kept as they read).
class XML_FormatParser : public PXmlFormatHandler
{
public:
    XML_FormatParser();

    // The formatted text without white space at its ends.
    QString result() const { return strippedText(); }
};

// Formats an XML text: the part before the root element (XML declaration, comments, document
// type), trimmed, on its own line(s), then the formatted document. Empty when the text is no
// well-formed XML (ok, when given, tells which), when it cannot be written in its declared
// encoding without loss, or when the formatted text would not read as the same document; message,
// when given, then says why in German.
QString formatXmlText(const QString &text, bool *ok = nullptr, QString *message = nullptr);

// The position of the root element's start tag in the text, -1 when there is none.
int rootElementPosition(const QString &text);

} // namespace P5
