// The pretty-printer.
#include "xmlformatparser.h"

#include "xmlencoding.h"

namespace P5 {

XML_FormatParser::XML_FormatParser() = default;

int rootElementPosition(const QString &text)
{
    return xmlRootElementPosition(text);
}

QString formatXmlText(const QString &text, bool *ok)
{
    XML_FormatParser parser;
    parser.reset();
    const PXmlParseResult parsed = parseXml(xmlDocumentBytes(text), parser, true);
    if (ok)
        *ok = parsed.ok;
    if (!parsed.ok)
        return QString();
    const int root = rootElementPosition(text);
    QString prolog = root > 0 ? text.left(root).trimmed() : QString();
    if (!prolog.isEmpty())
        prolog += QLatin1Char('\n');
    return prolog + parser.result();
}

} // namespace P5
