// The schema check against the official schemas, compared with xmllint, and the schema lookup.
#include "hostilexml.h"
#include "schemacheck.h"
#include "testregistry.h"
#include "testsupport.h"
#include "validationreport.h"

#include <QtTest>

using namespace P5;

// Feeds documents and schema files to checkAgainstSchema and holds its answers against xmllint,
// fixed wordings and its own earlier reports. An empty answer stands for a valid document;
// otherwise it is a report or a plain sentence about the schema. initTestCase fills m_dir with
// copies of the shared schemas, and later slots read from there or add small schemas under names
// of their own. Tests that rewrite a schema between two checks, or need a second set, use a
// temporary folder of their own, so the copies in m_dir stay as they were.
class TstSchemaCheck : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // VESK_XMLLINT names the program to run; unset or empty, the bare name is left to QProcess,
    // which looks for it in the search path.
    QString xmllint() const
    {
        const QString p = qEnvironmentVariable("VESK_XMLLINT");
        return p.isEmpty() ? QStringLiteral("xmllint") : p;
    }

    // The bytes are decoded as UTF-8 whatever the XML declaration names, because the check takes a
    // QString and not the file itself.
    static QString read(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private slots:
    // Qt Test runs this before the first test and skips the others if it fails. With copies, the
    // tests can put samples and schemas side by side without writing into the shared folder.
    void initTestCase()
    {
        const QDir xsd(TestSupport::sharedDir() + QStringLiteral("/xsd"));
        const QStringList schemas = xsd.entryList({QStringLiteral("*.xsd")});
        // Without this an empty or wrong folder would let the loop below pass with nothing copied,
        // and the failure would show up later in some other test.
        QVERIFY(!schemas.isEmpty());
        for (const QString &s : schemas)
            QVERIFY(QFile::copy(xsd.filePath(s), m_dir.filePath(s)));
    }

    // Makes one row per sample and names it after the file, so a failing verdict points at its
    // document.
    void verdictsEqualXmllint_data()
    {
        QTest::addColumn<QString>("sample");
        const QDir samples(TestSupport::sharedDir() + QStringLiteral("/samples/xml"));
        const QStringList files = samples.entryList({QStringLiteral("*.xml")});
        // Guards against a wrong or half-filled folder: with few or no rows the comparison would
        // pass having compared next to nothing.
        QVERIFY(files.size() >= 10);
        for (const QString &f : files)
            QTest::newRow(qPrintable(f)) << samples.filePath(f);
    }
    // Lets xmllint and checkAgainstSchema judge the same file against the same schema copy, then
    // compares the verdicts and, for an invalid sample, the line of the first error xmllint
    // prints.
    void verdictsEqualXmllint()
    {
        QFETCH(QString, sample);
        const QString copy = m_dir.filePath(QFileInfo(sample).fileName());
        // QFile::copy does not overwrite, so a copy already in the folder has to go first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(sample, copy));
        const QString text = read(copy);
        const QString schema = m_dir.filePath(schemaFileName(text));
        // A missing schema would make xmllint fail and the check report an error, and the two
        // verdicts would agree for the wrong reason.
        QVERIFY2(QFileInfo::exists(schema), qPrintable(schema));

        QProcess lint;
        lint.start(xmllint(), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, copy});
        // False if xmllint could not be started or runs longer than a minute; the exit code below
        // means something only for a process that has finished.
        QVERIFY(lint.waitForFinished(60000));
        const bool lintValid = lint.exitCode() == 0;

        const QString result = checkAgainstSchema(text, schema);
        // Compares two booleans, so agreeing that a document is invalid counts as much as agreeing
        // that it is valid.
        QCOMPARE(result.isEmpty(), lintValid);
        if (!lintValid) {
            // The same line as xmllint names ("file:72: element referrer: ...").
            const QString lintLine =
                QString::fromUtf8(lint.readAllStandardError()).section(QLatin1Char(':'), 1, 1);
            QVERIFY2(result.contains(QStringLiteral("<br>Zeile: ") + lintLine + QStringLiteral(", Zeichen: ")),
                     qPrintable(result));
        }
    }

    // A character the declared encoding lacks is checked as itself, not as "?"; where no character
    // reference can stand for it the check says so.
    void charactersTheEncodingLacksAreChecked()
    {
        // The schema allows a single value, "€ä", for the content of x and for its attribute s.
        // Any character changed on the way to the validator therefore makes the document invalid.
        const QString schema = m_dir.filePath(QStringLiteral("euro.xsd"));
        QFile f(schema);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                "  <xs:element name=\"x\"><xs:complexType><xs:simpleContent>\n"
                "    <xs:extension base=\"sign\"><xs:attribute name=\"s\" "
                "type=\"sign\"/></xs:extension>\n"
                "  </xs:simpleContent></xs:complexType></xs:element>\n"
                "  <xs:simpleType name=\"sign\"><xs:restriction base=\"xs:string\">\n"
                "    <xs:enumeration "
                "value=\"\xE2\x82\xAC\xC3\xA4\"/></xs:restriction></xs:simpleType>\n"
                "</xs:schema>\n");
        // Closing flushes the buffered bytes; f lives to the end of the slot, and the checks below
        // would otherwise meet an incomplete file.
        f.close();
        const QString latin1 = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
        // ISO-8859-1 has the ä but no €. Valid in both the attribute and the text means the € got
        // through in both places.
        QCOMPARE(checkAgainstSchema(
                     latin1 + QStringLiteral("<x s=\"\u20AC\u00e4\">\u20AC\u00e4</x>"), schema),
                 QString());
        // The same with a byte-order mark as the first character, which must not hide the
        // declaration behind it. The attribute is optional in the schema and is left out here.
        QCOMPARE(checkAgainstSchema(QStringLiteral("\uFEFF") + latin1
                                        + QStringLiteral("<x>\u20AC\u00e4</x>"),
                                    schema),
                 QString());
        // The counter-check: if the € were turned into "?", the documents above would look like
        // this one, and this one has to fail.
        QVERIFY(!checkAgainstSchema(latin1 + QStringLiteral("<x>?\u00e4</x>"), schema).isEmpty());
        // XML does not expand character references inside comments, so the € there has no
        // substitute in ISO-8859-1. The refusal has to name both the place and the code point.
        const QString refused = checkAgainstSchema(
            latin1 + QStringLiteral("<x>\u20AC\u00e4<!-- \u20AC --></x>"), schema);
        QVERIFY2(refused.contains(QStringLiteral("Kommentar"))
                     && refused.contains(QStringLiteral("U+20AC")),
                 qPrintable(refused));
    }

    // Pins the exact frame of a report, which XmlReport takes apart again. errorLines counts from
    // 0, so "Zeile: 72" comes back as 71.
    void erroneousSampleNamesLine72()
    {
        const QString text = read(TestSupport::sharedDir() + QStringLiteral("/samples/xml/erroneous44_2.xml"));
        const QString result =
            checkAgainstSchema(text, m_dir.filePath(QStringLiteral("generalInvoiceRequest_440.xsd")));
        QVERIFY(result.startsWith(QStringLiteral("<p><b>Fehler</b><br>Zeile: 72, Zeichen: ")));
        QVERIFY(result.endsWith(QStringLiteral("</p>")));
        QCOMPARE(XmlReport::errorLines(result), QList<int>{71});
    }

    // Trouble with the schema itself is answered by a plain sentence without the
    // "<p><b>Fehler</b>" frame, and an unreadable schema has a different sentence from an invalid
    // one.
    void failuresOfTheSchema()
    {
        const QString doc = QStringLiteral("<r/>");
        QCOMPARE(checkAgainstSchema(doc, m_dir.filePath(QStringLiteral("missing.xsd"))),
                 QStringLiteral("Schema Datei konnte nicht gelesen werden"));
        // With the slash at the end the path names the folder itself, which must be answered like
        // a missing file.
        QCOMPARE(checkAgainstSchema(doc, m_dir.path() + QLatin1Char('/')),
                 QStringLiteral("Schema Datei konnte nicht gelesen werden"));
        // Well-formed and readable, but the schema namespace has no type called nothing, so the
        // file cannot be compiled. That leads to the second sentence and not to the one about
        // reading.
        const QString broken = m_dir.filePath(QStringLiteral("broken.xsd"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"r\" "
                "type=\"xs:nothing\"/></xs:schema>");
        f.close();
        QCOMPARE(checkAgainstSchema(doc, broken),
                 QStringLiteral("Schema ist nicht valide. Die Prüfung konnte daher nicht durchgeführt werden."));
    }

    // A schema that would unfold to millions of particles is compiled by neither libxml2 nor
    // Qt: refused by name when it is the schema, left out when another includes it.
    void unfoldingSchemasRefused_data() { HostileXml::addUnfoldingSchemaRows(); }
    // Tries the same oversized schema twice, first as the schema itself and then through an
    // include.
    void unfoldingSchemasRefused()
    {
        QFETCH(QByteArray, schema);
        QTemporaryDir dir;
        const QString unfold = dir.filePath(QStringLiteral("unfold.xsd"));
        QVERIFY(HostileXml::writeFile(unfold, schema));
        const QString doc = QStringLiteral("<x xmlns=\"urn:vesk:hostile\"/>");
        const QString direct = checkAgainstSchema(doc, unfold);
        // The message has to carry the file name, so that the user can tell which schema was
        // turned down.
        QVERIFY2(direct.contains(QStringLiteral("unfold.xsd wird nicht gelesen")), qPrintable(direct));

        const QString including = dir.filePath(QStringLiteral("main.xsd"));
        QVERIFY(HostileXml::writeFile(
            including, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                       "targetNamespace=\"urn:vesk:hostile\">"
                       "<xs:include schemaLocation=\"unfold.xsd\"/></xs:schema>"));
        // With unfold.xsd left out, main.xsd declares no element x, so the document cannot be
        // valid. No wording is fixed here, just that the answer is not empty.
        QVERIFY(!checkAgainstSchema(doc, including).isEmpty());
    }

    // The schema demands a length of exactly 6. In UTF-8 "Müller" takes 7 bytes, so reading those
    // bytes as ISO-8859-1 would give 7 characters and an error.
    void documentIsCheckedInItsDeclaredEncoding()
    {
        const QString xsd = m_dir.filePath(QStringLiteral("name.xsd"));
        QFile f(xsd);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"n\">"
                "<xs:simpleType><xs:restriction base=\"xs:string\"><xs:length value=\"6\"/>"
                "</xs:restriction></xs:simpleType></xs:element></xs:schema>");
        f.close();
        // "Müller" has six characters whatever the bytes of the file are.
        for (const char *enc : {"UTF-8", "ISO-8859-1"}) {
            const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><n>Müller</n>")
                                    .arg(QLatin1String(enc));
            QCOMPARE(checkAgainstSchema(doc, xsd), QString());
        }
    }

    // The check reuses the schema it built from the same files: a schema file or a file it
    // includes that changed since (even to the same size at once) or that came or went is read
    // anew, and the verdict follows the files.
    void changedSchemaFilesAreReadAnew_data()
    {
        // A row holds the two files before and after a change, and the verdict expected for the
        // same document each time. A null array means the file does not exist, which is different
        // from an empty file.
        QTest::addColumn<QByteArray>("mainBefore");
        QTest::addColumn<QByteArray>("typesBefore"); // null: no types.xsd
        QTest::addColumn<QByteArray>("mainAfter");
        QTest::addColumn<QByteArray>("typesAfter");
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("validBefore");
        QTest::addColumn<bool>("validAfter");
        const QByteArray head = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
        const QByteArray length6 = head
                                   + "<xs:element name=\"n\"><xs:simpleType><xs:restriction "
                                     "base=\"xs:string\"><xs:length value=\"6\"/></xs:restriction>"
                                     "</xs:simpleType></xs:element></xs:schema>";
        // Exchanging one digit keeps the size equal, so a check that compared file sizes alone
        // would miss the change.
        QByteArray length7 = length6;
        length7.replace("value=\"6\"", "value=\"7\"");
        const QByteArray includesTypes = head
                                         + "<xs:include schemaLocation=\"types.xsd\"/><xs:element "
                                           "name=\"n\" type=\"t\"/></xs:schema>";
        const QByteArray types6
            = head
              + "<xs:simpleType name=\"t\"><xs:restriction base=\"xs:string\">"
                "<xs:length value=\"6\"/></xs:restriction></xs:simpleType></xs:schema>";
        QByteArray types7 = types6;
        types7.replace("value=\"6\"", "value=\"7\"");
        // Here n uses a built-in type and nothing refers to types.xsd, so the schema does not
        // depend on that file being present.
        const QByteArray withOptionalTypes
            = head
              + "<xs:include schemaLocation=\"types.xsd\"/><xs:element "
                "name=\"n\" type=\"xs:string\"/></xs:schema>";
        // Only this file declares m, so <m>x</m> is valid exactly while types.xsd exists.
        const QByteArray typesDeclareM
            = head + "<xs:element name=\"m\" type=\"xs:string\"/></xs:schema>";
        // Six characters: valid against length 6, invalid against length 7.
        const QString n = QStringLiteral("<n>M\u00fcller</n>");
        QTest::newRow("schema file, same size")
            << length6 << QByteArray() << length7 << QByteArray() << n << true << false;
        QTest::newRow("included file, same size")
            << includesTypes << types6 << includesTypes << types7 << n << true << false;
        QTest::newRow("included file comes")
            << withOptionalTypes << QByteArray() << withOptionalTypes << typesDeclareM << "<m>x</m>"
            << false << true;
        QTest::newRow("included file goes")
            << withOptionalTypes << typesDeclareM << withOptionalTypes << QByteArray() << "<m>x</m>"
            << true << false;
    }
    void changedSchemaFilesAreReadAnew()
    {
        QFETCH(QByteArray, mainBefore);
        QFETCH(QByteArray, typesBefore);
        QFETCH(QByteArray, mainAfter);
        QFETCH(QByteArray, typesAfter);
        QFETCH(QString, document);
        QFETCH(bool, validBefore);
        QFETCH(bool, validAfter);
        QTemporaryDir dir;
        const QString main = dir.filePath(QStringLiteral("main.xsd"));
        const QString types = dir.filePath(QStringLiteral("types.xsd"));
        // Removes the file first, so null bytes leave it absent and anything else starts a new
        // file. The result is true only if every byte was written.
        const auto write = [](const QString &file, const QByteArray &bytes) {
            QFile::remove(file);
            if (bytes.isNull())
                return true;
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        QVERIFY(write(main, mainBefore) && write(types, typesBefore));
        for (int i = 0; i < 2; ++i) // built, then kept
            QVERIFY2(checkAgainstSchema(document, main).isEmpty() == validBefore,
                     qPrintable(checkAgainstSchema(document, main)));
        // Follows the checks above without a pause, so the new files may carry nearly the same
        // time as the old ones.
        QVERIFY(write(main, mainAfter) && write(types, typesAfter));
        const QString after = checkAgainstSchema(document, main);
        QVERIFY2(after.isEmpty() == validAfter, qPrintable(after));
    }

    // A report from the kept schema is the report of a schema built for it.
    void keptSchemaReportsAsBuilt()
    {
        const QString text
            = read(TestSupport::sharedDir() + QStringLiteral("/samples/xml/erroneous44_2.xml"));
        const QString schema = m_dir.filePath(QStringLiteral("generalInvoiceRequest_440.xsd"));
        const QString first = checkAgainstSchema(text, schema);
        QVERIFY(!first.isEmpty());
        // Another invalid document in between: anything the kept schema held on to from one check
        // would show in the next report for the first text.
        QCOMPARE(checkAgainstSchema(QStringLiteral("<n/>"), schema).isEmpty(), false);
        QCOMPARE(checkAgainstSchema(text, schema), first);
        // The same schemas under another path, so that this report comes from a schema built from
        // other files than the kept one. Comparing it with the first also rules out that the
        // schema's path appears in the text.
        QTemporaryDir fresh;
        for (const QString &f : QDir(m_dir.path()).entryList({QStringLiteral("*.xsd")}))
            QVERIFY(QFile::copy(m_dir.filePath(f), fresh.filePath(f)));
        QCOMPARE(checkAgainstSchema(
                     text, fresh.filePath(QStringLiteral("generalInvoiceRequest_440.xsd"))),
                 first);
    }

    // xsi:schemaLocation holds pairs of namespace and file. The first pair counts, the ending .xsd
    // is matched in any case, and without such a file both results are empty, even though "urn:a
    // b" does name a namespace.
    void schemaNamedInTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("ns");
        QTest::newRow("one pair")
            << "<r xsi:schemaLocation=\"urn:a generalInvoiceRequest_440.xsd\">"
            << "generalInvoiceRequest_440.xsd" << "urn:a";
        QTest::newRow("two pairs") << "<r xsi:schemaLocation=\"urn:a a.XSD urn:b b.xsd\">" << "a.XSD" << "urn:a";
        QTest::newRow("no-namespace location only")
            << "<r xsi:noNamespaceSchemaLocation=\"a.xsd\">" << QString() << QString();
        QTest::newRow("no xsd") << "<r xsi:schemaLocation=\"urn:a b\">" << QString() << QString();
    }
    void schemaNamedInTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, file);
        QFETCH(QString, ns);
        QCOMPARE(schemaFileName(text), file);
        QCOMPARE(schemaNamespace(text), ns);
    }

    void reportPieces()
    {
        const QString msg = QStringLiteral("<p><b>Fehler</b><br>Zeile: 12, Zeichen: 5 element 'inv:x' "
                                           "and value 'v'</p>");
        QCOMPARE(XmlReport::errorLines(msg), QList<int>{11});
        // The name behind "element" is wanted, not the quoted value that follows it.
        QCOMPARE(XmlReport::namedItem(msg), QStringLiteral("inv:x"));
        // The quoted text after "value" is passed over for the one after "tag", and a name whose
        // closing quote is missing runs to the end of the text.
        QCOMPARE(XmlReport::namedItem(QStringLiteral("value 'a' tag 'b")), QStringLiteral("b"));
        // Lines in a report count from 1, so 0 is no line, and "abc" is no number; both are
        // dropped instead of becoming -1 or 0.
        QCOMPARE(XmlReport::errorLines(QStringLiteral("Zeile: 0, x Zeile: abc")), QList<int>{});
    }
};

VESK_TEST(TstSchemaCheck)
#include "tst_schemacheck.moc"
