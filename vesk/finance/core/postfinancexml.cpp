// The PostFinance statement and advice readers.
#include "postfinancexml.h"

#include "xmllimits.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// The handler's reading of one document: the names and texts go on as views, without a string of
// their own per token.
PXmlParseResult postFinanceStream(const QByteArray &bytes, PXmlPostFinanceHandler &handler)
{
    PXmlParseResult result;
    // The limits are checked on the raw bytes before the reader exists. A refused document never
    // reaches the handler, which therefore has no rows, and only the message is filled in here, no
    // position.
    const XmlLimits::Finding finding = XmlLimits::checkBytes(bytes);
    if (!finding.ok()) {
        result.message = finding.message;
        return result;
    }
    QXmlStreamReader reader(bytes);
    reader.setEntityExpansionLimit(4096);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // An element at depth kMaxXmlDepth is still read; the next one inside it is refused
            // before the handler sees it. The break leaves only the switch: it is raiseError()
            // that makes atEnd() true and so ends the loop.
            if (++depth > kMaxXmlDepth) {
                reader.raiseError(XmlLimits::tooDeepText());
                break;
            }
            // Must come before the attributes: element() sets m_element, by which attribute()
            // decides whether a value concerns it.
            handler.element(reader.qualifiedName());
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &a : attributes)
                handler.attribute(a.qualifiedName(), a.value());
            break;
        }
        case QXmlStreamReader::Characters:
            handler.text(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            handler.elementEnd(reader.qualifiedName());
            break;
        default:
            break;
        }
    }
    // The rows before an error stay with the handler; the caller learns where it stopped.
    result.ok = !reader.hasError();
    result.message = reader.errorString();
    result.line = result.ok ? 0 : int(reader.lineNumber());
    result.column = result.ok ? 0 : int(reader.columnNumber());
    return result;
}

} // namespace

Bookkeeping::Rows PXmlPostFinanceHandler::takeRows()
{
    Bookkeeping::Rows rows;
    rows.swap(m_rows);
    return rows;
}

bool PXmlPostFinanceHandler::startElement(const QString &, const QString &, const QString &qName,
                                          const PXmlAttributes &attributes)
{
    element(qName);
    for (const PXmlAttribute &a : attributes)
        attribute(a.qName, a.value);
    return true;
}

bool PXmlPostFinanceHandler::characters(const QString &t)
{
    text(t);
    return true;
}

bool PXmlPostFinanceHandler::endElement(const QString &, const QString &, const QString &qName)
{
    elementEnd(qName);
    return true;
}

void PXmlPostFinanceHandler::resetRows()
{
    m_rows.clear();
    m_path.clear();
    m_element = Other;
    m_date.clear();
    m_amount.clear();
    m_groups = 0;
    m_skipped.clear();
}

void PXmlPostFinanceHandler::skipGroup(const QString &text)
{
    // Describes what the group did hold, so it has to run before the values are cleared and after
    // m_groups has counted the group. A third group with amount 500.00 and no date or text gives
    // "Buchung 3: Betrag 500.00".
    QStringList values;
    if (!m_amount.isEmpty())
        values << QStringLiteral("Betrag ") + m_amount;
    if (!m_date.isEmpty())
        values << QStringLiteral("Datum ") + m_date;
    const QString line = text.simplified();
    if (!line.isEmpty())
        values << QStringLiteral("Text \"") + line.left(60) + QLatin1Char('"');
    // arg() is applied to the fixed part alone, before the values are added, so a "%1" in a
    // booking's text stays as it is.
    m_skipped << QStringLiteral("Buchung %1: ").arg(m_groups)
                     + (values.isEmpty() ? QStringLiteral("leer")
                                         : values.join(QStringLiteral(", ")));
}

QString PXmlPostFinanceHandler::attributeText(QStringView value)
{
    QString v = value.toString();
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return v.trimmed();
}

void PXmlPostFinanceHandler::takeAmountAndDate(QStringView text)
{
    // Must run before the caller clears m_path. Comparing the ending lets the elements around the
    // value vary: "SG6_D_5025_D_5004_" counts as an amount just as "D_5004_" does. A second amount
    // or date replaces the first.
    if (pathEndsWith(QLatin1String("D_5004_")))
        m_amount = text.toString();
    if (pathEndsWith(QLatin1String("D_2380_")))
        m_date = text.toString();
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
    // The file name goes too, and the constructor calls reset(), so setFileName() has to come
    // after either of them.
    m_fileName.clear();
    m_credit = false;
}

void PXmlAuszugHandler::attribute(QStringView qName, QStringView value)
{
    // Amount type 210: the booking is a credit.
    if (m_element == AmountType && qName == QLatin1String("Value")
        && attributeText(value) == QLatin1String("210"))
        m_credit = true;
}

void PXmlAuszugHandler::text(QStringView text)
{
    const QStringView t = text.trimmed();
    // Returning before m_path is cleared matters: the indentation between two tags must not cut
    // the path that the next value is recognised by.
    if (t.isEmpty())
        return;
    takeAmountAndDate(t);
    // The text lines of the group, also when other values follow them.
    if (pathEndsWith(QLatin1String("D_4440_"))) {
        m_text.append(t.data(), int(t.size()));
        m_text += QLatin1Char('\n');
    }
    // The path is built from qualified names, so the prefix is part of the comparison; D_4754
    // under another prefix is not taken.
    if (pathEndsWith(QLatin1String("PF:D_4754_")))
        m_identifier = t.toString();
    // The path is used up by this text, which is why the end of an element need not shorten it.
    // Further text in the same element, with no new element started, matches none of the names.
    m_path.clear();
}

void PXmlAuszugHandler::elementEnd(QStringView qName)
{
    if (qName != QLatin1String("SG6"))
        return;
    ++m_groups;
    // All three values are required. With type 210 an amount of 500.00 goes into the fourth cell
    // and the fifth stays empty; without it, the other way round.
    if (m_amount.isEmpty() || m_date.isEmpty() || m_text.isEmpty())
        skipGroup(m_text);
    else
        m_rows.append({Bookkeeping::dateFromYmd(m_date), m_text, QString(),
                       m_credit ? m_amount : QString(), m_credit ? QString() : m_amount,
                       QString(), m_identifier, QString(), QString(), QStringLiteral("Auszug"),
                       QString(), QString(), m_fileName});
    startGroup();
}

// Runs at both ends of a group. At the start it drops what was read outside a group, such as a
// D_2380 before the first SG6. element() calls it before appending the name, so the new path still
// begins with "SG6_".
void PXmlAuszugHandler::startGroup()
{
    m_credit = false;
    m_date.clear();
    m_text.clear();
    m_amount.clear();
    m_identifier.clear();
    m_path.clear();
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

void PXmlAvisHandler::attribute(QStringView qName, QStringView value)
{
    // The text of a reference described as collective order is the order's identifier.
    if (m_element == Reference && qName == QLatin1String("Desc")
        && attributeText(value).contains(QLatin1String("Sammelauftrag")))
        m_nextIsIdentifier = true;
}

void PXmlAvisHandler::text(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return;
    takeAmountAndDate(t);
    // Lines collect only while nothing else comes between them: another text, the amount and date
    // included, empties m_text, so a row holds the lines read since then. The exception is
    // compared with the whole path, not its ending. "C080_D_3036_" leaves the lines alone, whereas
    // "SG6_C080_D_3036_", the first text after a group's start, clears them.
    if (pathEndsWith(QLatin1String("D_3124_")) || pathEndsWith(QLatin1String("D_4440_"))
        || pathEndsWith(QLatin1String("D_3164_")) || pathEndsWith(QLatin1String("D_3251_"))) {
        m_text.append(t.data(), int(t.size()));
        m_text += QLatin1Char('\n');
    } else if (m_path != QLatin1String("C080_D_3036_")) {
        m_text.clear();
    }
    // The flag was set by an attribute and waits for the next text that is not blank, in whatever
    // element that stands; it then serves once.
    if (m_nextIsIdentifier) {
        m_identifier = t.toString();
        m_nextIsIdentifier = false;
    }
    m_path.clear();
}

void PXmlAvisHandler::elementEnd(QStringView qName)
{
    // A group without an amount is no payment: its name and address lines stay for the group
    // with the amount.
    if (qName != QLatin1String("SG6") || m_amount.isEmpty())
        return;
    m_rows.append({Bookkeeping::dateFromYmd(m_date), m_text, m_amount + QStringLiteral(" -"),
                   QString(), QString(), QString(), m_identifier, QString(), QString(),
                   QStringLiteral("Avis")});
    // Date and identifier are kept on purpose of the row layout: later payments that bring none of
    // their own carry the last ones read. The amount must go, or the next SG6 without one would
    // yield a row.
    m_text.clear();
    m_amount.clear();
    m_path.clear();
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
        parsed = postFinanceStream(bytes, handler);
        // Taken whether or not parsing succeeded, so the bookings before an XML error still reach
        // the caller, with complete left false.
        result.rows = handler.takeRows();
        result.skipped = handler.skippedGroups();
    } else {
        PXmlAvisHandler handler;
        parsed = postFinanceStream(bytes, handler);
        result.rows = handler.takeRows();
    }
    result.complete = parsed.ok;
    // Without a line number, as after a refusal by the size and depth limits, the message stands
    // alone.
    if (!parsed.ok)
        result.error = parsed.line > 0 ? QStringLiteral("XML-Fehler in Zeile %1: %2")
                                             .arg(parsed.line)
                                             .arg(parsed.message)
                                       : parsed.message;
    return result;
}

} // namespace Bookkeeping
