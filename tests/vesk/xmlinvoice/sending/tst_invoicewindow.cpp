// Reading invoice files and the window of XML invoices: summaries, order, buttons, context menus,
// refresh, delete, archive, folders and TrustX.
#include "filesizelimit.h"
#include "fakedesktop.h"
#include "messagewindow.h"
#include "openfailure.h"
#include "pbutton.h"
#include "pdatatree.h"
#include "pinvoicewindow.h"
#include "pxmlrequesthandler.h"
#include "sendingfixtures.h"
#include "testregistry.h"
#include "../../forms/modalwatch.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace SendingFixtures;

namespace {

// The reminder element is present whatever the file is called, so tests can let the file name
// alone decide between invoice and reminder. extra is inserted as raw markup after it. The
// document is far from complete, and the window shows it without the tick of a valid file.
QByteArray smallInvoice(const QString &id, const QString &role = QStringLiteral("production"),
                        const QString &extra = QString())
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<invoice:request xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" role=\"")
            + role + QStringLiteral("\"><invoice:invoice invoice_id=\"") + id
            + QStringLiteral("\" invoice_date=\"2010-01-05T00:00:00\" invoice_timestamp=\"1262646000\"/>")
            + QStringLiteral("<invoice:reminder reminder_id=\"R2_") + id
            + QStringLiteral("\" reminder_date=\"2010-03-09T10:00:00\" reminder_timestamp=\"99\"/>") + extra
            + QStringLiteral("</invoice:request>"))
        .toUtf8();
}

// Entries of a submenu follow their parent with two leading blanks, so one flat list shows the
// nesting as well. Separators are dropped; deeper submenus are not followed.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text();
        if (a->menu())
            for (QAction *s : a->menu()->actions())
                if (!s->isSeparator())
                    texts << QStringLiteral("  ") + s->text();
    }
    return texts;
}

// Must be called before the action that opens the box, since a modal box does not return until it
// is answered. The button is captured by value because the handler runs after this function has
// ended; the variable behind text must still exist then.
void answerBox(const QString &button, QString *text = nullptr)
{
    onNextModal<QMessageBox>([button, text](QMessageBox *box) {
        // The text is read before the click, as the click ends the box.
        if (text)
            *text = box->text();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == button)
                b->click();
    });
}

} // namespace

// Each slot is a test of its own; a slot ending in _data supplies the rows for the one named
// before it. Where a window is needed, the Folder is declared first: the window reads the folder
// while it is constructed, and as the later local it is destroyed before the folder. The fake
// desktop is shared by the tests and set up anew around each.
class TestInvoiceWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so recorded calls of an
    // earlier test cannot satisfy a later check.
    void init() { Platform::Desktop::setInstance(&m_desktop); m_desktop.calls.clear(); }
    void cleanup() { Platform::Desktop::setInstance(nullptr); }

    // The document is nearly the same in all rows: the base name decides between invoice,
    // reminder, copy and annulment, and the role adds TEST. level is the digit expected behind the
    // invoice number in the sort key.
    void summaries_data()
    {
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("column0");
        QTest::addColumn<QString>("column1");
        QTest::addColumn<QString>("level");
        QTest::newRow("invoice") << "Invoice_Orig_00004711" << "production" << "Rechnung Nr. 4711"
                                 << "Datum: 05.01.2010, Stempel: 1262646000" << "0";
        // Date and stamp now come from the reminder element, not from the invoice. The level 2
        // turns the key 4711 into 47112, which puts the reminder above its invoice.
        QTest::newRow("second reminder") << "Reminder2_Orig_00004711" << "production" << "Rechnung Nr. 4711 2. Mahnung"
                                         << "Datum: 09.03.2010, Stempel: 99, Nr: R2_4711, 2. Mahnung" << "2";
        // The key stays 47110, so this file sorts like the plain invoice although its text calls
        // it a reminder.
        QTest::newRow("lower case reminder: summary yes, level no")
            << "reminder2_Orig_00004711" << "production" << "Rechnung Nr. 4711 2. Mahnung"
            << "Datum: 09.03.2010, Stempel: 99, Nr: R2_4711, 2. Mahnung" << "0";
        // The name says both Reminder1 and anuller. The text drops the reminder and shows the
        // invoice's own date, yet the sort level stays 1.
        QTest::newRow("annulment wins") << "Reminder1_anuller_4711" << "production" << "Rechnung Nr. 4711 Annul."
                                        << "Datum: 05.01.2010, Stempel: 1262646000, annuliert" << "1";
        // The copy is marked in both columns, the test role in the second alone.
        QTest::newRow("copy of a test") << "Invoice_Copy_00004711" << "test" << "Rechnung Nr. 4711 Kopie"
                                        << "Datum: 05.01.2010, Stempel: 1262646000, Kopie, TEST" << "0";
    }

    // Checks a file's whole path from disk to list entry: the summary line, the line of the file,
    // the outline and the sort key.
    void summaries()
    {
        QFETCH(QString, baseName);
        QFETCH(QString, role);
        QFETCH(QString, column0);
        QFETCH(QString, column1);
        QFETCH(QString, level);
        QTemporaryDir dir;
        const QString path = dir.filePath(baseName + QStringLiteral(".xml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The extra element has a foreign prefix, and a tab and a line break in its text. Both
        // characters separate columns and rows in the block, so they must not survive as they are.
        f.write(smallInvoice(QStringLiteral("4711"), role, QStringLiteral("<other:x xmlns:other=\"urn:o\" a=\"1\">\ttext\nmore</other:x>")));
        f.close();
        PXmlRequestHandler handler;
        RequestListEntry entry;
        // The blanks around the path are on purpose: reading has to cope with them.
        QVERIFY(readRequestFile(QStringLiteral("  ") + path + QStringLiteral(" "), handler, entry));
        // A block is one text with a row per line and tabs between the columns; leading tabs give
        // the depth.
        const QStringList lines = entry.block().split(QLatin1Char('\n'));
        QCOMPARE(lines[0], QString(column0 + QLatin1Char('\t') + column1));
        // The id of the file row is the part after the last underscore with its zeros kept,
        // 00004711 for Invoice_Orig_00004711, while the first line shows the invoice_id from the
        // document.
        QCOMPARE(lines[1], QString(QStringLiteral("\tXML Datei \tID: ") + baseName.mid(baseName.lastIndexOf('_') + 1)
                                   + QStringLiteral(", Name: ") + baseName));
        // Root attributes stay; other prefixes are kept; character data lands on its own line,
        // before the attribute lines, with blanks for line breaks and tabs.
        QVERIFY(lines.contains(QStringLiteral("\t\txmlns:invoice\thttp://www.xmlData.ch/xmlInvoice/XSD")));
        QVERIFY(lines.contains(QStringLiteral("\t\tother:x\ttext more")));
        QVERIFY(lines.contains(QStringLiteral("\t\t\ta\t1")));
        QVERIFY(lines.contains(QStringLiteral("\t\t\txmlns:other\turn:o")));
        QCOMPARE(entry.key(), RequestListEntry::sortKey(QString(QStringLiteral("4711") + level)));
        // The handler and the entry are used a second time here; a missing file must be reported
        // as false even though both still hold the previous result.
        QVERIFY(!readRequestFile(dir.filePath(QStringLiteral("missing.xml")), handler, entry));
    }

    // Keys compare as numbers, not as text: as text, 9900 would come before 12300. The prefixed
    // PRAXIS_12302 is placed by its number too. The smaller-than of an entry is turned round, so a
    // plain std::sort puts the greatest first.
    void orderGreatestFirst()
    {
        QList<RequestListEntry> entries{RequestListEntry({QStringLiteral("9900"), QStringLiteral("a")}),
                                        RequestListEntry({QStringLiteral("12300"), QStringLiteral("b")}),
                                        RequestListEntry({QStringLiteral("PRAXIS_12302"), QStringLiteral("c")}),
                                        RequestListEntry({QStringLiteral("12301"), QStringLiteral("d")})};
        std::sort(entries.begin(), entries.end());
        QStringList blocks;
        for (const auto &e : entries)
            blocks << e.block();
        QCOMPARE(blocks, QStringList({"c", "d", "b", "a"}));
    }

    // The window reads a file straight into its outline; the outline, the fields of the summary
    // and the report on a damaged or refused document are those of the SAX reader.
    void directReadAsTheSaxReader_data()
    {
        // This call also defines the columns, so it has to come before the rows below.
        addHostileFileRows("request");
        // The refusal stays empty for these rows because the test compares the two readers with
        // each other and does not fetch that column.
        const auto row = [](const char *name, const QByteArray &document) {
            QTest::newRow(name) << document << QString();
        };
        row("sample invoice", invoiceXml(QStringLiteral("4711")));
        row("tiers garant sample", invoiceXml(QStringLiteral("4712"), Kind::TiersGarant));
        row("reminder and other prefixes", smallInvoice(QStringLiteral("4711"), QStringLiteral("test"),
            QStringLiteral("<other:x xmlns:other=\"urn:o\" a=\"1\">\ttext\nmore</other:x>")));
        // Puts the cases where two readers easily differ into one document: CRLF, a literal tab in
        // an attribute, which XML turns into a blank, next to &#9;, which stays a tab, text split
        // by CDATA and a comment, and the prefix xinvoice, which merely ends in invoice.
        row("text around children, CDATA, comments and blanks",
            "<?xml version=\"1.0\"?>\n<!-- before -->\n<invoice:request xmlns:invoice=\"urn:i\" "
            "xmlns=\"urn:d\" role=\" pro\tduction \">one <a> in </a> two<![CDATA[ <three> ]]><!-- c -->"
            "four\r\n<b x=\"&lt;&#9;y\"/>  \n <xinvoice:c xmlns:xinvoice=\"urn:x\" invoice:d=\"e\"/>"
            "<invoice:invoice invoice_id=\" 7 \" invoice_date=\"2026\"/></invoice:request>");
        // From here on the documents are not well-formed. Both readers must then agree on the
        // message and on the line and column of the error, not just on failing.
        row("damaged", "<invoice:request xmlns:invoice=\"urn:i\"><invoice:invoice invoice_id=\"8\">");
        row("not closed text", "<a>text");
        row("empty", "");
    }
    void directReadAsTheSaxReader()
    {
        QFETCH(QByteArray, document);
        PXmlRequestHandler direct, sax;
        // Both handlers get the same file id and name, so a difference in the result can come from
        // the reading alone. The name is that of a second reminder, which brings the reminder
        // fields into the comparison.
        for (PXmlRequestHandler *h : {&direct, &sax}) {
            h->setFileId(QStringLiteral("00004711"));
            h->setFileName(QStringLiteral("Reminder2_Orig_00004711"));
            h->reset();
        }
        const PXmlParseResult read = direct.readDocument(document);
        const PXmlParseResult parsed = parseXml(document, sax, true);
        QCOMPARE(read.ok, parsed.ok);
        QCOMPARE(read.message, parsed.message);
        QCOMPARE(read.line, parsed.line);
        QCOMPARE(read.column, parsed.column);
        QCOMPARE(direct.text(), sax.text());
        QCOMPARE(direct.invoiceId(), sax.invoiceId());
        QCOMPARE(direct.role(), sax.role());
        // Two empty texts would also be equal. The sample must therefore give more than 100 lines,
        // which proves that something was read.
        if (QByteArray(QTest::currentDataTag()) == "sample invoice")
            QVERIFY(direct.text().count(QLatin1Char('\n')) > 100);
    }

    // Builds the window in both forms. The first gets empty folder names and has to find the
    // created folder below the program folder by itself; the second is given its folders. The
    // empty text at the end of each row is a button without a caption.
    void buttonRows()
    {
        Folder folder;
        PInvoice_Window medidata(nullptr, false, QString(), QString());
        QStringList texts;
        for (PButton *b : medidata.firstRowButtons())
            texts << b->text();
        QCOMPARE(texts, QStringList({"Rechnungen als XML-Dateien für den Versand erstellen", " Alle versenden ",
                                     " Markierte versenden ", " Archiv", "XSD-Handbuch", "Aktualisieren", ""}));
        QVERIFY(medidata.trustXButtons().isEmpty());
        QCOMPARE(medidata.windowTitle(), QStringLiteral(" Rechnungen an MediData versenden"));
        QCOMPARE(medidata.createdFolder(), folder.created());

        PInvoice_Window trust(nullptr, true, folder.created(), folder.transmitted());
        texts.clear();
        for (PButton *b : trust.firstRowButtons())
            texts << b->text();
        QCOMPARE(texts, QStringList({"Rechnungen als XML-Dateien für den Versand erstellen", " Alle versenden ",
                                     "XSD-Handbuch", "TrustX-Handbuch", "Aktualisieren", ""}));
        // The second form has a further row of six buttons; the first form must have none of them.
        QCOMPARE(trust.trustXButtons().size(), 6);
    }

    // One folder holds the cases that matter for the list: two invoices, a reminder sharing an
    // invoice's number, a damaged file and a sent file. The test then goes through order, ticks,
    // context menus and the signal for marked files on the same window, so later steps depend on
    // the selection left by earlier ones.
    void listsTicksAndMenus()
    {
        Folder folder;
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00000990.xml"), invoiceXml(QStringLiteral("990"))));
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00001230.xml"), invoiceXml(QStringLiteral("1230"))));
        QVERIFY(folder.writeCreated(QStringLiteral("broken.xml"), "<invoice:request><a>"));
        QVERIFY(folder.writeCreated(QStringLiteral("Reminder1_Orig_00000990.xml"), smallInvoice(QStringLiteral("990"))));
        // Sent files carry a further number after the invoice number. The list still says 777, as
        // the title comes from the document.
        QVERIFY(folder.writeTransmitted(QStringLiteral("Invoice_Orig_00000777_4711.xml"), invoiceXml(QStringLiteral("777"))));
        PInvoice_Window w(nullptr, false, QString(), QString());
        const QStringList left = topTexts(w.createdList());
        // Greatest id first, the reminder of 990 before its invoice; the broken file is listed
        // last.
        QCOMPARE(left, QStringList({"Rechnung Nr. 1230", "Rechnung Nr. 990 1. Mahnung",
                                    "Rechnung Nr. 990", "Beschädigte XML-Datei"}));
        QCOMPARE(topTexts(w.sentList()), QStringList{"Rechnung Nr. 777"});
        // Valid against the program folder's schema although its own location does not resolve.
        QCOMPARE(w.createdList()->topLevelItem(0)->data(2, Qt::UserRole).toBool(), true);
        // The tick is kept as a bool under Qt::UserRole in column 2. The reminder is readable but
        // incomplete, so it is listed without one.
        QCOMPARE(w.createdList()->topLevelItem(1)->data(2, Qt::UserRole).toBool(), false);

        QTreeWidgetItem *invoiceRow = w.createdList()->topLevelItem(0);
        // The caller owns the menu, hence the scoped pointer, whose reset deletes the previous
        // menu before the next is checked. The first argument tells the lists apart: false for the
        // created files, true for the sent ones.
        QScopedPointer<QMenu> menu(w.buildPopup(false, invoiceRow, 0));
        const QStringList general{"Alle Kindpositionen öffnen", "Alle Kindpositionen schliessen",
                                  "Spaltenbreite der Zelle optimieren"};
        // VESK_DEFAULT missing counts as on: no "TEST".
        QCOMPARE(actionTexts(menu.data()), QStringList({"Mahnung erstellen", "  Erste", "  Zweite", "  Dritte",
                                                        "Von Versandliste entfernen"}) + general);
        // The window and a first menu already exist when the setting is written, so the TEST entry
        // appears only if the setting is read again for the next menu.
        folder.temp.write(QStringLiteral("vesk.ini"), "[VESK_TYPE]\nVESK_DEFAULT=OFF\n");
        menu.reset(w.buildPopup(true, w.sentList()->topLevelItem(0), 0));
        QCOMPARE(actionTexts(menu.data()), QStringList({"Mahnung erstellen", "  Erste", "  Zweite", "  Dritte",
                                                        "  TEST", "Ins Archiv bewegen"}) + general);
        menu.reset(w.buildPopup(false, w.createdList()->topLevelItem(1), 0)); // a reminder
        QCOMPARE(actionTexts(menu.data()), QStringList{"Von Versandliste entfernen"} + general);
        // Rows below an invoice, like the empty area, offer just the general entries, since there
        // is no file to act on.
        menu.reset(w.buildPopup(false, invoiceRow->child(0), 0)); // the file row
        QCOMPARE(actionTexts(menu.data()), general);
        menu.reset(w.buildPopup(false, nullptr, -1)); // below the rows
        QCOMPARE(actionTexts(menu.data()), general);
        // These two calls have no check of their own; they have to get through a filled list
        // without trouble.
        w.openAllChildren();
        w.listviewColsAdjust();

        // Marked files: only invoice rows count; nothing marked gives an empty list.
        QSignalSpy spy(&w, &PInvoice_Window::signalSelectedTransfer);
        w.sendSignalTransferList();
        // takeFirst also removes the signal from the spy, so the next takeFirst sees the next
        // signal. Nothing marked still sends a signal, with an empty list.
        QCOMPARE(spy.takeFirst().at(0).toStringList(), QStringList());
        invoiceRow->setSelected(true);
        // The child is marked together with its invoice. The path must appear once, so the child
        // row adds nothing.
        invoiceRow->child(0)->setSelected(true);
        w.sendSignalTransferList();
        QCOMPARE(spy.takeFirst().at(0).toStringList(),
                 QStringList{folder.created() + QStringLiteral("/Invoice_Orig_00001230.xml")});
    }

    // A file beyond the limits (nested 60,000 deep, 17 MB, an outline of gigabytes, hundreds of
    // namespace declarations in scope) is listed as damaged after the invoices with the reason;
    // the window opens within moments and the other files are read.
    void hostileFileIsListedAsDamaged_data() { addHostileFileRows("request"); }
    // Puts the hostile document into both lists beside a good invoice. It has the greater number
    // in the created list and the smaller one in the sent list, yet it stands last in both:
    // damaged files are not sorted in by number.
    void hostileFileIsListedAsDamaged()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        Folder folder;
        const QByteArray &deep = document;
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00000001.xml"),
                                    invoiceXml(QStringLiteral("1"))));
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00000002.xml"), deep));
        QVERIFY(folder.writeTransmitted(QStringLiteral("Invoice_Orig_00000003_1.xml"), deep));
        QVERIFY(folder.writeTransmitted(QStringLiteral("Invoice_Orig_00000004_1.xml"),
                                        invoiceXml(QStringLiteral("4"))));
        QElapsedTimer clock;
        clock.start();
        PInvoice_Window w(nullptr, false, QString(), QString());
        // Ten seconds is a generous bound for a slow machine, meant to catch reading whose time
        // explodes rather than to measure speed.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(topTexts(w.createdList()),
                 QStringList({"Rechnung Nr. 1", "Beschädigte XML-Datei"}));
        QCOMPARE(topTexts(w.sentList()), QStringList({"Rechnung Nr. 4", "Beschädigte XML-Datei"}));
        const QTreeWidgetItem *damaged = w.createdList()->topLevelItem(1);
        QCOMPARE(damaged->text(1), QStringLiteral("Invoice_Orig_00000002.xml"));
        // A damaged file has two child rows: the reason and the folder it lies in.
        QCOMPARE(damaged->childCount(), 2);
        QCOMPARE(damaged->child(0)->text(0).trimmed(),
                 QStringLiteral("Die Datei ist beschädigt und wird nicht angezeigt"));
        // The refusal is a fragment of the message, so contains is enough. A failure prints at
        // most 300 characters, as the text could be long.
        QVERIFY2(damaged->child(0)->text(1).contains(refusal),
                 qPrintable(damaged->child(0)->text(1).left(300)));
        QCOMPARE(damaged->child(1)->text(1), folder.created());
        // A refresh finds every file listed and keeps the list.
        w.fillDataAfterProof();
        QCOMPARE(topTexts(w.createdList()),
                 QStringList({"Rechnung Nr. 1", "Beschädigte XML-Datei"}));
    }

    // Files each within the limits of one document but together beyond the limit of a list:
    // read up to it, newest first, the older ones listed by name with the reason; a refresh
    // keeps the list.
    void filesBeyondTheListLimitAreListedUnread()
    {
        Folder folder;
        // Written oldest first: the limit leaves out the oldest files, whatever their names.
        const QDateTime now = QDateTime::currentDateTime();
        // The times run 4, 5, 1, 2, 3 from oldest to newest: 60 and 50 seconds ago, then 1, 2 and
        // 3 seconds ahead. Number order and age thus disagree, and choosing by number would keep
        // 5, 4 and 3 instead of 3, 2 and 1.
        for (int id : {4, 5, 1, 2, 3}) {
            const QString name = QStringLiteral("Invoice_Orig_0000000%1.xml").arg(id);
            QVERIFY(folder.writeCreated(name, invoiceXml(QString::number(id))));
            // The modification time can be set only through an open file.
            QFile file(folder.created() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(now.addSecs(id == 4 ? -60 : id == 5 ? -50 : id),
                                     QFileDevice::FileModificationTime));
        }
        const qint64 one = invoiceXml(QStringLiteral("1")).size();
        // The ids have one digit each, so the files are equally long: three fit with 10 bytes to
        // spare and a fourth does not.
        PInvoice_Window::setListByteLimit(3 * one + 10);
        PInvoice_Window w(nullptr, false, QString(), QString());
        // The limit is static and would carry over to windows of later tests, so it is put back as
        // soon as the constructor has read the files.
        PInvoice_Window::setListByteLimit(32 * 1024 * 1024);
        QCOMPARE(topTexts(w.createdList()),
                 QStringList({"Rechnung Nr. 3", "Rechnung Nr. 2", "Rechnung Nr. 1",
                              "Nicht gelesene XML-Datei", "Nicht gelesene XML-Datei"}));
        QCOMPARE(w.createdList()->topLevelItem(3)->text(1),
                 QStringLiteral("Invoice_Orig_00000005.xml"));
        const QTreeWidgetItem *unread = w.createdList()->topLevelItem(4);
        QCOMPARE(unread->text(1), QStringLiteral("Invoice_Orig_00000004.xml"));
        QVERIFY2(unread->child(0)->text(0).contains(QStringLiteral("zusammen grösser als")),
                 qPrintable(unread->child(0)->text(0)));
        QCOMPARE(unread->child(1)->text(1), folder.created());
        // The limit is the normal one again by now, and all five files would fit. The row count
        // alone is checked: the refresh finds each file listed and adds none twice.
        w.fillDataAfterProof();
        QCOMPARE(topTexts(w.createdList()).size(), 5);
    }

    // The schema is moved, not copied. With none left in the program folder, a tick can come only
    // from the schema beside the files.
    void ticksFromTheFilesOwnSchema()
    {
        Folder folder;
        // Only the folder of the files holds the schema they name.
        QVERIFY(QFile::rename(folder.path() + QStringLiteral("MDInvoiceRequest_400.xsd"),
                              folder.created() + QStringLiteral("/MDInvoiceRequest_400.xsd")));
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00000002.xml"), invoiceXml(QStringLiteral("2"))));
        QByteArray broken = invoiceXml(QStringLiteral("1"));
        // gestern is no date, so the file stays well-formed and listed but fails the schema. The
        // searched date must match the sample exactly; otherwise nothing is replaced and the last
        // check fails.
        broken.replace("invoice_date=\"2014-11-07T00:00:00\"", "invoice_date=\"gestern\"");
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00000001.xml"), broken));
        PInvoice_Window w(nullptr, false, QString(), QString());
        QCOMPARE(topTexts(w.createdList()), QStringList({"Rechnung Nr. 2", "Rechnung Nr. 1"}));
        QCOMPARE(w.createdList()->topLevelItem(0)->data(2, Qt::UserRole).toBool(), true);
        QCOMPARE(w.createdList()->topLevelItem(1)->data(2, Qt::UserRole).toBool(), false);
    }

    // One file disappears, one is added and one stays between two readings. The refresh must
    // handle all three and put the new file at its sorted place, not at the end.
    void refreshAfterChanges()
    {
        Folder folder;
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00000001.xml"), invoiceXml(QStringLiteral("1"))));
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00000002.xml"), invoiceXml(QStringLiteral("2"))));
        PInvoice_Window w(nullptr, false, QString(), QString());
        QCOMPARE(topTexts(w.createdList()).size(), 2);
        QFile::remove(folder.created() + QStringLiteral("/Invoice_Orig_00000001.xml"));
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00000003.xml"), invoiceXml(QStringLiteral("3"))));
        w.fillDataAfterProof();
        QCOMPARE(topTexts(w.createdList()), QStringList({"Rechnung Nr. 3", "Rechnung Nr. 2"}));
    }

    // While the refresh walks the rows it lets events through; the client reporting files as sent
    // reloads the whole list then, and the window may even be closed.
    void reloadWhileRefreshing()
    {
        Folder folder;
        // Twelve rows give the walk enough length for events to come in between. The names are
        // padded to eight digits, so id 1 becomes 00000001.
        for (int id = 1; id <= 12; ++id)
            QVERIFY(folder.writeCreated(
                QStringLiteral("Invoice_Orig_%1.xml").arg(id, 8, 10, QLatin1Char('0')),
                invoiceXml(QString::number(id))));
        PInvoice_Window w(nullptr, false, QString(), QString());
        QCOMPARE(topTexts(w.createdList()).size(), 12);
        // The newest file was taken away by hand; during the walk 11 goes out and the list reloads.
        QVERIFY(QFile::remove(folder.created() + QStringLiteral("/Invoice_Orig_00000012.xml")));
        int reloads = 0;
        // A timer of zero fires as soon as events are processed. It is set before the call, so it
        // runs inside the refresh, and fillData then replaces the rows the refresh is walking
        // over.
        QTimer::singleShot(0, &w, [&] {
            QFile::rename(folder.created() + QStringLiteral("/Invoice_Orig_00000011.xml"),
                          folder.transmitted() + QStringLiteral("/Invoice_Orig_00000011_4711.xml"));
            w.fillData();
            ++reloads;
        });
        w.fillDataAfterProof();
        // No event loop runs between the refresh and this line, so the count of 1 proves that the
        // reload happened during the walk.
        QCOMPARE(reloads, 1);
        QStringList left;
        // 12 was deleted and 11 was moved to the sent files, which leaves 10 down to 1.
        for (int id = 10; id >= 1; --id)
            left << QStringLiteral("Rechnung Nr. %1").arg(id);
        QCOMPARE(topTexts(w.createdList()), left);
        QCOMPARE(topTexts(w.sentList()), QStringList{"Rechnung Nr. 11"});
        for (int i = 0; i < w.createdList()->topLevelItemCount(); ++i)
            QCOMPARE(w.createdList()->topLevelItem(i)->data(2, Qt::UserRole).toBool(), true);

        // Closed during the walk: the refresh stops without touching the window again.
        auto *closing = new PInvoice_Window(nullptr, false, QString(), QString());
        QPointer<PInvoice_Window> watch(closing);
        QVERIFY(QFile::remove(folder.created() + QStringLiteral("/Invoice_Orig_00000010.xml")));
        // The timer hangs on an object of its own, independent of the window it deletes.
        QObject context;
        QTimer::singleShot(0, &context, [closing] { delete closing; });
        closing->fillDataAfterProof();
        // The pointer clears itself when the window dies. Null here shows that the deletion took
        // place within the refresh, which still returned.
        QVERIFY(watch.isNull());
    }

    // First refuses and then accepts, on the same window. The greatest number is on top, so row 0
    // is invoice 2, the one named in the first question.
    void deleteAskAndRemove()
    {
        Folder folder;
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00000001.xml"), invoiceXml(QStringLiteral("1"))));
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00000002.xml"), invoiceXml(QStringLiteral("2"))));
        PInvoice_Window w(nullptr, false, QString(), QString());
        w.createdList()->topLevelItem(0)->setSelected(true);
        QString question;
        answerBox(QStringLiteral("Nein, abbrechen"), &question);
        // The Delete key in the left list asks the same question.
        QTest::keyClick(w.createdList(), Qt::Key_Delete);
        QCOMPARE(question, QStringLiteral("Wollen Sie die XML-Datei der\nRechnung Nr. 2\nvon der Liste zum Versand entfernen?"));
        QCOMPARE(topTexts(w.createdList()).size(), 2);
        // Row 0 is still marked from before. Two files are marked now, which is why the question
        // no longer names an invoice, and Yes removes both.
        w.createdList()->topLevelItem(1)->setSelected(true);
        answerBox(QStringLiteral("Ja"), &question);
        w.deleteXMLfile();
        QCOMPARE(question, QStringLiteral("Wollen Sie alle markierten XML-Dateien von der Liste zum Versand entfernen?"));
        QVERIFY(topTexts(w.createdList()).isEmpty());
        // The files must be gone from the disk too, or the next refresh would list them again.
        QVERIFY(listFilesIn(folder.created()).isEmpty());
    }

    // Moves a sent file into the archive and compares its bytes, then tries the same with a sent
    // folder for which no archive path can be derived.
    void archive()
    {
        Folder folder;
        const QByteArray data = invoiceXml(QStringLiteral("777"));
        QVERIFY(folder.writeTransmitted(QStringLiteral("Invoice_Orig_00000777_4711.xml"), data));
        PInvoice_Window w(nullptr, false, QString(), QString());
        w.sentList()->topLevelItem(0)->setSelected(true);
        QString question;
        answerBox(QStringLiteral("Ja"), &question);
        w.putXMLfileToArchive();
        QCOMPARE(question, QStringLiteral("Wollen Sie die XML-Datei der\nRechnung Nr. 777\n ins Archiv bewegen?"));
        QVERIFY(topTexts(w.sentList()).isEmpty());
        QCOMPARE(folder.temp.read(QStringLiteral("medidata/XMLinvoices/archive/Invoice_Orig_00000777_4711.xml")), data);
        QVERIFY(listFilesIn(folder.transmitted()).isEmpty());

        // Only the folder name counts: a "transmitted" elsewhere in the path stays.
        QCOMPARE(PInvoice_Window::archivePathFor(QStringLiteral("/x/transmitted_old/medidata/transmitted/a_transmitted.xml")),
                 QStringLiteral("/x/transmitted_old/medidata/archive/a_transmitted.xml"));
        // A sent folder of another name (the trust centre's output) has no archive: the file
        // stays intact where it is.
        const QString output = folder.path() + QStringLiteral("output");
        QDir().mkpath(output);
        QVERIFY(folder.temp.write(QStringLiteral("output/Invoice_Orig_00000778.xml"), invoiceXml(QStringLiteral("778"))));
        PInvoice_Window trust(nullptr, true, folder.created(), output);
        trust.sentList()->topLevelItem(0)->setSelected(true);
        // The file left where it is is named.
        QString warning;
        // The click ends the question, but the code behind it continues only after this handler
        // returns. The handler for the warning can therefore still be set after the click and is
        // in place when the second box opens.
        onNextModal<QMessageBox>([&warning](QMessageBox *box) {
            box->buttons().first()->click();
            onNextModal<QMessageBox>([&warning](QMessageBox *shown) {
                warning = shown->text();
                shown->buttons().first()->click();
            });
        });
        trust.putXMLfileToArchive();
        QVERIFY2(warning.contains(QStringLiteral("Nicht ins Archiv bewegt"))
                     && warning.contains(QStringLiteral("Invoice_Orig_00000778.xml")),
                 qPrintable(warning));
        QCOMPARE(folder.temp.read(QStringLiteral("output/Invoice_Orig_00000778.xml")), invoiceXml(QStringLiteral("778")));
        QCOMPARE(topTexts(trust.sentList()).size(), 1);
    }

    // The archive on a full disk: the sent file stays whole where it is, and the user is told
    // which file was not moved.
    void archiveOnFullDisk()
    {
        Folder folder;
        // Blanks after the root element are allowed in XML, so the file is read like any other,
        // while the added 20,000 bytes make it far longer than the limit of 4096 set below.
        const QByteArray data = invoiceXml(QStringLiteral("777")) + QByteArray(20000, ' ');
        QVERIFY(folder.writeTransmitted(QStringLiteral("Invoice_Orig_00000777_4711.xml"), data));
        PInvoice_Window w(nullptr, false, QString(), QString());
        w.sentList()->topLevelItem(0)->setSelected(true);
        QString warning;
        onNextModal<QMessageBox>([&warning](QMessageBox *box) {
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QLatin1String("Ja"))
                    b->click();
            onNextModal<QMessageBox>([&warning](QMessageBox *shown) {
                warning = shown->text();
                shown->buttons().first()->click();
            });
        });
        {
            // The limit holds within this block alone, so the checks afterwards run under normal
            // conditions. isSet makes sure that the full disk is really simulated.
            const TestSupport::FileSizeLimit full(4096);
            QVERIFY(full.isSet());
            w.putXMLfileToArchive();
        }
        QVERIFY2(warning.contains(QStringLiteral("Invoice_Orig_00000777_4711.xml")), qPrintable(warning));
        QCOMPARE(folder.temp.read(QStringLiteral("medidata/XMLinvoices/transmitted/Invoice_Orig_00000777_4711.xml")),
                 data);
        // A copy cut off at the limit must not stay behind in the archive, where it would pass for
        // the whole file.
        QVERIFY(listFilesIn(folder.temp.path() + QStringLiteral("medidata/XMLinvoices/archive")).isEmpty());
        QCOMPARE(topTexts(w.sentList()).size(), 1);
    }

    // The steps build on each other: first no component is known, then its settings file names a
    // work folder, and at last the manual is missing.
    void foldersAndTrustX()
    {
        Folder folder;
        // The variable points to a folder that does not exist yet, so the first call finds no
        // installation. It must be set before that call.
        qputenv("VESK_COMPONENTS", (folder.path() + QStringLiteral("components")).toUtf8());
        PInvoice_Window w(nullptr, true, folder.created(), folder.transmitted());
        {
            // The recorder catches the message in place of the screen and goes at the end of the
            // block, before the calls that should open folders.
            MessageWindow::Recorder recorder;
            w.showDirectoryErrorTrustX();
            QCOMPARE(recorder.shown.size(), 1);
            QVERIFY(recorder.shown.first().text.startsWith(
                QStringLiteral(" TrustX-Praxis ist nicht installiert oder der Pfad ist nicht bekannt. \n ")));
            QCOMPARE(recorder.shown.first().ms, 20000);
            QVERIFY(m_desktop.calls.isEmpty());
        }
        const QString work = folder.path() + QStringLiteral("trustx-work");
        QDir().mkpath(work);
        QVERIFY(folder.temp.write(QStringLiteral("components/trustx/component.ini"),
                                  ("[Properties]\nworkDirectory=" + work + "\n").toUtf8()));
        // The same window now finds the settings written after its creation, so they are not
        // remembered from the first call. Only the work folder was made above; the call itself has
        // to create err.
        w.showDirectoryErrorTrustX();
        QVERIFY(QFileInfo(work + QStringLiteral("/err")).isDir());
        QCOMPARE(m_desktop.calls.last().target, work + QStringLiteral("/err"));
        QVERIFY(w.refreshOnActivate());
        w.showDirectoryArchive();
        QCOMPARE(m_desktop.calls.last().target, work + QStringLiteral("/archive/"));
        // Environment variables belong to the process, so a value left here would reach later
        // tests.
        qunsetenv("VESK_COMPONENTS");

        // A missing manual is reported as the shell would.
        m_desktop.defaultResult = false;
        QStringList boxes;
        // The sink collects the text into a local list, so the previous sink has to be back before
        // that list goes out of scope.
        Platform::OpenFailureSink previous = Platform::setOpenFailureSink(
            [&](const Platform::OpenFailureBox &box) { boxes << box.text; });
        w.showDocTrustX();
        Platform::setOpenFailureSink(previous);
        // The fake desktop outlives this test and init does not reset its result, so the normal
        // answer is restored here.
        m_desktop.defaultResult = true;
        QCOMPARE(boxes, QStringList{QStringLiteral("Die Datei:\n") + folder.path()
                                    + QStringLiteral("Benutzerhandbuch_VO_Dezade.pdf\nkonnte nicht geöffnet werden.")});
    }

private:
    static QStringList listFilesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files); }
    // A member of the test object, so it exists for the whole time between init and cleanup in
    // which the process uses it as its desktop.
    Platform::FakeDesktop m_desktop;
};

// The class with Q_OBJECT is declared in a .cpp, so the generated moc file has to be included
// after it.
VESK_TEST(TestInvoiceWindow)
#include "tst_invoicewindow.moc"
