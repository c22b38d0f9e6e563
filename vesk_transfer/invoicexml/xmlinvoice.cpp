/*
 * Builds a generalInvoiceRequest 4.40 document out of a map of sections and keys and checks it
 * against the embedded schema. The constructor does the whole job, so a finished object already
 * holds the text and the verdict. The write methods look their values up through v() and append to
 * one QXmlStreamWriter over m_xml, so the order of the calls is the order in the document. An
 * element with attributes needs fixed steps: start(), then always() and ifNotEmpty() to collect,
 * flushAttributes() to put them out, and only then text, children and end(). m_elements follows
 * the open elements, so that a refused character can be reported with its place.
 */
#include "xmlinvoice.h"

#include "xmlchars.h"
#include "xmlschemacheck.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace Z5 {

// These three go through QLatin1String in writeBody(), so they must stay Latin-1: an umlaut saved
// here as UTF-8 would come out as two wrong characters.
const char *const kProductName = "VESK";
const char *const kProductMaker = "Vesk Praxissoftware";
const char *const kProductWebAddress = "www.vesk.ch";

namespace {

// Serves as prefix binding, default namespace and first half of the schema location in
// writeRequest(). The three must agree, and the schema check matches elements by this namespace,
// not by their prefix.
const QString kInvoiceNamespace = QStringLiteral("http://www.forum-datenaustausch.ch/invoice");

QString num(int n)
{
    return QString::number(n);
}

} // namespace

// The ":/" path points into the Qt resources built into the program, so the check needs neither a
// schema file on disk nor a network. The file name is the same one that writeRequest() puts into
// xsi:schemaLocation.
QString embeddedSchemaResource()
{
    return QStringLiteral(":/z5_resources/generalInvoiceRequest_440.xsd");
}

// Writes processing and payload itself and leaves the root and the body to their own methods.
// Nothing here stops at a bad value: the document is written to its end and judged afterwards.
XmlInvoice::XmlInvoice(const XmlValueMap &map)
    : m_map(map)
{
    XmlValue::resetNumbering();
    // Put in by hand because writeStartDocument() names no encoding when the writer's target is a
    // QString. The string itself is UTF-16 in memory, so whoever saves it must encode it as UTF-8
    // to keep this declaration true.
    m_xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");
    // The writer keeps a pointer to m_xml and appends behind the declaration, so m_xml must not be
    // replaced or moved while writing goes on.
    m_writer = new QXmlStreamWriter(&m_xml);
    m_writer->setAutoFormatting(true);
    m_writer->setAutoFormattingIndent(4);
    m_writer->setCodec("UTF-8");

    // Leaves invoice:request open, so that everything below nests inside it.
    writeRequest();
    start(QStringLiteral("invoice:processing"));
    ifNotEmpty(QStringLiteral("print_at_intermediate"), v("intro", "atPrint_at_intermediate"));
    ifNotEmpty(QStringLiteral("print_patient_copy"), v("intro", "atPrint_patient_copy"));
    flushAttributes();
    start(QStringLiteral("invoice:transport"));
    always(QStringLiteral("from"), v("intro", "atFrom"));
    always(QStringLiteral("to"), v("intro", "atTo"));
    flushAttributes();
    // The first via is written even when its value is empty; from the second on, an empty value
    // ends the list. With atVia_1 and atVia_3 set but no atVia_2, one via with sequence_id 1 comes
    // out. The loop counts on v() giving an empty string for a key that is not there.
    for (int n = 1;; ++n) {
        const QString via = v("intro", QStringLiteral("atVia_") + num(n));
        if (n > 1 && via.isEmpty())
            break;
        start(QStringLiteral("invoice:via"));
        always(QStringLiteral("via"), via);
        always(QStringLiteral("sequence_id"), num(n));
        flushAttributes();
        end();
    }
    end(); // transport
    end(); // processing

    start(QStringLiteral("invoice:payload"));
    ifNotEmpty(QStringLiteral("type"), v("intro", "atType"));
    ifNotEmpty(QStringLiteral("storno"), v("intro", "atStorno"));
    ifNotEmpty(QStringLiteral("copy"), v("intro", "atCopy"));
    ifNotEmpty(QStringLiteral("credit_advice"), v("intro", "atCredit_advice"));
    flushAttributes();
    // The timestamp alone decides whether the element appears; date and id are then written even
    // when empty. The reminder further down works the same way with its own timestamp.
    if (!v("intro", "atCreditRequest_timestamp").isEmpty()) {
        start(QStringLiteral("invoice:credit"));
        always(QStringLiteral("request_timestamp"), v("intro", "atCreditRequest_timestamp"));
        always(QStringLiteral("request_date"), v("intro", "atCreditRequest_date"));
        always(QStringLiteral("request_id"), v("intro", "atCreditRequest_id"));
        flushAttributes();
        end();
    }
    start(QStringLiteral("invoice:invoice"));
    always(QStringLiteral("request_timestamp"), v("intro", "atRequest_timestamp"));
    always(QStringLiteral("request_date"), v("intro", "atRequest_date"));
    always(QStringLiteral("request_id"), v("intro", "atRequest_id"));
    flushAttributes();
    end();
    if (!v("intro", "atReminderRequest_timestamp").isEmpty()) {
        start(QStringLiteral("invoice:reminder"));
        always(QStringLiteral("request_timestamp"), v("intro", "atReminderRequest_timestamp"));
        always(QStringLiteral("request_date"), v("intro", "atReminderRequest_date"));
        always(QStringLiteral("request_id"), v("intro", "atReminderRequest_id"));
        ifNotEmpty(QStringLiteral("reminder_level"), v("intro", "atReminder_level"));
        ifNotEmpty(QStringLiteral("reminder_text"), v("intro", "atReminder_text"));
        flushAttributes();
        end();
    }
    // The body stays open on return, as do payload and request; writeEndDocument() closes all
    // three. An end() added here for only some of them would still give a closed document, but
    // anything written after it would land on another level.
    writeBody();
    m_writer->writeEndDocument();

    // Must come after writeEndDocument(), since before it the text still lacks its closing tags.
    // m_valid speaks for the schema check alone: a value left out for a forbidden character is
    // recorded in m_invalidCharacter, and if its attribute was optional the document can still
    // pass.
    XmlSchemaCheck check(m_xml, embeddedSchemaResource());
    m_valid = check.validate();
    m_validationError = m_valid ? QString() : check.firstError();
}

XmlInvoice::~XmlInvoice()
{
    delete m_writer;
}

// Lists the values as "section   key   value", one per line, in the order of their numbers instead
// of the order of the map, and ends with the number of entries, such as "count: 42".
QString XmlInvoice::dumpValueMap() const
{
    struct Line { qint32 number; QString text; };
    QList<Line> lines;
    for (auto s = m_map.constBegin(); s != m_map.constEnd(); ++s)
        for (auto k = s->constBegin(); k != s->constEnd(); ++k)
            lines.append({k->number(), s.key() + QStringLiteral("   ") + k.key() + QStringLiteral("   ")
                                           + k->value() + QLatin1Char('\n')});
    // The stable sort keeps entries with equal numbers in map order, so the same map gives the
    // same dump each time.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line &a, const Line &b) { return a.number < b.number; });
    QString out;
    for (const Line &l : qAsConst(lines))
        out += l.text;
    return out + QStringLiteral("count: ") + num(lines.size()) + QLatin1Char('\n');
}

// Clears attributes still waiting, so those of the parent must be flushed before a child is
// started, or they are lost. The element goes onto m_elements before its attributes are tested,
// which puts it into the path of any message about them.
void XmlInvoice::start(const QString &element)
{
    m_attributes.clear();
    m_elements << element;
    m_writer->writeStartElement(element);
}

// Keeps m_elements in step with the writer; the test for empty only guards removeLast(), which
// must not be called on an empty list.
void XmlInvoice::end()
{
    if (!m_elements.isEmpty())
        m_elements.removeLast();
    m_writer->writeEndElement();
}

// Tells whether a value may be written; firstInvalidXmlCharacter() gives a negative result when
// there is nothing to object to. Only the first refusal is kept, with its path: a bad place in the
// body is reported at "invoice:request/invoice:payload/invoice:body/@place". Later ones are left
// out of the document too, but do not replace that message.
bool XmlInvoice::acceptable(const QString &attribute, const QString &value)
{
    const int bad = firstInvalidXmlCharacter(value);
    if (bad < 0)
        return true;
    if (m_invalidCharacter.isEmpty())
        m_invalidCharacter = invalidXmlCharacterMessage(
            m_elements.join(QLatin1Char('/'))
                + (attribute.isEmpty() ? QString() : QStringLiteral("/@") + attribute),
            value, bad);
    return false;
}

// Refused text is dropped whole, not cut at the bad character, so its element stays behind empty.
// The empty attribute name makes the reported path end at the element.
void XmlInvoice::characters(const QString &text)
{
    if (acceptable(QString(), text))
        m_writer->writeCharacters(text);
}

// An empty value is written as name="", which leaves the judgement to the schema check. Only a
// forbidden character keeps the attribute out.
void XmlInvoice::always(const QString &name, const QString &value)
{
    if (acceptable(name, value))
        m_attributes.append(name, value);
}

// For optional attributes: an empty value leaves the attribute away altogether, since an attribute
// present but empty can break the schema's rule for its type.
void XmlInvoice::ifNotEmpty(const QString &name, const QString &value)
{
    if (!value.isEmpty() && acceptable(name, value))
        m_attributes.append(name, value);
}

// Works only while the start tag is still open, that is, after start() and before any text, child
// or end(). The list is cleared so that a second flush cannot repeat a name, which would make the
// XML ill-formed.
void XmlInvoice::flushAttributes()
{
    m_writer->writeAttributes(m_attributes);
    m_attributes.clear();
}

// Goes past start(), so it neither clears nor writes waiting attributes; flush those of the parent
// first. The element is on m_elements while its text is tested, so a refusal names this element
// and not its parent. Empty text still gives an empty element.
void XmlInvoice::textElement(const QString &element, const QString &text)
{
    m_writer->writeStartElement(element);
    m_elements << element;
    characters(text);
    m_elements.removeLast();
    m_writer->writeEndElement();
}

void XmlInvoice::textElementIfNotEmpty(const QString &element, const QString &text)
{
    if (!text.isEmpty())
        textElement(element, text);
}

// The namespace declarations go out as ordinary attributes, and element names are passed with
// their prefix already in them. The writer therefore does not look after the prefixes itself:
// without xmlns:invoice here, no parser could resolve "invoice:body".
void XmlInvoice::writeRequest()
{
    start(QStringLiteral("invoice:request"));
    always(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    always(QStringLiteral("xmlns:xenc"), QStringLiteral("http://www.w3.org/2001/04/xmlenc#"));
    always(QStringLiteral("xmlns:ds"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#"));
    always(QStringLiteral("xmlns:invoice"), kInvoiceNamespace);
    // The value is a pair separated by one blank: the namespace, then the file name of its schema.
    // The leading blank in the literal is that separator.
    always(QStringLiteral("xsi:schemaLocation"),
           kInvoiceNamespace + QStringLiteral(" generalInvoiceRequest_440.xsd"));
    always(QStringLiteral("xmlns"), kInvoiceNamespace);
    always(QStringLiteral("language"), v("intro", "atLanguage"));
    ifNotEmpty(QStringLiteral("modus"), v("intro", "atModus"));
    ifNotEmpty(QStringLiteral("validation_status"), v("intro", "atValidation_status"));
    flushAttributes();
}

// The sequence of parts is fixed: an XML schema sequence accepts its elements in one order only,
// so moving a call can make an otherwise correct invoice fail the check.
void XmlInvoice::writeBody()
{
    start(QStringLiteral("invoice:body"));
    always(QStringLiteral("role"), v("body", "atRole"));
    always(QStringLiteral("place"), v("body", "atPlace"));
    ifNotEmpty(QStringLiteral("role_title"), v("body", "atRole_title"));
    flushAttributes();

    start(QStringLiteral("invoice:prolog"));
    // Package and generator carry the same three values, hence one pass for each.
    for (const QString &element : {QStringLiteral("invoice:package"), QStringLiteral("invoice:generator")}) {
        start(element);
        always(QStringLiteral("name"), QLatin1String(kProductName));
        always(QStringLiteral("copyright"), QLatin1String(kProductMaker));
        always(QStringLiteral("description"), QLatin1String(kProductWebAddress));
        flushAttributes();
        end();
    }
    end();

    textElementIfNotEmpty(QStringLiteral("invoice:remark"), v("body", "chRemark"));

    start(QStringLiteral("invoice:balance"));
    ifNotEmpty(QStringLiteral("currency"), v("body", "atCurrency"));
    always(QStringLiteral("amount"), v("body", "atAmount"));
    ifNotEmpty(QStringLiteral("amount_reminder"), v("body", "atAmount_reminder"));
    ifNotEmpty(QStringLiteral("amount_prepaid"), v("body", "atAmount_prepaid"));
    always(QStringLiteral("amount_due"), v("body", "atAmount_due"));
    ifNotEmpty(QStringLiteral("amount_obligations"), v("body", "atAmount_obligations"));
    flushAttributes();
    // The vat element is a child of balance, so the balance attributes are flushed before it and
    // balance is closed after it.
    writeVat();
    end();

    writeEsr();
    writeTiers();
    writeLaw();
    writeTreatment();
    writeServices();
    writeDocuments();
}

void XmlInvoice::writeVat()
{
    start(QStringLiteral("invoice:vat"));
    ifNotEmpty(QStringLiteral("vat_number"), v("vat", "atVat_number"));
    always(QStringLiteral("vat"), v("vat", "atVat"));
    flushAttributes();
    // Counts like the via list: rate 1 is written even when empty, so the element has at least one
    // vat_rate, and the first empty rate after it ends the list. Amount and tax follow the rate's
    // number, so for n = 2 the keys are atVat_rate_2, atAmount_2 and atVat_2.
    for (int n = 1;; ++n) {
        const QString rate = v("vat", QStringLiteral("atVat_rate_") + num(n));
        if (n > 1 && rate.isEmpty())
            break;
        start(QStringLiteral("invoice:vat_rate"));
        always(QStringLiteral("vat_rate"), rate);
        always(QStringLiteral("amount"), v("vat", QStringLiteral("atAmount_") + num(n)));
        always(QStringLiteral("vat"), v("vat", QStringLiteral("atVat_") + num(n)));
        flushAttributes();
        end();
    }
    end();
}

// Collects an address by composing keys from a kind, the word and a field name. Section "tiers"
// with word "Biller" reads chBillerCompanyname, atBillerSalutation and chBillerPhoneOne. The "at"
// keys end up as attributes, the "ch" keys as element text.
XmlInvoice::Address XmlInvoice::address(const QString &section, const QString &word) const
{
    auto ch = [&](const char *name) { return v(section, QStringLiteral("ch") + word + QLatin1String(name)); };
    auto at = [&](const char *name) { return v(section, QStringLiteral("at") + word + QLatin1String(name)); };
    Address a;
    a.companyName = ch("Companyname");
    a.department = ch("Department");
    a.salutation = at("Salutation");
    a.title = at("Title");
    a.familyName = ch("Familyname");
    a.givenName = ch("Givenname");
    a.subaddressing = ch("Subaddressing");
    a.zip = ch("Zip");
    a.city = ch("City");
    // The keys spell the position out, so index 0 belongs to "One" and index 2 to "Three".
    const QString numbers[3] = {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    auto chn = [&](const QString &name) { return v(section, QStringLiteral("ch") + word + name); };
    for (int i = 0; i < 3; ++i) {
        a.phone[i] = chn(QStringLiteral("Phone") + numbers[i]);
        a.fax[i] = chn(QStringLiteral("Fax") + numbers[i]);
        a.email[i] = chn(QStringLiteral("Email") + numbers[i]);
        a.url[i] = chn(QStringLiteral("Url") + numbers[i]);
    }
    a.poBox = ch("PoBox");
    a.street = ch("Street");
    return a;
}

// The company name is written even when empty, so that its absence shows up in the schema check;
// department and subaddressing are simply left away.
void XmlInvoice::writeCompany(const Address &a)
{
    start(QStringLiteral("invoice:company"));
    textElement(QStringLiteral("invoice:companyname"), a.companyName);
    textElementIfNotEmpty(QStringLiteral("invoice:department"), a.department);
    textElementIfNotEmpty(QStringLiteral("invoice:subaddressing"), a.subaddressing);
    writePostalTelecomOnline(a);
    end();
}

// Salutation and title are attributes and must be flushed before the family name opens the first
// child. Both names are written even when empty.
void XmlInvoice::writePerson(const Address &a)
{
    start(QStringLiteral("invoice:person"));
    ifNotEmpty(QStringLiteral("salutation"), a.salutation);
    ifNotEmpty(QStringLiteral("title"), a.title);
    flushAttributes();
    textElement(QStringLiteral("invoice:familyname"), a.familyName);
    textElement(QStringLiteral("invoice:givenname"), a.givenName);
    textElementIfNotEmpty(QStringLiteral("invoice:subaddressing"), a.subaddressing);
    writePostalTelecomOnline(a);
    end();
}

// Shared end of company and person. Zip and city are written in any case, P.O. box and street only
// when filled.
void XmlInvoice::writePostalTelecomOnline(const Address &a)
{
    start(QStringLiteral("invoice:postal"));
    textElementIfNotEmpty(QStringLiteral("invoice:pobox"), a.poBox);
    textElementIfNotEmpty(QStringLiteral("invoice:street"), a.street);
    textElement(QStringLiteral("invoice:zip"), a.zip);
    textElement(QStringLiteral("invoice:city"), a.city);
    end();
    // The first phone number decides about the whole telecom block, so fax numbers appear only
    // together with it. The first e-mail address decides in the same way about the online block
    // and its URLs.
    if (!a.phone[0].isEmpty()) {
        start(QStringLiteral("invoice:telecom"));
        for (const QString &p : a.phone)
            textElementIfNotEmpty(QStringLiteral("invoice:phone"), p);
        for (const QString &f : a.fax)
            textElementIfNotEmpty(QStringLiteral("invoice:fax"), f);
        end();
    }
    if (!a.email[0].isEmpty()) {
        start(QStringLiteral("invoice:online"));
        for (const QString &e : a.email)
            textElementIfNotEmpty(QStringLiteral("invoice:email"), e);
        for (const QString &u : a.url)
            textElementIfNotEmpty(QStringLiteral("invoice:url"), u);
        end();
    }
}

// The type in the map is also the element's name: "esr9" gives invoice:esr9. Any other type than
// the three known ones writes nothing at all, so the body then goes straight from balance to
// tiers.
void XmlInvoice::writeEsr()
{
    const QString type = v("esr", "type");
    const bool orange = type == QLatin1String("esr5") || type == QLatin1String("esr9");
    const bool red = type == QLatin1String("esrRed");
    if (!orange && !red)
        return;
    start(QStringLiteral("invoice:") + type);
    if (orange) {
        ifNotEmpty(QStringLiteral("type"), v("esr", "atType"));
        always(QStringLiteral("participant_number"), v("esr", "atParticipant_number"));
        always(QStringLiteral("reference_number"), v("esr", "atReference_number"));
        always(QStringLiteral("coding_line"), v("esr", "atCoding_line"));
    } else {
        always(QStringLiteral("payment_to"), v("esr", "atPayment_to"));
        ifNotEmpty(QStringLiteral("esr_attributes"), v("esr", "atEsr_attributes"));
        always(QStringLiteral("post_account"), v("esr", "atPost_account"));
        ifNotEmpty(QStringLiteral("iban"), v("esr", "atIban"));
        ifNotEmpty(QStringLiteral("reference_number"), v("esr", "atReference_number"));
        always(QStringLiteral("coding_line1"), v("esr", "atCoding_line1"));
        always(QStringLiteral("coding_line2"), v("esr", "atCoding_line2"));
    }
    flushAttributes();
    const QString bank = v("esr", "bank");
    if (!bank.isEmpty()) {
        start(QStringLiteral("invoice:bank"));
        Address a = address(QStringLiteral("esr"), QStringLiteral("Bank"));
        // Of the bank's postal address only zip and city are to appear; clearing the other two
        // makes writePostalTelecomOnline() leave them away.
        a.poBox.clear();
        a.street.clear();
        if (bank == QLatin1String("person"))
            writePerson(a);
        else
            writeCompany(a);
        end();
    }
    if (red) {
        for (int k = 1; k <= 4; ++k)
            textElementIfNotEmpty(QStringLiteral("invoice:payment_reason"),
                                  v("esr", QStringLiteral("chPayment_reason") + num(k)));
    }
    end();
}

// Writes only the inner company or person; the caller opens and closes the surrounding element and
// must have flushed its attributes. Only the value "person" gives a person; anything else, an
// empty value included, gives a company.
void XmlInvoice::writeParty(const QString &element, const QString &choiceKey, const QString &word)
{
    const Address a = address(QStringLiteral("tiers"), word);
    if (v("tiers", choiceKey) == QLatin1String("person"))
        writePerson(a);
    else
        writeCompany(a);
    Q_UNUSED(element)
}

void XmlInvoice::writeTiers()
{
    // Only "tiers_garant" gives that element; every other value, an empty one too, ends up as
    // tiers_payant.
    const QString tiers = v("tiers", "type") == QLatin1String("tiers_garant")
                              ? QStringLiteral("invoice:tiers_garant")
                              : QStringLiteral("invoice:tiers_payant");
    start(tiers);
    const QString period = v("tiers", "atPaymentPeriod");
    // A period of nothing but blanks counts as empty. Otherwise the value goes out as it stands,
    // not trimmed.
    if (!period.trimmed().isEmpty())
        always(QStringLiteral("payment_period"), period);
    flushAttributes();

    start(QStringLiteral("invoice:biller"));
    always(QStringLiteral("ean_party"), v("tiers", "atBillerEan_party"));
    // Only a number of exactly 7 characters is written: "A123456" is, "A 123456" with its 8
    // characters is left out. The provider's number below has no such test and goes out in any
    // case.
    if (v("tiers", "atBillerZsr").size() == 7)
        always(QStringLiteral("zsr"), v("tiers", "atBillerZsr"));
    flushAttributes();
    writeParty(QStringLiteral("biller"), QStringLiteral("biller"), QStringLiteral("Biller"));
    end();

    start(QStringLiteral("invoice:provider"));
    always(QStringLiteral("ean_party"), v("tiers", "atProviderEan_party"));
    always(QStringLiteral("zsr"), v("tiers", "atProviderZsr"));
    flushAttributes();
    writeParty(QStringLiteral("provider"), QStringLiteral("provider"), QStringLiteral("Provider"));
    end();

    if (!v("tiers", "atInsuranceEan_party").isEmpty()) {
        start(QStringLiteral("invoice:insurance"));
        always(QStringLiteral("ean_party"), v("tiers", "atInsuranceEan_party"));
        flushAttributes();
        writeParty(QStringLiteral("insurance"), QStringLiteral("insurance"), QStringLiteral("Insurance"));
        end();
    }

    start(QStringLiteral("invoice:patient"));
    always(QStringLiteral("gender"), v("tiers", "atPatientGender"));
    always(QStringLiteral("birthdate"), v("tiers", "atPatientBirthdate"));
    ifNotEmpty(QStringLiteral("ssn"), v("tiers", "atPatientSsn"));
    flushAttributes();
    // A patient is written as a person without asking for a choice key, and the same holds for the
    // insured below. The card is a further child, so the patient element stays open until after
    // it.
    writePerson(address(QStringLiteral("tiers"), QStringLiteral("Patient")));
    if (!v("tiers", "atCard_id").isEmpty()) {
        start(QStringLiteral("invoice:card"));
        always(QStringLiteral("card_id"), v("tiers", "atCard_id"));
        always(QStringLiteral("expiry_date"), v("tiers", "atExpiry_date"));
        ifNotEmpty(QStringLiteral("validation_date"), v("tiers", "atValidation_date"));
        ifNotEmpty(QStringLiteral("validation_id"), v("tiers", "atValidation_id"));
        ifNotEmpty(QStringLiteral("validation_server"), v("tiers", "atValidation_server"));
        flushAttributes();
        end();
    }
    end();

    // The gender marks whether there is an insured person at all. The address comes from the
    // "Mother" keys, but the ssn from plain atSsn.
    if (!v("tiers", "atMotherGender").isEmpty()) {
        start(QStringLiteral("invoice:insured"));
        always(QStringLiteral("gender"), v("tiers", "atMotherGender"));
        always(QStringLiteral("birthdate"), v("tiers", "atMotherBirthdate"));
        ifNotEmpty(QStringLiteral("ssn"), v("tiers", "atSsn"));
        flushAttributes();
        writePerson(address(QStringLiteral("tiers"), QStringLiteral("Mother")));
        end();
    }

    start(QStringLiteral("invoice:guarantor"));
    writeParty(QStringLiteral("guarantor"), QStringLiteral("guarantor"), QStringLiteral("Guarantor"));
    end();

    // The key "referrer" does two jobs: not being empty, it calls for the element, and
    // writeParty() then reads it again to choose between person and company. "employer" below
    // works the same way.
    if (!v("tiers", "referrer").isEmpty()) {
        start(QStringLiteral("invoice:referrer"));
        ifNotEmpty(QStringLiteral("ean_party"), v("tiers", "atReferrerEan_party"));
        ifNotEmpty(QStringLiteral("zsr"), v("tiers", "atReferrerZsr"));
        ifNotEmpty(QStringLiteral("specialty"), v("tiers", "atReferrerSpecialty"));
        flushAttributes();
        writeParty(QStringLiteral("referrer"), QStringLiteral("referrer"), QStringLiteral("Referrer"));
        end();
    }
    if (!v("tiers", "employer").isEmpty()) {
        start(QStringLiteral("invoice:employer"));
        ifNotEmpty(QStringLiteral("ean_party"), v("tiers", "atEmployerEan_party"));
        // The schema names the employer's second number "reg_number".
        ifNotEmpty(QStringLiteral("reg_number"), v("tiers", "atEmployerZsr"));
        flushAttributes();
        writeParty(QStringLiteral("employer"), QStringLiteral("employer"), QStringLiteral("Employer"));
        end();
    }
    end();
}

// Writes one element named after the law, such as invoice:kvg, and nothing for a type outside the
// list. The laws differ in their attributes: for ivg insured_id is left away, case_id and ssn are
// written even when empty, and nif is added.
void XmlInvoice::writeLaw()
{
    const QString type = v("law", "type");
    static const QStringList laws = {QStringLiteral("kvg"), QStringLiteral("vvg"), QStringLiteral("uvg"),
                                     QStringLiteral("ivg"), QStringLiteral("mvg"), QStringLiteral("org")};
    if (!laws.contains(type))
        return;
    const bool ivg = type == QLatin1String("ivg");
    start(QStringLiteral("invoice:") + type);
    if (!ivg)
        ifNotEmpty(QStringLiteral("insured_id"), v("law", "atInsured_id"));
    if (ivg)
        always(QStringLiteral("case_id"), v("law", "atCase_id"));
    else
        ifNotEmpty(QStringLiteral("case_id"), v("law", "atCase_id"));
    ifNotEmpty(QStringLiteral("case_date"), v("law", "atCase_date"));
    ifNotEmpty(QStringLiteral("contract_number"), v("law", "atContract_number"));
    // Three cases: uvg takes the ssn only when filled, ivg and mvg in any case, and for kvg, vvg
    // and org a value in the map is passed over.
    if (type == QLatin1String("uvg"))
        ifNotEmpty(QStringLiteral("ssn"), v("law", "atSsn"));
    else if (ivg || type == QLatin1String("mvg"))
        always(QStringLiteral("ssn"), v("law", "atSsn"));
    if (ivg)
        ifNotEmpty(QStringLiteral("nif"), v("law", "atNif"));
    flushAttributes();
    end();
}

void XmlInvoice::writeTreatment()
{
    start(QStringLiteral("invoice:treatment"));
    always(QStringLiteral("date_begin"), v("treatment", "atDate_begin"));
    always(QStringLiteral("date_end"), v("treatment", "atDate_end"));
    always(QStringLiteral("canton"), v("treatment", "atCanton"));
    always(QStringLiteral("reason"), v("treatment", "atReason"));
    ifNotEmpty(QStringLiteral("apid"), v("treatment", "atApid"));
    ifNotEmpty(QStringLiteral("acid"), v("treatment", "atAcid"));
    flushAttributes();
    for (int n = 1;; ++n) {
        const QString type = v("treatment", QStringLiteral("atType_") + num(n));
        const QString code = v("treatment", QStringLiteral("atCode_") + num(n));
        const QString text = v("treatment", QStringLiteral("chDiagnosis_") + num(n));
        // The list ends only where type, code and text are all empty, so a diagnosis with nothing
        // but text is kept. Unlike via and vat_rate, no first entry is forced: without data there
        // is no diagnosis element.
        if (type.isEmpty() && code.isEmpty() && text.isEmpty())
            break;
        start(QStringLiteral("invoice:diagnosis"));
        ifNotEmpty(QStringLiteral("type"), type);
        ifNotEmpty(QStringLiteral("code"), code);
        flushAttributes();
        if (!text.isEmpty())
            characters(text);
        end();
    }
    end();
}

// Each service has a section of its own, named by its number: "1", "2" and so on. The first
// section without a type ends the list. An unknown type is skipped but keeps its number: with
// record_tarmed, an unknown type and record_lab, the record_ids are 1 and 3.
void XmlInvoice::writeServices()
{
    start(QStringLiteral("invoice:services"));
    for (int n = 1;; ++n) {
        const QString type = v(num(n), QStringLiteral("type"));
        if (type.isEmpty())
            break;
        if (type == QLatin1String("record_tarmed"))
            writeRecord(n, type, true, false);
        else if (type == QLatin1String("record_drg"))
            writeRecord(n, type, false, true);
        else if (type == QLatin1String("record_lab") || type == QLatin1String("record_migel")
                 || type == QLatin1String("record_paramed") || type == QLatin1String("record_drug")
                 || type == QLatin1String("record_other"))
            writeRecord(n, type, false, false);
    }
    end();
}

// Writes one service as an element with attributes only. The two flags choose the set: tarmed has
// separate mt and tt factors and amounts, the others a single unit with its factors, and drg adds
// cost_fraction.
void XmlInvoice::writeRecord(int n, const QString &element, bool tarmed, bool drg)
{
    const QString s = num(n);
    // Derives the map key from the attribute name by raising its first letter: "unit_mt" is read
    // from "atUnit_mt". The parameter ends in an underscore because a plain "always" would hide
    // the method called inside.
    auto a = [&](const char *name, bool always_) {
        const QString attribute = QLatin1String(name);
        const QString key = QStringLiteral("at") + attribute.left(1).toUpper() + attribute.mid(1);
        if (always_)
            always(attribute, v(s, key));
        else
            ifNotEmpty(attribute, v(s, key));
    };
    start(QStringLiteral("invoice:") + element);
    always(QStringLiteral("record_id"), s);
    if (tarmed)
        a("tariff_type", true);
    a("code", true);
    a("ref_code", false);
    a("name", true);
    a("session", false);
    a("quantity", true);
    a("date_begin", true);
    a("date_end", false);
    a("provider_id", true);
    a("responsible_id", true);
    if (tarmed) {
        a("billing_role", false);
        a("medical_role", false);
        a("body_location", false);
        a("treatment", false);
        a("unit_mt", true);
        a("unit_factor_mt", true);
        a("scale_factor_mt", false);
        a("external_factor_mt", false);
        a("amount_mt", false);
        a("unit_tt", true);
        a("unit_factor_tt", true);
        a("scale_factor_tt", false);
        a("external_factor_tt", false);
        a("amount_tt", false);
    } else {
        a("unit", true);
        a("unit_factor", false);
        a("external_factor", false);
    }
    a("amount", true);
    a("vat_rate", false);
    a("validate", false);
    a("obligation", false);
    a("section_code", false);
    a("remark", false);
    a("service_attributes", false);
    // The same attribute as at the top for tarmed, only at another position; XML gives the order
    // of attributes no meaning. The two conditions must stay opposite, or the name would be
    // written twice.
    if (!tarmed)
        a("tariff_type", true);
    if (drg)
        a("cost_fraction", false);
    flushAttributes();
    end();
}

// The parent's number attribute must be known before the first document is written, so the
// documents are counted first.
void XmlInvoice::writeDocuments()
{
    const auto section = m_map.constFind(QStringLiteral("documents"));
    if (section == m_map.constEnd() || section->isEmpty())
        return;
    // A section that is not empty counts as at least one document, even without atFilename_1. From
    // there the first missing file name ends the count: with names 1, 2 and 4 the count is 2 and
    // the fourth is not written.
    int count = 1;
    while (!v("documents", QStringLiteral("atFilename_") + num(count + 1)).isEmpty())
        ++count;
    start(QStringLiteral("invoice:documents"));
    always(QStringLiteral("number"), num(count));
    flushAttributes();
    for (int j = 1; j <= count; ++j) {
        start(QStringLiteral("invoice:document"));
        always(QStringLiteral("filename"), v("documents", QStringLiteral("atFilename_") + num(j)));
        always(QStringLiteral("mimeType"), v("documents", QStringLiteral("atMimeType_") + num(j)));
        ifNotEmpty(QStringLiteral("viewer"), v("documents", QStringLiteral("atViewer_") + num(j)));
        flushAttributes();
        const QString base64 = v("documents", QStringLiteral("elBase64_") + num(j));
        // A document holds either its content or an address. Content wins when both are there;
        // with neither, an empty url element is written.
        if (base64.isEmpty())
            textElement(QStringLiteral("invoice:url"), v("documents", QStringLiteral("elUrl_") + num(j)));
        else
            textElement(QStringLiteral("invoice:base64"), base64);
        end();
    }
    end();
}

} // namespace Z5
