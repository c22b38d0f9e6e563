// Filled invoice models for the writer and validation tests.
#include "invoicefixtures.h"

#include "pxsdreader.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace InvoiceFixtures {

// Builds filled invoice models in code and provides the means to check the XML written from them:
// the parsed request schema, an xmllint run and readers for files and validation results. A model
// is filled section by section from positional string lists, with small builders for records and
// addresses, and its amounts are derived from the number of records so that the totals agree with
// them. The caller owns each model, while the schema belongs to a reader that lives until the
// program ends.
QString requestSchemaPath()
{
    return TestSupport::sharedDir() + QStringLiteral("/xsd/MDInvoiceRequest_400.xsd");
}

QString invoiceNamespace()
{
    return QStringLiteral("http://www.xmlData.ch/xmlInvoice/XSD");
}

PXSDSchema *requestSchema()
{
    // Both statics are set up on the first call, the reader first because ok depends on it. A
    // failed read is remembered as well and not tried again. The returned node comes from this
    // reader, so it must stay static for the pointer to remain usable.
    static PXSDReader reader;
    static bool ok = reader.parseFile(requestSchemaPath()) && reader.errorString().isEmpty();
    return ok ? reader.rootNode() : nullptr;
}

namespace {

const QString kBiller = QStringLiteral("7601000000001");
const QString kInsurance = QStringLiteral("7601003000016");

// The values are positional, so an entry must not be added or dropped in the middle. The amount
// 17.76 is the sum of its two parts, 9.57 and 8.19, and makeInvoice adds up the same 17.76 per
// record; change them together.
QStringList tarmedRecord(int id)
{
    // Keeps the day between 01 and 28, inside the November period set in makeInvoice: id 1 gives
    // 02, id 27 gives 28 and id 28 starts again at 01.
    const QString day = QStringLiteral("2026-11-%1T00:00:00").arg(1 + id % 28, 2, 10, QLatin1Char('0'));
    return {QStringLiteral("Konsultation, erste 5 Min. (Grundkonsultation)"),
            QStringLiteral("17.76"), QStringLiteral("9.57"), QStringLiteral("8.19"),
            QStringLiteral("both"), QStringLiteral("none"), QStringLiteral("00.0010"), day,
            QString(), kBiller, kBiller, QStringLiteral("1.0"), QStringLiteral("1.0"),
            QStringLiteral("self_employed"), QStringLiteral("1"), QStringLiteral("1"),
            QString::number(id), QString(), QString(), QStringLiteral("1.0"),
            QStringLiteral("1.0"), QStringLiteral("001"), QStringLiteral("ambulatory"),
            QStringLiteral("9.57"), QStringLiteral("8.19"), QStringLiteral("1.0"),
            QStringLiteral("1.0"), QStringLiteral("true"), QStringLiteral("0"),
            QStringLiteral("true")};
}

// The price 4.65 and the rate 2.5 are repeated in the balance and the second VAT entry of
// makeInvoice, so they have to change together.
QStringList drugRecord(int id)
{
    return {QStringLiteral("Dafalgan Tabl 500 mg 16 Stk"), QStringLiteral("4.65"),
            QStringLiteral("7680521101306"), QStringLiteral("2026-11-05T00:00:00"), QString(),
            QStringLiteral("1.0"), QStringLiteral("1"), QStringLiteral("1"), QString::number(id),
            QString(), QStringLiteral("400"), QStringLiteral("4.65"), QStringLiteral("1.0"),
            QStringLiteral("true"), QStringLiteral("2.5"), QStringLiteral("true")};
}

// The fourth and eighth entries stay empty and the country is fixed to CH, so callers give just
// the parts that differ.
QStringList address(const QString &title, const QString &family, const QString &given,
                    const QString &street, const QString &zip, const QString &city)
{
    return {title, family, given, QString(), street, zip, QStringLiteral("CH"), QString(), city};
}

} // namespace

// Produces tarmedRecords + 1 records, since the drug record is added even when tarmedRecords is 0.
// Guardian and Hospital follow the tiers garant and kvg branches and differ from TiersGarantKvg
// just in the guarantor, or in the locality, surgery and referrer.
std::unique_ptr<PInvoiceReq> makeInvoice(Case kind, int tarmedRecords)
{
    auto m = std::make_unique<PInvoiceReq>();
    const bool payant = kind == Case::TiersPayantUvg;
    m->setEanParty(QStringLiteral("sender.ean_party"), kBiller);
    m->setEanParty(QStringLiteral("intermediate.ean_party"), QStringLiteral("7601001304307"));
    // The insurer receives the invoice in tiers payant; otherwise the biller's own number stands
    // here.
    m->setEanParty(QStringLiteral("recipient.ean_party"), payant ? kInsurance : kBiller);
    m->setGeneratorSoftware(QStringLiteral("vesk"));
    m->setGeneratorSoftwareVersion(1, 70);

    // The remark holds umlauts, an ampersand, angle brackets and both kinds of quotes, so a writer
    // that does not escape or encode them properly shows up.
    m->setInvoice({QStringLiteral("F-2026-17"), QStringLiteral("2026-12-01T00:00:00"),
                   QStringLiteral("1000123"), QStringLiteral("1796108400"), QStringLiteral("false"),
                   QStringLiteral("Bitte beachten: Müller & Söhne <AG> \"zahlt\" 'bar'")});
    // With the default of 2 records the sum is 2 × 17.76 + 4.65 = 40.17. Formatting to two
    // decimals hides the rounding errors that repeated addition of doubles gathers over hundreds
    // of records.
    double total = 0;
    for (int i = 0; i < tarmedRecords; ++i)
        total += 17.76;
    total += 4.65;
    const QString sum = QString::number(total, 'f', 2);
    m->setBalance({QStringLiteral("CHF"), sum, QStringLiteral("0.00"), QStringLiteral("4.65"), sum,
                   QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                   QStringLiteral("0.00"), QString::number(total - 4.65, 'f', 2),
                   QStringLiteral("0.00"), QStringLiteral("9.57"), QStringLiteral("9.57"),
                   QStringLiteral("8.19"), QStringLiteral("8.19"), sum});
    // The two entries split the total by rate: for 2 records 35.52 at 0 % and 4.65 at 2.5 %,
    // together 40.17. The tax is contained in the price: 4.65 × 2.5 / 102.5 gives 0.11, which is
    // also the overall tax in the first field of both entries.
    m->addVatRate({QStringLiteral("0.11"), QString(), QStringLiteral("0.00"), QStringLiteral("0"),
                   QString::number(total - 4.65, 'f', 2)});
    m->addVatRate({QStringLiteral("0.11"), QString(), QStringLiteral("0.11"), QStringLiteral("2.5"),
                   QStringLiteral("4.65")});
    QStringList esr{QStringLiteral("0100000123455>000000000000000000001234567+ 010123456>"),
                    QStringLiteral("01-12345-6"),
                    QStringLiteral("00 00000 00000 00000 00012 34567"), QStringLiteral("16or27")};
    m->setEsr(QStringLiteral("esr9"), esr);
    m->setCompany(QStringLiteral("bank"), {QStringLiteral("Zürcher Kantonalbank"), QString(),
                                            QString(), QStringLiteral("Bahnhofstrasse 9"),
                                            QStringLiteral("8001"), QStringLiteral("CH"), QString(),
                                            QStringLiteral("Zürich")});

    // Exactly one of the two tiers sections is set, and their lists differ in length and order, so
    // they are not interchangeable.
    if (payant) {
        QStringList tp{QStringLiteral("false"), QStringLiteral("1980-02-29T00:00:00"),
                       QStringLiteral("male"), QString(), QString(), QStringLiteral("invoice")};
        m->setTiersPayant(tp);
    } else {
        QStringList tg{QStringLiteral("P30D"), QStringLiteral("2012-05-12T00:00:00"),
                       QStringLiteral("female")};
        m->setTiersGarant(tg);
    }
    m->setEanParty(QStringLiteral("biller.ean_party"), kBiller);
    m->setZsr(QStringLiteral("biller.zsr"), QStringLiteral("A123456"));
    m->setPerson(QStringLiteral("biller"),
                 address(QStringLiteral("Dr. med."), QStringLiteral("Muster"),
                         QStringLiteral("Hans"), QStringLiteral("Bahnhofstrasse 1"),
                         QStringLiteral("8000"), QStringLiteral("Zürich")));
    m->setEanParty(QStringLiteral("provider.ean_party"), kBiller);
    m->setZsr(QStringLiteral("provider.zsr"), QStringLiteral("A123456"));
    m->setPerson(QStringLiteral("provider"),
                 address(QStringLiteral("Dr. med."), QStringLiteral("Muster"),
                         QStringLiteral("Hans"), QStringLiteral("Bahnhofstrasse 1"),
                         QStringLiteral("8000"), QStringLiteral("Zürich")));
    m->setEanParty(QStringLiteral("insurance.ean_party"), kInsurance);
    m->setCompany(QStringLiteral("insurance"),
                  {QStringLiteral("Krankenkasse Beispiel AG"), QStringLiteral("Leistungen"),
                   QStringLiteral("Postfach 12"), QString(), QStringLiteral("3000"),
                   QStringLiteral("CH"), QString(), QStringLiteral("Bern")});
    // Kept in a variable because the same address serves again as guarantor when the patient pays
    // for himself.
    const QStringList patient
        = address(QString(), QStringLiteral("Meier"), QStringLiteral("Anna"),
                  QStringLiteral("Dorfstrasse 5"), QStringLiteral("8400"),
                  QStringLiteral("Winterthur"));
    m->setPerson(QStringLiteral("patient"), patient);
    // The guarantor is another person for Guardian, a company for tiers payant and the patient in
    // the remaining cases.
    if (kind == Case::Guardian)
        m->setPerson(QStringLiteral("guarantor"),
                     address(QStringLiteral("Frau"), QStringLiteral("Meier-Keller"),
                             QStringLiteral("Ruth"), QStringLiteral("Dorfstrasse 5"),
                             QStringLiteral("8400"), QStringLiteral("Winterthur")));
    else if (payant)
        m->setCompany(QStringLiteral("guarantor"),
                      {QStringLiteral("Bau AG"), QStringLiteral("Personal"), QString(),
                       QStringLiteral("Werkstrasse 3"), QStringLiteral("8400"),
                       QStringLiteral("CH"), QString(), QStringLiteral("Winterthur")});
    else
        m->setPerson(QStringLiteral("guarantor"), patient);

    // The record dates must lie within this period, which the day calculation in tarmedRecord
    // ensures for any positive id.
    m->setDetail({QStringLiteral("ZH"), QStringLiteral("2026-11-01T00:00:00"),
                  QStringLiteral("2026-11-30T00:00:00")});
    if (kind == Case::Hospital) {
        m->setServiceLocality({QStringLiteral("hospital")});
        m->addSurgery({QStringLiteral("Appendektomie"), QStringLiteral("47.09"), QString(),
                       QStringLiteral("CHOP")});
        m->setEanParty(QStringLiteral("referrer.ean_party"), QStringLiteral("7601000000002"));
        m->setPerson(QStringLiteral("referrer"),
                     address(QStringLiteral("Dr. med."), QStringLiteral("Zuweiser"),
                             QStringLiteral("Eva"), QStringLiteral("Spitalweg 2"),
                             QStringLiteral("8400"), QStringLiteral("Winterthur")));
    } else {
        m->setServiceLocality({QStringLiteral("practice")});
    }
    m->addDiagnosis({QStringLiteral("Infekt der oberen Luftwege"), QStringLiteral("J06.9"),
                     QStringLiteral("ICD10")});
    m->addDiagnosis({QStringLiteral("Husten"), QStringLiteral("R05"), QStringLiteral("ICD10")});
    // The law follows the tiers choice: uvg with accident date and case number for tiers payant,
    // kvg for the rest. The lists are laid out differently after the date, so each fits just its
    // own law.
    if (payant)
        m->setLaw(QStringLiteral("uvg"),
                  {QStringLiteral("2026-10-28T00:00:00"), QStringLiteral("UV-4711"), QString(),
                   QString(), QStringLiteral("accident"), QStringLiteral("7561234567897")});
    else
        m->setLaw(QStringLiteral("kvg"), {QStringLiteral("2026-11-01T00:00:00"), QString(),
                                          QString(), QStringLiteral("80756000012345678"),
                                          QStringLiteral("disease")});
    // One counter runs through both kinds, so record ids are unique within the invoice: with 2
    // Tarmed records they get 1 and 2, and the drug gets 3.
    int id = 1;
    for (int i = 0; i < tarmedRecords; ++i)
        m->addRecord(QStringLiteral("Tarmed"), tarmedRecord(id++));
    m->addRecord(QStringLiteral("Drug"), drugRecord(id++));
    return m;
}

// Read the verdict from valid and not from output, because xmllint writes a line for an accepted
// file as well. VESK_XMLLINT names another program; when it is unset or empty, xmllint is looked
// up on the path.
LintResult xmllint(const QString &xmlFile, const QString &schemaFile)
{
    LintResult r;
    QString program = qEnvironmentVariable("VESK_XMLLINT");
    if (program.isEmpty())
        program = QStringLiteral("xmllint");
    QProcess p;
    p.start(program, {QStringLiteral("--noout"), QStringLiteral("--schema"), schemaFile, xmlFile});
    // False as well when the program cannot be started; valid then keeps its default false, so a
    // run that did not happen never counts as a pass.
    if (!p.waitForFinished(60000)) {
        r.output = QStringLiteral("xmllint did not run");
        return r;
    }
    r.output = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    r.valid = p.exitCode() == 0;
    // "file.xml:12: element x: Schemas validity error : ..."
    const QRegularExpression line(QRegularExpression::escape(xmlFile) + QStringLiteral(":(\\d+):"));
    // The file name is escaped in the pattern because its dots would otherwise match any
    // character. Without a match, firstErrorLine stays 0.
    const auto m = line.match(r.output);
    if (m.hasMatch())
        r.firstErrorLine = m.captured(1).toInt();
    return r;
}

int firstValidationLine(const QString &result)
{
    // For "Zeile: 12, Zeichen: 5" this captures 12; the comma is part of the pattern, so a changed
    // report format would yield 0.
    const QRegularExpression re(QStringLiteral("Zeile: (\\d+),"));
    const auto m = re.match(result);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString readText(const QString &path)
{
    QFile f(path);
    // Opened without the Text flag, so line ends reach the test exactly as they stand in the file.
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace InvoiceFixtures
