// The PostFinance statement and advice readers.
#include "postfinancexml.h"

#include "xmltexthandlers.h"

#include <QFile>

Bookkeeping::Rows PXmlPostFinanceHandler::takeRows()
{
    Bookkeeping::Rows rows;
    rows.swap(m_rows);
    return rows;
}

void PXmlPostFinanceHandler::resetRows()
{
    m_rows.clear();
    m_path.clear();
    m_date.clear();
    m_amount.clear();
}

QString PXmlPostFinanceHandler::attributeValue(const PXmlAttributes &attributes,
                                               const QString &name)
{
    for (const PXmlAttribute &a : attributes) {
        if (a.qName == name)
            return cleanXmlText(a.value);
    }
    return QString();
}

void PXmlPostFinanceHandler::takeAmountAndDate(const QString &text)
{
    if (m_path.endsWith(QLatin1String("D_5004_")))
        m_amount = text;
    if (m_path.endsWith(QLatin1String("D_2380_")))
        m_date = text;
}

PXmlAuszugHandler::PXmlAuszugHandler()
{
    reset();
}

void PXmlAuszugHandler::reset()
{
    resetRows();
    m_text.clear();
    m_identifier.clear();
    m_fileName.clear();
    m_credit = false;
}

bool PXmlAuszugHandler::startElement(const QString &, const QString &, const QString &qName,
                                     const PXmlAttributes &attributes)
{
    enterElement(qName);
    if (qName == QLatin1String("D_5025")
        && attributeValue(attributes, QStringLiteral("Value")) == QLatin1String("210"))
        m_credit = true;
    return true;
}

bool PXmlAuszugHandler::characters(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    takeAmountAndDate(t);
    if (m_path.endsWith(QLatin1String("D_4440_")))
        m_text += t + QLatin1Char('\n');
    else
        m_text.clear();
    if (m_path.endsWith(QLatin1String("PF:D_4754_")))
        m_identifier = t;
    m_path.clear();
    return true;
}

bool PXmlAuszugHandler::endElement(const QString &, const QString &, const QString &qName)
{
    if (qName != QLatin1String("SG6"))
        return true;
    if (m_amount.isEmpty() || m_date.isEmpty() || m_text.isEmpty())
        return true;
    m_rows.append({Bookkeeping::dateFromYmd(m_date), m_text, QString(),
                   m_credit ? m_amount : QString(), m_credit ? QString() : m_amount, QString(),
                   m_identifier, QString(), QString(), QStringLiteral("Auszug"), QString(),
                   QString(), m_fileName});
    m_credit = false;
    m_date.clear();
    m_text.clear();
    m_amount.clear();
    m_identifier.clear();
    m_path.clear();
    return true;
}

PXmlAvisHandler::PXmlAvisHandler()
{
    reset();
}

void PXmlAvisHandler::reset()
{
    resetRows();
    m_text.clear();
    m_identifier.clear();
    m_nextIsIdentifier = false;
}

bool PXmlAvisHandler::startElement(const QString &, const QString &, const QString &qName,
                                   const PXmlAttributes &attributes)
{
    enterElement(qName);
    if (qName == QLatin1String("D_1154")
        && attributeValue(attributes, QStringLiteral("Desc"))
               .contains(QLatin1String("Sammelauftrag")))
        m_nextIsIdentifier = true;
    return true;
}

bool PXmlAvisHandler::characters(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    takeAmountAndDate(t);
    if (m_path.endsWith(QLatin1String("D_3124_")) || m_path.endsWith(QLatin1String("D_4440_"))
        || m_path.endsWith(QLatin1String("D_3164_")) || m_path.endsWith(QLatin1String("D_3251_")))
        m_text += t + QLatin1Char('\n');
    else if (m_path != QLatin1String("C080_D_3036_"))
        m_text.clear();
    if (m_nextIsIdentifier) {
        m_identifier = t;
        m_nextIsIdentifier = false;
    }
    m_path.clear();
    return true;
}

bool PXmlAvisHandler::endElement(const QString &, const QString &, const QString &qName)
{
    if (qName != QLatin1String("SG6") || m_amount.isEmpty())
        return true;
    m_rows.append({Bookkeeping::dateFromYmd(m_date), m_text, m_amount + QStringLiteral(" -"),
                   QString(), QString(), QString(), m_identifier, QString(), QString(),
                   QStringLiteral("Avis")});
    m_text.clear();
    m_amount.clear();
    m_path.clear();
    return true;
}

namespace Bookkeeping {

XmlRowsResult readPostFinanceXml(const QString &path, PostFinanceKind kind,
                                 const QString &fileNameCell)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        XmlRowsResult result;
        result.error = QStringLiteral("Die Datei konnte nicht gelesen werden.");
        return result;
    }
    return postFinanceXmlRows(file.readAll(), kind, fileNameCell);
}

XmlRowsResult postFinanceXmlRows(const QByteArray &bytes, PostFinanceKind kind,
                                 const QString &fileNameCell)
{
    XmlRowsResult result;
    PXmlParseResult parsed;
    if (kind == PostFinanceKind::Statement) {
        PXmlAuszugHandler handler;
        handler.setFileName(fileNameCell);
        parsed = parseXml(bytes, handler);
        result.rows = handler.takeRows();
    } else {
        PXmlAvisHandler handler;
        parsed = parseXml(bytes, handler);
        result.rows = handler.takeRows();
    }
    result.complete = parsed.ok;
    if (!parsed.ok)
        result.error
            = QStringLiteral("XML-Fehler in Zeile %1: %2").arg(parsed.line).arg(parsed.message);
    return result;
}

} // namespace Bookkeeping
