// The 4.40 writer: the frame of a document from an empty map, the repetition and omission rules
// of its blocks, escaping, and the in-program schema check of what it wrote.
#include "xmlinvoice.h"
#include "xmlschemacheck.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QtTest>

using Z5::XmlValueMap;

namespace {

// A new writer is built for each call, so two calls with the same map share nothing and their
// texts can be compared.
QString write(const XmlValueMap &map)
{
    return Z5::XmlInvoice(map).xml();
}

// The start tags of the elements named, in document order, with their attributes as written.
QStringList tags(const QString &xml, const QString &name)
{
    QStringList out;
    // The word boundary keeps a name from matching a longer one: "document" does not match
    // "documents", nor "vat" the tag "vat_rate", because the underscore counts as a word
    // character. End tags do not match, since their slash stands before the prefix. The match ends
    // at the first ">", so a value must not contain a raw one. The name goes into the pattern
    // unescaped.
    const QRegularExpression re(QStringLiteral("<invoice:") + name + QStringLiteral("\\b[^>]*>"));
    auto it = re.globalMatch(xml);
    while (it.hasNext())
        out << it.next().captured(0);
    return out;
}

} // namespace

class TestXmlInvoice : public QObject
{
    Q_OBJECT

private slots:
    void emptyMapGivesCompleteFrame()
    {
        const QString xml = write({});
        // The start is compared byte for byte, so attribute order, the four-space indent and the
        // line breaks all belong to the expected output. The first via and the empty language
        // attribute must appear although no value was given.
        QVERIFY(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                                               "<invoice:request xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                               "xmlns:xenc=\"http://www.w3.org/2001/04/xmlenc#\" "
                                               "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
                                               "xmlns:invoice=\"http://www.forum-datenaustausch.ch/invoice\" "
                                               "xsi:schemaLocation=\"http://www.forum-datenaustausch.ch/invoice "
                                               "generalInvoiceRequest_440.xsd\" "
                                               "xmlns=\"http://www.forum-datenaustausch.ch/invoice\" language=\"\">\n"
                                               "    <invoice:processing>\n"
                                               "        <invoice:transport from=\"\" to=\"\">\n"
                                               "            <invoice:via via=\"\" sequence_id=\"1\"/>\n")));
        QVERIFY(xml.endsWith(QStringLiteral("</invoice:request>\n")));
        // With no values the payload tag carries no attributes at all, whereas the tags checked
        // below keep their attributes with empty values.
        QCOMPARE(tags(xml, QStringLiteral("payload")), QStringList{QStringLiteral("<invoice:payload>")});
        QCOMPARE(tags(xml, QStringLiteral("invoice")),
                 QStringList{QStringLiteral("<invoice:invoice request_timestamp=\"\" request_date=\"\" request_id=\"\"/>")});
        QVERIFY(tags(xml, QStringLiteral("credit")).isEmpty());
        QVERIFY(tags(xml, QStringLiteral("reminder")).isEmpty());
        // The tag ends in ">" and not "/>", so balance has content even for an empty map; the
        // vat_rate checked next shows that a single empty rate is still written.
        QCOMPARE(tags(xml, QStringLiteral("balance")),
                 QStringList{QStringLiteral("<invoice:balance amount=\"\" amount_due=\"\">")});
        QCOMPARE(tags(xml, QStringLiteral("vat_rate")),
                 QStringList{QStringLiteral("<invoice:vat_rate vat_rate=\"\" amount=\"\" vat=\"\"/>")});
        QCOMPARE(tags(xml, QStringLiteral("generator")).size(), 1);
        // Without a type in the "tiers" section the writer falls back to tiers_payant.
        QVERIFY(tags(xml, QStringLiteral("tiers_payant")).size() == 1);
        QCOMPARE(tags(xml, QStringLiteral("treatment")),
                 QStringList{QStringLiteral("<invoice:treatment date_begin=\"\" date_end=\"\" canton=\"\" reason=\"\"/>")});
        QCOMPARE(tags(xml, QStringLiteral("services")), QStringList{QStringLiteral("<invoice:services/>")});
        QVERIFY(tags(xml, QStringLiteral("documents")).isEmpty());
        // The order of the blocks in the body.
        QStringList order;
        // The offsets are padded to eight digits so that sorting them as text gives the numeric
        // order. Without the padding "1200" would sort before "950"; as "00001200" and "00000950"
        // they come out right. If the list equals its sorted copy, the blocks follow each other in
        // the order named here.
        for (const char *e : {"prolog", "balance", "tiers_payant", "treatment", "services"})
            order << QString::number(xml.indexOf(QStringLiteral("<invoice:") + QLatin1String(e))).rightJustified(8, QLatin1Char('0'));
        QStringList sorted = order;
        sorted.sort();
        QCOMPARE(order, sorted);
        // A second run must give the same text, so nothing that changes between runs, such as the
        // current time, may enter the document.
        QCOMPARE(write({}), xml);
    }

    // Each row fills one section of the map and names the tags expected for one element. The
    // second column is a flat list in which keys and values alternate. An empty expected list
    // means that the element must not appear.
    void repetitionAndOmission_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("keysAndValues");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QStringList>("expected");
        // The first via is written even when it has no value, so a value for number 2 still gets
        // sequence_id 2.
        QTest::newRow("via 1 empty, 2 set") << "intro" << QStringList{"atVia_2", "B"} << "via"
                                             << QStringList{"<invoice:via via=\"\" sequence_id=\"1\"/>",
                                                            "<invoice:via via=\"B\" sequence_id=\"2\"/>"};
        // Counting stops at the first missing number: atVia_3 is set, but as atVia_2 is missing it
        // is never reached.
        QTest::newRow("via gap ends the run") << "intro" << QStringList{"atVia_1", "A", "atVia_3", "C"} << "via"
                                               << QStringList{"<invoice:via via=\"A\" sequence_id=\"1\"/>"};
        // The timestamp alone brings the credit element into being; the date and the id are then
        // written empty and not left out.
        QTest::newRow("credit without date and id") << "intro" << QStringList{"atCreditRequest_timestamp", "7"} << "credit"
                                                     << QStringList{"<invoice:credit request_timestamp=\"7\" request_date=\"\" request_id=\"\"/>"};
        QTest::newRow("no reminder without timestamp") << "intro" << QStringList{"atReminder_level", "2"} << "reminder"
                                                        << QStringList{};
        // Blanks are a value like any other here and are kept as they are, while the ampersand,
        // the less-than sign and the quotation mark become entities.
        QTest::newRow("escaped values") << "intro" << QStringList{"atFrom", "a&b<\"c\"", "atTo", "  "} << "transport"
                                         << QStringList{"<invoice:transport from=\"a&amp;b&lt;&quot;c&quot;\" to=\"  \">"};
        // A rate without an amount still counts, so rate 2 is written with amount and vat empty.
        // Rate 4 is lost because number 3 is missing.
        QTest::newRow("vat rate 2 without amount") << "vat" << QStringList{"atVat_rate_2", "8", "atVat_rate_4", "2"}
                                                   << "vat_rate"
                                                   << QStringList{"<invoice:vat_rate vat_rate=\"\" amount=\"\" vat=\"\"/>",
                                                                  "<invoice:vat_rate vat_rate=\"8\" amount=\"\" vat=\"\"/>"};
        // The insured id given in the map must not show up in the ivg tag, while case_id and ssn
        // stay even when empty.
        QTest::newRow("ivg law always with case and ssn") << "law" << QStringList{"type", "ivg", "atInsured_id", "9"} << "ivg"
                                                           << QStringList{"<invoice:ivg case_id=\"\" ssn=\"\"/>"};
        // The law name is compared with its case; "KVG" chooses no law element.
        QTest::newRow("law in capitals: none") << "law" << QStringList{"type", "KVG"} << "kvg" << QStringList{};
        // The attribute order is fixed by the writer and not by the order of the keys: the
        // contract number comes first although the ssn was set first. The nif value has no place
        // in this tag.
        QTest::newRow("uvg ssn last") << "law" << QStringList{"type", "uvg", "atSsn", "7561234567897", "atContract_number", "K", "atNif", "5"}
                                      << "uvg" << QStringList{"<invoice:uvg contract_number=\"K\" ssn=\"7561234567897\"/>"};
        QTest::newRow("diagnoses end at the first empty") << "treatment"
                                                          << QStringList{"atCode_1", "J06", "chDiagnosis_3", "x"} << "diagnosis"
                                                          << QStringList{"<invoice:diagnosis code=\"J06\"/>"};
        // Two keys differ only by prefix: "type" chooses the kind of slip, "atType" becomes the
        // type attribute of the element.
        QTest::newRow("esr9 with type") << "esr" << QStringList{"type", "esr9", "atType", "16or27"} << "esr9"
                                        << QStringList{"<invoice:esr9 type=\"16or27\" participant_number=\"\" reference_number=\"\" coding_line=\"\"/>"};
        QTest::newRow("ESR9 in capitals: none") << "esr" << QStringList{"type", "ESR9"} << "esr9" << QStringList{};
        // Payment reasons do not stop at a gap as the vias do: with number 2 missing, number 3 is
        // still written, so two tags are expected.
        QTest::newRow("esrRed reasons 1 and 3") << "esr"
                                                << QStringList{"type", "esrRed", "chPayment_reason1", "r1", "chPayment_reason3", "r3"}
                                                << "payment_reason"
                                                << QStringList{"<invoice:payment_reason>", "<invoice:payment_reason>"};
        // Names 1 and 2 are consecutive and give number="2"; the name at 4 comes after the gap and
        // does not count.
        QTest::newRow("documents: number from consecutive names") << "documents"
                                                                  << QStringList{"atFilename_1", "a.pdf", "atFilename_2", "b.pdf", "atFilename_4", "d.pdf"}
                                                                  << "documents" << QStringList{"<invoice:documents number=\"2\">"};
        // "Z12345" has six characters, so the biller gets no zsr attribute at all, not an empty
        // one.
        QTest::newRow("biller zsr only with 7 characters") << "tiers" << QStringList{"atBillerZsr", "Z12345", "atProviderZsr", ""}
                                                            << "biller" << QStringList{"<invoice:biller ean_party=\"\">"};
        // Unlike the blanks in the transport row, a payment period made of blanks counts as not
        // given.
        QTest::newRow("payment period of blanks: none") << "tiers" << QStringList{"type", "tiers_garant", "atPaymentPeriod", "  "}
                                                         << "tiers_garant" << QStringList{"<invoice:tiers_garant>"};
        QTest::newRow("card with empty expiry") << "tiers" << QStringList{"atCard_id", "80756"} << "card"
                                                << QStringList{"<invoice:card card_id=\"80756\" expiry_date=\"\"/>"};
    }
    void repetitionAndOmission()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, keysAndValues);
        QFETCH(QString, element);
        QFETCH(QStringList, expected);
        XmlValueMap map;
        // Going in steps of two with the test on i + 1 keeps the loop inside the list even if a
        // row had a key without a value.
        for (int i = 0; i + 1 < keysAndValues.size(); i += 2)
            map[section][keysAndValues.at(i)] = keysAndValues.at(i + 1);
        // The lists are compared whole, so a surplus tag, a missing one or a changed order fails
        // the row.
        QCOMPARE(tags(write(map), element), expected);
    }

    void addressesAndServices()
    {
        XmlValueMap map;
        auto &tiers = map[QStringLiteral("tiers")];
        // Lower-case "person" selects the person form of the address. The provider below is given
        // "Person" with a capital and must therefore come out as a company.
        tiers[QStringLiteral("biller")] = "person";
        tiers[QStringLiteral("atBillerTitle")] = "Dr.";
        tiers[QStringLiteral("chBillerFamilyname")] = "Arzt";
        tiers[QStringLiteral("chBillerPhoneOne")] = "031";
        // Number two is left out on purpose: a gap among the phones must not drop the third one.
        tiers[QStringLiteral("chBillerPhoneThree")] = "032";
        tiers[QStringLiteral("chBillerFaxOne")] = "033";
        // A single blank is enough for the street element to be written, with the blank kept.
        tiers[QStringLiteral("chBillerStreet")] = " ";
        tiers[QStringLiteral("chBillerUrlOne")] = "www.example.ch"; // no e-mail 1: no online part
        tiers[QStringLiteral("provider")] = "Person";
        map[QStringLiteral("1")][QStringLiteral("type")] = "record_tarmed";
        // The capital L makes this type unknown. The record is passed over, but the run goes on:
        // record 3 is still written and keeps record_id 3 instead of moving up to 2.
        map[QStringLiteral("2")][QStringLiteral("type")] = "record_Lab";
        map[QStringLiteral("3")][QStringLiteral("type")] = "record_lab";
        // The same value is set on the lab and the drg record because only the latter may show it
        // as an attribute.
        map[QStringLiteral("3")][QStringLiteral("atCost_fraction")] = "0.5";
        map[QStringLiteral("4")][QStringLiteral("type")] = "record_drg";
        map[QStringLiteral("4")][QStringLiteral("atCost_fraction")] = "0.5";
        map[QStringLiteral("6")][QStringLiteral("type")] = "record_drug";
        const QString xml = write(map);
        const int biller = xml.indexOf(QStringLiteral("<invoice:biller"));
        // The biller's part is cut out first, so that phones or an online element of another
        // address cannot influence the checks below.
        const QString billerText = xml.mid(biller, xml.indexOf(QStringLiteral("</invoice:biller>")) - biller);
        QVERIFY(billerText.contains(QStringLiteral("<invoice:person title=\"Dr.\">")));
        QVERIFY(billerText.contains(QStringLiteral("<invoice:street> </invoice:street>")));
        QCOMPARE(billerText.count(QStringLiteral("<invoice:phone>")), 2);
        // The third phone must stand before the fax element, so the phones form one group ahead of
        // it.
        QVERIFY(billerText.indexOf(QStringLiteral("032")) < billerText.indexOf(QStringLiteral("<invoice:fax>")));
        QVERIFY(!billerText.contains(QStringLiteral("<invoice:online>")));
        QVERIFY(xml.mid(xml.indexOf(QStringLiteral("<invoice:provider"))).startsWith(
            QStringLiteral("<invoice:provider ean_party=\"\" zsr=\"\">\n                    <invoice:company>")));

        // Only the type was set, yet each expected attribute is present and empty, in this fixed
        // order. In the lab record below, tariff_type comes last.
        QCOMPARE(tags(xml, QStringLiteral("record_tarmed")),
                 QStringList{"<invoice:record_tarmed record_id=\"1\" tariff_type=\"\" code=\"\" name=\"\" quantity=\"\" "
                             "date_begin=\"\" provider_id=\"\" responsible_id=\"\" unit_mt=\"\" unit_factor_mt=\"\" "
                             "unit_tt=\"\" unit_factor_tt=\"\" amount=\"\"/>"});
        QCOMPARE(tags(xml, QStringLiteral("record_lab")),
                 QStringList{"<invoice:record_lab record_id=\"3\" code=\"\" name=\"\" quantity=\"\" date_begin=\"\" "
                             "provider_id=\"\" responsible_id=\"\" unit=\"\" amount=\"\" tariff_type=\"\"/>"});
        // value(0) gives an empty string when no tag was found, so the check fails cleanly instead
        // of reading past the list.
        QVERIFY(tags(xml, QStringLiteral("record_drg")).value(0).endsWith(QStringLiteral("tariff_type=\"\" cost_fraction=\"0.5\"/>")));
        QVERIFY(tags(xml, QStringLiteral("record_drug")).isEmpty()); // after the gap at 5
    }

    // A character XML does not allow is named with the field it stands in and never written.
    void invalidCharacterIsNamed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        // XML 1.0 allows only tab, line feed and carriage return below U+0020, so U+000B is
        // refused. The hex escape ends before "z" because that is not a hex digit; a letter from a
        // to f there would be read as part of the number.
        QTest::newRow("control character in a name")
            << "chBillerFamilyname" << QStringLiteral("Ar\x0Bzt")
            << "invoice:biller/invoice:person/invoice:familyname";
        // U+D800 is the first half of a surrogate pair; with no second half after it, it is no
        // character for XML.
        QTest::newRow("lone surrogate in an attribute")
            << "atBillerTitle" << QString(QStringLiteral("Dr") + QChar(0xD800))
            << "invoice:biller/invoice:person/@title";
    }
    void invalidCharacterIsNamed()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, field);
        XmlValueMap map;
        auto &tiers = map[QStringLiteral("tiers")];
        tiers[QStringLiteral("biller")] = "person";
        tiers[QStringLiteral("chBillerFamilyname")] = "Arzt";
        // In the first row this replaces the valid family name set above; in the second it adds a
        // title and the name stays valid, so just one field is at fault.
        tiers[key] = value;
        const Z5::XmlInvoice writer(map);
        // The message is asked for before xml() is called, so the writer must know the bad field
        // without that call. The path runs from the root, with element names separated by slashes
        // and an attribute marked by "@".
        QVERIFY2(writer.invalidCharacter().contains(QStringLiteral("im Feld invoice:request/")),
                 qPrintable(writer.invalidCharacter()));
        QVERIFY2(writer.invalidCharacter().contains(field + QStringLiteral(" (Wert: ")),
                 qPrintable(writer.invalidCharacter()));
        QVERIFY(!writer.xml().contains(value));

        // The counter-check uses a tab and an umlaut, both allowed in XML, in the same field; the
        // message must then be empty.
        tiers[key] = QStringLiteral("Arzt\tMüller");
        QCOMPARE(Z5::XmlInvoice(map).invalidCharacter(), QString());
    }

    void schemaCheck()
    {
        XmlValueMap empty;
        Z5::XmlInvoice invalid(empty);
        QVERIFY(!invalid.isValid());
        // The frame written from an empty map is well formed but not valid, and the message has to
        // begin with the line it refers to.
        QVERIFY(invalid.validationError().startsWith(QStringLiteral("Zeile ")));

        // A signature after the payload is refused by the in-program schema.
        const QString sample = QString::fromUtf8([] {
            // A sample that cannot be opened gives empty bytes, which the check after the lambda
            // reports as such before any schema is involved.
            QFile f(TestSupport::sharedDir() + QStringLiteral("/samples/xml/md_440_tg_uvg_3783.xml"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }());
        QVERIFY(!sample.isEmpty());
        // The untouched sample must pass first; only then does the refusal below prove that the
        // added signature is the cause.
        QVERIFY(Z5::XmlSchemaCheck(sample, Z5::embeddedSchemaResource()).validate());
        QString signedText = sample;
        signedText.replace(QStringLiteral("</invoice:request>"),
                           QStringLiteral("<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"/></invoice:request>"));
        QVERIFY(!Z5::XmlSchemaCheck(signedText, Z5::embeddedSchemaResource()).validate());

        // The expected warning has to be announced before validate() runs. QtTest also fails the
        // test if the message never comes, so this line checks the warning as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Kann .xsd nicht öffnen .*missing.xsd")));
        Z5::XmlSchemaCheck missing(sample, QStringLiteral("/nonexistent/missing.xsd"));
        // A schema that cannot be opened counts as a failed check, never as a passed one.
        QVERIFY(!missing.validate());
        QVERIFY(missing.firstError().startsWith(QStringLiteral("Kann .xsd nicht öffnen")));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the definition.
VESK_TEST(TestXmlInvoice)
#include "tst_xmlinvoice.moc"
