// The value rules of the 4.40 creation beyond the plain columns: the referrer as person or
// company, the diagnosis text, the reason-for-encounter remarks of the positions, the bank lines
// of "pkonto" and the table texts the transfer program shares with the practice program. Every
// written file is checked with xmllint.
#include "database.h"
#include "databasefactory.h"
#include "invoicevalues.h"
#include "practiceschema.h"
#include "tabletexts.h"
#include "xmlcreation.h"
#include "xmlfixture.h"

#include "testregistry.h"

#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Elements are looked up by namespace and local name, so the prefix the writer chooses does not
// matter.
const QString kNs = QStringLiteral("http://www.forum-datenaustausch.ch/invoice");

// Searches all levels below the parent, not just its children, and returns the first match in
// document order. Without a match the result is a null element, whose text() and attribute() are
// empty, so callers that need the element check isNull() first.
QDomElement firstBelow(const QDomElement &parent, const QString &localName)
{
    return parent.elementsByTagNameNS(kNs, localName).item(0).toElement();
}

// Makes invoice 1, runs the given updates of its archive rows, creates the file and checks it
// with xmllint; the document's root element, or a null element after a failed QVERIFY.
QDomElement createdDocument(XmlFixture &f, const QStringList &updates,
                            const QString &startLanguage = QString())
{
    QDomElement none;
    if (!f.isValid() || !f.makeInvoice(XmlFixture::Invoice()))
        return none;
    // The updates run after the invoice is stored and before the file is created: the archive rows
    // must exist to be changed, and the creation must read the changed values.
    for (const QString &sql : updates)
        if (!f.exec(sql))
            return none;
    Z5::CreationContext context = f.context();
    // An empty argument means the fixture's own start language stays in place.
    if (!startLanguage.isEmpty())
        context.languageText = startLanguage;
    Z5::XmlCreation creation(context);
    creation.showMessage = [](const QString &, const QString &, int) {};
    const Z5::CreationOutcome outcome = creation.run(XmlFixture::dialog());
    // The reason is printed here because the caller sees just a null element and could not tell a
    // refused invoice from an invalid file.
    if (outcome.writtenFiles.size() != 1) {
        qWarning() << outcome.report;
        return none;
    }
    const QString lint = XmlFixture::xmllint(outcome.writtenFiles.first());
    if (!lint.isEmpty()) {
        qWarning() << lint;
        return none;
    }
    return XmlFixture::document(outcome.writtenFiles.first()).documentElement();
}

// The assignments go into the statement as they are, so the caller supplies the quotes around text
// values and the commas between columns.
QString patientUpdate(const QString &assignments)
{
    return QStringLiteral("UPDATE r_patienten_1_vesk SET ") + assignments + QStringLiteral(" WHERE r_nr = 1;");
}

} // namespace

class TestValueRules : public QObject
{
    Q_OBJECT

private slots:
    void referrerAsPersonOrCompany_data()
    {
        QTest::addColumn<QString>("assignments");
        QTest::addColumn<QString>("form");       // "person", "company" or "" (no referrer)
        QTest::addColumn<QString>("name");       // given name of the person, name of the company
        QTest::addColumn<QString>("subaddress"); // of the company
        // Ends with a comma because every row appends its own columns. The address and the EAN
        // stay the same throughout, so the form of the referrer depends on the flag and the names
        // alone.
        const QString address = QStringLiteral("aufg_plz = '8001', aufg_ort = 'Zürich', aufg_ean = '7601000000001', ");
        QTest::newRow("person") << address + "aufg_personJN = '1', aufg_name = 'Muster', aufg_vorname = 'Anna', "
                                             "aufg_bez = 'Praxis Nord'"
                                << "person" << "Anna" << "";
        // The flag outweighs the names: with '0' the referrer is a company although a family and a
        // given name are present. aufg_sach becomes its subaddress.
        QTest::newRow("marked as company") << address + "aufg_personJN = '0', aufg_name = 'Muster', aufg_vorname = 'Anna', "
                                                        "aufg_bez = 'Praxis Nord', aufg_sach = 'Dr. A. Muster'"
                                           << "company" << "Praxis Nord" << "Dr. A. Muster";
        // The reverse case: the flag says person, but without a given name the referrer is written
        // as a company under aufg_bez.
        QTest::newRow("no given name") << address + "aufg_personJN = '1', aufg_name = 'Muster', aufg_vorname = '', "
                                                    "aufg_bez = 'Praxis Nord', aufg_sach = ''"
                                       << "company" << "Praxis Nord" << "";
        // With aufg_bez empty the family name takes its place as the company name.
        QTest::newRow("company without its name") << address + "aufg_personJN = '0', aufg_name = 'Muster', "
                                                               "aufg_vorname = 'Anna', aufg_bez = ''"
                                                  << "company" << "Muster" << "";
        // An address and an EAN alone do not make a referrer: with no name at all the element is
        // left out, and the file must still be valid.
        QTest::newRow("nothing to name") << address + "aufg_personJN = '0', aufg_name = '', aufg_vorname = '', "
                                                      "aufg_bez = ''"
                                         << "" << "" << "";
    }
    void referrerAsPersonOrCompany()
    {
        QFETCH(QString, assignments);
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QString, subaddress);
        XmlFixture f;
        const QDomElement root = createdDocument(f, {patientUpdate(assignments)});
        QVERIFY(!root.isNull());
        const QDomElement referrer = firstBelow(root, QStringLiteral("referrer"));
        if (form.isEmpty()) {
            QVERIFY(referrer.isNull());
            return;
        }
        QVERIFY(!referrer.isNull());
        QCOMPARE(referrer.attribute(QStringLiteral("ean_party")), QStringLiteral("7601000000001"));
        // The expected form is also the name of the element to look for, so a person written as a
        // company is found missing here.
        const QDomElement party = firstBelow(referrer, form);
        QVERIFY(!party.isNull());
        QCOMPARE(firstBelow(referrer, form == QLatin1String("person")
                                          ? QStringLiteral("givenname")
                                          : QStringLiteral("companyname"))
                     .text(),
                 name);
        // An absent element has an empty text too, so this also covers the rows that expect no
        // subaddress, the person among them.
        QCOMPARE(firstBelow(referrer, QStringLiteral("subaddressing")).text(), subaddress);
        QCOMPARE(firstBelow(referrer, QStringLiteral("zip")).text(), QStringLiteral("8001"));
    }

    // The services bill what the invoice billed and add up to its amount: a medicament at 2.5 %
    // VAT with its VAT and rate (also in the VAT block), a TARMED position whose technical scale
    // factor is empty counts it 1.
    void servicesBillWhatTheInvoiceBilled()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        XmlFixture::Invoice invoice;
        // The medicament is changed before the invoice is made, so its stored total and the
        // invoice amount already include the VAT: 4.70 x 1.025 = 4.82.
        invoice.positions[2].mwst = QStringLiteral("2.5");
        invoice.positions[2].total = QStringLiteral("4.82");
        QVERIFY(f.makeInvoice(invoice));
        // This change comes after the invoice is made, so the stored amounts stay as billed and
        // just the factor is missing when the file is created.
        QVERIFY(f.exec(
            QStringLiteral("UPDATE r_rechpos_1_vesk SET is_tl = '' WHERE pos_nr = '00.0020';")));
        Z5::XmlCreation creation(f.context());
        creation.showMessage = [](const QString &, const QString &, int) {};
        const Z5::CreationOutcome outcome = creation.run(XmlFixture::dialog());
        QCOMPARE(outcome.writtenFiles.size(), 1);
        const QString lint = XmlFixture::xmllint(outcome.writtenFiles.first());
        QVERIFY2(lint.isEmpty(), qPrintable(lint));
        const QDomElement root
            = XmlFixture::document(outcome.writtenFiles.first()).documentElement();

        const QDomElement balance = firstBelow(root, QStringLiteral("balance"));
        // The records add up to 16.56 + 33.13 + 4.82 = 54.51. The balance is rounded to 5 Rappen
        // and shows 54.50, so the two figures differ on purpose.
        QCOMPARE(balance.attribute(QStringLiteral("amount")), QStringLiteral("54.50"));
        double sum = 0;
        const QDomNodeList services = firstBelow(root, QStringLiteral("services")).childNodes();
        QStringList amounts;
        for (int i = 0; i < services.size(); ++i) {
            const QDomElement e = services.item(i).toElement();
            sum += e.attribute(QStringLiteral("amount")).toDouble();
            // Amount and rate are joined into one text so that a rate attached to the wrong record
            // shows up.
            amounts << e.attribute(QStringLiteral("amount")) + QLatin1Char('/')
                           + e.attribute(QStringLiteral("vat_rate"));
        }
        QCOMPARE(amounts, QStringList({"16.56/0", "33.13/0", "4.82/2.5"}));
        QCOMPARE(QString::number(sum, 'f', 2), QStringLiteral("54.51"));
        const QDomElement second = services.item(1).toElement();
        // The empty factor must not drop the technical part: 33.13 consists of 18.55 and these
        // 14.58.
        QCOMPARE(second.attribute(QStringLiteral("amount_tt")), QStringLiteral("14.58"));
        QCOMPARE(second.attribute(QStringLiteral("scale_factor_tt")), QStringLiteral("1"));
        const QDomElement vat = firstBelow(balance, QStringLiteral("vat"));
        QCOMPARE(vat.attribute(QStringLiteral("vat")), QStringLiteral("0.12"));
        const QDomNodeList rates = vat.elementsByTagNameNS(kNs, QStringLiteral("vat_rate"));
        // Three records give two lines, since both TARMED positions share the rate 0. The second
        // line is the medicament's, with 4.82 x 2.5 / 102.5 = 0.12 VAT.
        QCOMPARE(rates.size(), 2);
        QCOMPARE(rates.item(1).toElement().attribute(QStringLiteral("vat_rate")),
                 QStringLiteral("2.5"));
        QCOMPARE(rates.item(1).toElement().attribute(QStringLiteral("amount")),
                 QStringLiteral("4.82"));
        QCOMPARE(rates.item(1).toElement().attribute(QStringLiteral("vat")),
                 QStringLiteral("0.12"));
    }

    void diagnosisCodeAndText_data()
    {
        QTest::addColumn<QString>("assignments");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("ICD with text") << "diag_katalog = '0', diag_code = 'M54.5', diag_text = 'Kreuzschmerz'"
                                       << "ICD" << "M54.5" << "Kreuzschmerz";
        // The ampersand has to be escaped in the file and come back unchanged when it is parsed;
        // the umlaut tests the encoding in the same way.
        QTest::newRow("free text without code") << "diag_katalog = '3', diag_code = '', diag_text = 'Rückenschmerzen & Verspannung'"
                                                << "freetext" << "" << "Rückenschmerzen & Verspannung";
        QTest::newRow("cantonal code only") << "diag_katalog = '1', diag_code = 'A1', diag_text = ''"
                                            << "cantonal" << "A1" << "";
    }
    void diagnosisCodeAndText()
    {
        QFETCH(QString, assignments);
        QFETCH(QString, type);
        QFETCH(QString, code);
        QFETCH(QString, text);
        XmlFixture f;
        const QDomElement root = createdDocument(f, {patientUpdate(assignments)});
        QVERIFY(!root.isNull());
        const QDomNodeList all = root.elementsByTagNameNS(kNs, QStringLiteral("diagnosis"));
        QCOMPARE(all.size(), 1);
        const QDomElement d = all.item(0).toElement();
        QCOMPARE(d.attribute(QStringLiteral("type")), type);
        QCOMPARE(d.attribute(QStringLiteral("code")), code);
        // attribute() returns an empty string both for a missing and for an empty attribute. This
        // line tells them apart: without a code the attribute must be absent.
        QCOMPARE(d.hasAttribute(QStringLiteral("code")), !code.isEmpty());
        QCOMPARE(d.text(), text);
    }

    void remarksOfEncounterCodes_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("remarks");
        // The three positions share session and day: only the first gets the code.
        QTest::newRow("shown") << "ein" << QStringList{"551_03", "", ""};
        QTest::newRow("not shown") << "aus" << QStringList{"", "", ""};
    }
    void remarksOfEncounterCodes()
    {
        QFETCH(QString, display);
        QFETCH(QStringList, remarks);
        XmlFixture f;
        {
            // The inner block closes the file before the creation starts, so the appended lines
            // are on disk when the settings are read. The leading line break keeps the section
            // header on a line of its own whatever the file ended with.
            QFile ini(f.context().settingsFile);
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Append));
            ini.write("\n[Medkey-RFE-Code]\nAnzeige = " + display.toLatin1() + "\n");
        }
        // All positions of the invoice get the code, so the empty remarks expected for the second
        // and third come from the creation and not from missing data.
        const QDomElement root = createdDocument(
            f, {QStringLiteral("UPDATE r_rechpos_1_vesk SET id_nr = '551_03' WHERE r_nr = 1;")});
        QVERIFY(!root.isNull());
        const QDomNodeList records = firstBelow(root, QStringLiteral("services")).childNodes();
        QStringList found;
        // An absent remark reads as an empty string, which keeps one entry per record and so ties
        // each remark to its position.
        for (int i = 0; i < records.size(); ++i)
            found << records.at(i).toElement().attribute(QStringLiteral("remark"));
        QCOMPARE(found, remarks);
    }

    // Medicaments: a code of the federal list goes out as "400", a GTIN as "402"; one the list
    // does not have is completed to its GTIN and sent as "402" when [Medikamente] EAN is on, and
    // keeps "403" and its code otherwise or when it cannot be completed.
    void drugTariffTypeAndCode_data()
    {
        QTest::addColumn<QString>("eanSetting");
        QTest::addColumn<QString>("posNr");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("code");
        // The eight digits are put behind 7680 and a check digit is added. For 768047505038 the
        // digits weighted 1 and 3 in turn add up to 32 + 63 = 95, and 5 more reach the next ten,
        // hence 7680475050385.
        QTest::newRow("not listed, EAN on") << "Ein"
                                            << "47505038"
                                            << "402"
                                            << "7680475050385";
        // Blanks inside the number are dropped before it is completed, and the setting is accepted
        // in either spelling, "Ein" or "ein".
        QTest::newRow("not listed, blanks, EAN on") << "ein"
                                                    << "4750 5038"
                                                    << "402"
                                                    << "7680475050385";
        QTest::newRow("not listed, EAN off") << "Aus"
                                             << "47505038"
                                             << "403"
                                             << "47505038";
        // Eleven digits do not fit the pattern, so the number goes out unchanged even though the
        // setting is on.
        QTest::newRow("not completable") << "ein"
                                         << "12345678901"
                                         << "403"
                                         << "12345678901";
        QTest::newRow("listed pharmacode") << "ein"
                                           << "1234567"
                                           << "400"
                                           << "1234567";
        // This number has eight digits like the completable one, so the row shows that the lookup
        // in the list comes before the completion. It is found by SM_NR, the pharmacode of the row
        // above by PHARMACODE.
        QTest::newRow("listed list number") << "ein"
                                            << "55555001"
                                            << "400"
                                            << "55555001";
        QTest::newRow("GTIN") << "ein"
                              << "7680123456781"
                              << "402"
                              << "7680123456781";
    }
    void drugTariffTypeAndCode()
    {
        QFETCH(QString, eanSetting);
        QFETCH(QString, posNr);
        XmlFixture f;
        {
            // Written and closed in its own block, as the creation reads the settings from disk
            // afterwards.
            QFile ini(f.context().settingsFile);
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Append));
            ini.write("\n[Medikamente]\nEAN = " + eanSetting.toLatin1() + "\n");
        }
        // The federal list with one pharmacode and one list number, valid at the position date.
        const QString tariffs = f.context().baseFolder + QStringLiteral("/tariffs");
        QVERIFY(QDir().mkpath(tariffs));
        {
            std::unique_ptr<P5::Database> db(P5::createDatabase(
                QStringLiteral("sqlite2"), tariffs + QStringLiteral("/tariffs.db")));
            QVERIFY(db && db->open(false));
            QVERIFY(db->exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS MEDIKAMENTE (SM_NR TEXT, PHARMACODE TEXT, "
                "DAT_VON TEXT, DAT_BIS TEXT);")));
            // Each list entry has one number the data rows use and one they do not, so a hit can
            // be traced to a single column. The validity runs from 2020 to the end of 2030; a
            // fixture date outside it would turn both listed rows into unlisted ones.
            QVERIFY(db->exec(
                QStringLiteral("INSERT INTO MEDIKAMENTE VALUES ('11111001', '1234567', '20200101', "
                               "'20301231'), ('55555001', '7654321', '20200101', '20301231');")));
            // The database is closed before the creation needs to read the same file.
            db->close();
        }
        // Turns a service position into a medicament with the number under test. The invoice has
        // another medicament further down, so the test relies on this one giving the first
        // record_drug.
        const QDomElement root = createdDocument(
            f, {QStringLiteral("UPDATE r_rechpos_1_vesk SET liste = 'Medi', preis = '12.50', "
                               "pos_nr = ? WHERE r_nr = 1 AND i = '1';")
                    .replace(QLatin1Char('?'), QLatin1Char('\'') + posNr + QLatin1Char('\''))});
        QVERIFY(!root.isNull());
        const QDomElement drug = firstBelow(root, QStringLiteral("record_drug"));
        QVERIFY(!drug.isNull());
        // QTEST compares with the data column of that name, so type and code need no QFETCH of
        // their own.
        QTEST(drug.attribute(QStringLiteral("tariff_type")), "type");
        QTEST(drug.attribute(QStringLiteral("code")), "code");
    }

    // Each invoice speaks the language it was written in, archived with it, whatever language
    // the transfer program was started with; only an invoice without one takes the start value.
    void languageOfEachInvoice_data()
    {
        QTest::addColumn<QString>("archived");
        QTest::addColumn<QString>("startLanguage");
        QTest::addColumn<QString>("language");
        QTest::newRow("French invoice") << "français" << "D" << "fr";
        QTest::newRow("Italian invoice") << "italiano" << "D" << "it";
        // Archived and start language differ in this row as well, so a creation that took the
        // start value would write "fr" and fail.
        QTest::newRow("German invoice, started French") << "deutsch" << "F" << "de";
        QTest::newRow("none archived") << "" << "F" << "fr";
    }
    void languageOfEachInvoice()
    {
        QFETCH(QString, archived);
        QFETCH(QString, startLanguage);
        XmlFixture f;
        // The archived language is set in the patient row of the invoice and the start language in
        // the creation context, which lets the two disagree.
        const QDomElement root = createdDocument(
            f, {patientUpdate(QStringLiteral("sprache = '") + archived + QLatin1Char('\''))},
            startLanguage);
        QVERIFY(!root.isNull());
        QTEST(root.attribute(QStringLiteral("language")), "language");
    }

    void bankLinesOfPkonto_data()
    {
        QTest::addColumn<QByteArray>("pkonto");
        QTest::addColumn<QStringList>("bank"); // name, zip, city
        QTest::newRow("name and town") << QByteArray("Bank Zürich\n8001 Zürich\n\n01-1234-1\n\n\n")
                                       << QStringList{"Bank Zürich", "8001", "Zürich"};
        // The street between name and town is passed over, and the two blanks after the zip do not
        // end up in the city.
        QTest::newRow("with street") << QByteArray("Bank Zürich\nBahnhofstrasse 1\n8001  Zürich\n01-1234-1\n\n\n")
                                     << QStringList{"Bank Zürich", "8001", "Zürich"};
        // The marker line is not part of the bank's address. It is recognised with a capital or a
        // small first letter, as the last row shows, and in French as well.
        QTest::newRow("zugunsten von") << QByteArray("Bank Zürich\n8001 Zürich\nZugunsten von\n01-1234-1\n\n\n")
                                       << QStringList{"Bank Zürich", "8001", "Zürich"};
        QTest::newRow("en faveur de") << QByteArray("Banque Genève\n1204 Genève\nEn faveur de\n01-1234-1\n\n\n")
                                      << QStringList{"Banque Genève", "1204", "Genève"};
        // With the marker in second place there is no town line, so zip and city stay empty and
        // the marker text must not slip into them.
        QTest::newRow("marker right after the name") << QByteArray("Bank Zürich\nzugunsten von\n\n\n\n\n")
                                                     << QStringList{"Bank Zürich", "", ""};
    }
    void bankLinesOfPkonto()
    {
        QFETCH(QByteArray, pkonto);
        QFETCH(QStringList, bank);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("pkonto")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The test data is UTF-8, but the file is written in the encoding of the locale, so the
        // umlauts and accents are converted first.
        file.write(QString::fromUtf8(pkonto).toLocal8Bit());
        // Closing writes the buffered text out before fillValueMap() reads the file.
        file.close();
        // The value map is filled directly, without an invoice or a database: the rows stay empty,
        // and the context names just the folder with "pkonto" and a settings file that the test
        // does not create.
        Z5::InvoiceRows rows;
        Z5::CreationContext context;
        context.baseFolder = dir.path();
        context.settingsFile = dir.filePath(QStringLiteral("vesk.ini"));
        const Z5::XmlValueMap map = Z5::fillValueMap(rows, XmlFixture::dialog(), context, false, nullptr);
        const Z5::XmlSection esr = map.value(QStringLiteral("esr"));
        // The extra parentheses are needed because QCOMPARE is a macro and would take the commas
        // inside the braces as separators of its own arguments.
        QCOMPARE((QStringList{esr.value(QStringLiteral("chBankCompanyname")).value(),
                              esr.value(QStringLiteral("chBankZip")).value(),
                              esr.value(QStringLiteral("chBankCity")).value()}),
                 bank);
    }

    void tableTextsAreThePracticeProgramsOwn()
    {
        const QStringList names{"kg_medi_vesk", "kg_verlauf_vesk", "tpw_physiotherapie_vesk", "tpw_labor_vesk",
                                "tpw_kvg_vesk", "tpw_uvg_vesk", "tpw_ivg_vesk", "tpw_mvg_vesk", "tpw_vvg_vesk",
                                "r_vesk", "r_pdf_vesk", "r_opt_vesk", "garanten_vesk", "zahler_1_vesk",
                                "zahler_2_vesk", "r_zahler_1_vesk", "therapeuten_vesk", "therapeuten_1_vesk",
                                "r_therapeuten_1_vesk", "le_1_vesk", "patienten_vesk", "patienten_1_vesk",
                                "r_patienten_1_vesk", "rechnung_1_vesk", "rechpos_1_vesk", "r_rechpos_1_vesk",
                                "tarife_vesk", "metatarife_vesk", "metatarife_1_vesk", "metatarife_2_vesk",
                                "metatitel_vesk"};
        for (const QString &name : names) {
            // Checked first, because two empty results would be equal and a table unknown to both
            // programs would pass the comparison below.
            QVERIFY2(!Z5::createTableSql(name).isEmpty(), qPrintable(name));
            QCOMPARE(Z5::createTableSql(name), ::createTableSql(name));
        }
        // The column names are checked separately, by their number and by one name that must not
        // be among them, since equal table texts say nothing about how they are split into
        // columns.
        QCOMPARE(Z5::tableColumnNames(QStringLiteral("r_therapeuten_1_vesk")).size(), 27);
        QVERIFY(!Z5::tableColumnNames(QStringLiteral("r_therapeuten_1_vesk")).contains(QStringLiteral("nif")));
        // The name must match exactly: capitals, a leading blank, an added ending or a missing
        // "_vesk" all give an empty text instead of a near match.
        for (const char *unknown : {"R_VESK", " r_vesk", "r_vesk_x", "patienten"})
            QCOMPARE(Z5::createTableSql(QLatin1String(unknown)), QString());
    }
};

VESK_TEST(TestValueRules)
#include "tst_valuerules.moc"
