// Reminder files: remark, names and text from the logic, and the whole job through the window,
// checked against the reminder schema's stand-in.
#include "messagewindow.h"
#include "pdatatree.h"
#include "pinvoicewindow.h"
#include "numbers.h"
#include "reminderxml.h"
#include "sendingfixtures.h"
#include "testregistry.h"
#include "xmlschemavalidation.h"

#include <QtTest>

using namespace SendingFixtures;

// Checks how reminders are made, first by calling ReminderXml directly and then by driving
// PInvoice_Window. The window tests share one order: the invoice file and its database row are
// written into a Folder fixture, the window is built on them, buildPopup picks the row, and
// createReminderXml does the job. A MessageWindow::Recorder catches what the user would be told,
// and the resulting file is read back from disk. Qt Test runs a slot once for each row that the
// slot of the same name ending in _data sets up.
class TestReminders : public QObject
{
    Q_OBJECT

private slots:
    // Covers the choice between the practice's own text and the default, then filling, escaping
    // and cutting. The order matters: the cut counts characters before they are escaped.
    void remark()
    {
        // Too short a file: the level's default, placeholders filled.
        const QString def = ReminderXml::remark(QStringLiteral("2"), QStringLiteral("  kurz \n"), QStringLiteral("4711"),
                                                QStringLiteral("2010-01-05T00:00:00"));
        // The four letters of "kurz" are too few to count as a text of its own, so the default of
        // level 2 is used. The ISO time stamp goes in as a Swiss date without its time:
        // 2010-01-05T00:00:00 becomes 05.01.2010.
        QVERIFY(def.startsWith(QStringLiteral("Trotz erfolgter Mahnung konnten wir keinen Zahlungseingang bezüglich der Rechnung Nr. 4711 vom 05.01.2010 feststellen.")));
        // A file of blanks has to end in the same default as an empty one, otherwise a reminder
        // would go out with a blank remark.
        QCOMPARE(ReminderXml::remark(QStringLiteral("1"), QString(), QStringLiteral("1"), QString()),
                 ReminderXml::remark(QStringLiteral("1"), QStringLiteral("       "), QStringLiteral("1"), QString()));
        // The placeholder gives way to 9, while the unknown <x> stays as text and is escaped. The
        // line break and the two blanks after it shrink to a single blank.
        QCOMPARE(ReminderXml::remark(QStringLiteral("1"), QStringLiteral("Nr <invoice_id>:\n  A & B <x> \"q\" 'a'"),
                                     QStringLiteral("9"), QString()),
                 QStringLiteral("Nr 9: A &amp; B &lt;x&gt; &quot;q&quot; &apos;a&apos;"));
        // 400 characters with an ampersand at the cut: the text is cut, the entity stays whole.
        const QString long400 = QString(349, QLatin1Char('x')) + QStringLiteral("&") + QString(50, QLatin1Char('y'));
        // The text is 349 + 1 + 50 = 400 characters long, so the ampersand is number 350, the last
        // one that fits.
        const QString cut = ReminderXml::remark(QStringLiteral("1"), long400, QString(), QString());
        // The escaped result has 349 + 5 = 354 characters. Cutting after escaping would leave a
        // bare "&" at the end, which is not well-formed XML.
        QCOMPARE(cut, QString(349, QLatin1Char('x')) + QStringLiteral("&amp;"));
    }

    // A cut at the longest length that would split a surrogate pair leaves the whole character out.
    void remarkCutBeforeACharacterBeyondTheFirstPlane()
    {
        // A QString stores this character as two UTF-16 units, so its size is 2. Half of the pair
        // alone cannot be written as valid UTF-8.
        const QString smiley = QStringLiteral("\U0001F600");
        // One unit below the limit: the first half of the pair would still fit, the second would
        // not.
        const QString before = QString(ReminderXml::kRemarkLength - 1, QLatin1Char('x'));
        const QString cut = ReminderXml::remark(
            QStringLiteral("1"), before + smiley + QStringLiteral("yy"), QString(), QString());
        // The result is one unit shorter than the limit, since leaving out the whole character is
        // preferred to keeping half of it.
        QCOMPARE(cut, before);
        // The counterpart: limit - 2 units plus the two of the pair reach the limit exactly, so
        // the character stays and the "yy" behind it goes. This catches a cut that drops a pair
        // too eagerly.
        const QString fits = ReminderXml::remark(QStringLiteral("1"),
                                                 before.left(ReminderXml::kRemarkLength - 2)
                                                     + smiley + QStringLiteral("yy"),
                                                 QString(), QString());
        QCOMPARE(fits, before.left(ReminderXml::kRemarkLength - 2) + smiley);
    }

    // Values are read from attributes of start tags only, by their whole name.
    void attributeValue_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // amount_due stands before amount on purpose: a search for the bare text "amount" would
        // meet the longer name first and return 12.50. The two kinds of quotes are mixed for the
        // same tag.
        const QString invoice = QStringLiteral(
            "<invoice:invoice invoice_id=\"4711\" amount_due='12.50' amount=\"20.00\"/>");
        // The decoy in the comment comes first in the text, so a plain search for invoice_id=
        // would return EVIL. The rows that follow place the same decoy in other markup.
        QTest::newRow("comment before")
            << QStringLiteral("<!-- FilePathName_/x/invoice_id=\"EVIL\" -->") + invoice
            << QStringLiteral("invoice_id") << QStringLiteral("4711");
        QTest::newRow("processing instruction before")
            << QStringLiteral("<?p invoice_id=\"EVIL\"?>") + invoice << QStringLiteral("invoice_id")
            << QStringLiteral("4711");
        // Two decoys here: one in character data, the other in a CDATA section that even looks
        // like a start tag. Neither is markup to an XML parser.
        QTest::newRow("text and CDATA before")
            << QStringLiteral("<r>invoice_id=\"EVIL\"<![CDATA[<a invoice_id=\"EVIL\">]]>") + invoice
                   + QStringLiteral("</r>")
            << QStringLiteral("invoice_id") << QStringLiteral("4711");
        // The declaration in square brackets contains a ">" of its own, so the first ">" is not
        // the end of the document type.
        QTest::newRow("document type before")
            << QStringLiteral("<!DOCTYPE r [<!ATTLIST r invoice_id CDATA \"EVIL\">]><r>") + invoice
                   + QStringLiteral("</r>")
            << QStringLiteral("invoice_id") << QStringLiteral("4711");
        QTest::newRow("whole name, single quotes")
            << invoice << QStringLiteral("amount") << QStringLiteral("20.00");
        // The single-quoted note holds double quotes and a complete-looking amount="1". Reading 2
        // requires skipping a value up to the same kind of quote that opened it.
        QTest::newRow("other value with a quote")
            << QStringLiteral("<a note='say \"amount=\"1\"' amount=\"2\"/>")
            << QStringLiteral("amount") << QStringLiteral("2");
        // QString's comparison treats null and empty as equal, so this row proves that no value is
        // found but not which of the two comes back.
        QTest::newRow("missing") << invoice << QStringLiteral("reminder_id") << QString();
    }
    void attributeValue()
    {
        QFETCH(QString, xml);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(ReminderXml::attributeValue(xml, name), value);
    }

    // The expected names show the rule: an id's prefix comes first, then Reminder with the level,
    // then the number filled up to eight digits. Longer numbers keep their length, and whatever
    // follows the number in a sent file's name is dropped. Invoice_12.xml thus gives
    // Reminder1_Orig_00000012.xml.
    void fileNames_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("invoiceId");
        QTest::addColumn<QString>("name");
        QTest::newRow("left") << "1" << false << "/p/created/Invoice_Orig_00004711.xml" << "4711" << "Reminder1_Orig_00004711.xml";
        QTest::newRow("test") << "test" << false << "/p/created/Invoice_Orig_00004711.xml" << "4711" << "TEST_Reminder1_Orig_00004711.xml";
        QTest::newRow("right list, document id") << "3" << true << "/p/transmitted/Invoice_Orig_00004711_123456.xml" << "4711"
                                                 << "Reminder3_Orig_00004711.xml";
        // The path carries no prefix, so PRAXIS_ can come only from the invoice id inside the XML.
        QTest::newRow("id with prefix") << "2" << false << "/p/Invoice_Orig_00004711.xml" << "PRAXIS_4711"
                                        << "PRAXIS_Reminder2_Orig_00004711.xml";
        QTest::newRow("nine digits") << "1" << false << "/p/created/Invoice_Orig_123456789.xml" << "123456789"
                                     << "Reminder1_Orig_123456789.xml";
        // The number to keep is the nine-digit one. The 4711 behind it belongs to the sent file's
        // name, although it looks like an invoice number too.
        QTest::newRow("nine digits, right list") << "2" << true << "/p/transmitted/Invoice_Orig_123456789_4711.xml"
                                                 << "123456789" << "Reminder2_Orig_123456789.xml";
        // The TrustCenter keeps a sent file under its name, without an id.
        QTest::newRow("right list, TrustCenter") << "1" << true << "/p/xml/output/Invoice_Orig_00004711.xml" << "4711"
                                                 << "Reminder1_Orig_00004711.xml";
        QTest::newRow("right list, id with \"_\"") << "1" << true << "/p/transmitted/Invoice_Orig_00004711_AB_12.xml"
                                                  << "4711" << "Reminder1_Orig_00004711.xml";
        // Padding happens even when the source file's name has a number that is not padded and
        // lacks the Orig part.
        QTest::newRow("short remainder") << "1" << false << "/p/Invoice_12.xml" << "12" << "Reminder1_Orig_00000012.xml";
    }

    // Calls build with a hand-filled Input, so neither a window nor a database nor a file on disk
    // is involved. The path serves just as a source for the name.
    void fileNames()
    {
        QFETCH(QString, level);
        QFETCH(bool, sent);
        QFETCH(QString, path);
        QFETCH(QString, invoiceId);
        QFETCH(QString, name);
        ReminderXml::Input in;
        in.level = level;
        in.fromSentList = sent;
        in.invoicePath = path;
        in.invoiceText = QString::fromUtf8(invoiceXml(invoiceId));
        // A fixed time keeps the result independent of the day on which the test runs.
        in.now = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
        const ReminderXml::Result r = ReminderXml::build(in);
        QCOMPARE(r.fileName, name);
        // Level "test" changes two things together: the TEST_ at the start of the file name and
        // the role in the XML.
        QCOMPARE(r.role, level == QLatin1String("test") ? QStringLiteral("test") : QStringLiteral("production"));
        // The reminder id is compared with the level in the result rather than the one passed in,
        // and it keeps the invoice id whole, prefix included: R2_PRAXIS_4711.
        QVERIFY(r.text.contains(QStringLiteral("reminder_id=\"R") + r.level + QLatin1Char('_') + invoiceId + QLatin1Char('"')));
        QVERIFY(!r.text.endsWith(QLatin1Char('\n')));
    }

    void writtenFromTheWindow_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        // Raw bytes, because the encoding is part of the test. The byte 0xFC followed by an
        // ordinary letter is not valid UTF-8, so the first remark can be read only as Latin-1; the
        // second holds letters that Latin-1 does not have.
        QTest::addColumn<QByteArray>("remark");
        // What must stand in the XML after decoding, cutting and escaping. In the first row 349
        // letters and the ampersand use up the 350 characters, so the name behind them is gone.
        QTest::addColumn<QString>("stored");
        // A long Latin-1 remark with an ampersand where the 350 characters end.
        QTest::newRow("tiers garant, test")
            << "test" << int(Kind::TiersGarant) << "TEST_Reminder1_Orig_00004711.xml"
            << QByteArray(349, 'x') + "& M\xfcller " + QByteArray(50, 'y')
            << QString(349, QLatin1Char('x')) + QStringLiteral("&amp;");
        // A remark an editor saved in UTF-8.
        QTest::newRow("tiers payant, third")
            << "3" << int(Kind::TiersPayant) << "Reminder3_Orig_00004711.xml"
            << QByteArray("Gr\xc3\xbc"
                          "sse, \xc5\x81ukasz Dvo\xc5\x99\xc3\xa1k")
            << QStringLiteral("Grüsse, Łukasz Dvořák");
    }

    // Runs the whole job on a sent file: remark file, database and invoice in, then the message,
    // the schema check, the content and the selection in the left list.
    void writtenFromTheWindow()
    {
        QFETCH(QString, level);
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QByteArray, remark);
        QFETCH(QString, stored);
        Folder folder;
        QVERIFY(folder.writeTransmitted(QStringLiteral("Invoice_Orig_00004711_99.xml"),
                                        invoiceXml(QStringLiteral("4711"), Kind(kind))));
        // The stored total has to agree with the one in the file, 17.76 or 110.19 by kind. A
        // difference leads to a refusal, as madeOnlyFromTheInvoiceTheFileHolds shows for its
        // changed invoice.
        QVERIFY(folder.addInvoice(4711, Kind(kind) == Kind::TiersGarant ? QStringLiteral("17.76")
                                                                        : QStringLiteral("110.19")));
        QVERIFY(folder.archiveAs(4711, Kind(kind)));
        // A test reminder takes its remark from the file of level 1, so "test" is mapped to
        // remind_1.txt here.
        QVERIFY(
            folder.temp.write(QStringLiteral("reminder/remind_")
                                  + (level == QLatin1String("test") ? QStringLiteral("1") : level)
                                  + QStringLiteral(".txt"),
                              remark));
        // Built after the files and the database rows are in place, since the sent list is read
        // straight away in the next step.
        PInvoice_Window w(nullptr, false, QString(), QString());
        // createReminderXml takes no row, so it depends on this call to settle which one is meant.
        // The popup itself is not shown and is handed to deleteLater.
        w.buildPopup(true, w.sentList()->topLevelItem(0), 0)->deleteLater();
        MessageWindow::Recorder recorder;
        w.createReminderXml(level, true);
        // Comparing the whole list also proves that no second message came up on the way.
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral(" Die Mahnung ist im linken Fensterteil erstellt worden.\nSie kann nun versandt werden.")});
        const QString path = folder.created() + QLatin1Char('/') + file;
        QVERIFY(QFileInfo::exists(path));
        // The second argument is a namespace and a schema path with a blank between them, the form
        // of xsi:schemaLocation. An empty answer means valid.
        QCOMPARE(validateXmlWithSchema(path, ReminderXml::invoiceNamespace() + QLatin1Char(' ') + folder.path()
                                                 + ReminderXml::reminderSchemaName()), QString());
        const QString text = QString::fromUtf8(folder.temp.read(QStringLiteral("medidata/XMLinvoices/created/") + file));
        // The guarantor element belongs to tiers garant alone, so its presence must follow the
        // kind in both directions.
        QCOMPARE(text.contains(QLatin1String("<invoice:guarantor")), kind == int(Kind::TiersGarant));
        QVERIFY(text.contains(QStringLiteral("<invoice:remark>") + stored
                              + QStringLiteral("</invoice:remark>")));
        // The new file is listed on the left and selected alone.
        const QList<QTreeWidgetItem *> selected = w.createdList()->selectedItems();
        // A single selected row matters because the user is told to send the reminder next:
        // another row still selected would be picked as well.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(PInvoice_Window::baseNameOfRow(selected.first()) + QStringLiteral(".xml"), file);
    }

    // The TrustCenter window writes a reminder into its own list of files to send, the
    // TrustCenter's input folder, from either list; nothing goes into MediData's folder.
    void writtenIntoTheTrustCenterFolder_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::newRow("from the sent list") << true;
        QTest::newRow("from the list to send") << false;
    }

    // The same job with the second constructor argument true and explicit folders. The reminder
    // must land in the input folder even when the invoice comes from the output folder.
    void writtenIntoTheTrustCenterFolder()
    {
        QFETCH(bool, sent);
        Folder folder;
        const QString input = folder.path() + QStringLiteral("xml");
        const QString output = input + QStringLiteral("/output");
        QVERIFY(folder.temp.write(sent ? QStringLiteral("xml/output/Invoice_Orig_00004711.xml")
                                       : QStringLiteral("xml/Invoice_Orig_00004711.xml"),
                                  invoiceXml(QStringLiteral("4711"))));
        // When the invoice lies in the input folder, nothing has created the output folder yet.
        QVERIFY(QDir().mkpath(output));
        QVERIFY(folder.addInvoice(4711, QStringLiteral("17.76")));
        PInvoice_Window w(nullptr, true, input, output);
        PDataTree *list = sent ? w.sentList() : w.createdList();
        QVERIFY(list->topLevelItemCount() > 0);
        w.buildPopup(sent, list->topLevelItem(0), 0)->deleteLater();
        MessageWindow::Recorder recorder;
        w.createReminderXml(QStringLiteral("1"), sent);
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral(" Die Mahnung ist im linken Fensterteil erstellt worden.\nSie kann nun versandt werden.")});
        QVERIFY(QFileInfo::exists(input + QStringLiteral("/Reminder1_Orig_00004711.xml")));
        // Hidden files are listed too, so that a temporary file left in MediData's folder would
        // also fail the test.
        QVERIFY(QDir(folder.created()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        const QList<QTreeWidgetItem *> selected = w.createdList()->selectedItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(PInvoice_Window::baseNameOfRow(selected.first()), QStringLiteral("Reminder1_Orig_00004711"));
    }

    // The payments and the state of a reminder come from the invoice the file holds, never from
    // whatever invoice has its number now: on every list of both windows, a file of invoice 4711
    // (17.76, patient Spitzkiel) beside a database invoice 4711 that is another one (the file's
    // undone and the number given to the next invoice made) gets no reminder, and the refusal
    // names the file.
    void madeOnlyFromTheInvoiceTheFileHolds_data()
    {
        QTest::addColumn<QString>("road");  // "MediData" or "TrustCenter", then the list
        QTest::addColumn<QString>("state"); // the database's invoice 4711
        QTest::addColumn<QString>("told");  // "" a reminder is made, else a piece of the refusal
        // The test reads these strings back: the beginning tells the window, the end tells the
        // list. "to send" does not end with "sent", so the two lists cannot be confused.
        const char *roads[] = {"MediData, to send", "MediData, sent", "TrustCenter, to send", "TrustCenter, sent"};
        for (const char *road : roads) {
            QTest::addRow("%s, this invoice, part paid", road) << road << "this" << "";
            QTest::addRow("%s, another invoice of 500.00, part paid", road)
                << road << "other" << "die Praxisdatenbank unter dieser Nummer aber eine andere Rechnung";
            // The total is the same here, so comparing amounts would not notice the difference.
            // The date and the patient have to be compared as well.
            QTest::addRow("%s, another patient's of the same total", road)
                << road << "other patient" << "aber eine andere Rechnung (vom 01.12.2026, Patient Muster)";
            QTest::addRow("%s, undone", road) << road << "undone" << "rückgängig gemacht oder gelöscht";
            QTest::addRow("%s, changed since", road) << road << "changed" << "(Betrag 17.76 in der Datei, 20.00 gespeichert)";
        }
    }

    // Five states on four roads give twenty rows. A row with an empty "told" expects a reminder;
    // the others expect a single refusal and no file.
    void madeOnlyFromTheInvoiceTheFileHolds()
    {
        QFETCH(QString, road);
        QFETCH(QString, state);
        QFETCH(QString, told);
        Folder folder;
        const bool trustCenter = road.startsWith(QLatin1String("TrustCenter"));
        const bool sent = road.endsWith(QLatin1String("sent"));
        const QString input = folder.path() + QStringLiteral("xml");
        QVERIFY(QDir().mkpath(input + QStringLiteral("/output")));
        QString file = trustCenter ? (sent ? QStringLiteral("xml/output/Invoice_Orig_00004711.xml")
                                           : QStringLiteral("xml/Invoice_Orig_00004711.xml"))
                                   : (sent ? QStringLiteral("medidata/XMLinvoices/transmitted/Invoice_Orig_00004711_99.xml")
                                           : QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00004711.xml"));
        QVERIFY(folder.temp.write(file, invoiceXml(QStringLiteral("4711"))));
        // Each branch prepares what the database knows under 4711. The unbraced chain works
        // because QVERIFY expands to one statement. In the last branch only 4712 is stored, so the
        // database is present but has no invoice 4711.
        if (state == QLatin1String("this"))
            QVERIFY(folder.addInvoice(4711, QStringLiteral("17.76"), QStringLiteral("10.00")));
        else if (state == QLatin1String("changed"))
            QVERIFY(folder.addInvoice(4711, QStringLiteral("20.00"), QStringLiteral("10.00")));
        else if (state == QLatin1String("other"))
            QVERIFY(folder.addInvoice(4711, QStringLiteral("500.00"), QStringLiteral("10.00"))
                    && folder.archiveAs(4711, QStringLiteral("1796112000"), QStringLiteral("01.12.2026 08:00:00"),
                                        QStringLiteral("Spitzkiel"), QStringLiteral("19570414")));
        else if (state == QLatin1String("other patient"))
            QVERIFY(folder.addInvoice(4711, QStringLiteral("17.76"))
                    && folder.archiveAs(4711, QStringLiteral("1796112000"), QStringLiteral("01.12.2026 08:00:00"),
                                        QStringLiteral("Muster"), QStringLiteral("19800101")));
        else
            QVERIFY(folder.addInvoice(4712, QStringLiteral("17.76"))); // 4711 undone, the database there
        // The MediData window gets empty paths, the TrustCenter window its input folder and the
        // output folder below it.
        PInvoice_Window w(nullptr, trustCenter, trustCenter ? input : QString(),
                          trustCenter ? input + QStringLiteral("/output") : QString());
        PDataTree *list = sent ? w.sentList() : w.createdList();
        // Exactly one row makes sure that row 0 is the file written above, and not some other
        // entry.
        QCOMPARE(list->topLevelItemCount(), 1);
        w.buildPopup(sent, list->topLevelItem(0), 0)->deleteLater();
        MessageWindow::Recorder recorder;
        w.createReminderXml(QStringLiteral("1"), sent);
        // The reminder is expected in the folder of the list to send, whichever list the invoice
        // came from.
        const QString reminder = (trustCenter ? input : folder.created()) + QStringLiteral("/Reminder1_Orig_00004711.xml");
        if (told.isEmpty()) {
            // On a failure the messages shown to the user are printed, which tell why no reminder
            // was made.
            QVERIFY2(QFileInfo::exists(reminder), qPrintable(recorder.texts().join(QLatin1Char('|'))));
            // 17.76 less the 10.00 paid is 7.76, and the amount due is rounded down to 5 Rappen:
            // 7.75. The total and the prepaid amount keep their exact values.
            QVERIFY(QString::fromUtf8(TestSupport::readFile(reminder))
                        .contains(QLatin1String("amount=\"17.76\" amount_prepaid=\"10.00\" amount_due=\"7.75\"")));
            return;
        }
        QVERIFY(!QFileInfo::exists(reminder));
        QCOMPARE(recorder.texts().size(), 1);
        QVERIFY2(recorder.texts().first().contains(told), qPrintable(recorder.texts().first()));
        // With several files under one number, the invoice number alone would not tell the user
        // which file was refused.
        QVERIFY2(recorder.texts().first().contains(QFileInfo(file).fileName()), qPrintable(recorder.texts().first()));
        QVERIFY(recorder.texts().first().endsWith(QLatin1String(" Es wird keine Mahnung erstellt. ")));
    }

    // The amounts come from the database: a payment received lowers the amount due, a paid or
    // cancelled invoice gets no reminder, and a test invoice's reminder stays a test.
    void paymentsFromTheDatabase_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("paidOk");
        QTest::addColumn<QString>("cancelled");
        QTest::addColumn<bool>("testInvoice");
        QTest::addColumn<bool>("deposit"); // the invoice's prepaid amount covers its total
        QTest::addColumn<QString>("expected"); // the balance, or the refusal
        // Used when payments stop short of the total yet leave nothing to ask for. It differs from
        // the message for a paid invoice, so the two cases stay distinguishable.
        const QString kNothingDue = QStringLiteral(" Bei der Rechnung Nr 4711 ist nichts mehr zu bezahlen (Anzahlung "
                                                   "und Zahlungen decken den Betrag): es wird keine Mahnung erstellt. ");
        // Even without a payment, the amount due is 17.75 and not 17.76, because of the rounding
        // to 5 Rappen.
        QTest::newRow("nothing paid") << "" << "" << "" << false << false
                                      << "amount=\"17.76\" amount_prepaid=\"0.00\" amount_due=\"17.75\"";
        QTest::newRow("part paid") << "10.00" << "" << "" << false << false
                                   << "amount=\"17.76\" amount_prepaid=\"10.00\" amount_due=\"7.75\"";
        // The payment is stored as 10.5 and must be written with two decimals. 17.76 - 10.50 =
        // 7.26, which is rounded down to 7.25.
        QTest::newRow("test invoice, part paid") << "10.5" << "" << "" << true << false
                                                 << "amount=\"17.76\" amount_prepaid=\"10.50\" amount_due=\"7.25\"";
        QTest::newRow("paid in full") << "17.76" << "" << "" << false << false
                                      << " Die Rechnung Nr 4711 ist bezahlt: es wird keine Mahnung erstellt. ";
        // Amounts as the payments store them, with thousands marks.
        QTest::newRow("paid in full, thousands mark") << "1'000.00" << "" << "" << false << false
                                                      << " Die Rechnung Nr 4711 ist bezahlt: es wird keine Mahnung erstellt. ";
        // The mark has to be removed before the number is read: 0'010.00 is 10.00. A conversion
        // stopping at the mark would see 0 and ask for the full amount again.
        QTest::newRow("part paid, thousands mark") << "0'010.00" << "" << "" << false << false
                                                   << "amount=\"17.76\" amount_prepaid=\"10.00\" amount_due=\"7.75\"";
        // The paid flag is enough by itself: no payment is stored here, yet the invoice counts as
        // paid.
        QTest::newRow("marked paid") << "" << "1" << "" << false << false
                                     << " Die Rechnung Nr 4711 ist bezahlt: es wird keine Mahnung erstellt. ";
        QTest::newRow("cancelled") << "" << "" << "1" << false << false
                                   << " Die Rechnung Nr 4711 ist storniert: es wird keine Mahnung erstellt. ";
        // The total rounded down to 5 Rappen paid: nothing is due, though less than the total.
        QTest::newRow("rounded amount due paid") << "17.75" << "" << "" << false << false << kNothingDue;
        QTest::newRow("deposit covers all") << "" << "" << "" << false << true << kNothingDue;
    }

    // Takes the invoice from the list to send. The expected text decides the path: a refusal must
    // match the only message, anything else is looked up in the balance element of the written
    // file.
    void paymentsFromTheDatabase()
    {
        QFETCH(QString, paid);
        QFETCH(QString, paidOk);
        QFETCH(QString, cancelled);
        QFETCH(bool, testInvoice);
        QFETCH(bool, deposit);
        QFETCH(QString, expected);
        Folder folder;
        QByteArray invoice = invoiceXml(QStringLiteral("4711"));
        // The deposit is put into both the file and the database row, so that the two agree.
        // QByteArray::replace changes nothing when the text is not found.
        if (deposit)
            invoice.replace("amount_prepaid=\"0.00\" amount_due=\"17.75\"", "amount_prepaid=\"17.76\" amount_due=\"0.00\"");
        QString name = QStringLiteral("Invoice_Orig_00004711.xml");
        // A test invoice is marked twice, by its role and by the TEST_ in its file name. The
        // reminder has to carry both on, although level 1 and not "test" is asked for.
        if (testInvoice) {
            invoice.replace("role=\"production\">", "role=\"test\">");
            name.prepend(QStringLiteral("TEST_"));
        }
        QVERIFY(folder.writeCreated(name, invoice));
        QVERIFY(folder.addInvoice(4711, QStringLiteral("17.76"), paid, paidOk, cancelled,
                                  deposit ? QStringLiteral("17.76") : QString()));
        PInvoice_Window w(nullptr, false, QString(), QString());
        w.buildPopup(false, w.createdList()->topLevelItem(0), 0)->deleteLater();
        MessageWindow::Recorder recorder;
        w.createReminderXml(QStringLiteral("1"), false);
        const QString file = folder.created() + (testInvoice ? QStringLiteral("/TEST_") : QStringLiteral("/"))
                             + QStringLiteral("Reminder1_Orig_00004711.xml");
        // The refusals begin with a blank and the balance attributes do not, so the first
        // character tells the two kinds of row apart.
        if (expected.startsWith(QLatin1Char(' '))) {
            QCOMPARE(recorder.texts(), QStringList{expected});
            QVERIFY(!QFileInfo::exists(file));
            return;
        }
        QVERIFY2(QFileInfo::exists(file), qPrintable(recorder.texts().join(QLatin1Char('|'))));
        const QString text = QString::fromUtf8(TestSupport::readFile(file));
        QVERIFY2(text.contains(QStringLiteral("<invoice:balance currency=\"CHF\" ") + expected), qPrintable(text));
        // The slip asks the amount due, its check digit made anew.
        const QString due = QRegularExpression(QStringLiteral("amount_due=\"([0-9.]+)\"")).match(expected).captured(1);
        // The amount in Rappen is filled up to ten digits: 7.75 gives 775 and the head
        // 010000000775. Rounding is used because a product of doubles can lie just below the whole
        // number, where a cast would lose one Rappen.
        const QString head = QStringLiteral("01") + QStringLiteral("%1").arg(qRound64(due.toDouble() * 100), 10, 10, QLatin1Char('0'));
        // The check digit follows the head and depends on the amount, so a coding line copied from
        // the invoice with a new amount would not match. The ">" signs appear escaped, since the
        // line is an attribute value.
        QVERIFY2(text.contains(QStringLiteral("coding_line=\"") + head + QString::number(esrCheckDigit(head))
                               + QStringLiteral("&gt;154530000000000000010000018+ 010126482&gt;\"")),
                 qPrintable(text));
        QVERIFY(text.contains(testInvoice ? QStringLiteral("role=\"test\"") : QStringLiteral("role=\"production\"")));
        QCOMPARE(validateXmlWithSchema(file, ReminderXml::invoiceNamespace() + QLatin1Char(' ') + folder.path()
                                                 + ReminderXml::reminderSchemaName()),
                 QString());
    }

    // A reminder made from a file that already holds the payments (a reminder sent, or a
    // correction made of one) asks what the invoice asks less the payments, once: the invoice's
    // own prepaid amount is the database's, not the file's.
    void paymentsCountedOnceFromAFileHoldingThem_data()
    {
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no deposit") << "" << "amount=\"17.76\" amount_prepaid=\"10.00\" amount_due=\"7.75\"";
        // The deposit of 2.02 counts as 2.00, so prepaid is 2.00 + 10.00 = 12.00. Then 17.76 -
        // 12.00 = 5.76, which is rounded down to 5.75.
        QTest::newRow("deposit") << "2.02" << "amount=\"17.76\" amount_prepaid=\"12.00\" amount_due=\"5.75\"";
    }

    // The file and the database both know the payment of 10.00. Adding them up would give 20.00
    // prepaid, more than the total of 17.76, and no reminder would be due.
    void paymentsCountedOnceFromAFileHoldingThem()
    {
        QFETCH(QString, deposit);
        QFETCH(QString, expected);
        Folder folder;
        // The file as a first reminder wrote it: 10.00 paid then, counted as prepaid.
        QByteArray sent = invoiceXml(QStringLiteral("4711"));
        // The deposit in Rappen after rounding down to 5, hence 200 for the 2.02 in the database.
        const qint64 depositRappen = deposit.isEmpty() ? 0 : 200;
        // Whole numbers are split into francs and Rappen: with the deposit, 1200 becomes 12.00 and
        // 575 becomes 5.75. The padding is needed because 1200 % 100 is 0 and would otherwise
        // print as a single digit.
        const QByteArray held = "amount_prepaid=\"" + QByteArray::number((1000 + depositRappen) / 100) + "."
                                + QByteArray::number((1000 + depositRappen) % 100).rightJustified(2, '0')
                                + "\" amount_due=\"" + QByteArray::number((775 - depositRappen) / 100) + "."
                                + QByteArray::number((775 - depositRappen) % 100).rightJustified(2, '0') + "\"";
        sent.replace("amount_prepaid=\"0.00\" amount_due=\"17.75\"", held);
        // Makes sure the replacement took place. If the fixture's wording changed, the file would
        // hold no payment and the test would no longer cover its case.
        QVERIFY(sent.contains(held));
        QVERIFY(folder.writeTransmitted(QStringLiteral("Corr001_Orig_00004711_4712.xml"), sent));
        QVERIFY(folder.addInvoice(4711, QStringLiteral("17.76"), QStringLiteral("10.00"), QString(), QString(), deposit));
        PInvoice_Window w(nullptr, false, QString(), QString());
        w.buildPopup(true, w.sentList()->topLevelItem(0), 0)->deleteLater();
        MessageWindow::Recorder recorder;
        w.createReminderXml(QStringLiteral("2"), true);
        // Neither Corr001 nor the 4712 at the end of the sent file's name finds its way into the
        // reminder's name.
        const QString file = folder.created() + QStringLiteral("/Reminder2_Orig_00004711.xml");
        QVERIFY2(QFileInfo::exists(file), qPrintable(recorder.texts().join(QLatin1Char('|'))));
        const QString text = QString::fromUtf8(TestSupport::readFile(file));
        QVERIFY2(text.contains(QStringLiteral("<invoice:balance currency=\"CHF\" ") + expected), qPrintable(text));
        QCOMPARE(validateXmlWithSchema(file, ReminderXml::invoiceNamespace() + QLatin1Char(' ') + folder.path()
                                                 + ReminderXml::reminderSchemaName()),
                 QString());
    }

    // A control character in the practice's remark file: no reminder, the field and the file
    // named.
    void remarkWithControlCharacter()
    {
        Folder folder;
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00004711.xml"),
                                    invoiceXml(QStringLiteral("4711"))));
        QVERIFY(folder.addInvoice(4711, QStringLiteral("17.76")));
        // XML 1.0 does not allow U+0001 in any form, not even as a character reference, so
        // escaping cannot help. The blank after \x01 also ends the escape: the letters "ba"
        // directly behind it would be read as further hex digits.
        QVERIFY(folder.temp.write(QStringLiteral("reminder/remind_2.txt"),
                                  "Bitte zahlen Sie\x01 bald."));
        PInvoice_Window w(nullptr, false, QString(), QString());
        w.buildPopup(false, w.createdList()->topLevelItem(0), 0)->deleteLater();
        MessageWindow::Recorder recorder;
        w.createReminderXml(QStringLiteral("2"), false);
        QCOMPARE(recorder.texts().size(), 1);
        // The message gives the code point because the character itself is invisible, and the
        // relative path of the file where the practice can correct it.
        QVERIFY2(recorder.texts().first().contains(QStringLiteral(
                     "Unzulässiges Zeichen U+0001 im Feld invoice:reminder/invoice:remark (Datei "
                     "reminder/remind_2.txt)")),
                 qPrintable(recorder.texts().first()));
        QVERIFY(
            !QFileInfo::exists(folder.created() + QStringLiteral("/Reminder2_Orig_00004711.xml")));
    }

    // Without the reminder schema the reminder cannot be checked: it is not made, and the missing
    // schema is named.
    void reminderWithoutSchemaRefused()
    {
        Folder folder;
        // The check on the return value proves that the schema was there before, so the refusal
        // below comes from its removal.
        QVERIFY(QFile::remove(folder.path() + ReminderXml::reminderSchemaName()));
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00004711.xml"), invoiceXml(QStringLiteral("4711"))));
        QVERIFY(folder.addInvoice(4711, QStringLiteral("17.76")));
        PInvoice_Window w(nullptr, false, QString(), QString());
        w.buildPopup(false, w.createdList()->topLevelItem(0), 0)->deleteLater();
        MessageWindow::Recorder recorder;
        w.createReminderXml(QStringLiteral("1"), false);
        QCOMPARE(recorder.texts().size(), 1);
        QVERIFY2(recorder.texts().first().contains(ReminderXml::reminderSchemaName()),
                 qPrintable(recorder.texts().first()));
        QVERIFY(!QFileInfo::exists(folder.created() + QStringLiteral("/Reminder1_Orig_00004711.xml")));
    }

    // Follows a reminder that is built but fails its schema, first with no file of that name and
    // then with an earlier one in place.
    void invalidReminderDeleted()
    {
        Folder folder;
        // An invoice without header: the reminder lacks it and fails the schema.
        QString text = QString::fromUtf8(invoiceXml(QStringLiteral("4711")));
        const int h = text.indexOf(QLatin1String("<invoice:header"));
        const int e = text.indexOf(QLatin1String("</invoice:header>"));
        // indexOf gives -1 when nothing is found. Without this check a wrong position would cut
        // out some other part, and the test could pass for the wrong reason.
        QVERIFY(h > 0 && e > h);
        // 17 is the length of the closing tag </invoice:header>, so the element is removed from
        // its first character to its last.
        text.remove(h, e + 17 - h);
        QVERIFY(folder.writeCreated(QStringLiteral("Invoice_Orig_00004711.xml"), text.toUtf8()));
        QVERIFY(folder.addInvoice(4711, QStringLiteral("17.76")));
        PInvoice_Window w(nullptr, false, QString(), QString());
        w.buildPopup(false, w.createdList()->topLevelItem(0), 0)->deleteLater();
        MessageWindow::Recorder recorder;
        w.createReminderXml(QStringLiteral("1"), false);
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral(" Es konnte keine valide Mahnung erstellt werden. ")});
        QVERIFY(!QFileInfo::exists(folder.created() + QStringLiteral("/Reminder1_Orig_00004711.xml")));
        // An earlier reminder of the same name stays as it was, and no checked copy is left.
        QVERIFY(folder.writeCreated(QStringLiteral("Reminder1_Orig_00004711.xml"), "earlier"));
        // The same window is used again without another buildPopup: the row picked before still
        // applies.
        w.createReminderXml(QStringLiteral("1"), false);
        // value(1) gives an empty string if there is no second message, so the test fails cleanly
        // where at(1) would assert.
        QCOMPARE(recorder.texts().value(1), QStringLiteral(" Es konnte keine valide Mahnung erstellt werden. "));
        QFile earlier(folder.created() + QStringLiteral("/Reminder1_Orig_00004711.xml"));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        // The two files are the invoice and the earlier reminder. Counting hidden files as well
        // would reveal a leftover copy.
        QCOMPARE(QDir(folder.created()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // Without a row nothing happens.
        PInvoice_Window fresh(nullptr, false, QString(), QString());
        // No buildPopup has been called on this window. The recorder is still active, so the
        // unchanged count of 2 shows that the call returned without a message.
        fresh.createReminderXml(QStringLiteral("1"), true);
        QCOMPARE(recorder.texts().size(), 2);
    }
};

VESK_TEST(TestReminders)
#include "tst_reminders.moc"
