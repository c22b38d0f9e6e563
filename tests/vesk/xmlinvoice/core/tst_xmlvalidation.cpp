// Schema validation with Xerces beside xmllint, and the XML text handlers.
#include "invoicefixtures.h"
#include "pxsdwriter.h"
#include "testregistry.h"
#include "xmlschemavalidation.h"
#include "xmltexthandlers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace InvoiceFixtures;

namespace {

// Tests two separate things: the program's own schema validation, held against xmllint, and the
// handlers that turn a parsed document into formatted text or an outline. The validation tests
// share one valid request, written once during set-up; each damages a copy of its text or changes
// the schema location, and then looks at the returned messages, where an empty string means valid.
// The handler tests need no schema: they parse short documents held in memory and compare the text
// that the handler has collected.
void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
}

// The content of a document, read by Qt's reader: one line per element (with its attributes),
// text (white space between tags left out), CDATA section, comment and processing instruction.
// Empty when the text is not well-formed.
QStringList contentOf(const QString &xml)
{
    QStringList lines;
    QXmlStreamReader r(xml);
    // atEnd() is also true after an error, so a damaged document ends the loop early and the last
    // line turns the partial result into an empty list.
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            QString line = QStringLiteral("<") + r.qualifiedName();
            // With namespace processing on, the reader reports xmlns declarations here and not
            // among the attributes, so they need a loop of their own.
            for (const auto &d : r.namespaceDeclarations())
                line
                    += QStringLiteral(" xmlns:") + d.prefix() + QLatin1Char('=') + d.namespaceUri();
            // The brackets make blanks at either end of a value visible in the comparison.
            for (const auto &a : r.attributes())
                line += QLatin1Char(' ') + a.qualifiedName() + QStringLiteral("=[") + a.value()
                        + QLatin1Char(']');
            lines << line;
            break;
        }
        case QXmlStreamReader::EndElement:
            lines << QStringLiteral("</") + r.qualifiedName();
            break;
        case QXmlStreamReader::Characters:
            // CDATA is tested before white space, so a section holding nothing but blanks would
            // still be listed.
            if (r.isCDATA())
                lines << QStringLiteral("CDATA[") + r.text() + QLatin1Char(']');
            else if (!r.isWhitespace())
                lines << QStringLiteral("text[") + r.text() + QLatin1Char(']');
            break;
        case QXmlStreamReader::Comment:
            lines << QStringLiteral("comment[") + r.text() + QLatin1Char(']');
            break;
        case QXmlStreamReader::ProcessingInstruction:
            lines << QStringLiteral("pi[") + r.processingInstructionTarget() + QLatin1Char('|')
                         + r.processingInstructionData() + QLatin1Char(']');
            break;
        // The XML declaration falls in here, so it does not count as content.
        default:
            break;
        }
    }
    return r.hasError() ? QStringList() : lines;
}

// Elements `depth` levels deep.
QByteArray nestedXml(int depth)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n";
    xml.reserve(xml.size() + depth * 7);
    for (int i = 0; i < depth; ++i)
        xml += "<e>";
    for (int i = 0; i < depth; ++i)
        xml += "</e>";
    return xml;
}

} // namespace

class TestValidation : public QObject
{
    Q_OBJECT

private slots:
    // Writes the one valid request that the tests below start from. If the schema is missing or
    // cannot be loaded, the whole class is skipped.
    void initTestCase()
    {
        if (!QFile::exists(requestSchemaPath()) || !requestSchema())
            QSKIP("the release 4.0 request schema is not available");
        auto model = makeInvoice(Case::TiersGarantKvg);
        PXSDWriter writer;
        writer.setRootNode(requestSchema());
        writer.setData(model.get());
        m_valid = m_dir.filePath(QStringLiteral("valid.xml"));
        QVERIFY(writer.writeFile(m_valid, false, QString()));
        m_location = schemaLocationString(invoiceNamespace(), requestSchemaPath());
    }

    // Xerces and xmllint agree on valid and invalid files, and on the line of the first error.
    void agreesWithXmllint_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // An empty search text leaves the file as it is.
        QTest::newRow("valid") << QString() << QString();
        QTest::newRow("bad enumeration") << "reason=\"disease\"" << "reason=\"illness\"";
        // The search text begins with the blank before the attribute, so the tag stays well-formed
        // and the missing attribute is the one error.
        QTest::newRow("missing required attribute") << " invoice_id=\"1000123\"" << "";
        QTest::newRow("unknown element") << "<invoice:remark>" << "<invoice:remarks>";
        // The closing tag is changed and the opening one stays, so the tags no longer match and
        // the document is not well-formed.
        QTest::newRow("not well-formed") << "</invoice:remark>" << "</invoice:remarkx>";
        QTest::newRow("bad double") << "amount=\"17.76\"" << "amount=\"17,76\"";
    }

    void agreesWithXmllint()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QString text = readText(m_valid);
        if (!from.isEmpty()) {
            // Without this check, a search text that no longer occurs would leave the file valid
            // and the row would test nothing.
            QVERIFY(text.contains(from));
            // Replaces the first occurrence and no other, so the damage sits in a single place.
            text.replace(text.indexOf(from), from.size(), to);
        }
        const QString file = m_dir.filePath(QStringLiteral("case.xml"));
        writeText(file, text);
        const LintResult lint = xmllint(file);
        const QString own = validateXmlWithSchema(file, m_location);
        QCOMPARE(own.isEmpty(), lint.valid);
        if (!lint.valid) {
            // A report begins either as an error or as a fatal error, and both forms give the line
            // number right after the heading.
            QVERIFY2(own.startsWith(QStringLiteral("<p><b>Fehler</b><br>Zeile: "))
                         || own.startsWith(QStringLiteral("<p><b>Fataler Fehler:</b><br>Zeile: ")),
                     qPrintable(own));
            // The two validators word their messages differently, so the line is what can be
            // compared.
            QCOMPARE(firstValidationLine(own), lint.firstErrorLine);
        }
    }

    void entriesAndReset()
    {
        QString text = readText(m_valid);
        // This form of replace() changes every occurrence, so the count of two errors below also
        // depends on how often the model writes these values.
        text.replace(QStringLiteral("reason=\"disease\""), QStringLiteral("reason=\"x\""));
        text.replace(QStringLiteral("canton=\"ZH\""), QStringLiteral("canton=\"XY\""));
        const QString file = m_dir.filePath(QStringLiteral("two.xml"));
        writeText(file, text);
        const QString result = validateXmlWithSchema(file, m_location);
        // Two entries show that validation goes on after the first error instead of stopping
        // there.
        QCOMPARE(result.count(QStringLiteral("<p><b>Fehler</b><br>Zeile: ")), 2);
        QVERIFY(result.endsWith(QStringLiteral("</p>")));
        // The message part must not contain a bare "<", or it would break the markup around it.
        QVERIFY(QRegularExpression(QStringLiteral("^<p><b>Fehler</b><br>Zeile: \\d+, Zeichen: \\d+<br>[^<]+</p>"))
                    .match(result).hasMatch());
        // the next run starts afresh
        QCOMPARE(validateXmlWithSchema(m_valid, m_location), QString());
        QVERIFY(xmlErrorText.isEmpty());
    }

    // A schema folder with blanks: written "%20" in the location; the namespace is kept.
    void schemaPathWithBlanks()
    {
        // A schema location is a list of namespace and path pairs separated by white space, so a
        // blank left in the path would be read as the start of the next item.
        QCOMPARE(schemaLocationString(QStringLiteral("urn:a b"), QStringLiteral("/x y/s z.xsd")),
                 QStringLiteral("urn:a b /x%20y/s%20z.xsd"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("mit Leerzeichen")));
        const QString schema = m_dir.filePath(QStringLiteral("mit Leerzeichen/MDInvoiceRequest_400.xsd"));
        // The request names its schema without a folder, and no copy lies beside it. The schema
        // must therefore come from the location passed in, here the copy in the folder with the
        // blank.
        QVERIFY(QFile::copy(requestSchemaPath(), schema));
        QCOMPARE(validateXmlWithSchema(m_valid, schemaLocationString(invoiceNamespace(), schema)),
                 QString());
    }

    void missingSchemaIsAnError()
    {
        // The request itself is valid. An empty result would tell the caller so although nothing
        // had been checked, which is why a schema that cannot be found has to produce a message.
        const QString result = validateXmlWithSchema(
            m_valid, schemaLocationString(invoiceNamespace(), m_dir.filePath(QStringLiteral("none.xsd"))));
        QVERIFY(!result.isEmpty());
    }

private:
    QTemporaryDir m_dir;
    // The path of the valid request, not its text. The tests read it and write their changed
    // versions to other files.
    QString m_valid;
    QString m_location;
};

class TestTextHandlers : public QObject
{
    Q_OBJECT

private slots:
    void formatExample()
    {
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<invoice:request xmlns:invoice=\"U\" role=\"test\">\n"
                               "  <invoice:a>1</invoice:a>\n  <invoice:b x=\"2\"/>\n</invoice:request>\n";
        PXmlFormatHandler h;
        parseXml(xml, h, true);
        QCOMPARE(h.firstPrefix(), QStringLiteral("invoice"));
        // The output starts at the root, without the declaration. Attributes stand on lines of
        // their own, one level deeper than their tag, and an empty element is written as a pair of
        // tags.
        QCOMPARE(h.strippedText(),
                 QStringLiteral("<invoice:request\t\n\txmlns:invoice=\"U\"\n\trole=\"test\">\n"
                                "\t<invoice:a>1</invoice:a>\t\n\t<invoice:b\t\n\t\tx=\"2\"></invoice:b>\t\n"
                                "</invoice:request>"));
    }

    void textExample()
    {
        const QByteArray xml = "<invoice:request xmlns:invoice=\"U\" role=\"test\">"
                               "<invoice:a>1</invoice:a><invoice:b x=\"2\"/></invoice:request>";
        PXmlTextHandler h;
        parseXml(xml, h, true);
        // One line per element or attribute, name and value separated by a tab; attributes are
        // indented one level deeper than their element.
        QCOMPARE(h.text(), QStringLiteral("invoice:request\t\n\txmlns:invoice\tU\n\trole\ttest\n"
                                          "\tinvoice:a\t1\n\tinvoice:b\t\n\t\tx\t2\n"));
        // Text after a child element belongs to its own element, not to the child's line.
        h.reset();
        parseXml("<a x=\"1\"><b y=\"2\"/>tail of a<c>in c</c>more</a>", h, true);
        // Both pieces of text in a are joined by a blank on its own line, ahead of its children,
        // so that line is complete only after the end tag has been read.
        QCOMPARE(h.text(), QStringLiteral("a\ttail of a more\n\tx\t1\n\tb\t\n\t\ty\t2\n\tc\tin c\n"));
    }

    // The outline cleans values; the formatted document keeps them as they read.
    void cleaning()
    {
        // The parser itself turns the line break and the tab in the attribute into blanks, as XML
        // demands, so both handlers receive " x  y ". In element text the line break survives
        // parsing.
        const QByteArray xml = "<r a=\" x\n\ty \"><t>  one\n   two  </t><u k=\"v\">text</u></r>";
        PXmlFormatHandler f;
        parseXml(xml, f, true);
        QCOMPARE(f.strippedText(),
                 QStringLiteral("<r\t\n\ta=\" x  y \">\n\t<t>  one\n   two  </t>\t\n"
                                "\t<u\t\n\t\tk=\"v\">text</u>\t\n</r>"));
        PXmlTextHandler t;
        parseXml(xml, t, true);
        // The outline trims both ends and puts a blank in place of the line break: with the three
        // that follow it, that makes four between "one" and "two".
        QCOMPARE(t.text(), QStringLiteral("r\t\n\ta\tx  y\n\tt\tone    two\n\tu\ttext\n\t\tk\tv\n"));
        t.reset();
        QCOMPARE(t.text(), QString());
    }

    // A document of escapes, comments, CDATA and processing instructions formats into one that
    // reads back to the same content, and formatting it again changes nothing.
    void formatKeepsTheContent()
    {
        // Holds the spots where escaping easily goes wrong: a tab and a line break as character
        // references, which would be read back as blanks if written plainly, an escaped "&amp;"
        // that must not be resolved twice, and a "]]>" in text.
        const QString xml = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<!-- before -->\n"
            "<inv:r xmlns:inv=\"urn:x\" a=\"1 &amp; 2 &lt; 3 &gt; 0 &quot;q&quot;\" "
            "t=\"x&#9;y&#10;z\">\n"
            "  <!-- inner <tag> &amp; -->\n  <?app do=\"x\"?>\n"
            "  <inv:t>a &amp; b &lt; c &gt; d &amp;amp; ]]&gt;</inv:t>\n"
            "  <inv:c><![CDATA[<raw> & ]] >]]></inv:c>\n"
            "  <inv:m>x<!--mid-->y<?p?>z</inv:m>\n"
            "  <inv:w>  kept\n  </inv:w><inv:e/>\n"
            "</inv:r>\n<!-- after -->\n");
        const QStringList content = contentOf(xml);
        // contentOf() gives an empty list for a damaged document, so these checks make sure that
        // the comparison below is not between two empty lists.
        QVERIFY(content.contains(QStringLiteral("comment[ inner <tag> &amp; ]")));
        QVERIFY(content.contains(QStringLiteral("CDATA[<raw> & ]] >]")));

        // The handler's text begins at the root element, so everything before it, here the
        // declaration and the first comment, is taken from the source. The comment after the root
        // does come from the handler. A failed parse gives an empty string, which cannot equal the
        // expected content.
        const auto format = [](const QString &text) {
            PXmlFormatHandler h;
            const PXmlParseResult r = parseXmlText(text, h, true);
            const int root = xmlRootElementPosition(text);
            return r.ok ? text.left(root).trimmed() + QLatin1Char('\n') + h.strippedText()
                        : QString();
        };
        const QString once = format(xml);
        QCOMPARE(contentOf(once), content);
        QVERIFY(once.contains(
            QStringLiteral("<inv:t>a &amp; b &lt; c &gt; d &amp;amp; ]]&gt;</inv:t>")));
        QVERIFY(once.contains(QStringLiteral("\ta=\"1 &amp; 2 &lt; 3 &gt; 0 &quot;q&quot;\"\n")));
        QVERIFY(
            once.contains(QStringLiteral("\n\t<!-- inner <tag> &amp; -->\n\t<?app do=\"x\"?>\n")));
        QVERIFY(once.endsWith(QStringLiteral("</inv:r>\t\n<!-- after -->")));
        // Formatting its own output must add no further blanks or lines.
        QCOMPARE(format(once), once);
    }

    // Elements nested far beyond any invoice end the parse as a damaged document before the
    // handlers' indentation grows: 60,000 levels (420 KB) gave gigabytes of tabs.
    void deepNestingIsRefused()
    {
        const QByteArray deep = nestedXml(60000);
        PXmlTextHandler text;
        PXmlFormatHandler format;
        // The casts give both pointers the common base type, which the braced list needs for its
        // element type to be deduced.
        for (PXmlHandler *h :
             {static_cast<PXmlHandler *>(&text), static_cast<PXmlHandler *>(&format)}) {
            const PXmlParseResult r = parseXml(deep, *h, true);
            QVERIFY(!r.ok);
            // The limit belongs to the parser, so the handler must not appear as the one that
            // stopped it.
            QVERIFY(!r.stoppedByHandler);
            QVERIFY2(r.message.contains(QStringLiteral("256 Ebenen")), qPrintable(r.message));
            QCOMPARE(r.line, 2);
        }
        // What was read up to the limit: 256 levels, a few ten thousand characters.
        QVERIFY(text.text().size() < 100000);
        // With one tab per level, 256 levels need 0 + 1 + ... + 255 = 32,640 tabs, well below the
        // bound, while 60,000 levels would need about 1.8 billion.
        QVERIFY(format.output().size() < 100000);

        PXmlTextHandler deepest;
        // The limit itself is still accepted and one level more is refused. The handler is not
        // reset in between, as only the result of the parse counts here.
        QVERIFY(parseXml(nestedXml(kMaxXmlDepth), deepest, true).ok);
        QVERIFY(!parseXml(nestedXml(kMaxXmlDepth + 1), deepest, true).ok);
    }
};

VESK_TEST(TestValidation)
VESK_TEST(TestTextHandlers)
#include "tst_xmlvalidation.moc"
