/*
 * Turns XML invoice requests into text blocks of lines whose leading tabs give the nesting and
 * whose inner tab splits name from value. readRequestFile drives it: it gives the handler the
 * file's id and name, resets it, lets readDocument parse the bytes, then takes the invoice number
 * and the text into a RequestListEntry with a sortable key. While parsing, each element and
 * attribute appends a line, and a few invoice and reminder values are kept aside. endDocument
 * builds the title line from those values, so it depends on everything before it having run. A
 * file that cannot be parsed still yields an entry, with a damaged-file block.
 */
#include "pxmlrequesthandler.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kInvoicePrefix = QStringLiteral("invoice:");

} // namespace

QString indentTabs(int depth)
{
    return QString(depth, QLatin1Char('\t'));
}

// Works by position on a date that starts as yyyy-mm-dd: "2024-03-15T00:00:00" gives "15.03.2024",
// the time being ignored. An empty value gives "..".
QString requestDateParts(const QString &value)
{
    return value.mid(8, 2) + QLatin1Char('.') + value.mid(5, 2) + QLatin1Char('.') + value.left(4);
}

// Each of the three lines starts with the indent, so the whole block can be nested; the last two
// carry one more tab and so lie below the title.
QString damagedFileBlock(const QString &path, const PXmlParseResult &parsed, const QString &indent)
{
    const QFileInfo info(path);
    return indent + kDamagedFileTitle + QLatin1Char('\t') + info.fileName() + QLatin1Char('\n')
           + indent + QStringLiteral("\tDie Datei ist beschädigt und wird nicht angezeigt \t")
           + damagedXmlText(parsed) + QLatin1Char('\n') + indent + QStringLiteral("\tOrdner \t")
           + info.absolutePath() + QLatin1Char('\n');
}

QString unreadFileBlock(const QString &path, const QString &why)
{
    const QFileInfo info(path);
    return kUnreadFileTitle + QLatin1Char('\t') + info.fileName() + QStringLiteral("\n\t")
           + why + QStringLiteral(" \t\n\tOrdner \t") + info.absolutePath() + QLatin1Char('\n');
}

PXmlRequestHandler::PXmlRequestHandler() = default;

// Grows the cache up to the wanted depth, so depth 3 on an empty cache adds the entries 0 to 3.
// Depth must not be negative. Use the returned reference at once, as a later call may grow the
// list and move its entries.
const QString &PXmlRequestHandler::depthTabs(int depth)
{
    while (m_tabs.size() <= depth)
        m_tabs.append(indentTabs(m_tabs.size()));
    return m_tabs.at(depth);
}

// Leaves the text, file id and file name alone. Without this, an invoice lacking a reminder or
// role would show the values of the file read before it with the same handler.
void PXmlRequestHandler::clearFields()
{
    m_role.clear();
    m_invoiceId.clear();
    m_invoiceDate.clear();
    m_invoiceTimestamp.clear();
    m_reminderId.clear();
    m_reminderDate.clear();
    m_reminderTimestamp.clear();
}

bool PXmlRequestHandler::startDocument()
{
    clearFields();
    return true;
}

bool PXmlRequestHandler::startElement(const QString &, const QString &, const QString &qName,
                                      const PXmlAttributes &attributes)
{
    // Text collected so far belongs to the enclosing element, so it has to go out before this
    // element's line is added and the depth changes.
    flushText();
    // Empty text marks the root element, which keeps its full name; endDocument later replaces
    // that line. The handler must therefore start each document with empty text.
    if (m_text.isEmpty()) {
        appendToText(QLatin1Char('\t') + qName + QStringLiteral("\t\n"));
    } else {
        QString name = qName;
        name.remove(kInvoicePrefix);
        appendToText(QLatin1Char('\t') + depthTabs(m_depth) + name + QStringLiteral("\t\n"));
    }
    // Raised before the attributes are written, so they stand one tab deeper than their element,
    // level with its child elements.
    ++m_depth;
    openElementLine();
    // A reminder counts as an invoice too, since its title needs the invoice number as well as the
    // reminder's own date, stamp and number.
    const bool isInvoice = qName == QLatin1String("invoice:invoice") || qName == QLatin1String("invoice:reminder");
    const bool isReminder = qName == QLatin1String("invoice:reminder");
    for (const PXmlAttribute &a : attributes) {
        const QString value = cleanXmlText(a.value);
        QString name = a.qName;
        name.remove(kInvoicePrefix);
        if (qName == QLatin1String("invoice:request") && name == QLatin1String("role"))
            m_role = value;
        if (isInvoice) {
            if (name == QLatin1String("invoice_id"))
                m_invoiceId = value;
            else if (name == QLatin1String("invoice_date"))
                m_invoiceDate = value;
            else if (name == QLatin1String("invoice_timestamp"))
                m_invoiceTimestamp = value;
        }
        if (isReminder) {
            if (name == QLatin1String("reminder_id"))
                m_reminderId = value;
            else if (name == QLatin1String("reminder_date"))
                m_reminderDate = value;
            else if (name == QLatin1String("reminder_timestamp"))
                m_reminderTimestamp = value;
        }
        appendToText(QLatin1Char('\t') + depthTabs(m_depth) + name + QLatin1Char('\t') + value
                     + QLatin1Char('\n'));
    }
    return true;
}

bool PXmlRequestHandler::characters(const QString &text)
{
    return PXmlTextHandler::characters(text);
}

namespace {

// The name as startElement writes it: without "invoice:" wherever it stands.
template <typename Use> void withoutInvoicePrefix(const QStringRef &qName, Use use)
{
    const int at = qName.indexOf(kInvoicePrefix);
    if (at < 0) {
        // The two usual cases pass a slice of the original without copying: "xmlns:invoice" has no
        // colon after the word and stays whole, "invoice:request" becomes "request".
        use(qName);
    } else if (at == 0 && qName.indexOf(kInvoicePrefix, kInvoicePrefix.size()) < 0) {
        use(qName.mid(kInvoicePrefix.size()));
    } else {
        QString name = qName.toString();
        name.remove(kInvoicePrefix);
        // The result is handed to a callback instead of returned because here it points into a
        // local string that dies with this block; the callback must not keep the reference.
        use(QStringRef(&name));
    }
}

// True when cleaning would change nothing, which spares a copy. Inner spaces are allowed, outer
// ones are not. It must stay in step with cleanXmlText, or this path and startElement would write
// different values.
bool isPlainValue(const QStringRef &text)
{
    const int n = text.size();
    if (n == 0)
        return true;
    if (text.at(0).isSpace() || text.at(n - 1).isSpace())
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

// The three flags describe the element that owns the attribute, worked out once by the caller.
// They decide which values are also kept for the title.
void PXmlRequestHandler::addAttributeLine(const QStringRef &qName, const QStringRef &rawValue,
                                          bool request, bool invoice, bool reminder)
{
    // A value as cleanXmlText leaves it: most are plain and are written as they stand.
    QString cleaned;
    const bool plain = isPlainValue(rawValue);
    if (!plain)
        cleaned = cleanXmlText(rawValue.toString());
    // The reference may point into cleaned, so that string must stay unchanged and alive until the
    // line is written.
    const QStringRef value = plain ? rawValue : QStringRef(&cleaned);
    withoutInvoicePrefix(qName, [&](const QStringRef &name) {
        if (request && name == QLatin1String("role"))
            m_role = value.toString();
        if (invoice) {
            if (name == QLatin1String("invoice_id"))
                m_invoiceId = value.toString();
            else if (name == QLatin1String("invoice_date"))
                m_invoiceDate = value.toString();
            else if (name == QLatin1String("invoice_timestamp"))
                m_invoiceTimestamp = value.toString();
        }
        if (reminder) {
            if (name == QLatin1String("reminder_id"))
                m_reminderId = value.toString();
            else if (name == QLatin1String("reminder_date"))
                m_reminderDate = value.toString();
            else if (name == QLatin1String("reminder_timestamp"))
                m_reminderTimestamp = value.toString();
        }
        appendToText(QLatin1Char('\t') + depthTabs(m_depth) + name + QLatin1Char('\t') + value
                     + QLatin1Char('\n'));
    });
}

void PXmlRequestHandler::startElementLine(const QStringRef &qName,
                                          const QXmlStreamNamespaceDeclarations &declarations,
                                          const QXmlStreamAttributes &attributes)
{
    // The lines startElement writes for the same element, its namespace declarations as its
    // first attributes.
    flushText();
    if (m_text.isEmpty()) {
        appendToText(QLatin1Char('\t') + qName + QStringLiteral("\t\n"));
    } else {
        withoutInvoicePrefix(qName, [&](const QStringRef &name) {
            appendToText(QLatin1Char('\t') + depthTabs(m_depth) + name + QStringLiteral("\t\n"));
        });
    }
    ++m_depth;
    openElementLine();
    if (declarations.isEmpty() && attributes.isEmpty())
        return;
    const bool request = qName == QLatin1String("invoice:request");
    const bool reminder = qName == QLatin1String("invoice:reminder");
    const bool invoice = reminder || qName == QLatin1String("invoice:invoice");
    // The stream reader reports namespace declarations apart from the attributes, so their names
    // are put together again here as "xmlns" or "xmlns:" plus the prefix.
    for (const QXmlStreamNamespaceDeclaration &d : declarations) {
        const QStringRef prefix = d.prefix();
        const QString name = prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
        addAttributeLine(QStringRef(&name), d.namespaceUri(), request, invoice, reminder);
    }
    for (const QXmlStreamAttribute &a : attributes)
        addAttributeLine(a.qualifiedName(), a.value(), request, invoice, reminder);
}

// Appends to the handler's text without emptying it first; that is the caller's part. On failure
// the text may hold the lines read up to the error, without a title, because endDocument runs only
// when the reader reaches the document's end.
PXmlParseResult PXmlRequestHandler::readDocument(const QByteArray &data)
{
    PXmlParseResult result;
    const XmlLimits::Finding finding = XmlLimits::checkBytes(data, XmlLimits::Entities::Refused);
    if (!finding.ok()) {
        result.message = finding.message;
        result.line = finding.line;
        result.column = finding.column;
        return result;
    }
    QXmlStreamReader reader(data);
    // As the SAX layer: an entity that expands beyond this many characters is a parse error.
    reader.setEntityExpansionLimit(4096);
    int open = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            startDocument();
            break;
        case QXmlStreamReader::EndDocument:
            endDocument();
            break;
        case QXmlStreamReader::StartElement:
            if (open >= kMaxXmlDepth) {
                // The raised error makes atEnd true, so the loop stops and the error is reported
                // below like any other. The element too many is neither counted nor written.
                reader.raiseError(XmlLimits::tooDeepText());
                break;
            }
            ++open;
            startElementLine(reader.qualifiedName(), reader.namespaceDeclarations(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            --open;
            PXmlTextHandler::endElement(QString(), QString(), QString());
            break;
        case QXmlStreamReader::Characters:
            // A value may come in several pieces: joined, cleaned at the next tag.
            if (!m_text.isEmpty())
                m_pendingText += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        result.message = reader.errorString();
        result.line = int(reader.lineNumber());
        result.column = int(reader.columnNumber());
        return result;
    }
    result.ok = true;
    return result;
}

// Order matters: the reminder and annulment cases replace the summary, while copy, correction and
// test add to it, so the replacing ones come first.
bool PXmlRequestHandler::endDocument()
{
    QString summary = QStringLiteral("Rechnung Nr. ") + m_invoiceId + QStringLiteral("\tDatum: ")
                      + requestDateParts(m_invoiceDate) + QStringLiteral(", Stempel: ") + m_invoiceTimestamp;
    const QString lower = m_fileName.toLower();
    const auto reminder = [&](const QString &n) -> QString {
        return QStringLiteral("Rechnung Nr. ") + m_invoiceId + QLatin1Char(' ') + n
               + QStringLiteral(". Mahnung\tDatum: ") + requestDateParts(m_reminderDate)
               + QStringLiteral(", Stempel: ") + m_reminderTimestamp + QStringLiteral(", Nr: ")
               + m_reminderId + QStringLiteral(", ") + n + QStringLiteral(". Mahnung");
    };
    for (const char *n : {"1", "2", "3"}) {
        if (lower.contains(QStringLiteral("reminder") + QLatin1String(n)))
            summary = reminder(QLatin1String(n));
    }
    if (lower.contains(QLatin1String("anuller")))
        summary = QStringLiteral("Rechnung Nr. ") + m_invoiceId + QStringLiteral(" Annul.\tDatum: ")
                  + requestDateParts(m_invoiceDate) + QStringLiteral(", Stempel: ") + m_invoiceTimestamp
                  + QStringLiteral(", annuliert");
    if (lower.contains(QLatin1String("_copy_"))) {
        // The mark goes before the tab to show in the first column as well: "Rechnung Nr. 4711
        // Kopie", then the date part, which gets its own ", Kopie" at the end.
        const int tab = summary.indexOf(QLatin1Char('\t'));
        summary.insert(tab < 0 ? summary.size() : tab, QStringLiteral(" Kopie"));
        summary += QStringLiteral(", Kopie");
    }
    if (lower.contains(QLatin1String("corr")))
        summary += QStringLiteral(", korrigiert");
    if (m_role == QLatin1String("test"))
        summary += QStringLiteral(", TEST");

    // Drops the root element's line and puts the title and the file line in its place. The file
    // line has one tab as the root had, so the lines with two tabs stay nested below it.
    // PInvoice_Window finds the file again by the text after ", Name: ", so that wording and the
    // name's place at the end must stay.
    const int firstLf = m_text.indexOf(QLatin1Char('\n'));
    const QString rest = firstLf < 0 ? QString() : m_text.mid(firstLf + 1);
    m_text = summary + QStringLiteral("\n\tXML Datei \tID: ") + m_fileId + QStringLiteral(", Name: ")
             + m_fileName + QLatin1Char('\n') + rest;
    // Both hold for one document only and must be set again before the next.
    m_fileId.clear();
    m_fileName.clear();
    return true;
}

// Zeros on the left make text order equal number order: "12_990" and "12_1000" are cut to "990"
// and "1000", then filled to 150 characters. Longer parts stay as they are.
QString RequestListEntry::sortKey(const QString &idAndLevel)
{
    QString part = idAndLevel;
    const int us = part.lastIndexOf(QLatin1Char('_'));
    if (us >= 0)
        part = part.mid(us + 1);
    return part.size() >= 150 ? part : QString(150 - part.size(), QLatin1Char('0')) + part;
}

RequestListEntry::RequestListEntry(const QStringList &texts)
    : m_key(sortKey(texts.value(0))), m_block(texts.value(1))
{
}

// False means no entry and leaves the argument untouched: wrong ending (case counts), file gone or
// not to be opened. A damaged file returns true.
bool readRequestFile(const QString &rawPath, PXmlRequestHandler &handler, RequestListEntry &entry)
{
    const QString path = rawPath.trimmed();
    if (!path.endsWith(QLatin1String(".xml")) || !QFileInfo::exists(path))
        return false;
    const QString fileName = QFileInfo(path).fileName();
    // For "12_4711.xml" the base is "12_4711" and the id "4711"; without an underscore the id is
    // the whole base.
    const QString base = fileName.left(fileName.indexOf(QLatin1Char('.')));
    const int us = base.lastIndexOf(QLatin1Char('_'));
    handler.setFileId(us < 0 ? base : base.mid(us + 1));
    handler.setFileName(base);
    // Comes after the id and name are set, so reset must not clear those.
    handler.reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const PXmlParseResult parsed = handler.readDocument(XmlLimits::readBytes(file));
    if (!parsed.ok && !parsed.stoppedByHandler) {
        // Listed last, as damaged, without what was read up to the damage.
        handler.clearFields();
        entry = RequestListEntry({QString(), damagedFileBlock(path, parsed, QString())});
        return true;
    }
    // The level becomes the last digit of the key, so invoice 4711 (47110) sorts directly beside
    // its reminders 47111 to 47113.
    QString level = QStringLiteral("0");
    if (base.contains(QLatin1String("Reminder1")))
        level = QStringLiteral("1");
    else if (base.contains(QLatin1String("Reminder2")))
        level = QStringLiteral("2");
    else if (base.contains(QLatin1String("Reminder3")))
        level = QStringLiteral("3");
    entry = RequestListEntry({handler.invoiceId() + level, handler.text()});
    return true;
}
