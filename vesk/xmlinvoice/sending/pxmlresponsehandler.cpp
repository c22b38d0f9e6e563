/*
 * Turns the callbacks of an XML reader into one tab-indented text block per invoice response, and
 * parses the ids and EAN that sort such blocks. Each tag first settles the text collected before
 * it, so a value is filed under the path and section that were current when it was read.
 * startElement appends tree lines to m_text and picks out header fields, takeText fills the sender
 * and contact fields, and endDocument wraps the tree in heading and closing lines. File id and
 * name have to be set before endDocument runs, while the ids stay readable until the next
 * startDocument.
 */
#include "pxmlresponsehandler.h"

#include "programfolder.h"
#include "pxmlrequesthandler.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

namespace {

// invoiceName puts this before local names for the comparisons, and startElement removes it again
// for the lines shown in the outline.
const QString kPrefix = QStringLiteral("invoice:");

struct StatusText {
    // Written in the form invoiceName returns, so a row matches whatever prefix the file uses.
    const char *element;
    const char *onlyWithin; // status kind, or nullptr for any
    // UTF-8 text; startElement decodes it with QString::fromUtf8, which keeps the umlauts intact.
    const char *text;
    const char *kind;       // status kind set (and title), or nullptr
};

// Searched from the top, and the first row that fits wins. The same element may have several rows
// told apart by the status kind: "invoice:accepted" inside an annulment gives the annulment text,
// inside a creditAdvice the other one, and elsewhere no text. Rows without a kind leave title and
// kind as they are.
const StatusText kStatusTexts[] = {
    {"invoice:notAccepted", "annulment", "Die Annulierung wird nicht akzeptiert.", nullptr},
    {"invoice:accepted", "annulment", "Die Annulierung wird akzeptiert.", nullptr},
    {"invoice:invoiceNotFound", "annulment", "Die zu annulierende Rechnung wurde nicht gefunden.", nullptr},
    {"invoice:invoiceRejected", "annulment", "Die zu annulierende Rechnung wurde bereits zurückgewiesen.", nullptr},
    {"invoice:invoicePaid", "annulment", "Die Annulierung einer bereits ausbezahlten Rechnung wird akzeptiert. Rückvergütung siehe unter 'esr'.", nullptr},
    {"invoice:notAccepted", "creditAdvice", "Die Gutschrifts-Anzeige wird nicht akzeptiert.", nullptr},
    {"invoice:accepted", "creditAdvice", "Die Gutschrifts-Anzeige wird akzeptiert.", nullptr},
    {"invoice:rejected", nullptr, "Rückweisung der Rechnung", "rejected"},
    {"invoice:calledIn", nullptr, "Einforderung von Unterlagen/Informationen", "calledIn"},
    {"invoice:pending", nullptr, "Vorbescheid (vorläufig)", "pending"},
    {"invoice:resend", nullptr, "Anforderung einer elektron. Rechnungskopie", "resend"},
    {"invoice:modified", nullptr, "Korrektur der Rechnung", "modified"},
    {"invoice:annulment", nullptr, "Antwort auf eine Annulierung", "annulment"},
    {"invoice:creditAdvice", nullptr, "Antwort auf eine Gutschriftsanzeige", "creditAdvice"},
};

// The elements whose end tag closes the current status kind. They are the rows of kStatusTexts
// that set a kind, so a new row of that sort needs an entry here too, or its kind would outlast
// the element.
const char *const kStatusElements[] = {"invoice:rejected", "invoice:calledIn", "invoice:pending",
                                       "invoice:resend", "invoice:modified", "invoice:annulment",
                                       "invoice:creditAdvice"};

// ", " between parts that are present.
void join(QString &text, const QString &part, const QString &label = QString())
{
    if (part.isEmpty())
        return;
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    text += label + part;
}

// Puts "keine Angaben" in place of a line that holds nothing but labels and punctuation. For "Tel:
// :" the probe shrinks to a blank, so the placeholder is returned; "Tel: 123" leaves "123" and the
// full text comes back with its label.
QString finished(const QString &text)
{
    QString t = cleanXmlText(text);
    QString probe = t;
    for (const char *w : {",", ":", "Fax", "Email", "Tel"})
        probe.remove(QLatin1String(w));
    return probe.trimmed().isEmpty() ? QStringLiteral("keine Angaben") : t;
}

// The namespaces of the invoice responses (release 4.0 and 4.40).
bool isInvoiceNamespace(const QString &uri)
{
    return uri == QLatin1String("http://www.xmlData.ch/xmlInvoice/XSD")
           || uri == QLatin1String("http://www.forum-datenaustausch.ch/invoice");
}

// The name of an element as the reader compares it: "invoice:" and its local name for every
// element of an invoice namespace, whatever prefix the file gives it ("inv:reply", or "reply"
// under a default namespace, is "invoice:reply"); an element of any other namespace keeps the
// name it was written with.
QString invoiceName(const QString &namespaceUri, const QString &localName, const QString &qName)
{
    return isInvoiceNamespace(namespaceUri) ? kPrefix + localName : qName;
}

} // namespace

// A file that cannot be opened gives an empty table, and error codes are then shown without a
// meaning. Lines with fewer than two fields, such as the empty one after a final line break, are
// skipped. If a code occurs twice, the later line wins.
QHash<QString, QString> PXmlResponseHandler::loadErrorCodes(const QString &file)
{
    QHash<QString, QString> codes;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return codes;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        if (fields.size() >= 2)
            codes.insert(fields[0], fields[1]);
    }
    return codes;
}

PXmlResponseHandler::PXmlResponseHandler(const QString &errorCodeFile)
{
    clearResponse();
    // Only a null name selects the default; an empty but non-null one is passed on as it is. The
    // relative path is appended without a separator, so programFolder() has to end with one.
    m_errorCodes = loadErrorCodes(errorCodeFile.isNull()
                                      ? programFolder() + QStringLiteral("medidata/invoice_response_error_code.txt")
                                      : errorCodeFile);
}

void PXmlResponseHandler::extendPath(const QString &localName)
{
    static const QLatin1String companyName("reply_company_companyname_");
    static const QLatin1String contact("_contact_");
    static const QLatin1String postal("_department_postal_");
    // A mark may begin in the part of the path before this element: search from as far back as
    // the longest mark reaches.
    const int from = std::max(0, m_path.size() - (companyName.size() - 1));
    m_path += localName + QLatin1Char('_');
    // Taken after the append because it is a view into m_path, which must not change while the
    // three searches use it.
    const QStringRef added = m_path.midRef(from);
    m_pathHasCompanyName = m_pathHasCompanyName || added.contains(companyName);
    m_pathHasContact = m_pathHasContact || added.contains(contact);
    m_pathHasPostal = m_pathHasPostal || added.contains(postal);
}

void PXmlResponseHandler::clearPath()
{
    m_path.clear();
    m_pathHasCompanyName = m_pathHasContact = m_pathHasPostal = false;
}

// Resets what belongs to one response, so that a field absent from the next file does not show the
// previous file's value; a new field of that sort belongs in this list. File id, file name, own
// EANs and error codes are left alone, since startDocument calls this after the caller may have
// set them.
void PXmlResponseHandler::clearResponse()
{
    clearPath();
    m_section.clear();
    m_statusKind.clear();
    for (QString *s : {&m_recipientEan, &m_role, &m_invoiceId, &m_invoiceDate, &m_invoiceTimestamp, &m_responseId,
                       &m_responseTimestamp, &m_companyName, &m_department, &m_companyPhone,
                       &m_companyFax, &m_companyEmail, &m_pobox, &m_street, &m_zip, &m_city,
                       &m_salutation, &m_title, &m_familyName, &m_givenName, &m_contactPhone,
                       &m_contactFax, &m_contactEmail, &m_statusTitle, &m_explanation})
        s->clear();
}

bool PXmlResponseHandler::startDocument()
{
    clearResponse();
    return true;
}

bool PXmlResponseHandler::startElement(const QString &namespaceUri, const QString &localName,
                                       const QString &writtenName, const PXmlAttributes &attributes)
{
    // Must come before section and path change: the pending text belongs to the enclosing element,
    // not to the one starting here.
    takeText();
    const QString qName = invoiceName(namespaceUri, localName, writtenName);
    if (qName == QLatin1String("invoice:reply")) {
        m_section = QStringLiteral("reply");
        clearPath();
    } else if (qName == QLatin1String("invoice:explanation")) {
        m_section = QStringLiteral("explanation");
    }
    // The reply element itself is added too, just after its path was cleared, which is why the
    // company mark can begin with "reply_". An explanation has switched the section by now and
    // does not extend the path.
    if (m_section == QLatin1String("reply"))
        extendPath(localName);

    QString status;
    for (const StatusText &s : kStatusTexts) {
        if (qName != QLatin1String(s.element))
            continue;
        // m_statusKind still holds the kind of the surrounding status element here, as this
        // element sets its own only once a row has matched.
        if (s.onlyWithin && m_statusKind != QLatin1String(s.onlyWithin))
            continue;
        status = QString::fromUtf8(s.text);
        if (s.kind) {
            m_statusTitle = status;
            m_statusKind = QLatin1String(s.kind);
        }
        break;
    }

    QString name = qName;
    name.remove(kPrefix);
    // The first line of a document gets no depth indent; endDocument cuts it off again.
    m_text += QStringLiteral("\t\t") + (m_text.isEmpty() ? QString() : indentTabs(m_depth)) + name
              + QLatin1Char('\t') + status + QLatin1Char('\n');
    // Raised after the element's line is written, so its attributes are indented one level deeper
    // than the element.
    ++m_depth;
    openElementLine();
    const bool isResponse = qName == QLatin1String("invoice:response");
    for (const PXmlAttribute &a : attributes) {
        const QString value = cleanXmlText(a.value);
        // An attribute the file puts into an invoice namespace counts by its local name too.
        const QString attribute = isInvoiceNamespace(a.namespaceUri) ? a.localName : a.qName;
        if (isResponse && attribute == QLatin1String("role"))
            m_role = value;
        // Trimmed because endDocument looks for the exact string among the practice's own EANs.
        if (qName == QLatin1String("invoice:recipient") && attribute == QLatin1String("ean_party"))
            m_recipientEan = value.trimmed();
        if (qName == QLatin1String("invoice:invoice")) {
            // Release 4.40 names the invoice answered by the request's attributes.
            if (attribute == QLatin1String("invoice_id") || attribute == QLatin1String("request_id"))
                m_invoiceId = value;
            else if (attribute == QLatin1String("invoice_date") || attribute == QLatin1String("request_date"))
                m_invoiceDate = value;
            else if (attribute == QLatin1String("invoice_timestamp") || attribute == QLatin1String("request_timestamp"))
                m_invoiceTimestamp = value;
            else if (attribute == QLatin1String("response_id"))
                m_responseId = value;
            else if (attribute == QLatin1String("response_timestamp"))
                m_responseTimestamp = value;
        }
        if (qName == QLatin1String("invoice:contact")) {
            if (attribute == QLatin1String("salutation"))
                m_salutation = value;
            else if (attribute == QLatin1String("title"))
                m_title = value;
        }
        // The fields were taken above, but no tree lines are written for the response element:
        // endDocument removes just the first line, so the root's attributes would otherwise remain
        // without their element.
        if (isResponse)
            continue;
        QString explanation;
        if (qName == QLatin1String("invoice:error")
            && (attribute == QLatin1String("error") || attribute == QLatin1String("minor")
                || attribute == QLatin1String("mayor"))) {
            // A code missing from the table yields an empty string, and the value is then shown
            // alone.
            const QString meaning = m_errorCodes.value(value);
            if (!meaning.isEmpty())
                explanation = QStringLiteral(" ( bedeutet:  ") + meaning + QStringLiteral(" )");
        }
        QString attrName = attribute;
        attrName.remove(kPrefix);
        m_text += QStringLiteral("\t\t") + indentTabs(m_depth) + attrName + QLatin1Char('\t')
                  + value + explanation + QLatin1Char('\n');
    }
    return true;
}

void PXmlResponseHandler::takeText()
{
    // The text of a value may come in pieces (text, CDATA sections, around a comment): it counts
    // joined, cleaned once.
    const QString data = cleanXmlText(m_pendingText);
    flushText();
    if (data.isEmpty() || m_text.isEmpty())
        return;
    // The first non-empty text counts as the explanation. Clearing the section keeps later texts
    // from replacing it.
    if (m_section == QLatin1String("explanation")) {
        m_explanation = data;
        m_section.clear();
    }
    if (!m_pathHasCompanyName)
        return;
    // Elements are not taken off the path when they end, so its tail names the element opened
    // last. Whitespace after an end tag would still match that tail, but empty data has already
    // returned above. Where an element repeats, the last text stays.
    const auto ends = [&](const char *s) { return m_path.endsWith(QLatin1String(s)); };
    if (ends("_companyname_")) {
        m_companyName = data;
    } else if (ends("_department_") && !ends("_department_department_")) {
        // For example, "reply_company_companyname_department_" ends here, and the text becomes the
        // department.
        m_department = data;
    } else if (m_pathHasContact) {
        if (ends("_familyname_")) m_familyName = data;
        else if (ends("_givenname_")) m_givenName = data;
        else if (ends("_phone_")) m_contactPhone = data;
        else if (ends("_fax_")) m_contactFax = data;
        else if (ends("_email_")) m_contactEmail = data;
    } else {
        if (ends("_phone_")) m_companyPhone = data;
        else if (ends("_fax_")) m_companyFax = data;
        else if (ends("_email_")) m_companyEmail = data;
    }
    // Checked apart from the chain above, because the postal mark can hold together with the
    // contact mark.
    if (m_pathHasPostal) {
        if (ends("_pobox_")) m_pobox = data;
        else if (ends("_street_")) m_street = data;
        else if (ends("_zip_")) m_zip = data;
        else if (ends("_city_")) m_city = data;
    }
}

bool PXmlResponseHandler::endElement(const QString &ns, const QString &localName, const QString &writtenName)
{
    // Has to run before the path is cleared below, or the last value of a reply would find no path
    // to be filed under.
    takeText();
    const QString qName = invoiceName(ns, localName, writtenName);
    if (qName == QLatin1String("invoice:reply")) {
        m_section.clear();
        clearPath();
    }
    for (const char *s : kStatusElements) {
        if (qName == QLatin1String(s))
            m_statusKind.clear();
    }
    return PXmlTextHandler::endElement(ns, localName, writtenName);
}

bool PXmlResponseHandler::endDocument()
{
    bool ok = false;
    const qulonglong secs = m_responseTimestamp.toULongLong(&ok);
    // The timestamp is read as seconds since 1970: "1000000000" is 09.09.2001 01:46 UTC, shown as
    // 03:46 in a zone two hours ahead. An empty or non-numeric stamp counts as 0, while the line
    // still prints the original string.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(ok ? static_cast<qint64>(secs) : 0, Qt::UTC).toLocalTime();
    const QString test = m_role == QLatin1String("test") ? QStringLiteral(", TEST") : QString();
    const QString invoiceLine = QStringLiteral("Rechnung Nr. ") + m_invoiceId + QStringLiteral("\tDatum: ")
                                + requestDateParts(m_invoiceDate) + QStringLiteral(", Stempel: ")
                                + m_invoiceTimestamp + test
                                + (!m_ownEans.isEmpty() && !m_recipientEan.isEmpty()
                                           && !m_ownEans.contains(m_recipientEan)
                                       ? foreignRecipientMark() + m_recipientEan
                                       : QString());
    const QString responseLine = QStringLiteral("\tAntwort Nr. ") + m_responseId + QStringLiteral("\tDatum: ")
                                 + when.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(", ")
                                 + when.toString(QStringLiteral("hh:mm")) + QStringLiteral(" Uhr, Stempel: ")
                                 + m_responseTimestamp + QStringLiteral(", Dateiname: ") + m_fileName + test;

    QString correspondence = m_companyName;
    join(correspondence, m_department);
    join(correspondence, m_pobox);
    join(correspondence, m_street);
    join(correspondence, m_zip);
    // The city follows its zip after a blank, as in "8000 Zürich"; without a zip it is set off by
    // a comma like other parts, or by nothing when it comes first.
    if (!m_city.isEmpty())
        correspondence += (!m_zip.isEmpty() ? QStringLiteral(" ") : correspondence.isEmpty() ? QString() : QStringLiteral(", ")) + m_city;
    join(correspondence, m_companyPhone, QStringLiteral("Tel: "));
    join(correspondence, m_companyFax, QStringLiteral("Fax: "));
    join(correspondence, m_companyEmail, QStringLiteral("Email: "));

    QString contact;
    for (const QString *s : {&m_salutation, &m_title, &m_givenName}) {
        if (!s->isEmpty())
            contact += *s + QLatin1Char(' ');
    }
    contact += m_familyName;
    join(contact, m_contactPhone, QStringLiteral("Tel: "));
    join(contact, m_contactFax, QStringLiteral("Fax: "));
    join(contact, m_contactEmail, QStringLiteral("Email: "));

    const QString title = cleanXmlText(m_statusTitle);
    const QString explanation = cleanXmlText(m_explanation);
    QString information = title.isEmpty() ? explanation
                          : explanation.isEmpty() ? title : title + QStringLiteral(": ") + explanation;
    information = information.isEmpty() ? QStringLiteral("Siehe unter XML-Datei -> status.")
                                        : information + QStringLiteral(" Weiteres siehe unter XML-Datei -> status.");

    // Drops the root element's line, whose place the heading lines take.
    const int firstLf = m_text.indexOf(QLatin1Char('\n'));
    const QString tree = firstLf < 0 ? QString() : m_text.mid(firstLf + 1);
    // The leading tabs give the levels: none for the invoice, one for the response, two for the
    // lines below it.
    m_text = invoiceLine + QLatin1Char('\n') + responseLine + QLatin1Char('\n')
             + QStringLiteral("\t\tXML Datei \tID: ") + m_fileId + QStringLiteral(", Name: ") + m_fileName + QLatin1Char('\n')
             + tree
             + QStringLiteral("\t\tKontaktperson: \t") + finished(contact) + QLatin1Char('\n')
             + QStringLiteral("\t\tKorrespondenz: \t") + finished(correspondence) + QLatin1Char('\n');
    if (!title.isEmpty() || !explanation.isEmpty())
        m_text += QStringLiteral("\t\tInformation: \t") + information + QLatin1Char('\n');
    // Emptied so that the next document cannot carry this file's id or name; both have to be set
    // again for each file.
    m_fileId.clear();
    m_fileName.clear();
    return true;
}

ResponseListEntry::ResponseListEntry(const QString &invoiceId, const QString &responseId, const QString &text,
                                     const QString &recipientEan)
    : block(text)
{
    // The whole id and the recipient: responses to another practice's invoice of the same number
    // are another invoice.
    const QString &part = invoiceId;
    // Zero padding to 150 makes string order follow numeric order: "99" sorts below "100", which
    // plain text comparison would reverse. Ids differing only in leading zeros share a key, and
    // ids of 150 or more characters stay as they are.
    key = (part.size() >= 150 ? part : QString(150 - part.size(), QLatin1Char('0')) + part) + QLatin1Char('\t')
          + recipientEan;
    bool ok = false;
    responseNumber = responseId.toULongLong(&ok);
    // An id that is no number, or too large for 64 bits, counts as 0 and so comes after higher
    // numbers of the same key.
    if (!ok)
        responseNumber = 0;
}
