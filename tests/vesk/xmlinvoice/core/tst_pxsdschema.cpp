// The schema node tree and the schema reader.
#include "pxsdreader.h"
#include "pxsdschema.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks the schema tree at two levels: nodes built by hand through PXSDSchema, then the same kind
// of tree built by PXSDReader from schema files. The tree tests work in memory, while the reader
// tests write a small file to a temporary folder, parse it, and look at either the resulting nodes
// or the error text. The reader checks lean on the naming rules that the tree tests pin down, such
// as the s[1] keys and the [0] suffix for a repeated generated name. The tests share no state, as
// each builds its own schema, facets or reader.
QString writeSchema(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.filePath(name);
    // The destructor of f closes the file on return, so the content is flushed to disk before the
    // caller parses the path.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("<?xml version=\"1.0\"?>\n<schema xmlns=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:t=\"urn:test\" targetNamespace=\"urn:test\">\n"
            + body + "\n</schema>\n");
    return path;
}

} // namespace

class TestSchemaTree : public QObject
{
    Q_OBJECT

private slots:
    void lookupAndNames()
    {
        PXSDSchema s(QStringLiteral("STANDARD"));
        PXSDNode *t = s.getOrCreateType(QStringLiteral("T"));
        QCOMPARE(t->kind(), int(PXSDNode::Type));
        // A prefix must not hide a node, because type references in a schema carry one while the
        // type was declared without it. An empty name finds nothing and gives a null pointer.
        QCOMPARE(s.lookup(QStringLiteral("p:T")), t);
        PXSDNode *bc = s.getOrCreate(QStringLiteral("b:c"));
        QCOMPARE(s.lookup(QStringLiteral("a:b:c")), bc);
        QCOMPARE(s.lookup(QString()), nullptr);

        // Asking for a name does not take it. The suffix moves on with each newType() call: the
        // bare name is free at first, [0] comes next once one type holds it, then [1].
        QCOMPARE(s.uniqueName(QString()), QStringLiteral("COMPUTER_DEFINED_TYPE"));
        s.newType(QString());
        QCOMPARE(s.uniqueName(QString()), QStringLiteral("COMPUTER_DEFINED_TYPE[0]"));
        s.newType(QString());
        QCOMPARE(s.uniqueName(QString()), QStringLiteral("COMPUTER_DEFINED_TYPE[1]"));

        // Choices and sequences are counted apart and from 1, so both first particles of t get the
        // number 1. Both are also attached to t by the call itself, hence the two children.
        PXSDNode *c = s.newChoice(t);
        PXSDNode *q = s.newSequence(t);
        QCOMPARE(c->key(), QStringLiteral("c[1]"));
        QCOMPARE(q->key(), QStringLiteral("s[1]"));
        QCOMPARE(t->children().size(), 2);
    }

    void occurrences()
    {
        PXSDSchema s(QStringLiteral("S"));
        PXSDNode n(&s);
        // "unbounded" is stored as the plain number 20000, so callers can test maxOccurs() > 1
        // without a special case.
        n.setMaxOccurs(QStringLiteral("unbounded"));
        QCOMPARE(n.maxOccurs(), 20000);
        // An empty string stands for an attribute that is left out, and XML Schema then takes 1.
        // Setting it after "unbounded" shows that the old value is replaced and not kept.
        n.setMaxOccurs(QString());
        n.setMinOccurs(QString());
        QCOMPARE(n.maxOccurs(), 1);
        QCOMPARE(n.minOccurs(), 1);
        n.setMinOccurs(QStringLiteral("0"));
        QCOMPARE(n.minOccurs(), 0);
        // Text that is no number gives 0, not the default of 1 that an empty string gives.
        n.setMaxOccurs(QStringLiteral("many"));
        QCOMPARE(n.maxOccurs(), 0);
    }

    void copiesAndRoot()
    {
        PXSDSchema s(QStringLiteral("S"));
        s.setNamespaceUri(QStringLiteral("urn:x"));
        s.setDefaultNamespaceUri(QStringLiteral("http://www.w3.org/2001/XMLSchema"));
        // The folder part is cut at a backslash as well as at a slash, whatever platform the test
        // runs on. The second name, /a/b.xsd, shows up shortened to b.xsd in the schema location
        // below.
        s.setFileName(QStringLiteral("C:\\dir\\file.xsd"));
        QCOMPARE(s.fileName(), QStringLiteral("file.xsd"));
        s.setFileName(QStringLiteral("/a/b.xsd"));
        PXSDNode *type = s.getOrCreateType(QStringLiteral("RootType"));
        type->facets().set(QStringLiteral("pattern"), QStringLiteral("[0-9]{5}"));
        type->findOrAddAttribute(QStringLiteral("own"), QStringLiteral("string"));
        type->addChild(QStringLiteral("child"));
        s.setRootElement(QStringLiteral("root"), QStringLiteral("x:RootType"));

        // A copied node gets child nodes of its own, seen from the differing pointers, but the
        // facets and the type names of its attributes are not carried over. Code that needs those
        // has to go to the original type.
        PXSDNode copy(*type);
        QCOMPARE(copy.facets().pattern(), QString());
        QCOMPARE(copy.children().size(), 1);
        QVERIFY(copy.children().first() != type->children().first());
        QCOMPARE(copy.attributes().front()->typeName(), QString());

        // Two calls give two separate roots, yet both work on the same type node. The list below
        // therefore also proves that the second call does not add the namespace attributes again.
        auto r1 = s.buildDocumentRoot();
        auto r2 = s.buildDocumentRoot();
        QVERIFY(r1 != r2);
        QCOMPARE(r1->name(), QStringLiteral("root"));
        QStringList names;
        for (const auto &a : type->attributes())
            names << a->name() + QLatin1Char('=') + a->defaultValue();
        // The type's own attribute stays first and has no default, hence "own=". The schema
        // location joins the namespace and the bare file name: urn:x and b.xsd.
        QCOMPARE(names, (QStringList{"own=", "xmlns:invoice=urn:x",
                                     "xmlns:xsi=http://www.w3.org/2001/XMLSchema-instance",
                                     "xsi:schemaLocation=urn:x b.xsd"}));
    }

    void patternsMatchTheWholeValue_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("matches");
        QTest::newRow("five digits") << "[0-9]{5}" << "12345" << true;
        QTest::newRow("four") << "[0-9]{5}" << "1234" << false;
        // Six digits contain a run of five, so a mere search would accept this value; the match
        // has to span all of it.
        QTest::newRow("six") << "[0-9]{5}" << "123456" << false;
        QTest::newRow("alternative 11") << "[1-9][0-9]{10}|[1-9][0-9]{12}" << "75612345678" << true;
        QTest::newRow("alternative 13") << "[1-9][0-9]{10}|[1-9][0-9]{12}" << "7561234567897" << true;
        // The alternatives take 1 + 10 = 11 or 1 + 12 = 13 digits. If the anchors were put around
        // the pattern without a group, the start anchor would bind to the first alternative alone
        // and the first 11 of these 14 digits would pass.
        QTest::newRow("14 digits") << "[1-9][0-9]{10}|[1-9][0-9]{12}" << "75612345678970" << false;
        // An empty pattern means no restriction. Anchored like the others, it would accept nothing
        // but an empty value.
        QTest::newRow("empty pattern") << "" << "anything" << true;
        QTest::newRow("case") << "[A-Z][0-9]{6}" << "a123456" << false;
    }

    void patternsMatchTheWholeValue()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, value);
        QFETCH(bool, matches);
        PXSDFacets f;
        QVERIFY(f.set(QStringLiteral("pattern"), pattern));
        QCOMPARE(f.matchesPattern(value), matches);
    }

    void facets()
    {
        PXSDFacets f;
        QVERIFY(f.set(QStringLiteral("maxLength"), QStringLiteral("35")));
        QVERIFY(f.set(QStringLiteral("minInclusive"), QStringLiteral("0.01")));
        // Enumeration is the facet that adds up: a second call appends to the list, in the order
        // given, instead of replacing the first value.
        QVERIFY(f.set(QStringLiteral("enumeration"), QStringLiteral("a")));
        QVERIFY(f.set(QStringLiteral("enumeration"), QStringLiteral("b")));
        // A facet name that is not known makes set() return false; the "unknown facet" row in the
        // reader tests shows the parse error for the same name.
        QVERIFY(!f.set(QStringLiteral("assertion"), QStringLiteral("x")));
        QCOMPARE(f.maxLength, 35);
        QCOMPARE(f.minInclusive, 0);
        QCOMPARE(f.enumeration, (QStringList{"a", "b"}));
    }
};

class TestSchemaReader : public QObject
{
    Q_OBJECT

private slots:
    // Reads one schema that mixes skipped parts, anonymous types, a repeated choice and references
    // to types declared further down. The type t:Other is not declared at all, and the parse still
    // succeeds, so a type name is not resolved while reading.
    void readsTypesAndElements()
    {
        QTemporaryDir dir;
        const QString path = writeSchema(dir, QStringLiteral("s.xsd"), R"(
  <annotation><documentation>skipped <b>with</b> its content</documentation></annotation>
  <group name="unused"/>
  <element name="first" type="t:Other"/>
  <element name="doc" type="t:DocType"/>
  <complexType name="DocType">
    <sequence>
      <element name="a" minOccurs="0" maxOccurs="unbounded">
        <complexType><sequence><element name="x" type="string"/></sequence></complexType>
      </element>
      <element name="b">
        <complexType><attribute name="n" type="string" use="optional"/></complexType>
      </element>
      <choice maxOccurs="3"><element name="c" type="t:Zip"/></choice>
    </sequence>
    <attribute name="kind" use="required">
      <simpleType><restriction base="NMTOKEN"><enumeration value="k"/></restriction></simpleType>
    </attribute>
  </complexType>
  <complexType name="Zip">
    <simpleContent><extension base="string"><attribute name="cc" default="CH"/></extension></simpleContent>
  </complexType>)");
        PXSDReader reader;
        QVERIFY(reader.parseFile(path));
        QCOMPARE(reader.errorString(), QString());
        PXSDSchema *s = reader.rootNode();
        QCOMPARE(s->rootElementName(), QStringLiteral("doc"));
        QCOMPARE(s->rootElementType(), QStringLiteral("t:DocType"));
        QCOMPARE(s->namespacePrefix(), QStringLiteral("t"));
        QCOMPARE(s->namespaceUri(), QStringLiteral("urn:test"));
        QCOMPARE(s->defaultNamespaceUri(), QStringLiteral("http://www.w3.org/2001/XMLSchema"));
        QCOMPARE(s->fileName(), QStringLiteral("s.xsd"));

        const PXSDNode *doc = s->lookup(QStringLiteral("t:DocType"));
        QVERIFY(doc);
        QCOMPARE(doc->children().size(), 1);
        const PXSDNode *seq = doc->children().first();
        QCOMPARE(seq->kind(), int(PXSDNode::Sequence));
        QCOMPARE(seq->key(), QStringLiteral("s[1]"));
        const PXSDNode *a = seq->children().at(0);
        QCOMPARE(a->maxOccurs(), 20000);
        QCOMPARE(a->minOccurs(), 0);
        // An element with an inline type has the generated name of that type as its key, so
        // looking up the key leads from the element to its type. The second anonymous type gets
        // the suffix [0].
        QCOMPARE(a->key(), QStringLiteral("NONAME_COMPLEXTYPE"));
        QCOMPARE(seq->children().at(1)->key(), QStringLiteral("NONAME_COMPLEXTYPE[0]"));
        QCOMPARE(seq->children().at(2)->maxOccurs(), 3);
        // use="optional" does not make an attribute required; use="required" does
        QVERIFY(!s->lookup(QStringLiteral("NONAME_COMPLEXTYPE[0]"))->attributes().front()->isRequired());
        const PXSDAttribute &kind = *doc->attributes().front();
        QVERIFY(kind.isRequired());
        // The inline simple type of the attribute is stored in the schema under a generated name.
        // The attribute holds just that name, so its allowed values are reached through lookup().
        QCOMPARE(s->lookup(kind.typeName())->facets().enumeration, QStringList{"k"});
        // simple content: text allowed; complex content: not
        QVERIFY(s->lookup(QStringLiteral("Zip"))->hasSimpleContent());
        QVERIFY(!doc->hasSimpleContent());
        // Attributes declared inside the extension end up on the named type itself.
        QCOMPARE(s->lookup(QStringLiteral("Zip"))->attributes().front()->defaultValue(),
                 QStringLiteral("CH"));
    }

    // The expected texts are beginnings, not whole reports. After the message come the offending
    // tag, its attributes as name=value lines, and then the tags still open, from the innermost
    // outwards.
    void rejections_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("group with children")
            << QByteArray("<group name=\"g\"><sequence/></group>")
            << "ParseError:Element Group not implementet\nqName:sequence\nAttributes: \n\n\n"
               "Error by TagTypeNr: 15   TagTypeText: PTGroup\n"
               "Error by TagTypeNr: 24   TagTypeText: PTSchema\n";
        QTest::newRow("attributeGroup with children")
            << QByteArray("<attributeGroup name=\"g\"><attribute name=\"a\"/></attributeGroup>")
            << "ParseError:Element AttributeGroup not implementet\nqName:attribute\n"
               "Attributes: \nname=a\n";
        // A nameless type is accepted inside an element, as readsTypesAndElements() shows, but
        // directly under the schema there is no enclosing object that could take it.
        QTest::newRow("anonymous type at the top")
            << QByteArray("<complexType/>") << "ParseError:Stack-Object required\nqName:complexType\n";
        QTest::newRow("unknown facet")
            << QByteArray("<simpleType name=\"s\"><restriction base=\"string\"><assertion test=\"1\"/>"
                          "</restriction></simpleType>")
            << "ParseError:\nqName:assertion\nAttributes: \ntest=1\n\n\n"
               "Error by TagTypeNr: 23   TagTypeText: PTRestriction\n";
        QTest::newRow("child of a facet")
            << QByteArray("<simpleType name=\"s\"><restriction base=\"string\"><pattern value=\"x\">"
                          "<x/></pattern></restriction></simpleType>")
            << "ParseError:\nqName:x\n";
    }

    void rejections()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        PXSDReader reader;
        // The result of the parse is not looked at here; the error text alone decides.
        reader.parseFile(writeSchema(dir, QStringLiteral("bad.xsd"), body));
        const QString error = reader.errorString();
        QVERIFY2(error.startsWith(QStringLiteral("Error at Line 3  Col ")), qPrintable(error));
        // Everything up to the first blank line, the part with the line and column, is cut off.
        // Later blank lines stay, as the expected texts contain some.
        const QString report = error.section(QStringLiteral("\n\n"), 1);
        QVERIFY2(report.startsWith(expected), qPrintable(report));
    }

    void prefixedSchemaIsRejected()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("xs.xsd"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");
        // f lives until the end of the test, so it must be closed here for the reader to see the
        // content.
        f.close();
        PXSDReader reader;
        reader.parseFile(path);
        QVERIFY(reader.errorString().contains(QStringLiteral("qName:xs:schema")));
    }

    // A missing or broken file is reported, and a failed parse is not kept: the next parse of
    // the same name reads it again.
    void missingAndBrokenFiles()
    {
        // One reader serves all the steps, so each step also shows that the error of the one
        // before is gone.
        QTemporaryDir dir;
        PXSDReader reader;
        reader.parseFile(dir.filePath(QStringLiteral("none.xsd")));
        QVERIFY(reader.errorString().contains(QStringLiteral("none.xsd")));

        const QString path = dir.filePath(QStringLiteral("s.xsd"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<schema xmlns=\"http://www.w3.org/2001/XMLSchema\"><element name=\"a\"");
        f.close();
        reader.parseFile(path);
        QVERIFY(reader.errorString().contains(QStringLiteral("kein gültiges XML")));

        // Overwrites the broken file under the same path. Had the failed result been kept under
        // that name, the old error would come back here.
        writeSchema(dir, QStringLiteral("s.xsd"), "<element name=\"a\" type=\"string\"/>");
        QVERIFY(reader.parseFile(path));
        QCOMPARE(reader.errorString(), QString());
        PXSDSchema *first = reader.rootNode();
        // The same pointer proves that the second call gave back the kept tree, and it is also why
        // first may still be used below.
        QVERIFY(reader.parseFile(path)); // kept
        QCOMPARE(reader.rootNode(), first);
        QCOMPARE(first->rootElementName(), QStringLiteral("a"));
    }

    void secondGlobalElementIsTheRoot()
    {
        QTemporaryDir dir;
        PXSDReader reader;
        // Both elements are global, and the later one replaces the earlier as root, together with
        // its type.
        reader.parseFile(writeSchema(dir, QStringLiteral("s.xsd"),
                                     "<element name=\"a\" type=\"t:A\"/><element name=\"b\" type=\"t:B\"/>"));
        QCOMPARE(reader.rootNode()->rootElementName(), QStringLiteral("b"));
        QCOMPARE(reader.rootNode()->rootElementType(), QStringLiteral("t:B"));
    }
};

// The classes with Q_OBJECT stand in this .cpp, so the generated .moc must be included at the end;
// without it their meta-object code is not compiled.
VESK_TEST(TestSchemaTree)
VESK_TEST(TestSchemaReader)
#include "tst_pxsdschema.moc"
