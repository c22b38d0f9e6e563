// Schemas from outside (one named by a document beside it, or chosen by the user): the bytes as a
// schema file, held to the schema limits and then loaded by the validator library the program
// uses, which checks a small document against it, once and through the validator that keeps its
// schema; and the same schema included by another that uses its group "g" and extends its type
// "t". A schema the limits refuse (alone or with the one including it) is never compiled and every
// answer names it; any other loads within the fuzzer's time limit.
#include "fuzztarget.h"

#include "schemalimits.h"
#include "xmlschemaengine.h"
#include "xmlschemavalidation.h"

#include <QFile>
#include <QFileInfo>

namespace {
namespace schemaload {

void run(const QByteArray &data)
{
    XmlSchemaEngine *engine = xmlSchemaEngine();
    Fuzz::check(engine != nullptr, "the schema library loads");
    const QString schema = Fuzz::writeScratchFile(QStringLiteral("fuzzed.xsd"), data);
    const QString including = Fuzz::writeScratchFile(
        QStringLiteral("including.xsd"),
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:f\" "
        "xmlns=\"urn:f\"><xs:include schemaLocation=\"fuzzed.xsd\"/>"
        "<xs:complexType name=\"uses\"><xs:sequence minOccurs=\"40\" maxOccurs=\"40\">"
        "<xs:group ref=\"g\"/></xs:sequence></xs:complexType>"
        "<xs:complexType name=\"extends\"><xs:complexContent><xs:extension base=\"t\">"
        "<xs:sequence maxOccurs=\"40\"><xs:element name=\"z\" minOccurs=\"0\"/></xs:sequence>"
        "</xs:extension></xs:complexContent></xs:complexType></xs:schema>");
    const QString document = Fuzz::writeScratchFile(
        QStringLiteral("document.xml"),
        "<?xml version=\"1.0\"?>\n<x xmlns=\"urn:f\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"urn:f fuzzed.xsd\"><y>1</y><y/></x>\n");
    // The file with what it takes in from its folder, as the validators weigh it.
    const XmlLimits::Finding finding = SchemaLimits::checkSchemaFile(schema);
    const bool refused = !finding.ok();
    Fuzz::check(SchemaLimits::checkSchemaBytes(data, QFileInfo(schema).absolutePath()).message
                    == finding.message,
                "the bytes with their folder weigh as the file");
    const QString once = validateXmlWithSchema(document, schemaLocationString(QStringLiteral("urn:f"), schema));
    const QString own = validateXmlWithSchema(document, QString());
    const QString kept = engine->keptSchemaValidator(schema)->validate(document);
    // The including schema uses the fuzzed file's group "g" and extends its type "t": the two
    // files are one grammar, weighed together.
    const bool includingRefused = !SchemaLimits::checkSchemaFile(including).ok();
    const QString viaIncluding = validateXmlWithSchema(
        document, schemaLocationString(QStringLiteral("urn:f"), including));
    // Either the including grammar is refused by name, or the parser stopped at the fuzzed file
    // before it asked for the including one (a malformed declaration): both leave it unread.
    if (includingRefused)
        Fuzz::check(viaIncluding.contains(QLatin1String("wird nicht gelesen"))
                        || (viaIncluding.contains(QLatin1String("Error during parsing"))
                            && once.contains(QLatin1String("Error during parsing"))),
                    "a grammar beyond the limits is named and not read");
    if (refused) {
        for (const QString &answer : {once, own, kept})
            Fuzz::check(answer.contains(QLatin1String("fuzzed.xsd wird nicht gelesen")),
                        "a schema beyond the limits is named and not read");
        Fuzz::check(!engine->keptSchemaChecker(
                               schemaLocationString(QStringLiteral("urn:f"), schema), schema)
                         ->isValid(document),
                    "nothing is valid against a schema beyond the limits");
    }
    QFile::remove(document);
    QFile::remove(including);
    QFile::remove(schema);
}

QList<QByteArray> seeds()
{
    const QByteArray head = "<?xml version=\"1.0\"?>\n<xs:schema "
                            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:f\" "
                            "xmlns=\"urn:f\" elementFormDefault=\"qualified\">\n";
    const QByteArray tail = "\n</xs:schema>\n";
    QList<QByteArray> list{
        head + "<xs:element name=\"x\"><xs:complexType><xs:sequence maxOccurs=\"4\">"
               "<xs:element name=\"y\" type=\"xs:string\" minOccurs=\"0\" maxOccurs=\"3\"/>"
               "</xs:sequence></xs:complexType></xs:element>" + tail,
        head + "<xs:group name=\"g\"><xs:sequence><xs:element name=\"y\" maxOccurs=\"40\"/>"
               "</xs:sequence></xs:group><xs:element name=\"x\"><xs:complexType>"
               "<xs:sequence maxOccurs=\"40\"><xs:group ref=\"g\"/></xs:sequence>"
               "</xs:complexType></xs:element>" + tail,
        head + "<xs:element name=\"x\"><xs:complexType>"
               "<xs:sequence minOccurs=\"1000\" maxOccurs=\"1000\">"
               "<xs:sequence minOccurs=\"1000\" maxOccurs=\"1000\">"
               "<xs:element name=\"y\" minOccurs=\"0\"/></xs:sequence></xs:sequence>"
               "</xs:complexType></xs:element>" + tail,
        // Within the limits alone; beyond them where the including schema uses them.
        head + "<xs:group name=\"g\"><xs:sequence><xs:sequence minOccurs=\"100\" "
               "maxOccurs=\"100\"><xs:element name=\"y\" minOccurs=\"0\"/></xs:sequence>"
               "</xs:sequence></xs:group><xs:complexType name=\"t\"><xs:sequence "
               "maxOccurs=\"1990\"><xs:element name=\"e\" minOccurs=\"0\"/></xs:sequence>"
               "</xs:complexType>" + tail,
        head + "<xs:include schemaLocation=\"fuzzed.xsd\"/><xs:import namespace=\"urn:g\" "
               "schemaLocation=\"http://127.0.0.1/g.xsd\"/>" + tail,
    };
    QFile shipped(Fuzz::sharedFile(QStringLiteral("xsd/xmldsig-core-schema.xsd")));
    if (shipped.open(QIODevice::ReadOnly))
        list << shipped.readAll();
    return list;
}

} // namespace schemaload
} // namespace

VESK_FUZZ_TARGET(schemaload, schemaload::run, schemaload::seeds)
