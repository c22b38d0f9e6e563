// The pretty-printer.
#include "xmlformatparser.h"

#include "xmlencoding.h"

namespace P5 {

namespace {

QString indent(int depth)
{
    return QString(qMax(0, depth), QLatin1Char('\t'));
}

} // namespace

XML_FormatParser::XML_FormatParser() = default;

void XML_FormatParser::reset()
{
    m_output.clear();
    m_prefix.clear();
    m_pending.clear();
    m_depth = 0;
    m_attributeCount = 0;
    m_lastWasStart = false;
}

QString XML_FormatParser::escapeText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1String("]]>"), QLatin1String("]]&gt;"));
    // A carriage return in the data came from a character reference (the parser turns line ends
    // into line feeds); written as it is, it would be read back as a line feed.
    t.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    return t;
}

QString XML_FormatParser::escapeAttribute(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    v.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    // Line ends and tabs left in a value after the parser's normalisation were written as
    // character references; literal ones would be read back as spaces.
    v.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    v.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    v.replace(QLatin1Char('\t'), QLatin1String("&#9;"));
    return v;
}

bool XML_FormatParser::startPrefixMapping(const QString &prefix, const QString &)
{
    if (m_prefix.isEmpty())
        m_prefix = prefix;
    return true;
}

void XML_FormatParser::flushText(bool keepWhitespace)
{
    const QString text = m_pending;
    m_pending.clear();
    if (text.isEmpty() || m_output.isEmpty())
        return;
    if (!keepWhitespace && text.trimmed().isEmpty())
        return;
    const QString escaped = escapeText(text);
    if (m_attributeCount > 0) {
        // After the ">" of the last attribute line.
        const int p = m_output.lastIndexOf(QLatin1Char('\n'));
        if (p > 0)
            m_output = m_output.left(p).trimmed() + escaped + m_output.mid(p);
    } else {
        // After the ">" of the start tag, in place of that line's tab and line feed.
        m_output = m_output.trimmed() + escaped;
    }
}

bool XML_FormatParser::startElement(const QString &, const QString &, const QString &qName,
                                    const PXmlAttributes &attributes)
{
    flushText(false);
    m_attributeCount = attributes.size();
    if (attributes.isEmpty()) {
        m_output += indent(m_depth) + QLatin1Char('<') + qName + QStringLiteral(">\t\n");
        ++m_depth;
    } else {
        m_output += indent(m_depth) + QLatin1Char('<') + qName + QStringLiteral("\t\n");
        ++m_depth;
        for (int i = 0; i < attributes.size(); ++i) {
            const PXmlAttribute &a = attributes.at(i);
            m_output += indent(m_depth) + a.qName + QStringLiteral("=\"") + escapeAttribute(a.value)
                        + (i == attributes.size() - 1 ? QStringLiteral("\">\n") : QStringLiteral("\"\n"));
        }
    }
    m_lastWasStart = true;
    return true;
}

bool XML_FormatParser::endElement(const QString &, const QString &, const QString &qName)
{
    --m_depth;
    if (m_lastWasStart) {
        // No child elements: the value, white space included, follows the ">" of the start tag
        // (or of its last attribute line) and the end tag follows the value.
        const QString value = m_pending;
        m_pending.clear();
        while (m_output.endsWith(QLatin1Char('\n')) || m_output.endsWith(QLatin1Char('\t')))
            m_output.chop(1);
        m_output += escapeText(value) + QStringLiteral("</") + qName + QStringLiteral(">\t\n");
    } else {
        flushText(false);
        m_output += indent(m_depth) + QStringLiteral("</") + qName + QStringLiteral(">\t\n");
    }
    m_lastWasStart = false;
    return true;
}

bool XML_FormatParser::characters(const QString &text)
{
    m_pending += text;
    return true;
}

int rootElementPosition(const QString &text)
{
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int lt = text.indexOf(QLatin1Char('<'), i);
        if (lt < 0 || lt + 1 >= n)
            return -1;
        const QChar next = text.at(lt + 1);
        if (next == QLatin1Char('?')) {
            const int end = text.indexOf(QLatin1String("?>"), lt + 2);
            if (end < 0)
                return -1;
            i = end + 2;
        } else if (text.midRef(lt, 4) == QLatin1String("<!--")) {
            const int end = text.indexOf(QLatin1String("-->"), lt + 4);
            if (end < 0)
                return -1;
            i = end + 3;
        } else if (next == QLatin1Char('!')) {
            // Document type, possibly with an internal subset in brackets.
            int j = lt + 2;
            int brackets = 0;
            while (j < n && !(text.at(j) == QLatin1Char('>') && brackets == 0)) {
                if (text.at(j) == QLatin1Char('['))
                    ++brackets;
                else if (text.at(j) == QLatin1Char(']'))
                    --brackets;
                ++j;
            }
            if (j >= n)
                return -1;
            i = j + 1;
        } else {
            return lt;
        }
    }
    return -1;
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
