// Card number check, status tests and value extraction of the card lookup.
#include "cardanswer.h"
#include "cardnumber.h"
#include "cardoutput.h"
#include "cardsettings.h"

#include "testregistry.h"

#include <QtTest>

namespace {

// Checks the card lookup's pure functions, with neither network nor process: number check, answer
// status, value extraction, body decoding, output bytes and proxy setting. Most tests are pairs:
// Qt Test calls the slot ending in _data first to fill a table, then runs the slot of the same
// name once per row, where QFETCH reads the columns by name and type. A column and its QFETCH must
// therefore change together. The slots share no state, so their order does not matter.
QString valueOf(const CardAnswer::Values &values, const QString &key)
{
    for (const auto &v : values) {
        if (v.first == key)
            return v.second;
    }
    // A marker instead of an empty string, so that a missing key cannot pass in a row that expects
    // an empty value.
    return QStringLiteral("<no such key>");
}

} // namespace

// Q_OBJECT in a source file needs the moc include at the end of this file; without it the class
// has no meta-object code and does not link.
class CardLogicTest : public QObject
{
    Q_OBJECT

private slots:
    // The number column is compared in failing rows too: the check must hand back the trimmed and
    // cut text along with the problem.
    void numberCheck_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("problem");

        QTest::newRow("valid") << "80756000000000000001" << "80756000000000000001" << int(CardNumberCheck::NoProblem);
        // Trimming leaves 23 digits; dropping the 123 in front of 80756 leaves exactly 20.
        QTest::newRow("blanks around, digits before 80756")
            << "  12380756012345678901234  " << "80756012345678901234" << int(CardNumberCheck::NoProblem);
        QTest::newRow("25 digits cut to 20")
            << "8075601234567890123456789" << "80756012345678901234" << int(CardNumberCheck::NoProblem);
        // The prefix is right here, so only the length can be at fault.
        QTest::newRow("8 digits") << "80756123" << "80756123" << int(CardNumberCheck::WrongLength);
        QTest::newRow("wrong prefix") << "12345678901234567890" << "12345678901234567890" << int(CardNumberCheck::WrongPrefix);
        // The blank takes the place of one digit, so the text still has 20 characters and the
        // right prefix; only the character check can catch it.
        QTest::newRow("blank inside") << "80756 00000000000001" << "80756 00000000000001" << int(CardNumberCheck::InvalidCharacters);
        // The cut to 20 characters has to come before the character check, or the trailing abc
        // would make this number invalid.
        QTest::newRow("letters after the 20th character are ignored")
            << "80756000000000000001abc" << "80756000000000000001" << int(CardNumberCheck::NoProblem);
        // U+0663 is an Arabic-Indic digit, which QChar::isDigit() accepts; the check must compare
        // with 0 to 9 instead.
        QTest::newRow("other digits than 0 to 9") << QString::fromUtf8("8075600000000000000\u0663")
                                                  << QString::fromUtf8("8075600000000000000\u0663")
                                                  << int(CardNumberCheck::InvalidCharacters);
        // Twenty x also lack the prefix, so this row fixes the order: characters are judged before
        // the prefix. The returned text is cut as well, not 10000 characters long.
        QTest::newRow("over-long garbage") << QString(10000, QLatin1Char('x')) << QString(20, QLatin1Char('x'))
                                           << int(CardNumberCheck::InvalidCharacters);
        // Empty input breaks both prefix and length; the prefix must be reported first.
        QTest::newRow("empty") << "" << "" << int(CardNumberCheck::WrongPrefix);
    }

    void numberCheck()
    {
        QFETCH(QString, input);
        QFETCH(QString, number);
        QFETCH(int, problem);
        // The problem travels as int because a QFETCH column needs a type known to Qt's meta-type
        // system, which int is without any registration.
        const CardNumberCheck check = checkCardNumber(input);
        QCOMPARE(check.number, number);
        QCOMPARE(int(check.problem), problem);
    }

    void status_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("status");
        QTest::newRow("0") << "<covercard statut=\"0\"><client/></covercard>" << int(CardAnswer::Found);
        // Cut short: the data of the missing rest would read as empty values of a found person.
        QTest::newRow("0 cut short") << "<covercard statut=\"0\"><client><last-name>M"
                                     << int(CardAnswer::Incomplete);
        // The end tag counts only when it comes after the status; merely finding one somewhere
        // would wrongly give Found.
        QTest::newRow("0, end before the status") << "</covercard><covercard statut=\"0\"><client>"
                                                  << int(CardAnswer::Incomplete);
        QTest::newRow("60") << "<a statut=\"60\"/>" << int(CardAnswer::UnknownInsured);
        // Status 60 wins over the words in the text, whereas in the row with status 0 further down
        // the same words win and give NotFound.
        QTest::newRow("60 with error and not found")
            << "<a statut=\"60\">Error: not found</a>" << int(CardAnswer::UnknownInsured);
        QTest::newRow("67") << "<a statut=\"67\"/>" << int(CardAnswer::ApplicationProblem);
        // The word gesperrt is what separates a blocked card from the general problem, both having
        // status 67.
        QTest::newRow("67 gesperrt") << "<a statut=\"67\">Karte gesperrt</a>" << int(CardAnswer::CardBlocked);
        QTest::newRow("error and not found in any case")
            << "<html>ERROR 404: Not Found statut=\"0\"</html>" << int(CardAnswer::NotFound);
        // Both words, error and not found, are needed for NotFound; one of them leaves status 0 as
        // it is.
        QTest::newRow("error alone") << "<covercard statut=\"0\">error</covercard>" << int(CardAnswer::Found);
        QTest::newRow("unquoted status") << "<a statut=0/>" << int(CardAnswer::NoStatus);
        QTest::newRow("empty") << "" << int(CardAnswer::NoStatus);
    }

    void status()
    {
        QFETCH(QString, answer);
        QFETCH(int, status);
        QCOMPARE(int(CardAnswer::status(answer)), status);
    }

    // Each row is one fragment of a status-0 answer and the value it must give.
    void extraction_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        // The first argument fills the attributes of the client tag, the second its child
        // elements. An empty string for either leaves that part out of the row.
        const QString c = QStringLiteral("<client %1>%2</client>");
        // Zeros go at both ends: 012300 gives 123. With nothing but zeros, as in the next row, an
        // empty value remains.
        QTest::newRow("ofac id zeros") << "<ofac-id>012300</ofac-id>" << "Ofac ID" << "123";
        QTest::newRow("ofac id all zeros") << "<ofac-id>0000</ofac-id>" << "Ofac ID" << "";
        QTest::newRow("insurer in quotes") << "<agency nom=\"Helsana\">x</agency>" << "Versicherer Name" << "Helsana";
        // The value does not end at the quote after Visana: the rest of the tag is kept and only
        // the quotes are dropped, hence Visana id=7.
        QTest::newRow("insurer keeps later attributes")
            << "<agency nom=\"Visana\" id=\"7\">x</agency>" << "Versicherer Name" << "Visana id=7";
        // A name in capitals gets a capital at each word and part; one with small letters is kept.
        QTest::newRow("name with two hyphens") << c.arg("", "<last-name>ABCD-EFGH-IJKL</last-name>")
                                               << "Client Name" << "Abcd-Efgh-Ijkl";
        // A particle is written small only inside the name: VAN comes first and becomes Van, DE
        // follows and becomes de.
        QTest::newRow("name with blanks") << c.arg("", "<last-name>VAN DE ABC</last-name>") << "Client Name" << "Van de Abc";
        QTest::newRow("particles inside") << c.arg("", "<last-name>DE LA CRUZ</last-name>") << "Client Name" << "De la Cruz";
        QTest::newRow("apostrophe") << c.arg("", "<last-name>O'BRIEN</last-name>") << "Client Name" << "O'Brien";
        QTest::newRow("umlauts and hyphens") << c.arg("", QString::fromUtf8("<last-name>MÜLLER-LÜDENSCHEIDT-ÉCLAIR</last-name>"))
                                             << "Client Name" << QString::fromUtf8("Müller-Lüdenscheidt-Éclair");
        QTest::newRow("mixed case kept") << c.arg("", "<last-name>McDonald</last-name>") << "Client Name" << "McDonald";
        QTest::newRow("particle kept") << c.arg("", "<last-name>von Allmen-d'Arc</last-name>") << "Client Name" << "von Allmen-d'Arc";
        // toLower() changes just the name, since the tags are lower-case already. The leading ö
        // must not be raised to a capital.
        QTest::newRow("lower-case umlaut first") << c.arg("", QString::fromUtf8("<last-name>ÖZER</last-name>").toLower())
                                                 << "Client Name" << QString::fromUtf8("özer");
        QTest::newRow("first name") << c.arg("", "<first-name>ANNA-LENA MARIA</first-name>")
                                    << "Client Vorname" << "Anna-Lena Maria";
        // XML escapes are decoded once; a line break or tab becomes a blank, it would end the line.
        QTest::newRow("escapes in a name") << c.arg("", "<last-name>DVO&#x158;&#193;K</last-name>")
                                           << "Client Name" << QString::fromUtf8("Dvořák");
        QTest::newRow("named escapes") << c.arg("", "<street>Weg &amp; Steg &lt;3&gt; &quot;A&quot; &apos;B&apos;</street>")
                                       << "Client Strasse" << "Weg & Steg <3> \"A\" 'B'";
        // Decoding has to be a single pass: &amp;lt; becomes &lt; and stops there. Replacing &amp;
        // first and &lt; afterwards would turn it into a plain < sign.
        QTest::newRow("decoded once") << c.arg("", "<city>&amp;lt; &amp;#65;</city>") << "Client Ort" << "&lt; &#65;";
        // Four cases stay as text: a name XML does not define, a lone surrogate, the zero
        // character and an escape without its semicolon.
        QTest::newRow("unknown escapes kept") << c.arg("", "<city>&nbsp; &#xD800; &#0; &amp</city>")
                                              << "Client Ort" << "&nbsp; &#xD800; &#0; &amp";
        QTest::newRow("line break and tab") << c.arg("", "<city>Bern&#10;Client PLZ&#9;9999\tx</city>")
                                            << "Client Ort" << "Bern Client PLZ 9999 x";
        QTest::newRow("escape in an attribute") << c.arg("assure-id=\"80&amp;1\"", "") << "Client Vers.Nr" << "80&1";
        QTest::newRow("escape in the insurer") << "<agency nom=\"M&#xFC;ller &amp; Co\">x</agency>" << "Versicherer Name"
                                               << QString::fromUtf8("Müller & Co");
        QTest::newRow("iso birth date") << c.arg("", "<birth-date>1970-03-09</birth-date>")
                                        << "Client Geburtsdatum" << "09.03.1970";
        QTest::newRow("swiss birth date") << c.arg("", "<birth-date>09.03.1970</birth-date>")
                                          << "Client Geburtsdatum" << "09.03.1970";
        QTest::newRow("street not trimmed") << c.arg("", "<street> Weg 3 </street>") << "Client Strasse" << " Weg 3 ";
        // The zip stands before the client element, so it must not be taken for the client's own.
        QTest::newRow("element outside the client block") << "<zip>3000</zip>" + c.arg("", "") << "Client PLZ" << "";
        QTest::newRow("insured number") << c.arg("assure-id=\"80-1234\"", "") << "Client Vers.Nr" << "80-1234";
        QTest::newRow("sex 1") << c.arg("sex=\"1\"", "") << "Client Geschlecht" << QString::fromUtf8("männlich");
        QTest::newRow("sex 2") << c.arg("sex=\"2\"", "") << "Client Geschlecht" << "weiblich";
        // An empty attribute differs from a missing one: it gives weiblich just as 2 does, while
        // no attribute at all gives an empty value.
        QTest::newRow("sex empty") << c.arg("sex=\"\"", "") << "Client Geschlecht" << "weiblich";
        QTest::newRow("sex missing") << c.arg("", "") << "Client Geschlecht" << "";
        // The 13 digits are grouped 3-4-4-2: 756, 1234, 5678, 97.
        QTest::newRow("ahv gets dots") << c.arg("cardholderIdentifier=\"7561234567897\"", "")
                                       << "Client AHV" << "756.1234.5678.97";
        // A value that already has dots passes as it is, even with only 11 digits; the length rule
        // shows in the next row, where 12 bare digits give an empty value.
        QTest::newRow("ahv with dots unchanged") << c.arg("cardholderIdentifier=\"756.1234.5678\"", "")
                                                 << "Client AHV" << "756.1234.5678";
        QTest::newRow("ahv too short") << c.arg("cardholderIdentifier=\"756123456789\"", "") << "Client AHV" << "";
        QTest::newRow("ahv wrong start") << c.arg("cardholderIdentifier=\"1231234567897\"", "") << "Client AHV" << "";
        QTest::newRow("closing tag before opening tag") << c.arg("", "</city>x<city>") << "Client Ort" << "";
        // With no closing quote the value must be empty, rather than 123 with the markup after it.
        QTest::newRow("attribute without closing quote") << c.arg("assure-id=\"123", "") << "Client Vers.Nr" << "";
    }

    void extraction()
    {
        QFETCH(QString, answer);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // The prefix supplies the status-0 opening that the rows leave out. The x element is not
        // closed, so extract() must work without an end tag.
        QCOMPARE(valueOf(CardAnswer::extract(QStringLiteral("<x statut=\"0\">") + answer), key), value);
    }

    // Even an empty answer must give all twelve keys, with empty values. The comparison is by
    // position, so a reordered or renamed key fails here.
    void extractionAlwaysGivesTwelveValuesInOrder()
    {
        const CardAnswer::Values values = CardAnswer::extract(QString());
        QStringList keys;
        for (const auto &v : values) {
            keys.append(v.first);
            QVERIFY(v.second.isEmpty());
        }
        QCOMPARE(keys, (QStringList{"Ofac ID", "Versicherer Name", "Client Name", "Client Vorname",
                                    "Client Geburtsdatum", "Client Strasse", "Client PLZ", "Client Ort",
                                    "Client Staat", "Client Vers.Nr", "Client Geschlecht", "Client AHV"}));
    }

    void bodyIsLatin1UpToZeroByte()
    {
        // The size must be passed: without it QByteArray itself would stop at the zero byte and
        // the text behind it would never reach textFromBody(). The 18 includes the literal's own
        // closing zero.
        QCOMPARE(CardAnswer::textFromBody(QByteArray("Z\xfcrich\0statut=\"0\"", 18)), QString::fromUtf8("Zürich"));
    }

    // An answer declared UTF-8, by its content type or its XML declaration, is read as UTF-8;
    // any other declaration and none leave every byte one Latin-1 character.
    void bodyInItsDeclaredEncoding_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("text");
        // The same text in both encodings: ü is the two bytes C3 BC here and the single byte FC in
        // latin1.
        const QByteArray utf8 = QString::fromUtf8("<city>Zürich</city>").toUtf8();
        const QByteArray latin1 = QString::fromUtf8("<city>Zürich</city>").toLatin1();
        const QString zurich = QString::fromUtf8("<city>Zürich</city>");
        QTest::newRow("charset header") << utf8 << "text/xml; charset=UTF-8" << zurich;
        QTest::newRow("charset header quoted") << utf8 << "text/xml;charset=\"utf-8\"" << zurich;
        const QByteArray declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        QTest::newRow("xml declaration") << declared + utf8 << "text/xml"
                                         << QString::fromLatin1(declared) + zurich;
        const QByteArray isoDeclared = "<?xml version='1.0' encoding='ISO-8859-1'?>";
        QTest::newRow("latin-1 declared") << isoDeclared + latin1 << "text/xml"
                                          << QString::fromLatin1(isoDeclared) + zurich;
        // The declaration says ISO-8859-1 but the bytes are UTF-8: the charset of the content type
        // has to win, or ü would come out as two characters.
        QTest::newRow("header before declaration") << isoDeclared + utf8 << "text/xml; charset=utf-8"
                                                   << QString::fromLatin1(isoDeclared) + zurich;
        QTest::newRow("nothing declared") << latin1 << "" << zurich;
        // With no encoding named, both this row and the one before must read ü correctly, from C3
        // BC as well as from a lone FC, which is not valid UTF-8.
        QTest::newRow("nothing declared, UTF-8") << utf8 << "text/xml" << zurich;
        const QByteArray bare = "<?xml version=\"1.0\"?>";
        QTest::newRow("declaration without encoding, UTF-8")
            << QByteArray(bare + utf8) << "text/xml" << QString(QString::fromLatin1(bare) + zurich);
        // In windows-1252 the bytes 8A and 9C are Š and œ; read as Latin-1 they would be control
        // characters.
        QTest::newRow("windows-1252 declared")
            << QByteArray("<name>\x8aimek \x9cuvre</name>") << "text/xml; charset=windows-1252"
            << QString::fromUtf8("<name>Šimek œuvre</name>");
        const QByteArray mark("\xef\xbb\xbf");
        QTest::newRow("byte-order mark only") << QByteArray(mark + utf8) << "" << zurich;
        // The byte-order mark outranks the ISO-8859-1 declaration, and it must not appear in the
        // decoded text.
        QTest::newRow("byte-order mark before declaration")
            << QByteArray(mark + isoDeclared + utf8) << "" << QString(QString::fromLatin1(isoDeclared) + zurich);
    }
    void bodyInItsDeclaredEncoding()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        QFETCH(QString, text);
        QCOMPARE(CardAnswer::textFromBody(body, contentType), text);
    }

    void outputBytes()
    {
        // A data line is key, TAB, blank, quoted value, then a blank before each of two CRLF.
        // Readers of the output depend on these exact bytes.
        QCOMPARE(encodeStandardOutputLine(DebugLine::data(QStringLiteral("Client Geschlecht"),
                                                           QString::fromUtf8("männlich")).text()),
                 QByteArray("Client Geschlecht\t \"m\xc3\xa4nnlich\" \r\n \r\n"));
        // A double quote inside a value is not escaped; every letter of a name is kept in UTF-8.
        QCOMPARE(encodeStandardOutputLine(DebugLine()
                                              .plain(QStringLiteral("a"))
                                              .quoted(QString::fromUtf8("x\"€Ω Dvořák Łukasz"))
                                              .text()),
                 QByteArray("a \"x\"\xe2\x82\xac\xce\xa9 Dvo\xc5\x99\xc3\xa1k \xc5\x81ukasz\" \r\n"));
        // The mark is the UTF-8 byte-order mark, EF BB BF.
        QCOMPARE(standardOutputMark(), QByteArray("\xef\xbb\xbf"));
    }

    void proxySetting_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("default") << "localhost:5016" << "localhost" << 5016;
        QTest::newRow("address and port") << " 127.0.0.1:4711 " << "127.0.0.1" << 4711;
        // The brackets keep the colons of the address apart from the one before the port, and are
        // not part of the host.
        QTest::newRow("ipv6") << "[::1]:4711" << "::1" << 4711;
        QTest::newRow("no port") << "hin-client" << "hin-client" << 5016;
        // 99999 is above 65535, the highest port, so the default 5016 is used while the host is
        // kept.
        QTest::newRow("bad port") << "hin-client:99999" << "hin-client" << 5016;
    }

    void proxySetting()
    {
        QFETCH(QString, proxy);
        QFETCH(QString, host);
        QFETCH(int, port);
        const CardEndpoints e = CardEndpoints::withProxy(proxy, QStringLiteral("card.test"));
        QCOMPARE(e.proxyHost, host);
        QCOMPARE(int(e.proxyPort), port);
    }
};

VESK_TEST(CardLogicTest)
#include "tst_cardlogic.moc"
