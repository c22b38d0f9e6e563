// The PostFinance statement and advice readers and the HTML statement pages.
#include "financeimport.h"
#include "htmlstatement.h"
#include "postfinancexml.h"

#include "hostilexml.h"
#include "testregistry.h"

#include <QtTest>

namespace {

// Wraps the groups in one KONAUS root and a single SG2. The root must declare the PF prefix,
// because the groups carry PF:D_4754 and an undeclared prefix is an XML namespace error. Since the
// groups written here contain no SG2 themselves, "</SG2>" occurs once, which partlyParsedStatement
// uses to damage the end of the document.
QByteArray statementXml(const QByteArray &groups)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<KONAUS xmlns:PF=\"urn:pf\"><SG2>"
           + groups + "</SG2></KONAUS>\n";
}

// Builds one booking group in the order amount, date, identifier, texts. The arguments go in
// unescaped, so a caller has to pass text that is already valid XML content.
QByteArray statementGroup(const QByteArray &amount, const QByteArray &date,
                          const QByteArrayList &texts, bool credit, const QByteArray &id)
{
    QByteArray g = "<SG6><MOA><C516><D_5025";
    // The code decides the column: with 210 the amount is expected in the credit cell, with 211 in
    // Lastschrift, as the two groups in statementRows show.
    g += credit ? " Value=\"210\"/>" : " Value=\"211\"/>";
    g += "<D_5004>" + amount + "</D_5004></C516></MOA>";
    g += "<DTM><D_2380>" + date + "</D_2380></DTM><RFF><PF:D_4754>" + id
         + "</PF:D_4754></RFF><FTX>";
    // Each text becomes its own D_4440. The reader ends every such line with a newline, so
    // {"GUTSCHRIFT", "Kasse AG"} is expected back as "GUTSCHRIFT\nKasse AG\n".
    for (const QByteArray &t : texts)
        g += "<D_4440>" + t + "</D_4440>";
    g += "</FTX></SG6>";
    return g;
}

// Drives the handler directly instead of going through postFinanceXmlRows. Rows are returned even
// when parsing fails, so a caller who cares about that must pass complete.
Bookkeeping::Rows parseStatement(const QByteArray &xml, bool *complete = nullptr)
{
    PXmlAuszugHandler handler;
    // The name given here comes back as the last cell of each statement row.
    handler.setFileName(QStringLiteral("k1.xml"));
    const PXmlParseResult r = parseXml(xml, handler);
    if (complete)
        *complete = r.ok;
    return handler.takeRows();
}

// The parse result is dropped, so a malformed advice document would show only in the rows that
// come back.
Bookkeeping::Rows parseAdvice(const QByteArray &xml)
{
    PXmlAvisHandler handler;
    parseXml(xml, handler);
    return handler.takeRows();
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in _data is no test: it fills
// the table for the slot of the same name, which then runs once per table row and picks up its
// values with QFETCH. The slots share no state, so each builds its own document.
class TestPostFinanceReaders : public QObject
{
    Q_OBJECT

private slots:
    void statementRows()
    {
        const Bookkeeping::Rows rows = parseStatement(statementXml(
            statementGroup("120.50", "20240105", {"GUTSCHRIFT", "Kasse AG"}, true, "A1.B2")
            + statementGroup("80.00", "20240106", {"LASTSCHRIFT"}, false, "X9")));
        // QCOMPARE leaves the slot on a mismatch, so this size check also protects the at() calls
        // below it from reading past the end.
        QCOMPARE(rows.size(), 2);
        // A statement row has 13 cells. The date 20240105 is turned into 05.01.2024, and the file
        // name stands in the last cell.
        QCOMPARE(rows.at(0), (QStringList{"05.01.2024", "GUTSCHRIFT\nKasse AG\n", "", "120.50", "",
                                          "", "A1.B2", "", "", "Auszug", "", "", "k1.xml"}));
        QCOMPARE(rows.at(1).at(Bookkeeping::Gutschrift), QString());
        QCOMPARE(rows.at(1).at(Bookkeeping::Lastschrift), QString("80.00"));
        QCOMPARE(rows.at(1).at(Bookkeeping::Identifier), QString("X9"));
    }

    // Each booking group stands by itself: the text lines count wherever they stand in the group,
    // and a group that gives no row passes nothing (credit flag, amount, date) on to the next one
    // and is named.
    void statementGroupsStandAlone()
    {
        // Text and identifier come before the amount and the date, the reverse of what
        // statementGroup writes.
        const QByteArray textFirst
            = "<SG6><FTX><D_4440>GUTSCHRIFT Muster</D_4440></FTX><RFF><PF:D_4754>ID.1</PF:D_4754>"
              "</RFF><MOA><C516><D_5025 Value=\"210\"/><D_5004>500.00</D_5004></C516></MOA>"
              "<DTM><D_2380>20240105</D_2380></DTM></SG6>";
        // Has a credit flag, an amount and a date but no text line, and is therefore expected to
        // give no row.
        const QByteArray noText
            = "<SG6><MOA><C516><D_5025 Value=\"210\"/><D_5004>75.00</D_5004></C516></MOA>"
              "<DTM><D_2380>20240106</D_2380></DTM></SG6>";
        // A debit placed right after the skipped credit group: if the flag 210 were carried over,
        // 80.00 would land in Gutschrift instead of Lastschrift.
        const QByteArray debit = statementGroup("80.00", "20240107", {"LASTSCHRIFT"}, false, "X2");
        const Bookkeeping::XmlRowsResult r = Bookkeeping::postFinanceXmlRows(
            statementXml(textFirst + noText + debit), Bookkeeping::PostFinanceKind::Statement);
        QVERIFY(r.complete);
        QCOMPARE(r.rows.size(), 2);
        // The last cell is empty here because no file name was passed to postFinanceXmlRows.
        QCOMPARE(r.rows.at(0), (QStringList{"05.01.2024", "GUTSCHRIFT Muster\n", "", "500.00", "",
                                            "", "ID.1", "", "", "Auszug", "", "", ""}));
        QCOMPARE(r.rows.at(1).at(Bookkeeping::Gutschrift), QString());
        QCOMPARE(r.rows.at(1).at(Bookkeeping::Lastschrift), QString("80.00"));
        QCOMPARE(r.rows.at(1).at(Bookkeeping::Datum), QString("07.01.2024"));
        // The number is the group's position in the document, counted from 1 and including groups
        // that gave rows. The date is shown as it stands in the XML, not as dd.mm.yyyy.
        QCOMPARE(r.skipped, QStringList{"Buchung 2: Betrag 75.00, Datum 20240106"});

        // The group without a row names the file in the import's note.
        QTemporaryDir dir;
        // The XML goes into a subfolder while importFolder is given its parent.
        QDir().mkpath(dir.filePath("konaus"));
        QFile f(dir.filePath("konaus/k.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(statementXml(textFirst + noText + debit));
        // Closing flushes the buffered bytes, so the import below reads the whole document.
        f.close();
        Bookkeeping::ImportReport report;
        // Three groups are in the file and two become rows; the third shows up only as the single
        // note.
        QCOMPARE(Bookkeeping::importFolder(dir.path(), {}, {}, &report).size(), 2);
        QCOMPARE(report.notes.size(), 1);
        QVERIFY(report.notes.first().contains("k.xml gaben diese Buchungen keine Zeile"));
        QVERIFY(report.notes.first().contains("Betrag 75.00"));
    }

    void partlyParsedStatement()
    {
        // Starts as true so that the check below passes only if the parse really reported a
        // failure.
        bool complete = true;
        QByteArray xml = statementXml(statementGroup("1.00", "20240101", {"A"}, true, "I1"));
        // Opens an SG6 and a D_5004 that are never closed, so "</SG2>" no longer matches the
        // innermost open element and the parser stops there. The first group is already finished
        // by then, which is why its row survives.
        xml.replace("</SG2>", "<SG6><D_5004>2</SG2>");
        const Bookkeeping::Rows rows = parseStatement(xml, &complete);
        QCOMPARE(rows.size(), 1);
        QVERIFY(!complete);

        QTemporaryDir dir;
        const QString path = dir.filePath("broken.xml");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
        f.close();
        // The same document read from disk: the row before the damage is kept together with the
        // error, so callers have to look at complete and not just at whether rows came back.
        const Bookkeeping::XmlRowsResult r = Bookkeeping::readPostFinanceXml(
            path, Bookkeeping::PostFinanceKind::Statement, "broken.xml");
        QVERIFY(!r.complete);
        QVERIFY(r.error.startsWith("XML-Fehler in Zeile"));
        QCOMPARE(r.rows.size(), 1);
    }

    // Documents beyond the limits of outside XML are refused before a row is read.
    void hostileDocuments_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("billion laughs") << HostileXml::billionLaughs("KONAUS", "KONAUS");
        QTest::newRow("deeply nested") << HostileXml::deeplyNested("KONAUS", "KONAUS", 5000);
        QTest::newRow("attribute lists")
            << HostileXml::attributeLists("KONAUS", "KONAUS", 20000, 0, 200000);
    }
    // Unlike a document that breaks off halfway, which keeps its finished rows, these must yield
    // no row at all along with an error text.
    void hostileDocuments()
    {
        QFETCH(QByteArray, document);
        const Bookkeeping::XmlRowsResult r
            = Bookkeeping::postFinanceXmlRows(document, Bookkeeping::PostFinanceKind::Statement);
        QVERIFY(!r.complete);
        QVERIFY(r.rows.isEmpty());
        QVERIFY(!r.error.isEmpty());
    }

    void adviceRows()
    {
        // Four SG6 groups give three rows, as the one without an amount gives none. The SG4
        // between them supplies the identifier SA-77 for the groups after it. The name lines and
        // "ohne Betrag" must not reach a row, because each stands before an amount whose text
        // empties the collected lines.
        const QByteArray xml
            = "<?xml version=\"1.0\"?><AVIS>"
              "<SG6><D_5004>10.00</D_5004></SG6>" // before any date: two dots
              "<SG4><RFF><D_1154 Desc=\"Sammelauftrag Nr\">SA-77</D_1154></RFF></SG4>"
              "<SG6><DTM><D_2380>20240201</D_2380></DTM><NAD><D_3124>Hans Muster</D_3124>"
              "<C080><D_3036>ignored</D_3036></C080><D_3164>Bern</D_3164><D_3251>3000</D_3251></"
              "NAD>"
              "<MOA><D_5004>25.40</D_5004></MOA><FTX><D_4440>Miete</D_4440></FTX></SG6>"
              "<SG6><FTX><D_4440>ohne Betrag</D_4440></FTX></SG6>"
              "<SG6><MOA><D_5004>5.00</D_5004></MOA></SG6>"
              "</AVIS>";
        const Bookkeeping::Rows rows = parseAdvice(xml);
        QCOMPARE(rows.size(), 3);
        // Advice rows have ten cells, and the amount goes into the third with " -" appended. Date
        // and identifier are still unset for this group.
        QCOMPARE(rows.at(0), (QStringList{"..", "", "10.00 -", "", "", "", "", "", "", "Avis"}));
        QCOMPARE(rows.at(1), (QStringList{"01.02.2024", "Miete\n", "25.40 -", "", "", "", "SA-77",
                                          "", "", "Avis"}));
        // Date and identifier stay for the following groups; the amount's text ends the text lines.
        QCOMPARE(rows.at(2),
                 (QStringList{"01.02.2024", "", "5.00 -", "", "", "", "SA-77", "", "", "Avis"}));
    }

    void adviceNameLines()
    {
        const QByteArray xml
            = "<AVIS><SG6><NAD><D_3124>Hans</D_3124><D_3124>Weg 1</D_3124><C080><D_3036>x</D_3036>"
              "</C080><D_3251>3000</D_3251><D_3164>Bern</D_3164></NAD><D_5004>1.00</D_5004></SG6></"
              "AVIS>";
        // The amount's text empties the collected lines: only lines after the amount count.
        QCOMPARE(parseAdvice(xml).at(0).at(Bookkeeping::Text), QString());
        // With the amount first, the name lines remain. They are joined in document order, so 3000
        // comes before Bern, and the D_3036 inside C080 is left out.
        const QByteArray after
            = "<AVIS><SG6><D_5004>1.00</D_5004><NAD><D_3124>Hans</D_3124><C080><D_3036>x</D_3036>"
              "</C080><D_3251>3000</D_3251><D_3164>Bern</D_3164></NAD></SG6></AVIS>";
        QCOMPARE(parseAdvice(after).at(0).at(Bookkeeping::Text), QString("Hans\n3000\nBern\n"));
    }

    void htmlPage_data()
    {
        // The layout is stored as int and cast back to HtmlLayout in the test.
        QTest::addColumn<int>("layout");
        // "last" and "first" mean the position on the page. The reader returns the rows in reverse
        // page order, so "last" is compared with the first row returned.
        QTest::addColumn<QStringList>("last");
        QTest::addColumn<QStringList>("first");
        // In this layout the balance cell is not taken over, and the file name is added as a 13th
        // cell.
        QTest::newRow("date link")
            << int(Bookkeeping::HtmlLayout::DateLink)
            << QStringList{"03.01.2024", "Zahlung\nKasse", "", "1234.50", "",     "", "ID5", "",
                           "",           "Auszug",         "", "",        "p.htm"}
            << QStringList{"01.01.2024", "Gebühr", "",       "", "", "",     "",
                           "",           "",       "Auszug", "", "", "p.htm"};
        // Here the balance is kept in the sixth cell, with the apostrophe removed and a space
        // before the sign: 9'876.00+ becomes "9876.00 +". The row ends after 12 cells, without the
        // file name.
        QTest::newRow("separate link")
            << int(Bookkeeping::HtmlLayout::SeparateLink)
            << QStringList{"03.01.2024", "Zahlung\nKasse", "",    "1234.50",
                           "",           "9876.00 +",      "ID5", "",
                           "",           "Auszug",         "",    ""}
            << QStringList{"01.01.2024", "Gebühr", "", "",       "", "12.00 +",
                           "",           "",       "", "Auszug", "", ""};
    }
    void htmlPage()
    {
        QFETCH(int, layout);
        QFETCH(QStringList, last);
        QFETCH(QStringList, first);
        const bool dateLink = layout == int(Bookkeeping::HtmlLayout::DateLink);
        // Builds one table row of seven cells in either layout. They differ only at the start:
        // DateLink has a filler cell and then the date inside the link, SeparateLink has the link
        // cell and then a plain date cell.
        auto row = [&](const QString &date, const QString &text, const QString &credit,
                       const QString &debit, const QString &id) {
            // Without an identifier there is no link, only an "x". In the DateLink layout the cell
            // then reads "x01.01.2024", and the date must still be found in it.
            const QString link
                = id.isEmpty()
                      ? QStringLiteral("<td>x")
                      : QStringLiteral(
                            "<td><a href=\"JavaScript:getEinzel('a','b','c','d','%1','f')\">")
                            .arg(id);
            QString r = QStringLiteral("<tr>");
            if (dateLink)
                r += QStringLiteral("<td>0</td>") + link + date + QStringLiteral("</a></td>");
            else
                r += link + QStringLiteral("</td><td>") + date + QStringLiteral("</td>");
            r += QStringLiteral("<td>") + text + QStringLiteral("</td><td class=\"r\">") + credit
                 + QStringLiteral("</td><td class=\"r\">") + debit
                 + QStringLiteral("</td><td class=\"r\">9'876.00+</td>");
            r += QStringLiteral("<td>-</td></tr>\n");
            return r;
        };
        QString page = QStringLiteral("<html><table><tbody>\n");
        // Only this row gets another balance, so a balance taken from the wrong row would be
        // noticed in the SeparateLink case. Its "&nbsp;" cells are expected back as empty strings.
        page += row("01.01.2024", "Gebühr", "&nbsp;", "&nbsp;", QString())
                    .replace("9'876.00+", "12.00+");
        page += row("02.01.2024", "Lastschrift", "&nbsp;", "50.00", "ID4");
        // The <br/> must come back as a newline, and 1'234.50 as 1234.50.
        page += row("03.01.2024", "Zahlung<br/>Kasse", "1'234.50", "&nbsp;", "ID5");
        // A stray cell outside any row, which must not add a fourth row.
        if (!dateLink)
            page += QStringLiteral("<td>end</td>");
        page += QStringLiteral("</tbody></table></html>");
        const Bookkeeping::Rows rows = Bookkeeping::htmlStatementRows(
            page, Bookkeeping::HtmlLayout(layout), QStringLiteral("p.htm"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.first(), last);
        QCOMPARE(rows.last(), first);
        QCOMPARE(rows.at(1).at(Bookkeeping::Lastschrift), QString("50.00"));
    }

    // The identifier is the link's fifth argument by position, whatever the others hold: an
    // empty argument before it shifts nothing, and each line keeps its own.
    void htmlLinkArguments_data()
    {
        QTest::addColumn<QString>("link");
        // Listed as ID2, ID1 because the rows come back in reverse page order.
        QTest::addColumn<QStringList>("identifiers");
        QTest::newRow("all arguments given")
            << "getEinzel('2024','77','K1','4','%1','x')" << QStringList{"ID2", "ID1"};
        QTest::newRow("an empty argument before the identifier")
            << "getEinzel('2024','','K1','4','%1','x')" << QStringList{"ID2", "ID1"};
        QTest::newRow("two empty arguments")
            << "getEinzel('','','K1','4','%1','')" << QStringList{"ID2", "ID1"};
        // The ID stands in the sixth argument here. The empty fifth one must stay empty instead of
        // being filled from its neighbour.
        QTest::newRow("an empty identifier")
            << "getEinzel('2024','77','K1','4','','%1')" << QStringList{"", ""};
    }
    void htmlLinkArguments()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, identifiers);
        QString page = QStringLiteral("<tbody>\n");
        // The inner arg() puts the ID into the link, and the outer one puts the finished link into
        // the table row.
        for (const QString &id : {QStringLiteral("ID1"), QStringLiteral("ID2")})
            page += QStringLiteral("<tr><td>0</td><td><a href=\"JavaScript:%1\">02.10.2024</a>"
                                   "</td><td>Zahlung</td><td class=\"r\">50.00</td>"
                                   "<td class=\"r\">&nbsp;</td><td>-</td><td>-</td></tr>\n")
                        .arg(link.arg(id));
        page += QStringLiteral("</tbody>");
        QStringList got;
        for (const Bookkeeping::Row &r :
             Bookkeeping::htmlStatementRows(page, Bookkeeping::HtmlLayout::DateLink, "p.htm"))
            got << r.at(Bookkeeping::Identifier);
        QCOMPARE(got, identifiers);
    }

    // Rows are taken by their own cells, not by counting from the end of the body: blanks
    // before "</tbody>" change nothing; a row of another shape, a date or an amount that is not
    // one refuse the whole page by its row.
    void htmlPagesOfAnotherShape_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("rows");
        // An empty problem means the page is accepted; otherwise no rows are expected, not even
        // the good ones.
        QTest::addColumn<QString>("problem");
        // Seven cells in the DateLink shape. The four values are filled in by one arg() call, so a
        // "%" followed by a digit in one value would not be taken as a placeholder for the next.
        const auto row = [](const QString &date, const QString &text, const QString &credit,
                            const QString &debit) {
            return QStringLiteral("<tr><td>0</td><td><a>%1</a></td><td>%2</td><td class=\"r\">%3"
                                  "</td><td class=\"r\">%4</td><td>-</td><td>-</td></tr>\n")
                .arg(date, text, credit, debit);
        };
        const QString miete = row("05.01.2024", "Lastschrift Miete", "&nbsp;", "1'500.00");
        const QString zins = row("06.01.2024", "Zins", "12.00", "&nbsp;");
        // Expected rows are written as "date text credit/debit", last table row first; an amount
        // missing on one side leaves that side of the slash empty.
        QTest::newRow("blanks before the end")
            << "<tbody>\n" + miete + zins + "    </tbody>"
            << QStringList{"06.01.2024 Zins 12.00/", "05.01.2024 Lastschrift Miete /1500.00"}
            << QString();
        // Each amount is read from its own cell, whatever the other one holds.
        QTest::newRow("empty credit cell without nbsp")
            << "<tbody>\n" + row("07.01.2024", "Miete", "", "1'500.00")
                   + row("08.01.2024", "Zins", " 12.00 ", "  ") + "</tbody>"
            << QStringList{"08.01.2024 Zins 12.00/", "07.01.2024 Miete /1500.00"} << QString();
        // The odd row stands between two good ones, and neither of them may be returned. The row
        // number in the message counts from 1.
        QTest::newRow("a balance row of five cells")
            << "<tbody>\n" + miete
                   + "<tr><td>Saldo</td><td>x</td><td>12'000.00</td><td>-</td><td>-</td></tr>\n"
                   + zins + "</tbody>"
            << QStringList() << "die 2. Zeile der Tabelle hat 5 statt 7 Zellen";
        QTest::newRow("no date")
            << "<tbody>\n" + miete + row("Saldo", "x", "1.00", "&nbsp;") + "</tbody>"
            << QStringList() << "die 2. Zeile der Tabelle hat kein Datum (\"Saldo\")";
        // The text has the form of a date but names no calendar day, so matching the pattern alone
        // would not be enough.
        QTest::newRow("an impossible date")
            << "<tbody>\n" + row("31.02.2024", "x", "1.00", "&nbsp;") + "</tbody>"
            << QStringList() << "die 1. Zeile der Tabelle hat kein Datum (\"31.02.2024\")";
        // The message quotes the cell's text without its tags.
        QTest::newRow("an amount that is no number")
            << "<tbody>\n" + row("05.01.2024", "x", "<b>CHF</b>", "&nbsp;") + "</tbody>"
            << QStringList()
            << "die 1. Zeile der Tabelle hat einen Betrag, der keine Zahl ist (\"CHF\")";
    }
    void htmlPagesOfAnotherShape()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, rows);
        QFETCH(QString, problem);
        // Stays empty for an accepted page. QString compares a null and an empty string as equal,
        // so it matches the QString() in the table.
        QString why;
        QStringList got;
        for (const Bookkeeping::Row &r : Bookkeeping::htmlStatementRows(
                 page, Bookkeeping::HtmlLayout::DateLink, "p.htm", &why))
            got << r.at(Bookkeeping::Datum) + " " + r.at(Bookkeeping::Text) + " "
                       + r.at(Bookkeeping::Gutschrift) + "/" + r.at(Bookkeeping::Lastschrift);
        QCOMPARE(got, rows);
        QCOMPARE(why, problem);
    }

    // Without a tbody there is nothing to read rows from, and the result is an empty list. The
    // file name and the problem text are optional arguments and are left out here.
    void htmlPageWithoutBody()
    {
        QVERIFY(Bookkeeping::htmlStatementRows(QStringLiteral("<table><tr><td>1</td></tr></table>"),
                                               Bookkeeping::HtmlLayout::DateLink)
                    .isEmpty());
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a source file; its
// name has to follow that of this file.
VESK_TEST(TestPostFinanceReaders)
#include "tst_postfinancereaders.moc"
