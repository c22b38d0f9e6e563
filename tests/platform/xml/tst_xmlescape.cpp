// Escaping of XML values: the five reserved characters in text and attributes, line ends kept in
// text and written as references in attributes, a value with a character XML does not allow
// refused, and the escaped value read back as the value by a real XML reader.
#include "testregistry.h"
#include "xmlchars.h"

#include <QXmlStreamReader>
#include <QtTest>

// Covers both entry points, escapeXmlValue, which returns the escaped text, and appendXmlEscaped,
// which adds it to a string and returns -1 or the index of the character that stopped it.
class TstXmlEscape : public QObject
{
    Q_OBJECT

private slots:
    void escapeXmlValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Müller AG"
                               << "Müller AG";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("all five") << "A & B <x> \"q\" 'a'"
                                  << "A &amp; B &lt;x&gt; &quot;q&quot; &apos;a&apos;";
        // Text that already looks escaped is escaped again, so a reader gives back exactly the
        // characters typed.
        QTest::newRow("entity typed") << "&amp;"
                                      << "&amp;amp;";
        QTest::newRow("line ends kept") << "a\r\n\tb & c"
                                        << "a\r\n\tb &amp; c";
        // The emoji is two UTF-16 units, a valid surrogate pair that must stay whole, unlike the
        // lone surrogate refused further down.
        QTest::newRow("beyond first plane")
            << QString::fromUtf8("\xF0\x9F\x98\x80<") << QString::fromUtf8("\xF0\x9F\x98\x80&lt;");
    }
    void escapeXmlValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        // The leading :: is needed because this slot has the same name as the function and would
        // hide it.
        QCOMPARE(::escapeXmlValue(value), escaped);
        // Starts with a letter already in place to show that the text is appended and not put in
        // its stead.
        QString out = QStringLiteral("x");
        QCOMPARE(appendXmlEscaped(out, value), -1);
        QCOMPARE(out, QLatin1Char('x') + escaped);
    }

    void attributeValuesReadBackWhole()
    {
        const QString value = QStringLiteral("Zeile 1\r\nZeile\t2 & \"3\" <'4'>");
        QString attribute;
        QCOMPARE(appendXmlEscaped(attribute, value, true), -1);
        // A reader turns a literal tab or line end in an attribute into a space, so only
        // references bring them back.
        QVERIFY(!attribute.contains(QLatin1Char('\n')) && !attribute.contains(QLatin1Char('\t')));
        QString text;
        QCOMPARE(appendXmlEscaped(text, value), -1);
        // The same string stands once between double and once between single quotes, so both kinds
        // must be escaped in it.
        QXmlStreamReader reader(QStringLiteral("<r a=\"") + attribute + QStringLiteral("\" b='")
                                + attribute + QStringLiteral("'>") + text + QStringLiteral("</r>"));
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.attributes().value(QLatin1String("a")).toString(), value);
        QCOMPARE(reader.attributes().value(QLatin1String("b")).toString(), value);
        const QString read = reader.readElementText();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QString expected = value;
        // In element text the line ends are written as they are, and XML has a reader turn \r\n
        // into \n.
        QCOMPARE(read, expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    void characterXmlDoesNotAllowIsRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        // The index counts in the value, not in the output: \x0B is at 3, though a&amp;b before it
        // would already be 7 characters long.
        QTest::newRow("control after reserved") << QStringLiteral("a&b\x0B") << 3;
        QTest::newRow("control alone") << QStringLiteral("ab\x01") << 2;
        QTest::newRow("lone surrogate") << (QStringLiteral("x<") + QChar(0xD800)) << 2;
        QTest::newRow("FFFF") << (QStringLiteral("x") + QChar(0xFFFF)) << 1;
    }
    void characterXmlDoesNotAllowIsRefused()
    {
        QFETCH(QString, value);
        QFETCH(int, index);
        QString out = QStringLiteral("kept");
        QCOMPARE(appendXmlEscaped(out, value), index);
        // The allowed characters before the refused one must not remain in the output either.
        QCOMPARE(out, QStringLiteral("kept"));
    }
};

VESK_TEST(TstXmlEscape)
#include "tst_xmlescape.moc"
