// The pretty-printer and the tree parser of the editor views.
#include "testregistry.h"
#include "xmlencoding.h"
#include "xmlformatparser.h"
#include "xmltreeviewparser.h"

#include <QTextCodec>
#include <QtTest>

using namespace P5;

// Two ways lead to the pretty-printer. The format helper runs XML_FormatParser alone and gets the
// root element without the prolog; formatXmlText takes a whole document, puts the prolog in front
// and reports success through ok. The encoding tests also call xmlDocumentBytes directly, and the
// last test runs XML_TreeViewParser over the same example as the first.
class TstXmlParsers : public QObject
{
    Q_OBJECT
private:
    // The sample combines a prefixed root, a line break inside a value, and an empty element in
    // both spellings, "<inv:b/>" style and start tag with end tag.
    static const QString example()
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<inv:request xmlns:inv=\"urn:test\" lang=\"de\"><inv:a>Hello\n world</inv:a>"
                              "<inv:b x=\"1\"/><inv:c></inv:c></inv:request>");
    }

    // The text is always handed over as UTF-8, so a document passed here must declare UTF-8 or
    // nothing; documents with another declared encoding go through formatXmlText.
    static QString format(const QString &xml, QString *prefix = nullptr)
    {
        XML_FormatParser p;
        p.reset();
        parseXml(xml.toUtf8(), p, true);
        if (prefix)
            *prefix = p.firstPrefix();
        return p.result();
    }

private slots:
    void formatsTheWorkedExample()
    {
        QString prefix;
        // Attributes stand on lines of their own, one tab deeper than their tag. The tab before
        // some line breaks is part of the expected layout, and both spellings of an empty element
        // come out as start and end tag.
        const QString out = format(example(), &prefix);
        QCOMPARE(prefix, QStringLiteral("inv"));
        // Values keep their inner white space (the line break of inv:a stays in the data).
        const QString expected = QStringLiteral("<inv:request\t\n"
                                                "\txmlns:inv=\"urn:test\"\n"
                                                "\tlang=\"de\">\n"
                                                "\t<inv:a>Hello\n world</inv:a>\t\n"
                                                "\t<inv:b\t\n"
                                                "\t\tx=\"1\"></inv:b>\t\n"
                                                "\t<inv:c></inv:c>\t\n"
                                                "</inv:request>");
        QCOMPARE(out, expected);
    }

    void keepsValuesAndEscapes_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text white space kept")
            << "<r><a>  x  y </a></r>" << "<r>\t\n\t<a>  x  y </a>\t\n</r>";
        QTest::newRow("white-space-only value kept") << "<r><a> </a></r>" << "<r>\t\n\t<a> </a>\t\n</r>";
        // A bare ">" in text comes out as "&gt;", which also keeps "]]>" from appearing in text,
        // while apostrophes stay as they are.
        QTest::newRow("text escapes") << "<r>a &amp; b &lt; c ]]&gt; d > e 'f'</r>"
                                      << "<r>a &amp; b &lt; c ]]&gt; d &gt; e 'f'</r>";
        QTest::newRow("attribute escapes") << "<r v=\"&quot;a&amp;b&lt;\"/>"
                                           << "<r\t\n\tv=\"&quot;a&amp;b&lt;\"></r>";
        // The line break has to remain a reference: an XML parser turns a literal one in an
        // attribute value into a blank, so writing it out would change the value on the next read.
        QTest::newRow("attribute line break reference kept") << "<r v=\" a&#10;b \"/>"
                                                              << "<r\t\n\tv=\" a&#10;b \"></r>";
        QTest::newRow("cdata kept") << "<r><![CDATA[<x>&]]></r>"
                                    << "<r><![CDATA[<x>&]]></r>";
        // Text and CDATA next to each other form one value, so no line break or indentation may
        // come between them.
        QTest::newRow("cdata beside text") << "<r>a<![CDATA[&]]> b</r>"
                                           << "<r>a<![CDATA[&]]> b</r>";
        QTest::newRow("comments and PIs between tags on lines of their own")
            << "<r><!-- c --><?pi x?><a>1</a></r>"
            << "<r>\t\n\t<!-- c -->\n\t<?pi x?>\n\t<a>1</a>\t\n</r>";
        // Here the comment sits within the text of "a", where a line of its own would add white
        // space to the value. In the row before, it stands between tags and may be moved.
        QTest::newRow("comment inside a value kept in place")
            << "<r><a>1<!--c-->2</a></r>"
            << "<r>\t\n\t<a>1<!--c-->2</a>\t\n</r>";
        // Inner and outer element share the name, but only the inner one is a value kept on one
        // line; the outer one gets the layout of a container.
        QTest::newRow("same name nested") << "<x><x>t</x></x>" << "<x>\t\n\t<x>t</x>\t\n</x>";
    }
    void keepsValuesAndEscapes()
    {
        QFETCH(QString, xml);
        QFETCH(QString, expected);
        QCOMPARE(format(xml), expected);
    }

    void formattedTextReadsBackToTheSameData()
    {
        const QString xml = QStringLiteral("<?xml version=\"1.0\"?><r a=\"1 &amp; 2\"><b>x &lt; y</b>"
                                           "<c>  z </c></r>");
        bool ok = false;
        const QString once = formatXmlText(xml, &ok);
        QVERIFY(ok);
        // Formatting the formatted text changes nothing: no value moved.
        QCOMPARE(formatXmlText(once), once);
        // The comparison above would also hold if the first pass had trimmed the blanks, so the
        // value is looked for in its original form as well.
        QVERIFY(once.contains(QStringLiteral("<c>  z </c>")));
    }

    void prologIsThePartBeforeTheRoot_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("no prefix keeps the declaration")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r xmlns=\"urn:x\"><a>1</a></r>"
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        // The root declares the prefix "p" without using it in its own name; the prolog must be
        // kept here too.
        QTest::newRow("prefix used deeper only")
            << "<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\"><p:a>1</p:a></r>" << "<?xml version=\"1.0\"?>";
        QTest::newRow("comment before root") << "<!-- k -->\n<r/>" << "<!-- k -->";
        // Without a prolog the first line is the root itself, with no empty line before it.
        QTest::newRow("no prolog") << "<r/>" << "<r></r>";
    }
    void prologIsThePartBeforeTheRoot()
    {
        QFETCH(QString, xml);
        QFETCH(QString, firstLine);
        const QString out = formatXmlText(xml);
        // Section 0 is the text before the first line break, so this compares the whole first line
        // and not just its start.
        QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), firstLine);
        QCOMPARE(out.count(QStringLiteral("<r")), 1); // the body appears once
    }

    // The internal subset of a document type may hold brackets and ">" in literals, comments and
    // processing instructions: the prolog is cut before the root element, not inside the subset.
    // (Entity declarations are refused before any formatting; notations have literals too.)
    void documentTypeKeptWhole_data()
    {
        QTest::addColumn<QString>("prolog");
        // A search for the next "]" would stop inside the first literal, and the second one even
        // contains "]>", the sequence that ends the document type.
        QTest::newRow("brackets and \">\" in literals") << QStringLiteral(
            "<!DOCTYPE r [<!NOTATION q SYSTEM \"]\"><!NOTATION e SYSTEM \"x>]>\">]>");
        // The "[" in the comment has no partner, so counting brackets without skipping comments
        // would never find the end of the subset.
        QTest::newRow("bracket in a comment")
            << QStringLiteral("<!DOCTYPE r [<!-- [ --><!NOTATION q SYSTEM \"Q\">]>");
        // The processing instruction contains "]><b>", which looks like the end of the document
        // type followed by a root element.
        QTest::newRow("angle brackets in literals and a processing instruction")
            << QStringLiteral("<!DOCTYPE r [<?p ]><b>?><!NOTATION q SYSTEM 'a>b'>]>");
    }
    void documentTypeKeptWhole()
    {
        QFETCH(QString, prolog);
        const QString declaration
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
        const QString xml = declaration + prolog + QStringLiteral("\n<r><a>\u00e4</a></r>");
        bool ok = false;
        const QString out = formatXmlText(xml, &ok);
        QVERIFY(ok);
        QVERIFY2(out.startsWith(declaration + prolog + QStringLiteral("\n<r>")), qPrintable(out));
        // The position is that of the root's "<", counted from 0. With the comment row, the
        // declaration and its line break take 44 characters, the document type 49 and the line
        // break after it 1, which gives 94.
        QCOMPARE(xmlRootElementPosition(xml), declaration.size() + prolog.size() + 1);
    }

    // A character the declared encoding lacks is kept: a character reference in text, attribute
    // values and CDATA sections; the schema check and the formatting see the character itself.
    void charactersTheEncodingLacksAreKept_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("expected");
        // ISO-8859-1 has "ä" but not the euro sign, so a row with both mixes a character that can
        // be encoded directly with one that cannot.
        const QString latin1 = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
        QTest::newRow("euro in text") << latin1 + QStringLiteral("<a>\u20AC \u00e4</a>")
                                      << QStringLiteral("<a>\u20AC \u00e4</a>");
        // The two attributes hold different quote characters next to the euro sign; the expected
        // text covers the first attribute only.
        QTest::newRow("euro in an attribute")
            << latin1 + QStringLiteral("<a b=\"\u20AC'\" c='\"\u20AC'/>")
            << QStringLiteral("b=\"\u20AC'\"");
        // No reference can stand inside a CDATA section, so the row asks only for the character
        // and leaves open how the section around it is written.
        QTest::newRow("euro in CDATA")
            << latin1 + QStringLiteral("<a><![CDATA[<\u20AC>]]></a>") << QStringLiteral("\u20AC");
        // In a QString this character is a surrogate pair, two units that must be treated as one
        // character and not be replaced separately.
        QTest::newRow("beyond the first plane")
            << latin1 + QStringLiteral("<a>\U0001F600</a>") << QStringLiteral("<a>\U0001F600</a>");
        QTest::newRow("umlaut in US-ASCII")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<a>\u00e4</a>")
            << QStringLiteral("<a>\u00e4</a>");
        // The mark in front is itself a character that Latin-1 lacks, and it must not hide the
        // declaration behind it.
        QTest::newRow("byte order mark before the declaration")
            << QStringLiteral("\uFEFF") + latin1 + QStringLiteral("<a>\u00e4</a>")
            << QStringLiteral("<a>\u00e4</a>");
    }
    void charactersTheEncodingLacksAreKept()
    {
        QFETCH(QString, xml);
        QFETCH(QString, expected);
        bool ok = false;
        QString message;
        const QString out = formatXmlText(xml, &ok, &message);
        QVERIFY2(ok, qPrintable(message));
        QVERIFY2(out.contains(expected), qPrintable(out));
        QVERIFY2(!out.contains(QLatin1Char('?') + QLatin1Char('<'))
                     && !out.contains(QLatin1String("??")),
                 qPrintable(out));
    }

    // Where XML allows no character reference the text cannot be written without loss: refused
    // with a message, never written with "?".
    void charactersWithoutReferenceAreRefused_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("where");
        const QString latin1 = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
        QTest::newRow("comment") << latin1 + QStringLiteral("<a><!-- \u20AC --></a>")
                                 << QStringLiteral("Kommentar");
        QTest::newRow("element name") << latin1 + QStringLiteral("<a\u20AC>1</a\u20AC>")
                                      << QStringLiteral("Element- oder Attributnamen");
        QTest::newRow("attribute name") << latin1 + QStringLiteral("<a b\u20AC=\"1\"/>")
                                        << QStringLiteral("Element- oder Attributnamen");
        QTest::newRow("processing instruction") << latin1 + QStringLiteral("<a><?p \u20AC?></a>")
                                                << QStringLiteral("Verarbeitungsanweisung");
    }
    void charactersWithoutReferenceAreRefused()
    {
        QFETCH(QString, xml);
        QFETCH(QString, where);
        QString error;
        // An empty result stands for refusal; the reason in error has to name both the place and
        // the code point.
        QVERIFY(xmlDocumentBytes(xml, &error).isEmpty());
        QVERIFY2(error.contains(where) && error.contains(QLatin1String("U+20AC")),
                 qPrintable(error));
        // Starts as true, so that the check below proves formatXmlText really set it to false.
        bool ok = true;
        QString message;
        QCOMPARE(formatXmlText(xml, &ok, &message), QString());
        QVERIFY(!ok);
        // Formatting must pass on the reason from xmlDocumentBytes word for word.
        QCOMPARE(message, error);
    }

    // A document declaring UTF-32 with characters beyond U+FFFF: its bytes hold each character
    // once and nothing after the last (the codec of the library left stray bytes there, which
    // the parser took for text after the document), so it is formatted and checked like any.
    void utf32DocumentWithCharactersBeyondTheFirstPlane()
    {
        for (const char *name : {"UTF-32", "UTF-32LE", "UTF-32BE"}) {
            const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>"
                                               "<a b=\"\U0001F600\">x\U0001D11E</a>")
                                    .arg(QLatin1String(name));
            QString error;
            const QByteArray bytes = xmlDocumentBytes(xml, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QTextCodec *codec = QTextCodec::codecForName(name);
            // toUcs4 counts characters, whereas size() would count each of the two beyond U+FFFF
            // twice.
            const int codes = xml.toUcs4().size();
            // Four bytes per character, plus four if the codec writes a byte order mark. For
            // "UTF-32LE" the document has 56 characters, so 224 or 228 bytes are accepted; stray
            // bytes at the end would exceed that.
            QVERIFY2(bytes.size() == 4 * codes || bytes.size() == 4 * codes + 4,
                     qPrintable(QString::number(bytes.size())));
            QString back = codec->toUnicode(bytes);
            // A mark that survives decoding is not part of the document and would make the
            // comparison fail.
            if (back.startsWith(QChar(0xFEFF)))
                back.remove(0, 1);
            QCOMPARE(back, xml);
            bool ok = false;
            formatXmlText(xml, &ok);
            QVERIFY2(ok, name);
        }
    }

    void brokenTextIsNotFormatted()
    {
        bool ok = true;
        // "a" is never closed, so the text is not well-formed; the result is empty rather than a
        // partly formatted text.
        QCOMPARE(formatXmlText(QStringLiteral("<r><a></r>"), &ok), QString());
        QVERIFY(!ok);
    }

    void treeParserOutline()
    {
        XML_TreeViewParser p;
        p.reset();
        parseXml(example().toUtf8(), p, true);
        QCOMPARE(p.firstPrefix(), QStringLiteral("inv"));
        // A line is made of its indentation, the name, a tab and the value. Attributes come one
        // level below their element, before its children. The line break in "Hello\n world"
        // becomes a blank, hence two blanks, so that a value cannot split a line. The last line
        // lacks the tab that follows other names without a value.
        const QString expected = QStringLiteral("inv:request\t\n"
                                                "\txmlns:inv\turn:test\n"
                                                "\tlang\tde\n"
                                                "\tinv:a\tHello  world\n"
                                                "\tinv:b\t\n"
                                                "\t\tx\t1\n"
                                                "\tinv:c");
        QCOMPARE(p.result(), expected);
        // The parser is used a second time: after reset, the "inv" of the first document must be
        // gone, because a root in a default namespace has no prefix.
        p.reset();
        parseXml(QByteArray("<r xmlns=\"urn:d\"><a>x</a></r>"), p, true);
        QCOMPARE(p.firstPrefix(), QString());
    }
};

VESK_TEST(TstXmlParsers)
#include "tst_xmlparsers.moc"
