// The key groups of the invoice request 4.0 and the operations that fill them.
#include "pinvoicereq.h"

#include <QDebug>

namespace {

// Defines, for each group of an invoice request, the ordered list of key paths, and passes that
// list with the caller's values to the storing methods inherited from PXSDData. Position alone
// ties a value to its key, so reordering or inserting a key shifts the meaning of the lists
// callers build. Groups that occur once use plain keys, while repeated or variable ones carry
// placeholders such as [XXX] or ESRX. The constructor stores the production role and the package
// and generator entries first, so a new object already holds these before any group is added.
QStringList withPrefix(const QString &prefix, const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out << prefix + f;
    return out;
}

// The record's own key comes first, followed by 15 fields, so value 0 belongs to the record
// itself, "amount" is value 1 and "code" is value 2. That makes 16 keys, or 18 for physio.
QStringList recordGroup(const QString &kind, bool physio)
{
    const QString base = QStringLiteral("[XXX].record_") + kind;
    QStringList keys{base};
    keys << withPrefix(base + QLatin1Char('.'),
                       {"amount", "code", "date_begin", "date_end", "external_factor", "number",
                        "quantity", "record_id", "remark", "tariff_type", "unit", "unit_factor",
                        "validate", "vat_rate", "obligation"});
    // The two provider keys are appended at positions 16 and 17, which leaves positions 0 to 15
    // the same for all kinds built here.
    if (physio)
        keys << base + QStringLiteral(".ean_provider") << base + QStringLiteral(".ean_responsible");
    return keys;
}

// Has 30 keys in an order of its own, with separate .mt and .tt parts. "code" is value 6 here, not
// 2 as in recordGroup, and the provider keys sit at 9 and 10, so value lists cannot be shared
// between the two layouts.
QStringList tarmedGroup()
{
    const QString base = QStringLiteral("[XXX].record_tarmed");
    QStringList keys{base};
    keys << withPrefix(base + QLatin1Char('.'),
                       {"amount", "amount.mt", "amount.tt", "billing_role", "body_location", "code",
                        "date_begin", "date_end", "ean_provider", "ean_responsible",
                        "external_factor.mt", "external_factor.tt", "medical_role", "number",
                        "quantity", "record_id", "ref_code", "remark", "scale_factor.mt",
                        "scale_factor.tt", "tariff_type", "treatment", "unit.mt", "unit.tt",
                        "unit_factor.mt", "unit_factor.tt", "validate", "vat_rate", "obligation"});
    return keys;
}

// Pads the caller's list to the group's size and sets the marker (the last value) to "2".
void markGroup(QStringList &values, int size)
{
    // Without the padding a short list would end before the marker's position. For a group of 6
    // keys, 4 values get two empty ones, and the marker then replaces the second of these.
    while (values.size() < size)
        values << QString();
    // Overwrites whatever the caller had in this position. In a list longer than the group, the
    // marker still goes to size - 1 and the surplus stays behind it. size must be at least 1.
    values[size - 1] = QStringLiteral("2");
}

} // namespace

// The list is created on the first call and lives until the program ends, so callers may keep the
// reference. The other static key lists returned by reference work the same way.
const QStringList &PInvoiceReq::invoiceKeys()
{
    static const QStringList k{"invoice.case_id", "invoice.invoice_date", "invoice.invoice_id",
                               "invoice.invoice_timestamp", "invoice.resend", "invoice.remark"};
    return k;
}

const QStringList &PInvoiceReq::serviceLocalityKeys()
{
    static const QStringList k{"invoice.detail.service_locality"};
    return k;
}

const QStringList &PInvoiceReq::detailKeys()
{
    static const QStringList k{"detail.canton", "detail.date_begin", "detail.date_end"};
    return k;
}

// The first key names the entry itself, so a diagnosis needs its own value at 0, then the code at
// 1 and the type at 2.
const QStringList &PInvoiceReq::diagnosisKeys()
{
    static const QStringList k{"detail.diagnosis[XXX]", "detail.diagnosis[XXX].code",
                               "detail.diagnosis[XXX].type"};
    return k;
}

// Unlike the diagnosis group, "subtype" takes position 2 and "type" moves to 3.
const QStringList &PInvoiceReq::surgeryKeys()
{
    static const QStringList k{"detail.surgery[XXX]", "detail.surgery[XXX].code",
                               "detail.surgery[XXX].subtype", "detail.surgery[XXX].type"};
    return k;
}

// The order is not grouped by tariff: the Tarmed total is value 9, while its .mt and .tt parts
// follow at 11 to 14 as pairs of unit and amount. "balance.amount_obligations" closes the list at
// 15.
const QStringList &PInvoiceReq::balanceKeys()
{
    static const QStringList k{
        "balance.currency",         "balance.amount",           "balance.amount_cantonal",
        "balance.amount_drug",      "balance.amount_due",       "balance.amount_lab",
        "balance.amount_migel",     "balance.amount_physio",    "balance.amount_prepaid",
        "balance.amount_tarmed",    "balance.amount_unclassified", "balance.unit_tarmed.mt",
        "balance.amount_tarmed.mt", "balance.unit_tarmed.tt",   "balance.amount_tarmed.tt",
        "balance.amount_obligations"};
    return k;
}

// Two keys without a placeholder come before the three numbered ones, so each call of addVatRate
// passes positions for the overall VAT amount and number along with those of one rate.
const QStringList &PInvoiceReq::vatKeys()
{
    static const QStringList k{"balance.vat.vat", "balance.vat.vat_number",
                               "balance.vat.vat_rate[XXX].vat", "balance.vat.vat_rate[XXX].vat_rate",
                               "balance.vat.vat_rate[XXX].amount"};
    return k;
}

// "[ESRX]" must stay last, because markGroup writes the marker to the last position.
const QStringList &PInvoiceReq::esrKeys()
{
    static const QStringList k{"ESRX.coding_line", "ESRX.participant_number",
                               "ESRX.reference_number", "ESRX.type", "[ESRX]"};
    return k;
}

// The group's own key "[tiers_garant]" has to remain the last of the 6, where setTiersGarant
// places the marker at index 5.
const QStringList &PInvoiceReq::tiersGarantKeys()
{
    static const QStringList k{"tiers_garant.payment_periode", "tiers_garant.patient.birthdate",
                               "tiers_garant.patient.gender", "tiers_garant.patient.unique_id",
                               "tiers_garant.guarantor.unique_id", "[tiers_garant]"};
    return k;
}

// Begins with the modification flag and has "purpose" near the end, so patient and guarantor
// values sit at the same positions 1 to 4 as for tiers garant. The marker key is at 6.
const QStringList &PInvoiceReq::tiersPayantKeys()
{
    static const QStringList k{"tiers_payant.invoice_modification", "tiers_payant.patient.birthdate",
                               "tiers_payant.patient.gender", "tiers_payant.patient.unique_id",
                               "tiers_payant.guarantor.unique_id", "tiers_payant.purpose",
                               "[tiers_payant]"};
    return k;
}

// The country and state codes stand between "zip" and "city", so the city is value 8 and not 6.
const QStringList &PInvoiceReq::personKeys()
{
    static const QStringList k{"person.title",        "person.familyname",
                               "person.givenname0",   "person.postal.pobox",
                               "person.postal.street", "person.postal.zip",
                               "person.postal.zip.countrycode", "person.postal.zip.statecode",
                               "person.postal.city"};
    return k;
}

// With two name fields instead of the person's three, each postal value comes one position
// earlier: the street is value 3 here and value 4 in personKeys.
const QStringList &PInvoiceReq::companyKeys()
{
    // The schema allows up to three departments, so the writer asks for the first one as
    // "department0" (like "givenname0" of the person group).
    static const QStringList k{"company.companyname",  "company.department0",
                               "company.postal.pobox", "company.postal.street",
                               "company.postal.zip",   "company.postal.zip.countrycode",
                               "company.postal.zip.statecode", "company.postal.city"};
    return k;
}

// The position of a field depends on the law: "reason" is value 4 for kvg, vvg and uvg, but value
// 2 for ivg and mvg, which have no contract number or patient id. The law name becomes the key
// prefix, as in "uvg.ssn".
QStringList PInvoiceReq::lawKeys(const QString &law)
{
    QStringList fields;
    if (law == QLatin1String("kvg") || law == QLatin1String("vvg"))
        fields = QStringList{"case_date", "case_id", "contract_number", "patient_id", "reason"};
    else if (law == QLatin1String("uvg"))
        fields = QStringList{"case_date", "case_id", "contract_number", "patient_id", "reason", "ssn"};
    else if (law == QLatin1String("ivg"))
        fields = QStringList{"case_date", "case_id", "reason", "ssn", "nif"};
    else if (law == QLatin1String("mvg"))
        fields = QStringList{"case_date", "case_id", "reason", "ssn"};
    else
        return {};
    return withPrefix(law + QLatin1Char('.'), fields);
}

// All seven lists are built on the first call, whichever type is asked for. Later calls return a
// QStringList that shares its data with the static one, so the copy is cheap.
QStringList PInvoiceReq::recordKeys(const QString &tariffType)
{
    static const QStringList drug = recordGroup(QStringLiteral("drug"), false);
    static const QStringList physio = recordGroup(QStringLiteral("physio"), true);
    static const QStringList migel = recordGroup(QStringLiteral("migel"), false);
    static const QStringList lab = recordGroup(QStringLiteral("lab"), false);
    static const QStringList unclassified = recordGroup(QStringLiteral("unclassified"), false);
    static const QStringList cantonal = recordGroup(QStringLiteral("cantonal"), false);
    static const QStringList tarmed = tarmedGroup();
    if (tariffType == QLatin1String("Drug"))
        return drug;
    if (tariffType == QLatin1String("Physio"))
        return physio;
    if (tariffType == QLatin1String("Migel"))
        return migel;
    if (tariffType == QLatin1String("Lab"))
        return lab;
    if (tariffType == QLatin1String("Unclassified"))
        return unclassified;
    if (tariffType == QLatin1String("Cantonal"))
        return cantonal;
    if (tariffType == QLatin1String("Tarmed"))
        return tarmed;
    return {};
}

// The setters called here are virtual, but during construction they resolve to the versions of
// this class. A derived class that overrides them must repeat the calls in its own constructor to
// have its versions run.
PInvoiceReq::PInvoiceReq()
{
    Set(QStringLiteral("request.role"), QStringLiteral("production"), 0);
    setPackage(QStringLiteral("PInvoiceReq"));
    setPackageId(1);
    setPackageVersion(1, 1);
    setGeneratorSoftware(QStringLiteral("PInvoiceReq"));
    setGeneratorSoftwareId(1);
    setGeneratorSoftwareVersion(1, 1);
}

PInvoiceReq::PInvoiceReq(const QString &) : PInvoiceReq() {}

PInvoiceReq::~PInvoiceReq() = default;

// Stores under the same key that the constructor filled with "production".
void PInvoiceReq::setTest()
{
    Set(QStringLiteral("request.role"), QStringLiteral("test"), 0);
}

// Changes the caller's list: after the call it holds at least 6 entries and entry 5 is "2". The
// marking has to come before Set, which otherwise would not receive the marker.
void PInvoiceReq::setTiersGarant(QStringList &values)
{
    markGroup(values, tiersGarantKeys().size());
    Set(tiersGarantKeys(), values, 0);
}

// Like setTiersGarant this alters the list passed in, here to at least 7 entries with "2" at index
// 6.
void PInvoiceReq::setTiersPayant(QStringList &values)
{
    markGroup(values, tiersPayantKeys().size());
    Set(tiersPayantKeys(), values, 0);
}

void PInvoiceReq::setInvoice(const QStringList &values)
{
    Set(invoiceKeys(), values, 0);
}

void PInvoiceReq::setServiceLocality(const QStringList &values)
{
    Set(serviceLocalityKeys(), values, 0);
}

void PInvoiceReq::addRecord(const QString &tariffType, const QStringList &values)
{
    const QStringList keys = recordKeys(tariffType);
    // An unknown type leaves before SetCounted, so it does not use up a record number.
    if (keys.isEmpty())
        return;
    // One counter name for all tariff types gives the common numbering: a Drug record followed by
    // a Lab record gets 0 and 1. The final 1 is the check flag, where the other groups pass 0.
    SetCounted(QStringLiteral("Position"), keys, values, 1);
}

void PInvoiceReq::setBalance(const QStringList &values)
{
    Set(balanceKeys(), values, 0);
}

// These keys contain [XXX], so they go through SetNext and not through the plain Set used for
// groups that occur once.
void PInvoiceReq::addDiagnosis(const QStringList &values)
{
    SetNext(diagnosisKeys(), values);
}

void PInvoiceReq::addSurgery(const QStringList &values)
{
    SetNext(surgeryKeys(), values);
}

void PInvoiceReq::setDetail(const QStringList &values)
{
    Set(detailKeys(), values, 0);
}

void PInvoiceReq::addVatRate(const QStringList &values)
{
    SetNext(vatKeys(), values);
}

// The caller's list is padded to 5 entries and its fifth becomes "2", the value for "[ESRX]". The
// placeholder and its replacement are passed to Set together with the templates.
void PInvoiceReq::setEsr(const QString &esrKind, QStringList &values)
{
    markGroup(values, esrKeys().size());
    Set(QStringLiteral("ESRX"), esrKeys(), esrKind, values, 0);
}

// The key is passed on as given, with no template or prefix, so the caller must supply the
// complete path. setKeyValue, setZsr and setKeyValue2 have the same body, but each is virtual and
// can be overridden on its own.
void PInvoiceReq::setEanParty(const QString &key, const QString &value)
{
    Set(key, value, 0);
}

void PInvoiceReq::setKeyValue(const QString &key, const QString &value)
{
    Set(key, value, 0);
}

void PInvoiceReq::setZsr(const QString &key, const QString &value)
{
    Set(key, value, 0);
}

void PInvoiceReq::setKeyValue2(const QString &key, const QString &value)
{
    Set(key, value, 0);
}

void PInvoiceReq::setPrefixed(const QString &prefix, const QStringList &templates,
                              const QStringList &values)
{
    SetPrefixed(prefix, templates, values, 0);
}

// values must follow personKeys, not companyKeys; a list in the wrong order is not noticed here
// and would put the postal fields under the wrong keys.
void PInvoiceReq::setPerson(const QString &prefix, const QStringList &values)
{
    setPrefixed(prefix, personKeys(), values);
}

void PInvoiceReq::setCompany(const QString &prefix, const QStringList &values)
{
    setPrefixed(prefix, companyKeys(), values);
}

void PInvoiceReq::setLaw(const QString &law, const QStringList &values)
{
    const QStringList keys = lawKeys(law);
    // lawKeys returns an empty list for a law it does not know, and the call then ends without
    // storing anything.
    if (!keys.isEmpty())
        Set(keys, values, 0);
}

void PInvoiceReq::setPackage(const QString &name)
{
    Set(QStringLiteral("prolog.package"), name, 0);
}

void PInvoiceReq::setPackageId(int number)
{
    Set(QStringLiteral("prolog.package.id"), number);
}

// Packs both parts into one number: 2 and 15 give 215. The minor part must stay within 0 to 99,
// since 1 and 100 would give 200, the same as 2 and 0.
void PInvoiceReq::setPackageVersion(int major, int minor)
{
    Set(QStringLiteral("prolog.package.version"), major * 100 + minor);
}

void PInvoiceReq::setGeneratorSoftware(const QString &name)
{
    Set(QStringLiteral("prolog.generator.software"), name, 0);
}

void PInvoiceReq::setGeneratorSoftwareId(int number)
{
    Set(QStringLiteral("prolog.generator.software.id"), number);
}

// Uses the same packing as setPackageVersion, so the constructor's 1 and 1 are stored as 101 and
// the same limit applies to minor.
void PInvoiceReq::setGeneratorSoftwareVersion(int major, int minor)
{
    Set(QStringLiteral("prolog.generator.software.version"), major * 100 + minor);
}

void PInvoiceReq::OptSetValidator(const QString &)
{
    qDebug() << "Unimplemented Function Call: OptSetValidator";
}
