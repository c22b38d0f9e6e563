// The format and outline handlers.
#include "xmltexthandlers.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

namespace {

QString indent(int depth)
{
    return QString(qMax(0, depth), QLatin1Char('\t'));
}

} // namespace

QString cleanXmlText(const QString &text)
{
    // Most values have no line break or tab and no blank at either end: they stay as they are.
    const int n = text.size();
    bool plain = n == 0 || (!text.at(0).isSpace() && !text.at(n - 1).isSpace());
    for (const QChar *c = text.constData(), *end = c + n; plain && c != end; ++c)
        plain = *c != QLatin1Char('\n') && *c != QLatin1Char('\r') && *c != QLatin1Char('\t');
    if (plain)
        return text;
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

int xmlMarkupDeclarationEnd(const QString &text, int lt)
{
    // "<!DOCTYPE name SYSTEM "..." [ internal subset ]>": quoted literals may hold brackets and
    // ">", and so may the literals, comments and processing instructions of the internal subset.
    const int n = text.size();
    int j = lt + 2;
    bool inSubset = false;
    while (j < n) {
        const QChar c = text.at(j);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = text.indexOf(c, j + 1);
            if (close < 0)
                return -1;
            j = close + 1;
        } else if (inSubset && text.midRef(j, 4) == QLatin1String("<!--")) {
            const int close = text.indexOf(QLatin1String("-->"), j + 4);
            if (close < 0)
                return -1;
            j = close + 3;
        } else if (inSubset && text.midRef(j, 2) == QLatin1String("<?")) {
            const int close = text.indexOf(QLatin1String("?>"), j + 2);
            if (close < 0)
                return -1;
            j = close + 2;
        } else if (!inSubset && c == QLatin1Char('[')) {
            inSubset = true;
            ++j;
        } else if (inSubset && c == QLatin1Char(']')) {
            inSubset = false;
            ++j;
        } else if (!inSubset && c == QLatin1Char('>')) {
            return j + 1;
        } else {
            ++j;
        }
    }
    return -1;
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
            i = xmlMarkupDeclarationEnd(text, lt);
            if (i < 0)
                return -1;
        } else {
            return lt;
        }
    }
    return -1;
}

namespace {

// What a reader of the document gets: elements with their namespace and attributes (sorted, the
// namespace declarations left out), the text of each element without children exactly and the
// text between tags without the white space at its ends, comments and processing instructions.
class XmlContentRecorder : public PXmlHandler
{
public:
    QStringList events;

    bool startElement(const QString &ns, const QString &local, const QString &,
                      const PXmlAttributes &attributes) override
    {
        flush(false);
        QStringList a;
        for (const PXmlAttribute &x : attributes) {
            if (x.qName != QLatin1String("xmlns") && !x.qName.startsWith(QLatin1String("xmlns:")))
                a << QLatin1Char('{') + x.namespaceUri + QLatin1Char('}') + x.localName
                         + QLatin1Char('=') + x.value;
        }
        a.sort();
        events << QStringLiteral("<{") + ns + QLatin1Char('}') + local + QLatin1Char(' ')
                      + a.join(QLatin1Char('\n'));
        m_leaf = true;
        return true;
    }
    bool endElement(const QString &ns, const QString &local, const QString &) override
    {
        flush(m_leaf);
        events << QStringLiteral("</{") + ns + QLatin1Char('}') + local;
        m_leaf = false;
        return true;
    }
    bool characters(const QString &text) override
    {
        m_pending += text;
        return true;
    }
    bool comment(const QString &text) override
    {
        flush(false);
        events << QStringLiteral("<!--") + text;
        return true;
    }
    bool processingInstruction(const QString &target, const QString &data) override
    {
        flush(false);
        events << QStringLiteral("<?") + target + QLatin1Char(' ') + data;
        return true;
    }

private:
    void flush(bool exact)
    {
        const QString t = exact ? m_pending : m_pending.trimmed();
        if (!t.isEmpty())
            events << QStringLiteral("T") + t;
        m_pending.clear();
    }
    QString m_pending;
    bool m_leaf = false;
};

} // namespace

namespace {
// Both documents read whole, and what a reader got from them the same.
template <typename Document, typename Parse>
bool sameContentOf(const Document &first, const Document &second, Parse parse)
{
    XmlContentRecorder a;
    XmlContentRecorder b;
    return parse(first, a, true).ok && parse(second, b, true).ok && a.events == b.events;
}
} // namespace

bool sameXmlContent(const QString &first, const QString &second)
{
    return sameContentOf(first, second, [](const QString &text, PXmlHandler &h, bool ns) {
        return parseXmlText(text, h, ns);
    });
}

bool sameXmlContent(const QByteArray &first, const QByteArray &second)
{
    return sameContentOf(first, second, [](const QByteArray &bytes, PXmlHandler &h, bool ns) {
        return parseXml(bytes, h, ns);
    });
}

QString formatChangedContentMessage()
{
    return QStringLiteral("Die Formatierung hätte den Inhalt des Dokuments verändert; der Text "
                          "bleibt unverändert.");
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
    m_pendingText.clear();
    m_depth = 0;
    m_lineEnds.clear();
}

bool PXmlTextHandler::startElement(const QString &, const QString &, const QString &qName,
                                   const PXmlAttributes &attributes)
{
    flushText();
    appendToText((m_text.isEmpty() ? QString() : indent(m_depth)) + qName + QStringLiteral("\t\n"));
    ++m_depth;
    openElementLine();
    for (const PXmlAttribute &a : attributes)
        appendToText(indent(m_depth) + a.qName + QLatin1Char('\t') + cleanXmlText(a.value)
                     + QLatin1Char('\n'));
    return true;
}

bool PXmlTextHandler::characters(const QString &text)
{
    // A value may come in several pieces (text, CDATA sections, around a comment): joined first,
    // cleaned once at the next tag.
    if (!m_text.isEmpty())
        m_pendingText += text;
    return true;
}

void PXmlTextHandler::flushText()
{
    // Mostly the white space between tags: that cleans to nothing, so it is dropped unread.
    const auto blank = [](const QString &t) {
        return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isSpace(); });
    };
    if (m_lineEnds.isEmpty() || blank(m_pendingText)) {
        m_pendingText.clear();
        return;
    }
    QString t = cleanXmlText(m_pendingText);
    m_pendingText.clear();
    // At the end of the open element's own line: after its attributes and children, that is
    // not the last line. Text on both sides of a child is one value with a blank between.
    const int lf = m_lineEnds.last();
    if (lf > 0 && m_text.at(lf - 1) != QLatin1Char('\t'))
        t.prepend(QLatin1Char(' '));
    if (lf == m_text.size() - 1) {
        m_text.chop(1);
        appendToText(t + QLatin1Char('\n'));
    } else {
        m_text.insert(lf, t);
    }
    m_lineEnds.last() += t.size();
}

bool PXmlTextHandler::endElement(const QString &, const QString &, const QString &)
{
    flushText();
    if (!m_lineEnds.isEmpty())
        m_lineEnds.removeLast();
    --m_depth;
    return true;
}

QString PXmlTextHandler::errorString() const
{
    return QString();
}
