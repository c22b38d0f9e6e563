// The limits a schema is held to before it is compiled: the program's own schemas pass, schemas
// that unfold beyond the limit are refused where they start.
#include "schemalimits.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QtTest>

namespace {

QByteArray schema(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
           + body + "\n</xs:schema>\n";
}

} // namespace

class TestSchemaLimits : public QObject
{
    Q_OBJECT

private slots:
    void shippedSchemasPass()
    {
        const QDir xsd(TestSupport::sharedDir() + QStringLiteral("/xsd"));
        const QStringList names = xsd.entryList({QStringLiteral("*.xsd")});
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
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line"); // 0: within the limits
        QTest::newRow("2000 in one model") << schema(
            "<xs:complexType name=\"t\"><xs:sequence maxOccurs=\"40\">\n"
            "<xs:element name=\"a\" maxOccurs=\"25\"/><xs:element name=\"b\" maxOccurs=\"25\"/>\n"
            "</xs:sequence></xs:complexType>") << 0;
        QTest::newRow("2040 in one model") << schema(
            "<xs:complexType name=\"t\"><xs:sequence maxOccurs=\"40\">\n"
            "<xs:element name=\"a\" maxOccurs=\"25\"/><xs:element name=\"b\" maxOccurs=\"26\"/>\n"
            "</xs:sequence></xs:complexType>") << 3;
        QTest::newRow("unbounded counts its minimum") << schema(
            "<xs:complexType name=\"t\"><xs:sequence minOccurs=\"50\" maxOccurs=\"unbounded\">\n"
            "<xs:element name=\"a\" minOccurs=\"50\" maxOccurs=\"unbounded\"/>\n"
            "</xs:sequence></xs:complexType>") << 3;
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
        QTest::newRow("group within itself") << schema(
            "<xs:group name=\"g\"><xs:sequence><xs:group ref=\"g\" maxOccurs=\"3\"/>"
            "</xs:sequence></xs:group>") << 0;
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
};

VESK_TEST(TestSchemaLimits)
#include "tst_schemalimits.moc"
