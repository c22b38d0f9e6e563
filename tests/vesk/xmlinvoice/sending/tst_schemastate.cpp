// The schema tick of the invoice list: a document's own schema hint is followed only to an .xsd
// file beside the document.
#include "schemastatechecker.h"
#include "testregistry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A schema of one element "x" in "urn:vesk:hostile" whose text is at most one character long.
const QByteArray kOneCharacterSchema
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "targetNamespace=\"urn:vesk:hostile\"\n"
      "           elementFormDefault=\"qualified\">\n"
      "  <xs:element name=\"x\"><xs:simpleType><xs:restriction base=\"xs:string\">\n"
      "    <xs:maxLength value=\"1\"/></xs:restriction></xs:simpleType></xs:element>\n"
      "</xs:schema>\n";

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QByteArray documentNaming(const QString &location, const QByteArray &value)
{
    return "<?xml version=\"1.0\"?>\n<x xmlns=\"urn:vesk:hostile\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"urn:vesk:hostile "
           + location.toUtf8() + "\">" + value + "</x>\n";
}

} // namespace

class TestSchemaState : public QObject
{
    Q_OBJECT

private slots:
    void ownSchemaOnlyBesideTheDocument()
    {
        // The one-character schema once beside the document, once elsewhere.
        QTemporaryDir inbox;
        QTemporaryDir outside;
        const QString ownSchema = inbox.filePath(QStringLiteral("own.xsd"));
        const QString otherSchema = outside.filePath(QStringLiteral("other.xsd"));
        QVERIFY(writeFile(ownSchema, kOneCharacterSchema)
                && writeFile(otherSchema, kOneCharacterSchema));
        const QString doc = inbox.filePath(QStringLiteral("doc.xml"));
        SchemaStateChecker checker;

        // Beside the document: followed, and it decides.
        QVERIFY(writeFile(doc, documentNaming(QStringLiteral("own.xsd"), "a")));
        QVERIFY(checker.isValidAgainstOwnSchema(doc));
        QVERIFY(writeFile(doc, documentNaming(QStringLiteral("own.xsd"), "ab")));
        QVERIFY(!checker.isValidAgainstOwnSchema(doc));

        // Anywhere else, or no schema file: no tick, whatever the document holds.
        const QString linked = inbox.filePath(QStringLiteral("linked.xsd"));
        QVERIFY(QFile::link(otherSchema, linked));
        const QString copiedSecret = inbox.filePath(QStringLiteral("secret.xsd.txt"));
        QVERIFY(QFile::copy(ownSchema, copiedSecret));
        const QStringList hints = {QDir(inbox.path()).relativeFilePath(otherSchema), otherSchema,
                                   QStringLiteral("/etc/passwd"), QStringLiteral("linked.xsd"),
                                   QStringLiteral("secret.xsd.txt")};
        for (const QString &hint : hints) {
            QVERIFY(writeFile(doc, documentNaming(hint, "a")));
            QVERIFY2(!checker.isValidAgainstOwnSchema(doc), qPrintable(hint));
        }
    }
};

VESK_TEST(TestSchemaState)
#include "tst_schemastate.moc"
