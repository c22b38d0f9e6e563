// The format and outline handlers.
#include "xmltexthandlers.h"

#include <QFile>

namespace {

QString indent(int depth)
{
    return QString(qMax(0, depth), QLatin1Char('\t'));
}

void chopTrailingWhitespace(QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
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

bool parseXmlFile(const QString &fileName, PXmlHandler &handler)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    parseXml(&f, handler, true);
    return true;
}

// ---- PXmlFormatHandler ---------------------------------------------------------------------

PXmlFormatHandler::PXmlFormatHandler() = default;

void PXmlFormatHandler::reset()
{
    m_output.clear();
    m_firstPrefix.clear();
    m_depth = 0;
    m_attributeCount = 0;
}

bool PXmlFormatHandler::startPrefixMapping(const QString &prefix, const QString &)
{
    if (m_firstPrefix.isEmpty())
        m_firstPrefix = prefix;
    return true;
}

bool PXmlFormatHandler::startElement(const QString &, const QString &, const QString &qName,
                                     const PXmlAttributes &attributes)
{
    m_attributeCount = attributes.size();
    const QString ind = m_output.isEmpty() ? QString() : indent(m_depth);
    if (attributes.isEmpty())
        m_output += ind + QLatin1Char('<') + qName + QStringLiteral(">\t\n");
    else
        m_output += ind + QLatin1Char('<') + qName + QStringLiteral("\t\n");
    ++m_depth;
    for (int i = 0; i < attributes.size(); ++i) {
        const PXmlAttribute &a = attributes.at(i);
        m_output += indent(m_depth) + a.qName + QStringLiteral("=\"") + cleanXmlText(a.value);
        m_output += i == attributes.size() - 1 ? QStringLiteral("\">\n") : QStringLiteral("\"\n");
    }
    return true;
}

bool PXmlFormatHandler::characters(const QString &text)
{
    const QString t = cleanXmlText(text).simplified();
    if (t.isEmpty() || m_output.isEmpty())
        return true;
    if (m_attributeCount > 0) {
        const int lf = m_output.lastIndexOf(QLatin1Char('\n'));
        if (lf <= 0)
            return true;
        const QString lastLf = m_output.mid(lf);
        QString head = m_output.left(lf).trimmed();
        m_output = head + t + lastLf;
    } else {
        chopTrailingWhitespace(m_output);
        m_output += t;
    }
    return true;
}

bool PXmlFormatHandler::endElement(const QString &, const QString &, const QString &qName)
{
    --m_depth;
    if (m_output.isEmpty()) {
        m_output += QStringLiteral("</") + qName + QStringLiteral(">\t\n");
        return true;
    }
    const int cut = m_output.lastIndexOf(QStringLiteral("</"));
    const QString tail = cut < 0 ? m_output : m_output.mid(cut);
    if (tail.contains(QLatin1Char('<') + qName)) {
        chopTrailingWhitespace(m_output);
        m_output += QStringLiteral("</") + qName + QStringLiteral(">\t\n");
    } else {
        m_output += indent(m_depth) + QStringLiteral("</") + qName + QStringLiteral(">\t\n");
    }
    return true;
}

bool PXmlFormatHandler::processingInstruction(const QString &, const QString &)
{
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
