// The pretty-printer and the tree parser of the editor views.
#include "testregistry.h"
#include "xmlformatparser.h"
#include "xmltreeviewparser.h"

#include <QtTest>

using namespace P5;

class TstXmlParsers : public QObject
{
    Q_OBJECT
private:
    static const QString example()
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<inv:request xmlns:inv=\"urn:test\" lang=\"de\"><inv:a>Hello\n world</inv:a>"
                              "<inv:b x=\"1\"/><inv:c></inv:c></inv:request>");
    }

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
        QTest::newRow("text escapes") << "<r>a &amp; b &lt; c ]]&gt; d > e 'f'</r>"
                                      << "<r>a &amp; b &lt; c ]]&gt; d &gt; e 'f'</r>";
        QTest::newRow("attribute escapes") << "<r v=\"&quot;a&amp;b&lt;\"/>"
                                           << "<r\t\n\tv=\"&quot;a&amp;b&lt;\"></r>";
        QTest::newRow("attribute line break reference kept") << "<r v=\" a&#10;b \"/>"
                                                              << "<r\t\n\tv=\" a&#10;b \"></r>";
        QTest::newRow("cdata kept") << "<r><![CDATA[<x>&]]></r>"
                                    << "<r><![CDATA[<x>&]]></r>";
        QTest::newRow("cdata beside text") << "<r>a<![CDATA[&]]> b</r>"
                                           << "<r>a<![CDATA[&]]> b</r>";
        QTest::newRow("comments and PIs between tags on lines of their own")
            << "<r><!-- c --><?pi x?><a>1</a></r>"
            << "<r>\t\n\t<!-- c -->\n\t<?pi x?>\n\t<a>1</a>\t\n</r>";
        QTest::newRow("comment inside a value kept in place")
            << "<r><a>1<!--c-->2</a></r>"
            << "<r>\t\n\t<a>1<!--c-->2</a>\t\n</r>";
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
        QVERIFY(once.contains(QStringLiteral("<c>  z </c>")));
    }

    void prologIsThePartBeforeTheRoot_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("no prefix keeps the declaration")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r xmlns=\"urn:x\"><a>1</a></r>"
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        QTest::newRow("prefix used deeper only")
            << "<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\"><p:a>1</p:a></r>" << "<?xml version=\"1.0\"?>";
        QTest::newRow("comment before root") << "<!-- k -->\n<r/>" << "<!-- k -->";
        QTest::newRow("no prolog") << "<r/>" << "<r></r>";
    }
    void prologIsThePartBeforeTheRoot()
    {
        QFETCH(QString, xml);
        QFETCH(QString, firstLine);
        const QString out = formatXmlText(xml);
        QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), firstLine);
        QCOMPARE(out.count(QStringLiteral("<r")), 1); // the body appears once
    }

    void brokenTextIsNotFormatted()
    {
        bool ok = true;
        QCOMPARE(formatXmlText(QStringLiteral("<r><a></r>"), &ok), QString());
        QVERIFY(!ok);
    }

    void treeParserOutline()
    {
        XML_TreeViewParser p;
        p.reset();
        parseXml(example().toUtf8(), p, true);
        QCOMPARE(p.firstPrefix(), QStringLiteral("inv"));
        const QString expected = QStringLiteral("inv:request\t\n"
                                                "\txmlns:inv\turn:test\n"
                                                "\tlang\tde\n"
                                                "\tinv:a\tHello  world\n"
                                                "\tinv:b\t\n"
                                                "\t\tx\t1\n"
                                                "\tinv:c");
        QCOMPARE(p.result(), expected);
        p.reset();
        parseXml(QByteArray("<r xmlns=\"urn:d\"><a>x</a></r>"), p, true);
        QCOMPARE(p.firstPrefix(), QString());
    }
};

VESK_TEST(TstXmlParsers)
#include "tst_xmlparsers.moc"
