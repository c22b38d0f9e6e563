// The limits a schema is held to before it is compiled: the program's own schemas pass, schemas
// that unfold beyond the limit are refused where they start.
#include "schemalimits.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using FileMap = QMap<QString, QByteArray>;
// Lets a FileMap be a column of a test table and be fetched from it. The alias is needed because
// the comma in QMap<QString, QByteArray> would split the macro's argument in two.
Q_DECLARE_METATYPE(FileMap)

namespace {

QByteArray schema(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
           + body + "\n</xs:schema>\n";
}

// urn:h is both the target and the default namespace, so an unprefixed ref="G" or base="t0" means
// a definition of this schema, also when it stands in another file built with the same head.
const QByteArray kHostile = "<?xml version=\"1.0\"?>\n<xs:schema "
                           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                           "targetNamespace=\"urn:h\" xmlns=\"urn:h\">\n";

QByteArray hostile(const QByteArray &body)
{
    return kHostile + body + "\n</xs:schema>\n";
}

// A schema whose document type declares `declarations`.
QByteArray withDeclarations(const QByteArray &declarations, const QByteArray &body)
{
    // Works on a copy, since replace changes the array in place. The trailing space in the
    // searched text matches the root's start tag but not its end tag, so the document type lands
    // between the XML declaration and the root, the place XML requires.
    return QByteArray(hostile(body)).replace("<xs:schema ", "<!DOCTYPE xs:schema [\n" + declarations
                                                               + "\n]>\n<xs:schema ");
}

// A named type of one sequence unfolding to `count` copies.
QByteArray typeOf(int index, int count)
{
    // The count comes from the sequence alone, as the element inside keeps the default maxOccurs
    // of 1. The index keeps type names apart when several types go into one schema.
    return "<xs:complexType name=\"t" + QByteArray::number(index) + "\"><xs:sequence maxOccurs=\""
           + QByteArray::number(count)
           + "\"><xs:element name=\"e\" minOccurs=\"0\"/></xs:sequence></xs:complexType>\n";
}

} // namespace

// Three tables and one run over the shipped schemas. The first two tables weigh bytes held in
// memory; the third writes files to a folder, because includes and imports have to be found on
// disk.
class TestSchemaLimits : public QObject
{
    Q_OBJECT

private slots:
    // Their patterns included: none repeats a group that holds a repetition or an alternative.
    void shippedSchemasPass()
    {
        const QDir xsd(TestSupport::sharedDir() + QStringLiteral("/xsd"));
        const QStringList names = xsd.entryList({QStringLiteral("*.xsd")});
        // Without this an empty or misplaced folder would let the loop run zero times and the test
        // pass.
        QVERIFY(!names.isEmpty());
        for (const QString &name : names) {
            const XmlLimits::Finding finding = SchemaLimits::checkSchemaFile(xsd.filePath(name));
            QVERIFY2(finding.ok(), qPrintable(name + QLatin1String(": ") + finding.message));
        }
    }

    // Counts multiply along the nesting and through the groups a model refers to, and add up
    // over siblings; an element's own content is a model of its own.
    void unfoldedParticlesAreCounted_data()
    {
        // The line is that of the model that goes over the limit, not of the particle that tips
        // it.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line"); // 0: within the limits
        // 40 × (25 + 25) = 2000 is still accepted; the next row raises one count by 1, giving 40 ×
        // (25 + 26) = 2040, and is refused. Together they pin the limit to 2000 inclusive.
        QTest::newRow("2000 in one model") << schema(
            "<xs:complexType name=\"t\"><xs:sequence maxOccurs=\"40\">\n"
            "<xs:element name=\"a\" maxOccurs=\"25\"/><xs:element name=\"b\" maxOccurs=\"25\"/>\n"
            "</xs:sequence></xs:complexType>") << 0;
        QTest::newRow("2040 in one model") << schema(
            "<xs:complexType name=\"t\"><xs:sequence maxOccurs=\"40\">\n"
            "<xs:element name=\"a\" maxOccurs=\"25\"/><xs:element name=\"b\" maxOccurs=\"26\"/>\n"
            "</xs:sequence></xs:complexType>") << 3;
        // Both maxima are unbounded, so the minima are multiplied: 50 × 50 = 2500.
        QTest::newRow("unbounded counts its minimum") << schema(
            "<xs:complexType name=\"t\"><xs:sequence minOccurs=\"50\" maxOccurs=\"unbounded\">\n"
            "<xs:element name=\"a\" minOccurs=\"50\" maxOccurs=\"unbounded\"/>\n"
            "</xs:sequence></xs:complexType>") << 3;
        // The outer model counts 1000 × 2 = 2000 and the inner one 1000, each within the limit.
        // Multiplied through the element they would be 2,000,000.
        QTest::newRow("element content is its own model") << schema(
            "<xs:complexType name=\"t\"><xs:sequence maxOccurs=\"1000\">\n"
            "<xs:element name=\"a\" maxOccurs=\"2\"><xs:complexType><xs:sequence maxOccurs=\"1000\">\n"
            "<xs:element name=\"b\"/></xs:sequence></xs:complexType></xs:element>\n"
            "</xs:sequence></xs:complexType>") << 0;
        QTest::newRow("group used twice") << schema(
            "<xs:group name=\"g\"><xs:sequence><xs:element name=\"a\" maxOccurs=\"1000\"/>"
            "</xs:sequence></xs:group>\n"
            "<xs:complexType name=\"t\"><xs:sequence>\n"
            "<xs:group ref=\"g\"/><xs:group ref=\"g\" minOccurs=\"2\"/>\n"
            "</xs:sequence></xs:complexType>") << 4;
        // A group that refers to itself has no finite count. The check has to come to an end here,
        // and it reports nothing.
        QTest::newRow("group within itself") << schema(
            "<xs:group name=\"g\"><xs:sequence><xs:group ref=\"g\" maxOccurs=\"3\"/>"
            "</xs:sequence></xs:group>") << 0;
        // Built without schema() so that the prefix differs: elements are known by their
        // namespace, not by the letters xs. The repeated sequence is empty and is refused all the
        // same, so a model without elements still counts its repetitions.
        QTest::newRow("prefixed schema namespace elsewhere") << QByteArray(
            "<s:schema xmlns:s=\"http://www.w3.org/2001/XMLSchema\">\n"
            "<s:complexType name=\"t\"><s:sequence maxOccurs=\"3000\"/></s:complexType>\n"
            "</s:schema>") << 2;
    }
    void unfoldedParticlesAreCounted()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        const XmlLimits::Finding finding = SchemaLimits::checkSchemaBytes(bytes);
        QCOMPARE(finding.line, line);
        QCOMPARE(finding.ok(), line == 0);
    }

    // A pattern's counted repetitions are copied by the compilers, and a repeated group holding
    // a repetition or an alternative, or a row of open repetitions, lets a matcher try every split
    // of a text: refused by name.
    void patternsAreWeighed_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("refusal"); // empty: within the limits
        // Only a part of the message is compared, enough to tell which rule refused the pattern.
        const QString nested = QStringLiteral("eine Gruppe mit Wiederholungen");
        const QString count = QStringLiteral("mehr als 1000 Wiederholungen");
        // Each count is within 1000 by itself, but nested they ask for 1000 × 1000 × 1000 copies
        // of one letter.
        QTest::newRow("counted groups nested") << "((a{1000}){1000}){1000}" << nested;
        // Both branches match the same letter, so a text of n letters can be matched in 2^n ways;
        // 30 letters already make over a billion when no c follows.
        QTest::newRow("repeated alternative") << "(a|a)*c" << nested;
        QTest::newRow("repetition deeper within") << "((ab+)c)+" << nested;
        QTest::newRow("alternative deeper within") << "x((a|b)c){2}" << nested;
        // The group itself is plain; the second quantifier repeats what the first already repeats,
        // which comes to the same as nesting.
        QTest::newRow("quantifier on a quantifier") << "(ab)*{2}" << nested;
        QTest::newRow("count above 1000") << "[0-9]{1001}" << count;
        // Twenty digits do not fit into 64 bits. The number must still be taken as above 1000 and
        // not wrap round to a small one.
        QTest::newRow("minimum above 1000") << "a{99999999999999999999,}" << count;
        QTest::newRow("1001 characters") << QString(1001, QLatin1Char('a'))
                                         << QStringLiteral("mehr als 1000 Zeichen");
        // A class the compilers could end elsewhere would hide a group from the weighing.
        QTest::newRow("class within a class") << "[a[b](x*)*]"
                                              << QStringLiteral("Zeichenklasse");
        const QString open = QStringLiteral("mehr als 2 offenen Wiederholungen");
        QTest::newRow("a row of open repetitions") << ".*.*.*.*.*.*.*.*c" << open;
        // An optional letter counts as open although it matches once at most: three of them are
        // over the limit of two, which the next row just meets.
        QTest::newRow("a row of optional letters") << "a?a?a?aaa" << open;
        QTest::newRow("two open repetitions") << ".+@.+" << QString();
        // The first group holds counts and an alternative but is not repeated; the second is
        // repeated but holds neither. Only both together are refused, and a count of exactly 1000
        // passes.
        QTest::newRow("counts of 1000, groups plain")
            << "(20[0-9]{11}|76[0-9]{11})(ab){1000}[0-9]{0,1000}" << QString();
        // A question mark lets a group occur once at most, so it does not make the repetition
        // inside it a nested one.
        QTest::newRow("optional group holding a repetition") << "(a*b)?c(x|y)" << QString();
        // The starred group looks full of operators but has none: {L} belongs to the \p escape,
        // the bracket, bar and brace are escaped, and the inner class is a subtraction, which
        // unlike the class in a class above is allowed.
        QTest::newRow("escapes and classes") << "(\\p{L}\\(\\|[a-z-[aeiou]]\\{)*" << QString();
        QTest::newRow("1000 characters") << QString(1000, QLatin1Char('a')) << QString();
    }
    void patternsAreWeighed()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, refusal);
        const QByteArray bytes = schema(
            "<xs:simpleType name=\"s\"><xs:restriction base=\"xs:string\">\n<xs:pattern value=\""
            + pattern.toHtmlEscaped().toUtf8() + "\"/></xs:restriction></xs:simpleType>");
        const XmlLimits::Finding finding = SchemaLimits::checkSchemaBytes(bytes);
        QVERIFY2(refusal.isEmpty() ? finding.ok() : finding.message.contains(refusal),
                 qPrintable(finding.message));
        QCOMPARE(finding.line, refusal.isEmpty() ? 0 : 4);
    }

    // One budget holds for the whole grammar: every model of the schema and of the files it takes
    // in, a group of another file and the base of an extension counted where they are used.
    void wholeGrammarIsCounted_data()
    {
        QTest::addColumn<FileMap>("files"); // main.xsd is checked
        QTest::addColumn<QString>("refusal"); // empty: within the limits
        // The group and the model that uses it unfold to 1000 each, so either passes alone. Only
        // when the reference is followed into the other file does the count become 1000 × 1000.
        const QByteArray group1000 = hostile(
            "<xs:group name=\"G\"><xs:sequence><xs:sequence minOccurs=\"1000\" maxOccurs=\"1000\">"
            "<xs:element name=\"y\" minOccurs=\"0\"/></xs:sequence></xs:sequence></xs:group>");
        const QByteArray usesG = "<xs:element name=\"x\"><xs:complexType><xs:sequence "
                                 "minOccurs=\"1000\" maxOccurs=\"1000\"><xs:group ref=\"G\"/>"
                                 "</xs:sequence></xs:complexType></xs:element>";
        QTest::newRow("group of an included file")
            << FileMap{{"main.xsd", hostile("<xs:include schemaLocation=\"b.xsd\"/>" + usesG)},
                       {"b.xsd", group1000}}
            << QStringLiteral("verschachtelt mehr als 2000");
        // @DIR@ is replaced by the temporary folder when the files are written, as its path is not
        // known while the table is built.
        QTest::newRow("group of an imported file, through a file URL")
            << FileMap{{"main.xsd", hostile("<xs:import namespace=\"urn:h\" schemaLocation=\"file:"
                                            "@DIR@/sub/b.xsd\"/>" + usesG)},
                       {"sub/b.xsd", group1000}}
            << QStringLiteral("verschachtelt mehr als 2000");
        // 1990 of the base and 20 of the extension make 2010; each part is within 2000.
        QTest::newRow("extensions add their base")
            << FileMap{{"main.xsd", hostile(
                            typeOf(0, 1990)
                            + "<xs:complexType name=\"t1\"><xs:complexContent><xs:extension "
                              "base=\"t0\"><xs:sequence maxOccurs=\"20\"><xs:element name=\"e\"/>"
                              "</xs:sequence></xs:extension></xs:complexContent></xs:complexType>")}}
            << QStringLiteral("verschachtelt mehr als 2000");
        // Eleven types of 2000 each meet the limit of one model exactly, so it is their sum of
        // 22,000 that is refused.
        QByteArray many;
        for (int i = 0; i < 11; ++i)
            many += typeOf(i, 2000);
        QTest::newRow("many models each within the limit")
            << FileMap{{"main.xsd", hostile(many)}} << QStringLiteral("zusammen zu viele");
        QByteArray half1, half2;
        for (int i = 0; i < 6; ++i) {
            // Offsetting the index by 6 gives the second file the names t6 to t11, so no type is
            // defined twice. The two files hold 12,000 each, 24,000 together.
            half1 += typeOf(i, 2000);
            half2 += typeOf(i + 6, 2000);
        }
        QTest::newRow("many models over two files")
            << FileMap{{"main.xsd", hostile("<xs:include schemaLocation=\"b.xsd\"/>" + half1)},
                       {"b.xsd", hostile(half2)}}
            << QStringLiteral("zusammen zu viele");
        QByteArray definitions;
        // The loop runs up to and including the constant, which makes one definition more than is
        // allowed.
        for (int i = 0; i <= SchemaLimits::kMaxDefinitions; ++i)
            definitions += "<xs:element name=\"e" + QByteArray::number(i) + "\"/>";
        QTest::newRow("too many definitions")
            << FileMap{{"main.xsd", hostile(definitions)}} << QStringLiteral("zu viele Definitionen");
        // The two files name each other, so following includes has to stop at a file already taken
        // in.
        QTest::newRow("files including each other within the limits")
            << FileMap{{"main.xsd", hostile("<xs:include schemaLocation=\"b.xsd\"/>"
                                            + typeOf(0, 1000))},
                       {"b.xsd", hostile("<xs:include schemaLocation=\"main.xsd\"/>"
                                         + typeOf(1, 1000))}}
            << QString();
        // A group or base no file of the schema defines could come from a schema loaded beside
        // it, of any size: refused. The language's own types and the schema's simple types pass.
        QTest::newRow("group defined nowhere")
            << FileMap{{"main.xsd", hostile("<xs:import namespace=\"urn:a\"/>" + usesG)}}
            << QStringLiteral("\"G\", das in keiner seiner Dateien steht");
        // The prefix is declared on the extension itself, and the message repeats the name as
        // written, prefix included.
        QTest::newRow("base defined nowhere")
            << FileMap{{"main.xsd", hostile(
                            "<xs:complexType name=\"t1\"><xs:complexContent><xs:extension "
                            "base=\"a:t0\" xmlns:a=\"urn:a\"><xs:sequence maxOccurs=\"20\">"
                            "<xs:element name=\"e\"/></xs:sequence></xs:extension></xs:complexContent>"
                            "</xs:complexType>")}}
            << QStringLiteral("\"a:t0\", das in keiner seiner Dateien steht");
        QTest::newRow("own and simple bases")
            << FileMap{{"main.xsd", hostile(
                            "<xs:simpleType name=\"s\"><xs:restriction base=\"xs:string\"/>"
                            "</xs:simpleType><xs:complexType name=\"t1\"><xs:simpleContent>"
                            "<xs:extension base=\"s\"/></xs:simpleContent></xs:complexType>"
                            "<xs:complexType name=\"t2\"><xs:simpleContent><xs:extension "
                            "base=\"xs:decimal\"/></xs:simpleContent></xs:complexType>")}}
            << QString();
        // A name of an included file with %-escapes is the file the compilers read.
        QTest::newRow("many models over two files, the name escaped")
            << FileMap{{"main.xsd", hostile("<xs:include schemaLocation=\"%62.xsd\"/>" + half1)},
                       {"b.xsd", hostile(half2)}}
            << QStringLiteral("zusammen zu viele");
        // %75 is u and %2E is a full stop, so the location reads sub/b.xsd. Were the name taken
        // literally, no such file would be found and the schema would pass, as the last row of
        // this table shows.
        QTest::newRow("an escaped name in a folder")
            << FileMap{{"main.xsd", hostile("<xs:include schemaLocation=\"s%75b/b%2Exsd\"/>" + usesG)},
                       {"sub/b.xsd", group1000}}
            << QStringLiteral("verschachtelt mehr als 2000");
        // An entity can hide a model from the weighing: only entities of plain text pass (the
        // signature schemas declare a namespace's name so).
        const QByteArray nested = "<xs:sequence minOccurs='1000' maxOccurs='1000'><xs:sequence "
                                  "minOccurs='1000' maxOccurs='1000'><xs:element name='a'/>"
                                  "</xs:sequence></xs:sequence>";
        const QByteArray usesE = "<xs:element name=\"r\"><xs:complexType>&e;</xs:complexType>"
                                 "</xs:element>";
        QTest::newRow("entity holding markup")
            << FileMap{{"main.xsd", withDeclarations("<!ENTITY e \"" + nested + "\">", usesE)}}
            << QStringLiteral("Entity mit Markup");
        // XML expands a character reference in an entity's value when the entity is declared, so
        // &#60; becomes a real angle bracket although the declaration shows none.
        QTest::newRow("entity holding a character reference")
            << FileMap{{"main.xsd", withDeclarations("<!ENTITY e \"&#60;xs:sequence/>\">", usesE)}}
            << QStringLiteral("Entity mit Markup");
        // The entity's text lies in e.xml and not in the declaration; it is refused with the same
        // message as markup written in place.
        QTest::newRow("entity of another file")
            << FileMap{{"main.xsd", withDeclarations("<!ENTITY e SYSTEM \"e.xml\">", usesE)},
                       {"e.xml", nested}}
            << QStringLiteral("Entity mit Markup");
        // Nothing in the schema refers to p, and its one type is small: the declaration alone is
        // enough for the refusal.
        QTest::newRow("parameter entity holding markup")
            << FileMap{{"main.xsd", withDeclarations("<!ENTITY % p '<!ENTITY e \"x\">'>",
                                                     typeOf(0, 10))}}
            << QStringLiteral("Entity mit Markup");
        QTest::newRow("entities of plain text")
            << FileMap{{"main.xsd", withDeclarations("<!ENTITY ns 'urn:h'>\n<!ENTITY % p ''>",
                                                     "<xs:element name=\"r\" type=\"t0\"/>"
                                                     + typeOf(0, 10))}}
            << QString();
        // What the weighing cannot read to its end it has not weighed: refused, never compiled.
        const QByteArray unfolding
            = hostile("<xs:element name=\"r\"><xs:complexType>" + nested
                      + "</xs:complexType></xs:element>");
        // Read to its end, this schema would be refused for its nesting; the message expected here
        // shows that reading stopped at the version. The replacement is made on a copy, as the
        // constant is used again below.
        QTest::newRow("declared XML 1.1")
            << FileMap{{"main.xsd", QByteArray(unfolding).replace("version=\"1.0\"",
                                                                  "version=\"1.1\"")}}
            << QStringLiteral("kann nicht gelesen werden");
        // The text ends in the opening of a bracket that says which file is meant, needed since
        // the unreadable file is the included one and not the one checked.
        QTest::newRow("an included file declared XML 1.1")
            << FileMap{{"main.xsd", hostile("<xs:include schemaLocation=\"%62.xsd\"/>")},
                       {"b.xsd", QByteArray(group1000).replace("version=\"1.0\"",
                                                               "version=\"1.1\"")}}
            << QStringLiteral("Version 1.0); es wird nicht gelesen. (in ");
        // Cut just before the first sequence, so no particle has been seen yet. Judged by what was
        // read so far, the file would look small enough.
        QTest::newRow("a file cut short")
            << FileMap{{"main.xsd", unfolding.left(unfolding.indexOf("<xs:sequence"))}}
            << QStringLiteral("kann nicht gelesen werden");
        // Neither location adds to the count or causes a refusal, and the schema's own type sits
        // exactly at 2000.
        QTest::newRow("missing and remote files are left to the compiler")
            << FileMap{{"main.xsd", hostile("<xs:include schemaLocation=\"none.xsd\"/>"
                                            "<xs:import schemaLocation=\"http://127.0.0.1/x.xsd\"/>"
                                            + typeOf(0, 2000))}}
            << QString();
    }
    void wholeGrammarIsCounted()
    {
        QFETCH(FileMap, files);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Opening a file for writing does not create its folder, so sub has to exist before
        // sub/b.xsd is written.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            // The file object ends with each round of the loop, which closes it and puts its bytes
            // on disk before the check reads them.
            QFile file(dir.filePath(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(it.value()).replace("@DIR@", dir.path().toUtf8()));
        }
        const QString main = dir.filePath(QStringLiteral("main.xsd"));
        const XmlLimits::Finding finding = SchemaLimits::checkSchemaFile(main);
        QVERIFY2(refusal.isEmpty() ? finding.ok() : finding.message.contains(refusal),
                 qPrintable(finding.message));
        // The bytes weighed with their folder come to the same.
        QFile file(main);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Passing the folder lets relative locations in the bytes be resolved as they are for the
        // file. The whole message is compared, so both ways must give the same reason and not
        // merely both refuse.
        QCOMPARE(SchemaLimits::checkSchemaBytes(file.readAll(), dir.path()).message,
                 finding.message);
    }
};

VESK_TEST(TestSchemaLimits)
#include "tst_schemalimits.moc"
