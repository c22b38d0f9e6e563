// The format and outline handlers.
#include "xmltexthandlers.h"

#include <QFile>

namespace {

QString indent(int depth)
{
    return QString(qMax(0, depth), QLatin1Char('\t'));
}

} // namespace

QString cleanXmlText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t.trimmed();
}

bool parseXmlFile(const QString &fileName, PXmlHandler &handler, PXmlParseResult *result)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const PXmlParseResult parsed = parseXml(&f, handler, true);
    if (result)
        *result = parsed;
    return true;
}

QString damagedXmlText(const PXmlParseResult &result)
{
    return QStringLiteral("Zeile %1, Spalte %2: %3")
        .arg(QString::number(result.line), QString::number(result.column), result.message);
}

int xmlRootElementPosition(const QString &text)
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

// ---- PXmlFormatHandler ---------------------------------------------------------------------

PXmlFormatHandler::PXmlFormatHandler() = default;

void PXmlFormatHandler::reset()
{
    m_output.clear();
    m_firstPrefix.clear();
    m_held.clear();
    m_depth = 0;
    m_inCData = false;
    m_lastWasStart = false;
    m_rootSeen = false;
}

QString PXmlFormatHandler::escapeText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // A carriage return in the data came from a character reference (the parser turns line ends
    // into line feeds); written as it is, it would be read back as a line feed.
    t.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    return t;
}

QString PXmlFormatHandler::escapeAttribute(const QString &value)
{
    QString v = escapeText(value);
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    // Line ends and tabs left in a value after the parser's normalisation were written as
    // character references; literal ones would be read back as spaces.
    v.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    v.replace(QLatin1Char('\t'), QLatin1String("&#9;"));
    return v;
}

bool PXmlFormatHandler::startPrefixMapping(const QString &prefix, const QString &)
{
    if (m_firstPrefix.isEmpty())
        m_firstPrefix = prefix;
    return true;
}

void PXmlFormatHandler::addMarkup(const QString &xml, bool keepsLine)
{
    if (!m_rootSeen)
        return; // what stands before the root element is the caller's
    if (m_depth == 0) {
        m_output += xml + QLatin1Char('\n'); // after the root element
        return;
    }
    m_held.append(HeldItem{true, keepsLine, xml});
}

void PXmlFormatHandler::flushHeld(bool value)
{
    if (m_held.isEmpty())
        return;
    bool inline_ = value;
    for (const HeldItem &p : qAsConst(m_held)) {
        if ((p.markup && !p.keepsLine) || (!p.markup && !p.xml.trimmed().isEmpty()))
            inline_ = true;
    }
    if (inline_) {
        // In the value's place: after the ">" before it, as it came.
        while (m_output.endsWith(QLatin1Char('\n')) || m_output.endsWith(QLatin1Char('\t')))
            m_output.chop(1);
        for (const HeldItem &p : qAsConst(m_held))
            m_output += p.xml;
        if (!value)
            m_output += QLatin1Char('\n');
    } else {
        for (const HeldItem &p : qAsConst(m_held)) {
            if (p.markup)
                m_output += indent(m_depth) + p.xml + QLatin1Char('\n');
        }
    }
    m_held.clear();
}

bool PXmlFormatHandler::startElement(const QString &, const QString &, const QString &qName,
                                     const PXmlAttributes &attributes)
{
    m_rootSeen = true;
    flushHeld(false);
    if (attributes.isEmpty()) {
        m_output += indent(m_depth) + QLatin1Char('<') + qName + QStringLiteral(">\t\n");
    } else {
        m_output += indent(m_depth) + QLatin1Char('<') + qName + QStringLiteral("\t\n");
        for (int i = 0; i < attributes.size(); ++i) {
            const PXmlAttribute &a = attributes.at(i);
            m_output += indent(m_depth + 1) + a.qName + QStringLiteral("=\"")
                        + escapeAttribute(a.value)
                        + (i == attributes.size() - 1 ? QStringLiteral("\">\n")
                                                      : QStringLiteral("\"\n"));
        }
    }
    ++m_depth;
    m_lastWasStart = true;
    return true;
}

bool PXmlFormatHandler::characters(const QString &text)
{
    if (!m_rootSeen || m_depth == 0)
        return true; // white space around the root element
    if (m_inCData) {
        QString t = text;
        t.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
        m_held.append(
            HeldItem{true, false, QStringLiteral("<![CDATA[") + t + QStringLiteral("]]>")});
    } else if (!m_held.isEmpty() && !m_held.last().markup) {
        m_held.last().xml += escapeText(text);
    } else {
        m_held.append(HeldItem{false, false, escapeText(text)});
    }
    return true;
}

bool PXmlFormatHandler::endElement(const QString &, const QString &, const QString &qName)
{
    if (m_lastWasStart) {
        // No child elements: the value, white space included, follows the ">" of the start tag
        // (or of its last attribute line) and the end tag follows the value.
        while (m_output.endsWith(QLatin1Char('\n')) || m_output.endsWith(QLatin1Char('\t')))
            m_output.chop(1);
        flushHeld(true);
        --m_depth;
        m_output += QStringLiteral("</") + qName + QStringLiteral(">\t\n");
    } else {
        flushHeld(false);
        --m_depth;
        m_output += indent(m_depth) + QStringLiteral("</") + qName + QStringLiteral(">\t\n");
    }
    m_lastWasStart = false;
    return true;
}

bool PXmlFormatHandler::processingInstruction(const QString &target, const QString &data)
{
    addMarkup(QStringLiteral("<?") + target + (data.isEmpty() ? QString() : QLatin1Char(' ') + data)
                  + QStringLiteral("?>"),
              true);
    return true;
}

bool PXmlFormatHandler::comment(const QString &text)
{
    addMarkup(QStringLiteral("<!--") + text + QStringLiteral("-->"), true);
    return true;
}

bool PXmlFormatHandler::startCData()
{
    m_inCData = true;
    return true;
}

bool PXmlFormatHandler::endCData()
{
    m_inCData = false;
    return true;
}

QString PXmlFormatHandler::errorString() const
{
    return QString();
}

// ---- PXmlTextHandler -----------------------------------------------------------------------

PXmlTextHandler::PXmlTextHandler() = default;

void PXmlTextHandler::reset()
{
    m_text.clear();
    m_depth = 0;
    m_attributeCount = 0;
}

bool PXmlTextHandler::startElement(const QString &, const QString &, const QString &qName,
                                   const PXmlAttributes &attributes)
{
    m_text += (m_text.isEmpty() ? QString() : indent(m_depth)) + qName + QStringLiteral("\t\n");
    ++m_depth;
    m_attributeCount = attributes.size();
    for (const PXmlAttribute &a : attributes)
        m_text += indent(m_depth) + a.qName + QLatin1Char('\t') + cleanXmlText(a.value)
                  + QLatin1Char('\n');
    return true;
}

bool PXmlTextHandler::characters(const QString &text)
{
    const QString t = cleanXmlText(text);
    if (t.isEmpty() || m_text.isEmpty())
        return true;
    if (m_attributeCount > 0) {
        int lf = m_text.lastIndexOf(QLatin1Char('\n'));
        for (int i = 0; i < m_attributeCount && lf > 0; ++i)
            lf = m_text.lastIndexOf(QLatin1Char('\n'), lf - 1);
        if (lf <= 0)
            return true;
        m_text.insert(lf, t);
    } else {
        m_text.chop(1); // the final LF
        m_text += t + QLatin1Char('\n');
    }
    return true;
}

bool PXmlTextHandler::endElement(const QString &, const QString &, const QString &)
{
    --m_depth;
    return true;
}

QString PXmlTextHandler::errorString() const
{
    return QString();
}
