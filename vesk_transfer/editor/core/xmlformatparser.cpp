// The pretty-printer.
#include "xmlformatparser.h"

#include "xmlencoding.h"

namespace P5 {

// Formats by parsing the document's bytes into a handler that collects indented text, then putting
// the original prolog back in front. The result is parsed against the input before it is returned,
// since it replaces the user's text.
XML_FormatParser::XML_FormatParser() = default;

int rootElementPosition(const QString &text)
{
    return xmlRootElementPosition(text);
}

QString formatXmlText(const QString &text, bool *ok, QString *message)
{
    if (ok)
        *ok = false;
    if (message)
        message->clear();
    QString encodingError;
    const QByteArray bytes = xmlDocumentBytes(text, &encodingError);
    // The error text is tested, not the bytes, because an empty document also gives empty bytes.
    if (!encodingError.isEmpty()) {
        if (message)
            *message = encodingError;
        return QString();
    }
    XML_FormatParser parser;
    parser.reset();
    const PXmlParseResult parsed = parseXml(bytes, parser, true);
    if (!parsed.ok)
        return QString();
    const int root = rootElementPosition(text);
    // Position 0 (no prolog) and -1 (no root) both give an empty prolog, so no blank first line
    // arises.
    QString prolog = root > 0 ? text.left(root).trimmed() : QString();
    if (!prolog.isEmpty())
        prolog += QLatin1Char('\n');
    const QString formatted = prolog + parser.result();
    // The formatted text replaces the user's: it must read as the same document.
    if (!sameXmlContent(bytes, xmlDocumentBytes(formatted))) {
        if (message)
            *message = formatChangedContentMessage();
        return QString();
    }
    if (ok)
        *ok = true;
    return formatted;
}

} // namespace P5
