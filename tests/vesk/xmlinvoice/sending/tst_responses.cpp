// Invoice responses: the reader, the window's grouping and menus, and the download through the
// MediData client's stand-in.
#include "pbutton.h"
#include "messagewindow.h"
#include "pdatatree.h"
#include "pinvoiceresponsewindow.h"
#include "pxmlresponsehandler.h"
#include "responsedownload.h"
#include "sendingfixtures.h"
#include "testregistry.h"
#include "../../forms/modalwatch.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

using namespace SendingFixtures;

namespace {

// Runs one response through the reader and returns the text block built from it. The bytes go to
// Resp_7.xml in a fresh temporary directory, because parseXmlFile reads from a path. Without an
// errorFile the handler gets the path of a file "none" that was not created there, so no error
// code has a text to look up.
QString blockOf(const QByteArray &xml, const QString &errorFile = QString())
{
    // The directory and the file in it are deleted when the function returns, so nothing but the
    // returned text outlives the call.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Resp_7.xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(xml);
    // Closing writes out the buffered bytes before parseXmlFile opens the same path.
    f.close();
    PXmlResponseHandler handler(errorFile.isNull() ? dir.filePath(QStringLiteral("none")) : errorFile);
    // The id and name are set before reset() and have to survive it: reader() expects "ID: 7,
    // Name: Resp_7" in the block.
    handler.setFileId(QStringLiteral("7"));
    handler.setFileName(QStringLiteral("Resp_7"));
    handler.reset();
    parseXmlFile(path, handler);
    return handler.text();
}

QString scenarioPath(const Folder &folder, const QByteArray &content)
{
    folder.temp.write(QStringLiteral("scenario.txt"), content);
    return folder.path() + QStringLiteral("scenario.txt");
}

} // namespace

// QtTest runs the private slots as test functions. A slot ending in _data fills the table for the
// slot of the same name, which then runs once per row and takes its values with QFETCH.
class TestResponses : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, also after a failed one, so a
    // scenario set by one test does not steer the client of the next.
    void cleanup() { qunsetenv("VESK_FAKE_MEDIPORT_SCENARIO"); }

    // Checks the block line by line: the heading lines, the outline with its indentation, and the
    // summary lines drawn from reply and status. A second, nearly empty response shows which parts
    // are left out when their data is missing.
    void reader()
    {
        QTemporaryDir dir;
        const QString codes = dir.filePath(QStringLiteral("codes.txt"));
        QFile f(codes);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The table has a heading line, then code and text separated by a tab. The byte E4 is ä in
        // Latin-1 and would not be valid UTF-8 here, so the "Nummerä" expected below also pins the
        // encoding the table is read in.
        f.write("Code\tText\n1234\tFalsche Nummer\xe4" "\n");
        f.close();
        // The response is built so that one run meets several cases: "accepted" stands once inside
        // the status and once outside it, one error code is in the table and one is not, and the
        // explanation has a line break.
        const QString block = blockOf(
            responseXml(QStringLiteral("4711"), QStringLiteral("3"), QStringLiteral("test"),
                        QStringLiteral("<invoice:reply><invoice:company><invoice:companyname>Kasse AG</invoice:companyname>"
                                       "<invoice:department>Leistungen</invoice:department>"
                                       "<invoice:postal><invoice:zip>3000</invoice:zip><invoice:city>Bern</invoice:city></invoice:postal>"
                                       "<invoice:telecom><invoice:phone>031 000</invoice:phone></invoice:telecom>"
                                       "</invoice:company></invoice:reply>"
                                       "<invoice:status><invoice:annulment><invoice:accepted/></invoice:annulment>"
                                       "<invoice:rejected><invoice:error minor=\"1234\" mayor=\"9\"/></invoice:rejected></invoice:status>"
                                       "<invoice:explanation>Bitte\nkorrigieren</invoice:explanation><invoice:accepted/>")),
            codes);
        const QStringList lines = block.split(QLatin1Char('\n'));
        QCOMPARE(lines[0], QStringLiteral("Rechnung Nr. 4711\tDatum: 05.01.2010, Stempel: 1262646000, TEST"));
        // The expected time is converted to local time here instead of being written out, so this
        // comparison holds in whatever time zone the test runs.
        const QDateTime answered = QDateTime::fromSecsSinceEpoch(1262732400, Qt::UTC).toLocalTime();
        QCOMPARE(lines[1], QString(QStringLiteral("\tAntwort Nr. 3\tDatum: ") + answered.toString(QStringLiteral("dd.MM.yyyy, hh:mm"))
                                   + QStringLiteral(" Uhr, Stempel: 1262732400, Dateiname: Resp_7, TEST")));
        QCOMPARE(lines[2], QStringLiteral("\t\tXML Datei \tID: 7, Name: Resp_7"));
        QVERIFY(!block.contains(QLatin1String("\trole\t"))); // no attribute lines of the root
        // Indentation shows the depth in the outline. The status stands at 3 tabs, rejected at 4,
        // error at 5, and the attributes of error one deeper at 6.
        const auto tabs = [](int n) { return QString(n, QLatin1Char('\t')); };
        // An "accepted" below status and annulment gets an explaining text, as the meaning depends
        // on where the element stands and not on its name alone.
        QVERIFY(lines.contains(tabs(5) + QStringLiteral("accepted\tDie Annulierung wird akzeptiert.")));
        QVERIFY(lines.contains(tabs(6) + QStringLiteral("minor\t1234 ( bedeutet:  Falsche Nummerä )")));
        QVERIFY(lines.contains(tabs(6) + QStringLiteral("mayor\t9"))); // not in the table: nothing added
        QVERIFY(lines.contains(tabs(3) + QStringLiteral("accepted\t"))); // outside a status: no text
        // The reply has no contact element, so the line for the contact person falls back to a
        // fixed text instead of being dropped.
        QVERIFY(lines.contains(QStringLiteral("\t\tKontaktperson: \tkeine Angaben")));
        // The address parts are joined by commas, except that zip and city form one part, and the
        // phone number gets "Tel: " in front.
        QVERIFY(lines.contains(QStringLiteral("\t\tKorrespondenz: \tKasse AG, Leistungen, 3000 Bern, Tel: 031 000")));
        // The status holds both an accepted annulment and a rejection, and the summary opens with
        // the rejection. The line break in the explanation has become a space, so the summary
        // stays on one line.
        QVERIFY(lines.contains(QStringLiteral("\t\tInformation: \tRückweisung der Rechnung: Bitte korrigieren Weiteres siehe unter XML-Datei -> status.")));

        // With no status and the mode "production", neither the summary line nor the test mark may
        // appear.
        const QString plain = blockOf(responseXml(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("production"),
                                                  QStringLiteral("<invoice:x/>")));
        QVERIFY(!plain.contains(QLatin1String("Information:")));
        QVERIFY(!plain.contains(QLatin1String(", TEST")));
    }

    // The same response written with another namespace prefix, or in the default namespace, or
    // as a 4.40 response, is read alike: its ids, its status and its reply count by namespace, not
    // by the prefix the sender chose.
    void anyPrefixOfTheNamespaceReadsAlike_data()
    {
        // The prefix is given with its colon, because it replaces "invoice:" as a whole. An empty
        // one puts the elements in the default namespace.
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("requestNames");
        const QString v40 = QStringLiteral("http://www.xmlData.ch/xmlInvoice/XSD");
        const QString v440 = QStringLiteral("http://www.forum-datenaustausch.ch/invoice");
        QTest::newRow("another prefix") << "r:" << v40 << false;
        QTest::newRow("default namespace") << "" << v40 << false;
        QTest::newRow("4.40, another prefix") << "gi:" << v440 << false;
        // 4.40 names the invoice it answers by the request's attributes.
        QTest::newRow("4.40, the request's attributes") << "invoice:" << v440 << true;
    }

    // The block of the response as the fixture writes it serves as the reference. The same
    // document is then rewritten as text with the row's prefix, namespace and attribute names, and
    // has to give the same block.
    void anyPrefixOfTheNamespaceReadsAlike()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, uri);
        QFETCH(bool, requestNames);
        const QByteArray written = responseXml(
            QStringLiteral("4711"), QStringLiteral("3"), QStringLiteral("test"),
            QStringLiteral("<invoice:reply><invoice:company><invoice:companyname>Kasse AG</invoice:companyname>"
                           "<invoice:postal><invoice:zip>3000</invoice:zip><invoice:city>Bern</invoice:city>"
                           "</invoice:postal></invoice:company></invoice:reply>"
                           "<invoice:status><invoice:rejected><invoice:error minor=\"1\"/></invoice:rejected>"
                           "</invoice:status><invoice:explanation>Bitte korrigieren</invoice:explanation>"));
        const QString expected = blockOf(written);
        // Makes sure the reference was really read: two empty blocks would also compare equal.
        QVERIFY(expected.startsWith(QStringLiteral("Rechnung Nr. 4711\t")));
        QString other = QString::fromUtf8(written);
        // Rewrites the namespace declaration to fit the row. chopped(1) drops the colon, so "r:"
        // gives xmlns:r="..." and an empty prefix gives xmlns="...".
        other.replace(QStringLiteral("xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\""),
                      (prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix.chopped(1))
                          + QStringLiteral("=\"") + uri + QLatin1Char('"'));
        // Renames the elements only. The attributes such as invoice_id have an underscore after
        // "invoice" and are not matched.
        other.replace(QStringLiteral("invoice:"), prefix);
        // Turns the three attributes that name the invoice into their request_ form, for example
        // invoice_id="4711" into request_id="4711".
        if (requestNames) {
            for (const char *name : {"_id=\"4711\"", "_date=", "_timestamp=\"1262646000\""})
                other.replace(QStringLiteral("invoice") + QLatin1String(name), QStringLiteral("request") + QLatin1String(name));
            // Guards the rewriting itself: if a replacement missed its attribute, the row would
            // test the old names and pass without proving anything.
            QVERIFY(other.contains(QStringLiteral("request_id=\"4711\"")) && !other.contains(QStringLiteral("invoice_")));
        }
        const QString block = blockOf(other.toUtf8());
        // The expected block needs the same renaming, but in the outline a name stands between two
        // tabs, so "\tinvoice_id\t" becomes "\trequest_id\t" and other text with "invoice" is left
        // alone.
        QString shown = expected;
        if (requestNames) {
            // The attributes are listed as the file names them.
            for (const char *name : {"_id\t", "_date\t", "_timestamp\t"})
                shown.replace(QStringLiteral("\tinvoice") + QLatin1String(name), QStringLiteral("\trequest") + QLatin1String(name));
        }
        QCOMPARE(block, shown);
        QVERIFY(block.contains(QStringLiteral("\t\tInformation: \tRückweisung der Rechnung: Bitte korrigieren")));
    }

    // A reply of many elements within every limit is read in moments: where a value belongs is
    // found by what was added to the reply's path, not by searching the whole path for every text
    // (150,000 elements took minutes). The marks are still found after a long path, also across
    // the boundary of two elements.
    void longReplyReadInMoments()
    {
        // Each element is 30 characters long, so the filler comes to 4.5 million characters. It is
        // built before the clock starts and does not count as reading time.
        QString filler;
        for (int i = 0; i < 150000; ++i)
            filler += QStringLiteral("<invoice:note>t</invoice:note>");
        QElapsedTimer clock;
        clock.start();
        // The filler stands after the company name and before the city and the family name, so
        // these two have to be placed when the path is already long. The city is also nested in a
        // department here, not directly in the company.
        const QString block = blockOf(responseXml(
            QStringLiteral("4711"), QStringLiteral("3"), QStringLiteral("test"),
            QStringLiteral("<invoice:reply><invoice:company><invoice:companyname>Kasse AG</invoice:companyname>")
                + filler
                + QStringLiteral("<invoice:department><invoice:postal><invoice:city>Bern</invoice:city>"
                                 "</invoice:postal></invoice:department>"
                                 "<invoice:contact><invoice:familyname>Muster</invoice:familyname>"
                                 "</invoice:contact></invoice:company></invoice:reply>"
                                 "<invoice:status><invoice:pending/></invoice:status>")));
        // The bound is generous, so a slow machine passes while a cost growing with the square of
        // the element count does not. The measured time includes writing the file.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        const QStringList lines = block.split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("\t\tKontaktperson: \tMuster")));
        // The department has no text of its own, only the postal element, so it adds no empty part
        // between the name and the city.
        QVERIFY(lines.contains(QStringLiteral("\t\tKorrespondenz: \tKasse AG, Bern")));
    }

    // A value in pieces (text and CDATA sections, text around a comment) is shown whole: the
    // pieces joined first, the white space at the ends dropped once.
    void valueInPiecesShownWhole_data()
    {
        // The rows cut the explanation up differently, but all have to come out as "Bitte
        // korrigieren Sie".
        QTest::addColumn<QString>("explanation");
        QTest::newRow("cdata") << QStringLiteral("Bitte <![CDATA[korrigieren]]> Sie");
        QTest::newRow("comment") << QStringLiteral("Bitte<!-- x --> korrigieren Sie");
        QTest::newRow("cdata with line ends")
            << QStringLiteral("\n Bitte<![CDATA[ korrigieren\n]]>Sie ");
    }
    // The company name, department and city come in pieces in every row, and the explanation
    // varies. Each value is checked in the summary lines, and two of them in the outline as well.
    void valueInPiecesShownWhole()
    {
        QFETCH(QString, explanation);
        const QString block = blockOf(responseXml(
            QStringLiteral("4711"), QStringLiteral("3"), QStringLiteral("test"),
            QStringLiteral(
                "<invoice:reply><invoice:company><invoice:companyname>Kasse <![CDATA[AG]]>"
                "</invoice:companyname><invoice:department>Leis<![CDATA[tungen]]></"
                "invoice:department>"
                "<invoice:postal><invoice:city>Bern<!-- k --> "
                "West</invoice:city></invoice:postal></invoice:company></invoice:reply>"
                "<invoice:status><invoice:rejected/></invoice:status><invoice:explanation>")
                + explanation + QStringLiteral("</invoice:explanation>")));
        const QStringList lines = block.split(QLatin1Char('\n'));
        // The space in "Kasse " stands at the end of its piece. Trimming each piece before joining
        // would give "KasseAG", while joining first keeps it. The comment inside the city splits
        // "Bern West" in the same way.
        QVERIFY2(
            lines.contains(QStringLiteral("\t\tKorrespondenz: \tKasse AG, Leistungen, Bern West")),
            qPrintable(block));
        QVERIFY(lines.contains(QString(5, QLatin1Char('\t'))
                               + QStringLiteral("companyname\tKasse AG")));
        // In the third row the pieces join to "\n Bitte korrigieren\nSie ". Dropping the white
        // space at the ends and turning the inner line end into a space gives the text expected
        // here.
        QVERIFY(lines.contains(QString(3, QLatin1Char('\t'))
                               + QStringLiteral("explanation\tBitte korrigieren Sie")));
        QVERIFY(lines.contains(
            QStringLiteral("\t\tInformation: \tRückweisung der Rechnung: Bitte korrigieren Sie "
                           "Weiteres siehe unter XML-Datei -> status.")));
    }

    // Responses are grouped by their whole invoice id and recipient: another practice's invoice
    // of the same number is a row of its own, marked, and never opens one of ours.
    void windowGroupsAndMenus()
    {
        // Follows one folder through the window: the rows built from four files, the menus,
        // opening an invoice, reading ids, deleting a row and the setting for the server download.
        // Later steps rely on the rows made by the earlier ones.
        Folder folder;
        // The recipient differs from the EAN_Sender written to vesk.ini below, which makes this
        // response one for somebody else.
        const QString other = QStringLiteral("<invoice:header><invoice:recipient ean_party=\"7601000000999\"/>"
                                             "</invoice:header><invoice:status><invoice:pending/></invoice:status>");
        QVERIFY(folder.temp.write(QStringLiteral("medidata/XMLresponses/received/r_a.xml"), responseXml(QStringLiteral("12"), QStringLiteral("3"))));
        QVERIFY(folder.temp.write(QStringLiteral("medidata/XMLresponses/received/r_b.xml"), responseXml(QStringLiteral("12"), QStringLiteral("11"))));
        QVERIFY(folder.temp.write(QStringLiteral("medidata/XMLresponses/received/r_e.xml"),
                                  responseXml(QStringLiteral("OtherPx_12"), QStringLiteral("5"), QStringLiteral("production"), other)));
        QVERIFY(folder.temp.write(QStringLiteral("medidata/XMLresponses/received/r_c.xml"),
                                  responseXml(QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("test"))));
        QVERIFY(folder.temp.write(QStringLiteral("vesk.ini"), "[XML-Dateien]\nAcknowledgeResponse=Ja\nEAN_Sender=7601000000001\n"));
        // The invoices the responses name, as the database archived them.
        for (int number : {9, 12})
            QVERIFY(folder.addInvoice(number, QStringLiteral("1.00"))
                    && folder.archiveAs(number, QStringLiteral("1262646000"), QStringLiteral("05.01.2010 00:00:00"),
                                        QStringLiteral("Muster"), QStringLiteral("19700101")));
        // The constructor already reads the folder: the rows are checked with no further call, so
        // files and settings have to be in place before this line.
        PInvoiceResponse_Window w(nullptr, folder.received());
        // Even without a database the delete-from-server download is offered with "Ja".
        QVERIFY(w.offersDeleteFromServer());
        // Invoice 12 stands above 9, so the numbers are ordered by value, highest first. Compared
        // as text, "9" would come before "12".
        QCOMPARE(topTexts(w.tree()), QStringList({"Rechnung Nr. OtherPx_12", "Rechnung Nr. 12", "Rechnung Nr. 9"}));
        QTreeWidgetItem *twelve = w.tree()->topLevelItem(1);
        QCOMPARE(twelve->childCount(), 2);
        // The replies of an invoice are also ordered by number, highest first: 11 above 3.
        QVERIFY(twelve->child(0)->text(0).startsWith(QStringLiteral("Antwort Nr. 11")));
        QVERIFY(twelve->child(1)->text(0).startsWith(QStringLiteral("Antwort Nr. 3")));
        QTreeWidgetItem *foreign = w.tree()->topLevelItem(0);
        QCOMPARE(foreign->childCount(), 1);

        // The menu belongs to the caller, so the scoped pointer deletes it, and each reset()
        // deletes the one before.
        QScopedPointer<QMenu> menu(w.buildPopup(twelve->child(0), 0));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Alle Kindpositionen öffnen"));
        menu.reset(w.buildPopup(twelve, 0));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Rechnung anzeigen"));

        QStringList shown;
        // The viewer is static and holds a reference to the local list, so it has to be taken out
        // again before the list goes out of scope.
        PInvoiceResponse_Window::setInvoiceViewer([&](const QString &n, const QString &mode) { shown << n << mode; });
        // showInvoice() takes no argument: it acts on the row the last popup was built for. Each
        // call therefore needs its own buildPopup() first.
        menu.reset(w.buildPopup(w.tree()->topLevelItem(2), 0));
        w.showInvoice();
        menu.reset(w.buildPopup(twelve, 0));
        w.showInvoice();
        {
            // The recorder collects the texts of message windows, so the refusal can be read as a
            // string. The block keeps it to this one step.
            MessageWindow::Recorder recorder;
            menu.reset(w.buildPopup(foreign, 0));
            w.showInvoice();
            QVERIFY2(recorder.texts().value(0).contains(QStringLiteral("anderen Empfänger")),
                     qPrintable(recorder.texts().join(QLatin1Char('|'))));
        }
        PInvoiceResponse_Window::setInvoiceViewer(nullptr);
        // Two openings with two entries each: the number, then the mode made of "solo" and the
        // number. The foreign row has added nothing.
        QCOMPARE(shown, QStringList({"9", "solo9", "12", "solo12"}));
        // Ids: the number, or the practice's prefix and the number.
        QCOMPARE(PInvoiceResponse_Window::ownInvoiceNumber(QStringLiteral("0012")), QStringLiteral("12"));
        // No prefix is set in vesk.ini at this point, so an id with one is not ours and gives an
        // empty string.
        QCOMPARE(PInvoiceResponse_Window::ownInvoiceNumber(QStringLiteral("OtherPx_12")), QString());
        // The setting "Dr. Ab" has to match the id prefix "DrAb", so the dot and the space do not
        // count. The new file takes effect at once, without building another window.
        QVERIFY(folder.temp.write(QStringLiteral("vesk.ini"), "[XML-Dateien]\nPrefix=Dr. Ab\n"));
        QCOMPARE(PInvoiceResponse_Window::ownInvoiceNumber(QStringLiteral("DrAb_12")), QStringLiteral("12"));
        QCOMPARE(PInvoiceResponse_Window::ownInvoiceNumber(QStringLiteral("OtherPx_12")), QString());
        // Each write replaces the whole vesk.ini, so this also removes the prefix again before the
        // window is used further.
        QVERIFY(folder.temp.write(QStringLiteral("vesk.ini"), "[XML-Dateien]\nAcknowledgeResponse=Ja\n"));

        // Removing a test invoice row finds its file under the name without ", TEST".
        w.tree()->topLevelItem(2)->setSelected(true);
        // Has to be set up before deleteXMLfile(), since the question box blocks that call until a
        // button is pressed.
        onNextModal<QMessageBox>([](QMessageBox *box) { box->buttons().first()->click(); });
        w.deleteXMLfile();
        // Both must follow: the file is gone from the folder and the row is gone from the tree.
        QVERIFY(!QFileInfo::exists(folder.received() + QStringLiteral("/r_c.xml")));
        QCOMPARE(topTexts(w.tree()), QStringList({"Rechnung Nr. OtherPx_12", "Rechnung Nr. 12"}));

        QVERIFY(folder.temp.write(QStringLiteral("vesk.ini"), "[XML-Dateien]\nAcknowledgeResponse=Nein\n"));
        // A second window is built for the changed setting, and this one no longer offers the
        // download that deletes from the server.
        PInvoiceResponse_Window without(nullptr, folder.received());
        QVERIFY(!without.offersDeleteFromServer());
    }

    // "Rechnung anzeigen" opens the invoice the responses name (number, date and time stamp),
    // never another given their number since: the invoice undone and its number taken by the
    // next invoice made, or none of that number, is refused by name.
    void showsOnlyTheInvoiceTheResponsesName_data()
    {
        // The state selects what the database holds under number 12, and told is a part of the
        // refusal expected for it.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("told"); // "" the invoice opens
        QTest::newRow("the invoice named") << "this" << "";
        QTest::newRow("another invoice of the number") << "other" << "aber eine andere Rechnung (vom 01.12.2026, Patient Muster)";
        QTest::newRow("undone") << "undone" << "rückgängig gemacht oder gelöscht";
    }
    // The response names invoice 12 with the time stamp 1262646000. Only the database side changes
    // from row to row, so the outcome depends on comparing the two.
    void showsOnlyTheInvoiceTheResponsesName()
    {
        QFETCH(QString, state);
        QFETCH(QString, told);
        Folder folder;
        QVERIFY(folder.temp.write(QStringLiteral("medidata/XMLresponses/received/r_a.xml"),
                                  responseXml(QStringLiteral("12"), QStringLiteral("3"))));
        QVERIFY(folder.temp.write(QStringLiteral("vesk.ini"), "[XML-Dateien]\nEAN_Sender=7601000000001\n"));
        // For "undone" the only invoice is number 13, so the search for 12 finds nothing.
        QVERIFY(folder.addInvoice(state == QLatin1String("undone") ? 13 : 12, QStringLiteral("1.00")));
        // "this" archives the invoice under the stamp the response carries. "other" archives the
        // same number under 1796112000, 1 December 2026, so number and patient alone would not
        // tell the two apart.
        if (state == QLatin1String("this"))
            QVERIFY(folder.archiveAs(12, QStringLiteral("1262646000"), QStringLiteral("05.01.2010 00:00:00"),
                                     QStringLiteral("Muster"), QStringLiteral("19700101")));
        else if (state == QLatin1String("other"))
            QVERIFY(folder.archiveAs(12, QStringLiteral("1796112000"), QStringLiteral("01.12.2026 08:00:00"),
                                     QStringLiteral("Muster"), QStringLiteral("19700101")));
        PInvoiceResponse_Window w(nullptr, folder.received());
        QCOMPARE(topTexts(w.tree()), QStringList{QStringLiteral("Rechnung Nr. 12")});
        QStringList shown;
        PInvoiceResponse_Window::setInvoiceViewer([&](const QString &n, const QString &) { shown << n; });
        MessageWindow::Recorder recorder;
        QScopedPointer<QMenu> menu(w.buildPopup(w.tree()->topLevelItem(0), 0));
        w.showInvoice();
        PInvoiceResponse_Window::setInvoiceViewer(nullptr);
        // The invoice was found: the viewer got the number and no message appeared.
        if (told.isEmpty()) {
            QCOMPARE(shown, QStringList{QStringLiteral("12")});
            QVERIFY(recorder.texts().isEmpty());
            return;
        }
        QVERIFY(shown.isEmpty());
        // A refusal is exactly one message, which gives the reason and also the name of the
        // response file, so the user can find it.
        QCOMPARE(recorder.texts().size(), 1);
        QVERIFY2(recorder.texts().first().contains(told) && recorder.texts().first().contains(QStringLiteral("r_a.xml")),
                 qPrintable(recorder.texts().first()));
    }

    // A file ending in ".XML" is a response like any other; an invoice id "1.2" is no invoice
    // number of ours and never opens invoice 12.
    void upperCaseEndingAndDottedId()
    {
        // No invoice is added to this folder. The refusal checked at the end must therefore come
        // from the id itself, not from a failed search.
        Folder folder;
        QVERIFY(folder.temp.write(QStringLiteral("medidata/XMLresponses/received/r_d.XML"),
                                  responseXml(QStringLiteral("8"), QStringLiteral("1"))));
        QVERIFY(folder.temp.write(QStringLiteral("medidata/XMLresponses/received/r_f.xml"),
                                  responseXml(QStringLiteral("1.2"), QStringLiteral("1"))));
        QVERIFY(folder.temp.write(QStringLiteral("vesk.ini"), "[XML-Dateien]\nEAN_Sender=7601000000001\n"));
        PInvoiceResponse_Window w(nullptr, folder.received());
        const QStringList texts = topTexts(w.tree());
        QVERIFY2(texts.contains(QStringLiteral("Rechnung Nr. 8")), qPrintable(texts.join('|')));
        // The row is looked up by its text, so the test does not depend on where an id that is no
        // number is sorted.
        const int dotted = texts.indexOf(QStringLiteral("Rechnung Nr. 1.2"));
        QVERIFY2(dotted >= 0, qPrintable(texts.join('|')));
        QStringList shown;
        PInvoiceResponse_Window::setInvoiceViewer([&](const QString &n, const QString &) { shown << n; });
        MessageWindow::Recorder recorder;
        QScopedPointer<QMenu> menu(w.buildPopup(w.tree()->topLevelItem(dotted), 0));
        w.showInvoice();
        PInvoiceResponse_Window::setInvoiceViewer(nullptr);
        // Dropping the dot would turn "1.2" into 12. Neither that nor any other number may reach
        // the viewer.
        QCOMPARE(shown, QStringList());
        QVERIFY2(recorder.texts().value(0).contains(QStringLiteral("keine dieser Praxis")),
                 qPrintable(recorder.texts().join(QLatin1Char('|'))));
    }

    // A response beyond the limits left in the folder (nested 60,000 deep, 17 MB, an outline of
    // gigabytes, hundreds of namespace declarations in scope): the window opens within moments,
    // lists the file as damaged after the responses with the reason and reads the others.
    void hostileResponseIsListedAsDamaged_data() { addHostileFileRows("response"); }
    // The damaged file's name sorts between those of two good ones, so reading has to go on after
    // it. The document and the expected reason come from the shared rows of addHostileFileRows.
    void hostileResponseIsListedAsDamaged()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        Folder folder;
        const QByteArray &deep = document;
        QVERIFY(folder.temp.write(QStringLiteral("medidata/XMLresponses/received/r_a.xml"),
                                  responseXml(QStringLiteral("A_12"), QStringLiteral("3"))));
        QVERIFY(
            folder.temp.write(QStringLiteral("medidata/XMLresponses/received/r_deep.xml"), deep));
        QVERIFY(folder.temp.write(QStringLiteral("medidata/XMLresponses/received/r_z.xml"),
                                  responseXml(QStringLiteral("9"), QStringLiteral("1"))));
        // The clock starts after the files are written, so it times only the building of the
        // window.
        QElapsedTimer clock;
        clock.start();
        PInvoiceResponse_Window w(nullptr, folder.received());
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // The damaged file comes last, although its name lies between r_a.xml and r_z.xml.
        QCOMPARE(topTexts(w.tree()),
                 QStringList({"Rechnung Nr. A_12", "Rechnung Nr. 9", "Beschädigte XML-Datei"}));
        // The row has the file name in its second column, and its first child has the reason
        // there.
        const QTreeWidgetItem *damaged = w.tree()->topLevelItem(2);
        QCOMPARE(damaged->text(1), QStringLiteral("r_deep.xml"));
        // Only the first 300 characters are printed on failure, which keeps the test output short
        // should the text be huge.
        QVERIFY2(damaged->child(0)->text(1).contains(refusal),
                 qPrintable(damaged->child(0)->text(1).left(300)));
    }

    // Feeds the parser records directly, without a client. The parser keeps the counter from call
    // to call, while each result holds only the messages of its own call.
    void counterAndMessages()
    {
        ResponseDownloadParser p;
        // The records may have spaces around them, and END closes a value. The counter is padded
        // to the width of the total: 12 files give "00/12", whereas 2 files give "2/2" in
        // downloadThroughTheClient().
        auto out = p.handle({QStringLiteral(" CONNECTION_SUCCESSFULL "), QStringLiteral(" GET_RESPONSES_COUNT : 12END")});
        QCOMPARE(p.lcdText(), QStringLiteral("00/12"));
        QCOMPARE(out.messages.last(), QStringLiteral("<b>12 Dateien werden heruntergeladen, bitte warten ...</b><br>"));
        // arg(n) fills both places, so for 3 the record is " RESPONSE_SAVED : 3ENDr3.xmlEND": the
        // number, then the file name, each closed by END.
        for (int n = 1; n <= 3; ++n)
            out = p.handle({QStringLiteral(" RESPONSE_SAVED : %1ENDr%1.xmlEND").arg(n)});
        QCOMPARE(p.lcdText(), QStringLiteral("03/12"));
        QCOMPARE(out.messages, QStringList{QStringLiteral("Die 3. Datei <font color=#00A000>r3.xml</font> wird heruntergeladen<br>")});
        out = p.handle({QStringLiteral(" ALL_RESPONSES_DOWNLOADED ")});
        QVERIFY(out.messages.isEmpty()); // 3 of 12
        for (int n = 4; n <= 12; ++n)
            p.handle({QStringLiteral(" RESPONSE_SAVED : %1ENDr%1.xmlEND").arg(n)});
        // With 12 of 12 files saved the same record now brings the final message, so completion is
        // judged by the counter and not by the record alone.
        out = p.handle({QStringLiteral(" ALL_RESPONSES_DOWNLOADED ")});
        QCOMPARE(out.messages, QStringList{QStringLiteral("<br><b>Alle Dateien wurden heruntergeladen.</b><br>")});

        ResponseDownloadParser q;
        // The success record in the same batch brings no message after the error. The line break
        // in the error text becomes a space, and a full stop is added.
        out = q.handle({QStringLiteral(" ERROR_NO_CONNECTION: Der Remotename konnte nicht\n aufgelöst werdenEND"),
                        QStringLiteral(" CONNECTION_SUCCESSFULL ")});
        QVERIFY(out.terminate);
        QCOMPARE(out.messages, QStringList{QStringLiteral(
            "<b>Fehler: die Verbindung zum MediData-Server konnte nicht hergestellt werden.</b> Der Remotename konnte nicht aufgelöst werden. "
            "Wahrscheinlich haben Sie keine Internetverbindung oder eine Firewall sperrt den Zugang.<br>")});
        // The text between ERROR and END is trimmed and closed with a full stop, then shown
        // between the notice of the closing and the advice to close the window.
        out = q.handle({QStringLiteral(" CONNECTION_CLOSED ERROR Zeitüberschreitung END")});
        QCOMPARE(out.messages, QStringList({"<b>Die Verbindung ist geschlossen.</b><br>", "Zeitüberschreitung.",
                                            "Schliessen Sie das Fenster.<br>"}));
        // After a count of 0 the saved record brings no message and does not raise the number
        // received.
        out = q.handle({QStringLiteral(" GET_RESPONSES_COUNT : 0END"), QStringLiteral(" RESPONSE_SAVED : 1ENDxEND")});
        QCOMPARE(out.messages, QStringList{QStringLiteral("<b>Keine Antwort-Dateien bei MediData gefunden.</b><br>")});
        QCOMPARE(q.received(), 0);
    }

    // File names and error texts from the client and the server are shown as written.
    void serverTextsShownAsWritten()
    {
        // Loads the messages as HTML and answers whether the text appears letter for letter. An
        // image or a link in any fragment means that part of the text was taken for markup.
        const auto shown = [](const QStringList &messages, const QString &text) {
            QTextDocument doc;
            doc.setHtml(messages.join(QString()));
            bool markup = false;
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
                for (auto f = b.begin(); !f.atEnd(); ++f)
                    markup = markup || f.fragment().charFormat().isImageFormat()
                             || f.fragment().charFormat().isAnchor();
            return !markup && doc.toPlainText().contains(text);
        };
        // The name contains tags and also a ready-made "&lt;". That has to show as these four
        // characters, so the ampersand needs escaping as well as the angle brackets.
        const QString name = QStringLiteral("<img src=x><a href=\"y\">r1</a>&lt;.xml");
        ResponseDownloadParser p;
        p.handle({QStringLiteral(" GET_RESPONSES_COUNT : 2END")});
        auto out
            = p.handle({QStringLiteral(" RESPONSE_SAVED : 1END") + name + QStringLiteral("END")});
        QVERIFY2(shown(out.messages, name), qPrintable(out.messages.join(QLatin1Char('|'))));

        const QString error = QStringLiteral("<a href=\"x\">Zeit</a> &lt;b&gt; <img src=x>!");
        // Error texts arrive by two routes, the closed connection and the failed one. Both are
        // checked, the second with a fresh parser.
        out = p.handle(
            {QStringLiteral(" CONNECTION_CLOSED ERROR ") + error + QStringLiteral(" END")});
        QVERIFY2(shown(out.messages, error), qPrintable(out.messages.join(QLatin1Char('|'))));
        ResponseDownloadParser q;
        out = q.handle({QStringLiteral(" ERROR_NO_CONNECTION: ") + error + QStringLiteral("END")});
        QVERIFY2(shown(out.messages, error), qPrintable(out.messages.join(QLatin1Char('|'))));
    }

    void downloadThroughTheClient()
    {
        Folder folder;
        folder.installClient();
        QVERIFY(folder.temp.write(QStringLiteral("vesk.ini"), "[XML-Dateien]\nEAN_Sender=2099988871120\nTimeOut=90\n"));
        const QString in = folder.path() + QStringLiteral("in");
        QDir().mkpath(in);
        folder.temp.write(QStringLiteral("in/resp_1.xml"), responseXml(QStringLiteral("4711"), QStringLiteral("1")));
        folder.temp.write(QStringLiteral("in/resp_2.xml"), responseXml(QStringLiteral("4711"), QStringLiteral("2")));
        // The count record reaches the window in two pieces.
        qputenv("VESK_FAKE_MEDIPORT_SCENARIO",
                scenarioPath(folder, "out  CONNECTION_SUCCESSFULL SEMICOLON GET_RESPONS\nsleep 300\n"
                                     "out ES_COUNT : 2ENDSEMICOLON\nsleep 200\nresponses " + in.toUtf8()
                                     + "\nout  CONNECTION_CLOSED SEMICOLON\n").toUtf8());
        PInvoiceResponse_Window w(nullptr, folder.received());
        // The folder for received files starts empty, so the rows found at the end can only come
        // from the download.
        QVERIFY(topTexts(w.tree()).isEmpty());
        w.downloadXmlResponseFiles_deleteFromServer();
        // The call returns while the client is still running. Until it ends, the progress window
        // must not be closed.
        QVERIFY(w.isDownloading());
        QVERIFY(w.progressWindow() && w.progressWindow()->isCloseForbidden());
        w.downloadXmlResponseFiles(); // a second press while running starts nothing
        // Keeps the event loop going while it waits, which the output and the end of the client
        // need in order to reach the window.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloading(), 15000);
        const QString view = w.messageView()->toPlainText();
        QVERIFY(view.contains(QStringLiteral("2 Dateien werden heruntergeladen")));
        QVERIFY(view.contains(QStringLiteral("Alle Dateien wurden heruntergeladen.")));
        QCOMPARE(w.downloadState().lcdText(), QStringLiteral("2/2"));
        // The end of the client releases the window, and the cancel button becomes the one that
        // closes it.
        QVERIFY(!w.progressWindow()->isCloseForbidden());
        QCOMPARE(w.progressBars()->cancelButton->text(), QStringLiteral("Schliessen"));
        // Responses grouped under their invoice after the reload.
        QCOMPARE(topTexts(w.tree()), QStringList{"Rechnung Nr. 4711"});
        QCOMPARE(w.tree()->topLevelItem(0)->childCount(), 2);

        const QString p = folder.path();
        const QStringList expected{p, p + "medidata/temp_R", p + "medidata/log_R/", p + "medidata/",
                                   "https://mediport1.medidata.ch/", "https://mediport2.medidata.ch/", "90",
                                   "getInvoiceResponses", "2099988871120",
                                   "http://www.xmlData.ch/xmlInvoice/XSD MDInvoiceResponse_400.xsd", "Ja"};
        QCOMPARE(QString::fromUtf8(folder.temp.read(QStringLiteral("medidata/log_R/fake_args.txt"))),
                 expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        const QString log = QString::fromUtf8(folder.temp.read(QStringLiteral("medidata/XMLresponses/vesk_getResponses.log")));
        // The log opens with a line holding the time down to milliseconds between two rows of
        // dashes.
        QVERIFY(QRegularExpression(QStringLiteral("^--------------\\d{4}-\\w{3}-\\d\\d-\\d\\d:\\d\\d:\\d\\d\\.\\d{3}--------------\n"))
                    .match(log).hasMatch());
        // The halves of the count record are looked up separately, since they reached the window
        // at different times and need not stand next to each other in the log.
        QVERIFY(log.contains(QStringLiteral("GET_RESPONS")));
        QVERIFY(log.contains(QStringLiteral("ES_COUNT : 2END")));
        QVERIFY(log.startsWith(QStringLiteral("--------------")));
        delete w.progressWindow();
    }

    // Takes one window through four bad endings: no program, no connection, a crash and a cancel.
    // Every time isDownloading() has to become false again, or the next download could not start.
    void clientFailures()
    {
        Folder folder;
        PInvoiceResponse_Window w(nullptr, folder.received());
        // No client program: the box, no progress window.
        QString title;
        // Registered before the call, because the box blocks downloadXmlResponseFiles() until its
        // button is pressed. On return the title is already filled.
        onNextModal<QMessageBox>([&title](QMessageBox *box) {
            title = box->windowTitle() + QLatin1Char('|') + box->text();
            box->buttons().first()->click();
        });
        w.downloadXmlResponseFiles();
        QCOMPARE(title, QStringLiteral("Vesk-MediPort-Programm:|Das Programm konnte nicht ausgeführt werden."));
        QVERIFY(!w.progressWindow());
        QVERIFY(!w.isDownloading());

        // No connection: the message, and a client that ignores the request to end is killed.
        folder.installClient();
        // The script ignores the request to end and would sleep for 30 seconds, longer than the 15
        // allowed below. Only killing the client lets the test pass.
        qputenv("VESK_FAKE_MEDIPORT_SCENARIO",
                scenarioPath(folder, "ignore-term\nout  ERROR_NO_CONNECTION: offline END SEMICOLON\nsleep 30000\n").toUtf8());
        QElapsedTimer clock;
        clock.start();
        w.downloadXmlResponseFiles();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloading(), 15000);
        // The client must get its time to end by itself before it is killed. The 200 ms are slack
        // for the timers.
        QVERIFY(clock.elapsed() >= PInvoiceResponse_Window::kKillDelayMs - 200);
        QVERIFY(w.messageView()->toPlainText().contains(QStringLiteral("konnte nicht hergestellt werden. offline.")));
        // The old progress window is removed before the next download, so the later checks read
        // the new one's messages.
        delete w.progressWindow();

        // A crash ends the download like any end; cancel kills the client.
        qputenv("VESK_FAKE_MEDIPORT_SCENARIO", scenarioPath(folder, "out  CONNECTION_SUCCESSFULL SEMICOLON\ncrash\n").toUtf8());
        w.downloadXmlResponseFiles();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloading(), 15000);
        // What the client wrote before the crash is still shown.
        QVERIFY(w.messageView()->toPlainText().contains(QStringLiteral("Die Verbindung ist erfolgreich.")));
        delete w.progressWindow();
        qputenv("VESK_FAKE_MEDIPORT_SCENARIO", scenarioPath(folder, "sleep 30000\n").toUtf8());
        w.downloadXmlResponseFiles();
        QVERIFY(w.isDownloading());
        // Again the script sleeps for 30 seconds, so ending within 5 can only be the work of the
        // cancel button.
        w.progressBars()->cancelButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloading(), 5000);
        delete w.progressWindow();
    }
};

// Enters the class in the test registry. The moc output is included below because a class with
// Q_OBJECT is defined in this source file and not in a header.
VESK_TEST(TestResponses)
#include "tst_responses.moc"
