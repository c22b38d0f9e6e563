// The XML 4.0 batch on stored invoices made by the invoice writer: each kind of file written and
// valid under xmllint, amounts equal to the archive, the protocol, the missing-data reports, the
// correction name of an invoice already sent, and the main road step.
#include "xmlbatchfixture.h"

#include "cachedschemavalidator.h"
#include "filemoves.h"
#include "files.h"
#include "invoicenif.h"
#include "invoicerequestfill.h"
#include "mainroad_xml40.h"
#include "medidatasend.h"
#include "medidatasending.h"
#include "numbers.h"
#include "pdfreadback.h"
#include "pinvoicereq.h"
#include "pinifile.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "reminderxml.h"
#include "sentrecord.h"
#include "xmlcreation.h"
#include "xmlfilenaming.h"
#include "xmlinvoicebatch.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <functional>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString attribute(const QString &text, const QString &element, const QString &name)
{
    const QRegularExpression re(QStringLiteral("<invoice:") + element + QStringLiteral("\\b[^>]*\\b") + name
                                + QStringLiteral("=\"([^\"]*)\""));
    return re.match(text).captured(1);
}

struct Run {
    XmlInvoiceBatch::End end;
    QStringList files;
    QString protocol;
};

Run runBatch(RecordingUi &ui, const QList<int> &numbers, const QString &kind, const QStringList &settings,
             const QString &target = QString())
{
    XmlBatchRequest r;
    r.invoiceNumbers = numbers;
    r.targetFolder = target.isEmpty() ? programFolder() + QStringLiteral("medidata/XMLinvoices/created") : target;
    QDir().mkpath(r.targetFolder);
    r.documentKind = kind;
    r.settings = settings;
    r.markerWords = QStringLiteral(" medidata_Print  medidata_Production ");
    XmlInvoiceBatch batch(&ui, XmlBatchFixture::context(), nullptr);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    Run run;
    run.end = batch.run(r);
    QDir::setCurrent(saved);
    run.files = batch.writtenFiles();
    QFile f(batch.protocolFile());
    if (f.open(QIODevice::ReadOnly))
        run.protocol = QString::fromLatin1(f.readAll());
    return run;
}

} // namespace

class TestXmlInvoiceBatch : public QObject
{
    Q_OBJECT

private slots:
    void kindsAreWrittenAndValid_data();
    void kindsAreWrittenAndValid();
    void reminderAsksWhatIsStillDue_data();
    void reminderAsksWhatIsStillDue();
    void recordsBillWhatTheInvoiceBilled();
    void medicamentAfterTheNewestListKeepsItsTariff();
    void reminderFromBatchFileIsValid();
    void cachedValidatorFindsErrors();
    void keptGrammarFollowsTheSchemaFile();
    void correctionOfAnInvoiceAlreadySent();
    void sentInTheArchiveOrTheRecordOnly();
    void sentInAnyFolderOfSentFiles();
    void everyRoadAsksTheSendingsOfBoth_data();
    void everyRoadAsksTheSendingsOfBoth();
    void fileWaitingForTheTrustCenterIsNotWrittenTwice();
    void everyRoadAsksWhoseInvoiceAFileHolds();
    void oneInvoiceGoesOutByOneRoad();
    void todaysTermsForAnOlderInvoiceAreNamed();
    void pdfPrintsThePartyNumbersOfTheXml();
    void repeatedReminderOrCopyKeepsItsKind();
    void missingDataIsReported();
    void characterXmlDoesNotAllow();
    void protocolErrorsAreAnonymised();
    void filesNotReadyStayOutOfTheSendFolder();
    void positionWithoutTextIsRefusedByName();
    void progressNamesTheInvoiceInItsTurn();
    void runsEndedEarly();
    void validationOverlapsTheNextInvoice_data();
    void validationOverlapsTheNextInvoice();
    void fileThatCannotBeWritten();
    void storedRowsAreReadAnew();
    void providerAsTheInvoiceWasMade();
    void correctionNotWrittenIsProtocolled();
    void cantonsFromThePostalCodeTable();
    void fileNames_data();
    void fileNames();
    void correctionNumbers();
    void fillHelpers();
    void protocolNamesAreUnique();
    void mainRoadStep();
};

void TestXmlInvoiceBatch::kindsAreWrittenAndValid_data()
{
    QTest::addColumn<bool>("payant");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("resend");
    QTest::newRow("TG KVG original, test") << false << "Original" << "test" << "TEST_Invoice_Orig_00000012.xml" << "false";
    QTest::newRow("TP UVG original") << true << "Original" << "production" << "Invoice_Orig_00000012.xml" << "false";
    QTest::newRow("copy") << false << "Kopie vom Original" << "test" << "TEST_Invoice_Copy_00000012.xml" << "true";
    QTest::newRow("cancellation") << false << "Annulation" << "production" << "Anuller_Orig_00000012.xml" << "false";
    QTest::newRow("reminder") << true << "1. Mahnung" << "production" << "Reminder1_Orig_00000012.xml" << "false";
}

void TestXmlInvoiceBatch::kindsAreWrittenAndValid()
{
    QFETCH(bool, payant);
    QFETCH(QString, kind);
    QFETCH(QString, role);
    QFETCH(QString, expectedName);
    QFETCH(QString, resend);
    XmlBatchFixture fx;
    QVERIFY(fx.isValid());
    QString error;
    QVERIFY2(fx.makeInvoice(12, payant ? XmlBatchFixture::Kind::TpUvg : XmlBatchFixture::Kind::TgKvg, &error),
             qPrintable(error));
    RecordingUi ui;
    const Run run = runBatch(ui, {12}, kind, XmlBatchFixture::settings(role));
    QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
    QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.value(0)));
    QCOMPARE(run.files.size(), 1);
    QCOMPARE(QFileInfo(run.files.first()).fileName(), expectedName);
    const QString lint = XmlBatchFixture::lint(run.files.first());
    QVERIFY2(lint.isEmpty(), qPrintable(lint));

    // The amounts equal the archive row: due amount to 5 Rappen, records to cents.
    fx.db()->exec(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 12;"));
    const QString stored = fx.db()->rows().value(0).value(0);
    const QString text = readAll(run.files.first());
    QCOMPARE(attribute(text, QStringLiteral("balance"), QStringLiteral("amount_due")).toDouble(), stored.toDouble());
    QCOMPARE(attribute(text, QStringLiteral("balance"), QStringLiteral("amount_due")), QStringLiteral("54.40"));
    QVERIFY(text.contains(QStringLiteral("amount=\"33.13\"")));
    QVERIFY(text.contains(QStringLiteral("amount.mt=\"18.55\"")));
    QVERIFY(text.contains(QStringLiteral("amount.tt=\"14.58\"")));
    QVERIFY(text.contains(QStringLiteral("amount=\"4.70\" vat_rate")));
    QCOMPARE(attribute(text, QStringLiteral("balance"), QStringLiteral("amount_drug")), QStringLiteral("4.70"));
    QCOMPARE(attribute(text, QStringLiteral("invoice"), QStringLiteral("resend")), resend);
    QCOMPARE(attribute(text, QStringLiteral("request"), QStringLiteral("role")), role);
    QVERIFY(text.contains(QStringLiteral(" medidata_Print  medidata_Production  FilePathName_") + run.files.first()));
    QVERIFY(text.contains(payant ? QStringLiteral("<invoice:tiers_payant") : QStringLiteral("<invoice:tiers_garant")));
    QVERIFY(text.contains(payant ? QStringLiteral("<invoice:uvg") : QStringLiteral("<invoice:kvg")));

    // The protocol: header, the invoice's table closed, names anonymised.
    QVERIFY(run.protocol.startsWith(QStringLiteral("<p>VESK Version 1.070.08 (Windows)<br>Trustcenter: ")));
    QVERIFY(run.protocol.contains(QStringLiteral("<b> Rechnung Nr 12 </b><br>")));
    QVERIFY(run.protocol.contains(QStringLiteral("<tr><td>12803 Patient Nachname</td><td>XXXXXX</td></tr>")));
    QVERIFY(!run.protocol.contains(QStringLiteral("Muster</td>")));
    QVERIFY(run.protocol.endsWith(QStringLiteral("</table><br><br>")));
    // The fixture's insurer GLN has a wrong check digit: named, and the file written all the same.
    QVERIFY2(run.protocol.contains(QStringLiteral(
                 "<b>Warnung</b>: GLN 7601003000015 (12202 EAN Kostenträger): Prüfziffer falsch")),
             qPrintable(run.protocol));
}

// A medicament dated after the newest monthly list is looked up in that month for its tariff
// (pharmacode 400), also where an own medicament is valid for ever.
void TestXmlInvoiceBatch::medicamentAfterTheNewestListKeepsItsTariff()
{
    XmlBatchFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(QDir().mkpath(fx.folder().file(QStringLiteral("tariffs"))));
    {
        PSQLiteDatabase tariffs(fx.folder().file(QStringLiteral("tariffs/tariffs.db")));
        QVERIFY(tariffs.open());
        tariffs.exec(QStringLiteral("CREATE TABLE MEDIKAMENTE (BEZ_D TEXT, PREIS TEXT, PHARMACODE "
                                    "TEXT, SM_NR TEXT, GRUPPE TEXT, DAT_VON TEXT, DAT_BIS TEXT);"));
        tariffs.exec(QStringLiteral("INSERT INTO MEDIKAMENTE VALUES ('Dafalgan', '2.35', "
                                    "'2321636', '47505038', '01.01.10', '20260901', '20260930'), "
                                    "('Eigene Salbe', '9.00', '', '99000001', 'Eigene', "
                                    "'20000101', '99991231'), ('Arnica D6', '8.00', '', "
                                    "'99100001', '70.01.01.', '20000101', '99991231');"));
        QVERIFY2(tariffs.lastError().isEmpty(), qPrintable(tariffs.lastError()));
        tariffs.close();
    }
    QString error;
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    RecordingUi ui;
    const Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(run.files.size(), 1);
    const QString text = readAll(run.files.first());
    QVERIFY2(text.contains(QRegularExpression(
                 QStringLiteral("<invoice:record_drug [^>]*tariff_type=\"400\""))),
             qPrintable(text));
}

// The records carry the amounts and VAT rates the invoice billed and add up to its balance: a
// medicament at 2.5 % VAT bills its total with the VAT (and names the rate), its unit the price
// with the VAT so that 2 x 2.41 gives the 4.82; a TARMED position stored without scale factors
// counts them 1.
void TestXmlInvoiceBatch::recordsBillWhatTheInvoiceBilled()
{
    XmlBatchFixture fx;
    QVERIFY(fx.isValid());
    QList<ServicePosition> positions = InvoiceFixture::mainRoadPositions();
    positions[1].is_al.clear();
    positions[1].is_tl.clear();
    positions[2].mwst = QStringLiteral("2.5");
    positions[2].total = QStringLiteral("4.82");
    QString error;
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error, positions),
             qPrintable(error));
    RecordingUi ui;
    const Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(run.files.size(), 1);
    const QString lint = XmlBatchFixture::lint(run.files.first());
    QVERIFY2(lint.isEmpty(), qPrintable(lint));
    const QString text = readAll(run.files.first());

    // 16.56 + 33.13 + 4.82 = 54.51, due 54.50: the invoice row, the balance and the records agree.
    fx.db()->exec(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 12;"));
    QCOMPARE(fx.db()->rows().value(0).value(0), QStringLiteral("54.50"));
    QCOMPARE(attribute(text, QStringLiteral("balance"), QStringLiteral("amount_due")),
             QStringLiteral("54.50"));
    double records = 0;
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("<invoice:record_\\w+ [^>]*?\\bamount=\"([^\"]*)\""))
              .globalMatch(text);
    while (it.hasNext())
        records += it.next().captured(1).toDouble();
    QCOMPARE(roundTo5CentsText(records), QStringLiteral("54.50"));
    QVERIFY2(text.contains(QStringLiteral("amount=\"4.82\" vat_rate=\"2.5\"")), qPrintable(text));
    const QString drug = QRegularExpression(QStringLiteral("<invoice:record_drug [^>]*")).match(text).captured(0);
    QVERIFY2(drug.contains(QStringLiteral(" quantity=\"2\"")) && drug.contains(QStringLiteral(" unit=\"2.41\""))
                 && drug.contains(QStringLiteral(" amount=\"4.82\"")),
             qPrintable(drug));
    QVERIFY(text.contains(QStringLiteral("amount=\"33.13\"")));
    QVERIFY(text.contains(QStringLiteral("amount.mt=\"18.55\"")));
    QVERIFY(text.contains(QStringLiteral("scale_factor.mt=\"1\"")));
    QCOMPARE(attribute(text, QStringLiteral("vat"), QStringLiteral("vat")), QStringLiteral("0.12"));
    QVERIFY2(text.contains(QStringLiteral("vat_rate=\"2.5\" amount=\"4.82\" vat=\"0.12\"")),
             qPrintable(text));
}

// A reminder asks only what is still due after the payments the database holds; none is made
// for an invoice that is paid or cancelled, and the user is told which one.
void TestXmlInvoiceBatch::reminderAsksWhatIsStillDue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("paidOk");
    QTest::addColumn<QString>("storno");
    QTest::addColumn<QString>("expected"); // prepaid|due, or the refusal
    const QString paidText = QStringLiteral("Die Rechnung Nr 12 ist bezahlt: es wird keine Mahnung erstellt.");
    QTest::newRow("nothing paid") << "1. Mahnung" << "" << "" << "" << "0.00|54.40";
    QTest::newRow("part paid") << "2. Mahnung" << "30.00" << "" << "" << "30.00|24.40";
    QTest::newRow("copy of a reminder, part paid") << "Kopie der 3. Mahnung" << "30.5" << "" << "" << "30.50|23.90";
    QTest::newRow("thousands mark") << "1. Mahnung" << "1'000.00" << "" << "" << paidText;
    QTest::newRow("paid in full") << "1. Mahnung" << "54.40" << "" << "" << paidText;
    QTest::newRow("marked paid") << "1. Mahnung" << "" << "1" << "" << paidText;
    QTest::newRow("cancelled") << "1. Mahnung" << "" << "" << "1"
                               << "Die Rechnung Nr 12 ist storniert: es wird keine Mahnung erstellt.";
    QTest::newRow("cancelled, mark stored with a blank") << "1. Mahnung" << "" << "" << "1 "
                               << "Die Rechnung Nr 12 ist storniert: es wird keine Mahnung erstellt.";
    // The invoice's original is not affected by the payments.
    QTest::newRow("original, part paid") << "Original" << "30.00" << "" << "" << "0.00|54.40";
}

void TestXmlInvoiceBatch::reminderAsksWhatIsStillDue()
{
    QFETCH(QString, kind);
    QFETCH(QString, paid);
    QFETCH(QString, paidOk);
    QFETCH(QString, storno);
    QFETCH(QString, expected);
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TpUvg, &error), qPrintable(error));
    QVERIFY(fx.db()->exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = ?, bezahlt_ok = ?, storno = ? WHERE nr = 12;"),
                          {paid, paidOk, storno})
            >= 0);
    RecordingUi ui;
    const Run run = runBatch(ui, {12}, kind, XmlBatchFixture::settings(QStringLiteral("production")));
    QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
    QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.value(0)));
    if (expected.startsWith(QLatin1String("Die Rechnung"))) {
        QCOMPARE(run.files.size(), 0);
        QCOMPARE(ui.informed, QStringList{QStringLiteral("Keine Mahnung | ") + expected});
        QVERIFY(run.protocol.contains(expected));
        return;
    }
    QCOMPARE(run.files.size(), 1);
    const QString text = readAll(run.files.first());
    QCOMPARE(attribute(text, QStringLiteral("balance"), QStringLiteral("amount")), QStringLiteral("54.40"));
    QCOMPARE(attribute(text, QStringLiteral("balance"), QStringLiteral("amount_prepaid")) + QLatin1Char('|')
                 + attribute(text, QStringLiteral("balance"), QStringLiteral("amount_due")),
             expected);
    // The slip asks the amount due, its check digit made anew.
    const QString head = QStringLiteral("01")
                         + QStringLiteral("%1").arg(qRound64(expected.section(QLatin1Char('|'), 1).toDouble() * 100), 10,
                                                   10, QLatin1Char('0'));
    QVERIFY2(attribute(text, QStringLiteral("esr9"), QStringLiteral("coding_line"))
                 .startsWith(head + QString::number(esrCheckDigit(head)) + QStringLiteral("&gt;")),
             qPrintable(attribute(text, QStringLiteral("esr9"), QStringLiteral("coding_line"))));
    const QString lint = XmlBatchFixture::lint(run.files.first());
    QVERIFY2(lint.isEmpty(), qPrintable(lint));
}

void TestXmlInvoiceBatch::reminderFromBatchFileIsValid()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(7, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    RecordingUi ui;
    const Run run = runBatch(ui, {7}, QStringLiteral("1. Mahnung"), XmlBatchFixture::settings());
    QCOMPARE(run.files.size(), 1);
    ReminderXml::Input in;
    in.level = QStringLiteral("1");
    in.invoicePath = run.files.first();
    in.invoiceText = readAll(run.files.first());
    in.now = QDateTime(QDate(2026, 12, 20), QTime(9, 0));
    in.version = QStringLiteral("1.070.08");
    const ReminderXml::Result reminder = ReminderXml::build(in);
    const QString path = fx.folder().file(QStringLiteral("reminder.xml"));
    QVERIFY(fx.folder().write(QStringLiteral("reminder.xml"), reminder.text.toUtf8()));
    const QString lint = XmlBatchFixture::lint(path, QStringLiteral(STANDIN_REMINDER_XSD));
    QVERIFY2(lint.isEmpty(), qPrintable(lint));
}

void TestXmlInvoiceBatch::cachedValidatorFindsErrors()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(6, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    RecordingUi ui;
    const Run run = runBatch(ui, {6}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(run.files.size(), 1);
    QString text = readAll(run.files.first());
    CachedSchemaValidator validator(programFolder() + XmlInvoiceBatch::schemaFileName());
    QCOMPARE(validator.validate(run.files.first()), QString());
    // The same file with a canton the schema does not know, then valid again: the kept grammar
    // judges each file anew.
    QVERIFY(fx.folder().write(QStringLiteral("bad.xml"), text.replace(QStringLiteral("canton=\"BE\""),
                                                                      QStringLiteral("canton=\"XX\"")).toUtf8()));
    const QString errors = validator.validate(fx.folder().file(QStringLiteral("bad.xml")));
    QVERIFY(errors.startsWith(QStringLiteral("<p><b>Fehler</b><br>Zeile: ")));
    QVERIFY(!XmlBatchFixture::lint(fx.folder().file(QStringLiteral("bad.xml"))).isEmpty());
    QCOMPARE(validator.validate(run.files.first()), QString());
    // The content in memory gets the answer of the file holding it, messages and places included
    // (the batch checks the bytes it has just written); a file cut short is a fatal error.
    const QByteArray good = readAll(run.files.first()).toUtf8();
    const QByteArray bad = text.toUtf8();
    const QByteArray cut = good.left(good.size() / 2);
    QVERIFY(fx.folder().write(QStringLiteral("cut.xml"), cut));
    const struct { QString file; QByteArray content; } cases[] = {
        {run.files.first(), good},
        {fx.folder().file(QStringLiteral("bad.xml")), bad},
        {fx.folder().file(QStringLiteral("cut.xml")), cut},
    };
    for (const auto &c : cases)
        QCOMPARE(validator.validate(c.file, c.content), validator.validate(c.file));
    QVERIFY(validator.validate(cases[2].file, cut).contains(QStringLiteral("Fataler Fehler")));
}

void TestXmlInvoiceBatch::keptGrammarFollowsTheSchemaFile()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(6, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    RecordingUi ui;
    const Run run = runBatch(ui, {6}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(run.files.size(), 1);
    const QString file = run.files.first();
    QVERIFY(readAll(file).contains(QStringLiteral("canton=\"BE\"")));
    const QString schemaPath = programFolder() + XmlInvoiceBatch::schemaFileName();
    QFile schema(schemaPath);
    QVERIFY(schema.open(QIODevice::ReadOnly));
    const QByteArray original = schema.readAll();
    schema.close();
    // The schema edited in place between two runs, to the same size (only its times change): the
    // next run reads it anew; so does the run after it is put back.
    QByteArray edited = original;
    edited.replace("<enumeration value=\"BE\"/>", "<enumeration value=\"QQ\"/>");
    QVERIFY(edited != original && edited.size() == original.size());
    auto rewrite = [&](const QByteArray &content) {
        QFile f(schemaPath);
        return f.open(QIODevice::ReadWrite) && f.write(content) == content.size();
    };
    const struct {
        QByteArray content;
        bool valid;
    } steps[] = {{original, true}, {original, true}, {edited, false}, {edited, false}, {original, true}};
    for (int i = 0; i < int(sizeof steps / sizeof *steps); ++i) {
        if (i > 0 && steps[i].content != steps[i - 1].content)
            QVERIFY(rewrite(steps[i].content));
        CachedSchemaValidator validator(schemaPath);
        QCOMPARE(validator.validate(file, readAll(file).toUtf8()).isEmpty(), steps[i].valid);
    }
}

void TestXmlInvoiceBatch::correctionOfAnInvoiceAlreadySent()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    for (const char *sent : {"Invoice_Orig_00000012_4711.xml", "Corr001_Orig_00000012_4712.xml"})
        QVERIFY(fx.folder().write(QStringLiteral("medidata/XMLinvoices/transmitted/") + QLatin1String(sent), "x"));
    RecordingUi ui;
    Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(run.files.size(), 1);
    QCOMPARE(QFileInfo(run.files.first()).fileName(), QStringLiteral("Corr002_Orig_00000012.xml"));
    QVERIFY(ui.asked.first().contains(QStringLiteral("wurde bereits an MediData versandt")));
    QVERIFY2(XmlBatchFixture::lint(run.files.first()).isEmpty(), qPrintable(XmlBatchFixture::lint(run.files.first())));

    // "Nein": no file, the protocol says why and closes the invoice's table, no end notice for a
    // MediData folder.
    RecordingUi no;
    no.answers = {1};
    run = runBatch(no, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QVERIFY(run.files.isEmpty());
    QVERIFY2(run.protocol.contains(QStringLiteral("<b>Nicht erstellt:</b> Die Rechnung Nr 12 wurde bereits an MediData "
                                                  "versandt und wird nicht als korrigierte Rechnung erstellt.")),
             qPrintable(run.protocol));
    QVERIFY(run.protocol.endsWith(QStringLiteral("</table><br><br>")));
    QVERIFY(no.finishedTexts.isEmpty());
}

// Sent is what the record of sendings or a copy in the transmitted or the archive folder says; a
// test transmission is no sending.
void TestXmlInvoiceBatch::sentInTheArchiveOrTheRecordOnly()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    // Only a test transmission: the original is written without a question.
    QVERIFY(fx.folder().write(QStringLiteral("medidata/XMLinvoices/transmitted/TEST_Invoice_Orig_00000012_1000.xml"), "x"));
    RecordingUi test;
    Run run = runBatch(test, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QVERIFY(test.asked.isEmpty());
    QCOMPARE(QFileInfo(run.files.value(0)).fileName(), QStringLiteral("Invoice_Orig_00000012.xml"));
    QVERIFY(QFile::remove(run.files.value(0)));
    // Archived after its sending.
    QVERIFY(fx.folder().write(QStringLiteral("medidata/XMLinvoices/archive/Invoice_Orig_00000012_4711.xml"), "x"));
    RecordingUi archived;
    run = runBatch(archived, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QVERIFY(archived.asked.value(0).contains(QStringLiteral("wurde bereits an MediData versandt")));
    QCOMPARE(QFileInfo(run.files.value(0)).fileName(), QStringLiteral("Corr001_Orig_00000012.xml"));
    QVERIFY(QFile::remove(run.files.value(0)));
    // Its copy gone, the record of sendings still knows it, and its correction.
    QVERIFY(QFile::remove(fx.folder().path() + QStringLiteral("medidata/XMLinvoices/archive/Invoice_Orig_00000012_4711.xml")));
    {
        SentRecord::Store record(fx.folder().path() + QStringLiteral("praxis.db"));
        QVERIFY2(record.isOpen(), qPrintable(record.error()));
        QVERIFY(record.add({SentRecord::digestOf("a"), QStringLiteral("Invoice_Orig_00000012.xml"), QStringLiteral("4711")}));
        QVERIFY(record.add({SentRecord::digestOf("b"), QStringLiteral("Corr001_Orig_00000012.xml"), QStringLiteral("4712")}));
    }
    RecordingUi recorded;
    run = runBatch(recorded, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QVERIFY(recorded.asked.value(0).contains(QStringLiteral("wurde bereits an MediData versandt")));
    QCOMPARE(QFileInfo(run.files.value(0)).fileName(), QStringLiteral("Corr002_Orig_00000012.xml"));
}

// An invoice whose only trace of a sending is a copy in a folder of sent files of the other road
// (the 4.40 send's, the TrustCenter's output: its record could not be written) is sent all the
// same: the XML 4.0 batch asks as for any sent original, and makes a correction, never a second
// original.
void TestXmlInvoiceBatch::sentInAnyFolderOfSentFiles()
{
    const QString root = QStringLiteral("/p/");
    const QStringList folders = SentRecord::sentFolders(root);
    QVERIFY(folders.size() >= 5);
    for (const QString &folder : folders) {
        const QString sub = folder.mid(root.size());
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        QVERIFY(fx.folder().write(sub + QStringLiteral("/Invoice_Orig_00000012_77.xml"), "x"));
        QVERIFY(SentRecord::findSending(fx.folder().path() + QStringLiteral("praxis.db"), fx.folder().path(), 12).sent);
        RecordingUi ui;
        const Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
        QVERIFY2(ui.asked.value(0).contains(QStringLiteral("wurde bereits an MediData versandt")), qPrintable(sub));
        QCOMPARE(QFileInfo(run.files.value(0)).fileName(), QStringLiteral("Corr001_Orig_00000012.xml"));
        QVERIFY2(!QFile::exists(fx.folder().path() + QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000012.xml")),
                 qPrintable(sub));
    }
}

// The TrustCenter run asks the sendings exactly as the MediData run does: an invoice TrustX sent
// (its file in the output of the default folder, or of the folder chosen in the dialog,
// [XML-Dateien] Pfad) or MediData accepted is never written as a second original; the user is
// asked about a correction, and "Nein" writes nothing.
void TestXmlInvoiceBatch::everyRoadAsksTheSendingsOfBoth_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("target"); // under the program folder; "" for the MediData folder
    QTest::addColumn<QString>("chosen"); // [XML-Dateien] Pfad under the program folder, "" for none
    QTest::addColumn<QString>("sent");   // the sent file under the program folder
    QTest::addColumn<QString>("asked");
    QTest::newRow("TrustCenter, sent from the default folder")
        << "TrustCenter" << "xml" << "" << "xml/output/Invoice_Orig_00000012.xml" << "wurde bereits versandt!";
    QTest::newRow("TrustCenter, sent from the chosen folder")
        << "TrustCenter" << "TrustX/Rechnungen" << "TrustX/Rechnungen" << "TrustX/output/Invoice_Orig_00000012.xml"
        << "wurde bereits versandt!";
    QTest::newRow("TrustCenter, output below the chosen folder")
        << "TrustCenter" << "TrustX/Rechnungen" << "TrustX/Rechnungen"
        << "TrustX/Rechnungen/output/Invoice_Orig_00000012.xml" << "wurde bereits versandt!";
    QTest::newRow("TrustCenter, sent through MediData")
        << "TrustCenter" << "xml" << "" << "medidata/XMLinvoices/transmitted/Invoice_Orig_00000012_77.xml"
        << "wurde bereits versandt!";
    QTest::newRow("MediData, sent from the chosen TrustCenter folder")
        << "MediData" << "" << "TrustX/Rechnungen" << "TrustX/output/Invoice_Orig_00000012.xml"
        << "wurde bereits an MediData versandt!";
}

void TestXmlInvoiceBatch::everyRoadAsksTheSendingsOfBoth()
{
    QFETCH(QString, destination);
    QFETCH(QString, target);
    QFETCH(QString, chosen);
    QFETCH(QString, sent);
    QFETCH(QString, asked);
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    const QString p = programFolder();
    if (!chosen.isEmpty()) {
        QVERIFY(QDir().mkpath(p + chosen));
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("XML-Dateien"));
        ini.writeEntry(QStringLiteral("Pfad"), p + chosen);
        QVERIFY(ini.save());
    }
    QVERIFY(fx.folder().write(sent, "x"));
    RecordingUi ui;
    ui.answers = {1}; // "Nein": no correction
    const Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings(QStringLiteral("production"), destination),
                             target.isEmpty() ? QString() : p + target);
    QVERIFY2(ui.asked.value(0).contains(asked), qPrintable(ui.asked.join(QLatin1Char('|'))));
    QVERIFY(run.files.isEmpty());
    const QString folder = target.isEmpty() ? p + QStringLiteral("medidata/XMLinvoices/created") : p + target;
    QVERIFY2(!QFile::exists(folder + QStringLiteral("/Invoice_Orig_00000012.xml")), qPrintable(folder));
    QVERIFY(run.protocol.contains(QStringLiteral("wird nicht als korrigierte Rechnung erstellt")));
}

// A file waiting in the TrustCenter's input folder goes out at TrustX's next start: a run for
// MediData (or for another TrustCenter folder) does not write the invoice a second time and names
// the waiting file; a run into the folder where it waits writes the file anew in its place.
void TestXmlInvoiceBatch::fileWaitingForTheTrustCenterIsNotWrittenTwice()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    const QString p = programFolder();
    const QStringList trust = XmlBatchFixture::settings(QStringLiteral("production"), QStringLiteral("TrustCenter"));
    RecordingUi first;
    Run run = runBatch(first, {12}, QStringLiteral("Original"), trust, p + QStringLiteral("xml"));
    QCOMPARE(run.files, QStringList{p + QStringLiteral("xml/Invoice_Orig_00000012.xml")});
    RecordingUi medidata;
    run = runBatch(medidata, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QVERIFY(run.files.isEmpty());
    QVERIFY(medidata.asked.isEmpty());
    QVERIFY2(medidata.informed.value(0).contains(QStringLiteral("Invoice_Orig_00000012.xml der Rechnung Nr 12 liegt im "
                                                                "Ordner des TrustCenters")),
             qPrintable(medidata.informed.join(QLatin1Char('|'))));
    QVERIFY(QDir(p + QStringLiteral("medidata/XMLinvoices/created")).entryList(QDir::Files).isEmpty());
    RecordingUi again;
    run = runBatch(again, {12}, QStringLiteral("Original"), trust, p + QStringLiteral("xml"));
    QCOMPARE(run.files, QStringList{p + QStringLiteral("xml/Invoice_Orig_00000012.xml")});
    QVERIFY(again.informed.isEmpty());
}

// The folders of sent files and the TrustCenter's input folders belong to the program folder,
// which several databases use in turn (a training database, one made anew). A file there of
// another database's invoice 12 (another date and time stamp, another patient, another amount)
// lies beside this database's invoice 12: no road takes this invoice as sent or as waiting, and
// none sends, holds or counts the other file for it.
void TestXmlInvoiceBatch::everyRoadAsksWhoseInvoiceAFileHolds()
{
    // Another database's invoice 12: a file of this one's, its stamp, date, amount and patient
    // changed.
    QByteArray other;
    {
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        RecordingUi ui;
        const Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
        QCOMPARE(run.files.size(), 1);
        QString text = readAll(run.files.first());
        const struct {
            const char *pattern, *replacement;
        } changes[] = {
            {"invoice_timestamp=\"[^\"]*\"", "invoice_timestamp=\"1500000000\""},
            {"invoice_date=\"[^\"]*\"", "invoice_date=\"2017-07-14T04:40:00\""},
            {"(<invoice:balance\\b[^>]*\\bamount=\")[^\"]*\"", "\\1999.95\""},
            {"(<invoice:patient\\b[^>]*\\bbirthdate=\")[^\"]*\"", "\\11944-02-29T00:00:00\""},
            {"(<invoice:patient\\b.*?<invoice:familyname>)[^<]*<", "\\1Zeller<"},
        };
        for (const auto &c : changes) {
            const QRegularExpression re(QLatin1String(c.pattern), QRegularExpression::DotMatchesEverythingOption);
            QVERIFY2(re.match(text).hasMatch(), c.pattern);
            text.replace(re, QLatin1String(c.replacement));
        }
        other = text.toUtf8();
    }

    struct Road {
        const char *name;
        const char *otherFile; // under the program folder
        // Asks the road about this database's invoice 12; false (with the reason) when it takes
        // the other file for it.
        std::function<bool(const QString &p, const QString &db, QString *why)> asks;
    };
    const QString created = QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000012.xml");
    const Road roads[] = {
        {"XML 4.0 batch: sent before", "medidata/XMLinvoices/transmitted/Invoice_Orig_00000012_4711.xml",
         [](const QString &p, const QString &, QString *why) {
             RecordingUi ui;
             const Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
             *why = ui.asked.join(QLatin1Char('|')) + ui.informed.join(QLatin1Char('|'));
             return ui.asked.isEmpty() && ui.informed.isEmpty()
                    && run.files == QStringList{p + QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000012.xml")};
         }},
        {"XML 4.0 batch: waiting for TrustX", "xml/Invoice_Orig_00000012.xml",
         [](const QString &p, const QString &, QString *why) {
             RecordingUi ui;
             const Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
             *why = ui.asked.join(QLatin1Char('|')) + ui.informed.join(QLatin1Char('|'));
             return ui.asked.isEmpty() && ui.informed.isEmpty()
                    && run.files == QStringList{p + QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000012.xml")};
         }},
        {"XML 4.0 send: the transfer list and its resend check",
         "medidata440/XMLinvoices/archive/Invoice_Orig_00000012_4711.xml",
         [created](const QString &p, const QString &db, QString *why) {
             // This invoice's file made while the other one is away (the batch is a road of its own).
             const QString other = p + QStringLiteral("medidata440/XMLinvoices/archive/Invoice_Orig_00000012_4711.xml");
             RecordingUi ui;
             if (!QFile::rename(other, p + QStringLiteral("aside.xml")))
                 return false;
             const Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
             if (!QFile::rename(p + QStringLiteral("aside.xml"), other))
                 return false;
             if (run.files != QStringList{p + created}) {
                 *why = QStringLiteral("nicht erstellt");
                 return false;
             }
             const MediData::SendPlan plan = MediData::planSend(p, {p + created}, QString(), QStringLiteral("45"), db);
             MediData::removeHandedCopies(plan);
             *why = plan.recordError + plan.alreadySent.join(QLatin1Char('|')) + plan.resentOriginals.join(QLatin1Char('|'));
             return plan.recordError.isEmpty() && plan.alreadySent.isEmpty() && plan.resentOriginals.isEmpty()
                    && plan.files == QStringList{p + created};
         }},
        {"transfer program's send: file moves", "xml/output/Invoice_Orig_00000012.xml",
         [](const QString &p, const QString &db, QString *why) {
             const QString file = p + QStringLiteral("medidata440/XMLinvoices/created/Invoice_Orig_00000012.xml");
             if (!QDir().mkpath(QFileInfo(file).path()) || !TestSupport::writeFile(file, "<x/>"))
                 return false;
             bool recordOk = false;
             const bool resent = P5::FileMoves::resentOriginal(file, p, db, &recordOk);
             bool sentOk = false;
             const bool sent = P5::FileMoves::sentBefore(file, p, db, &sentOk);
             *why = QStringLiteral("resent %1 sent %2").arg(resent).arg(sent);
             return recordOk && sentOk && !resent && !sent;
         }},
        {"XML 4.40 creation", "medidata440/XMLinvoices/transmitted/Invoice_Orig_00000012_4711.xml",
         [](const QString &p, const QString &db, QString *why) {
             Z5::CreationContext c;
             c.baseFolder = QDir(p).absolutePath();
             c.createdFolder = p + QStringLiteral("medidata440/XMLinvoices/created");
             c.transmittedFolder = p + QStringLiteral("medidata440/XMLinvoices/transmitted");
             c.archiveFolder = p + QStringLiteral("medidata440/XMLinvoices/archive");
             c.databaseFile = db;
             c.settingsFile = p + QStringLiteral("vesk.ini");
             c.versionText = QStringLiteral("1.70.8");
             QDir().mkpath(c.createdFolder);
             Z5::DialogValues d;
             d.numbers = QStringLiteral("12");
             d.role = QStringLiteral("production");
             d.eanTransmitter = QStringLiteral("7601000000001");
             d.eanIntermediate = QStringLiteral("7601001304307");
             d.printMedidata = QStringLiteral("Nein");
             d.sentTrustcenter = QStringLiteral("Nein");
             d.type = QStringLiteral("Original");
             d.canton = QStringLiteral("BE");
             d.setPrefix = QStringLiteral("Präfix nur beim Dateinamen setzen");
             Z5::XmlCreation creation(c);
             QString messages;
             creation.showMessage = [&messages](const QString &, const QString &text, int) { messages += text; };
             const Z5::CreationOutcome out = creation.run(d);
             *why = out.alreadySent.join(QLatin1Char('|')) + out.errorText + messages;
             return out.alreadySent.isEmpty() && out.writtenFiles.size() == 1;
         }},
        {"TrustCenter start: the files waiting", "xml/Invoice_Orig_00000012.xml",
         [](const QString &p, const QString &db, QString *why) {
             const QStringList holds = MediData::trustCenterHolds(p, db);
             *why = holds.join(QLatin1Char('|'));
             return holds.isEmpty() && SentRecord::trustCenterWaitingFile(db, p, 12).isEmpty();
         }},
    };
    for (const Road &road : roads) {
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        const QString p = programFolder();
        const QString db = p + QStringLiteral("praxis.db");
        QVERIFY(fx.folder().write(QLatin1String(road.otherFile), other));
        QCOMPARE(SentRecord::sentCopyOf(p + QLatin1String(road.otherFile), db, 12), SentRecord::SentCopy::OtherDatabase);
        QString why;
        QVERIFY2(road.asks(p, db, &why), qPrintable(QLatin1String(road.name) + QStringLiteral(": ") + why));
        // The other file stays where it lies, as it was.
        QCOMPARE(TestSupport::readFile(p + QLatin1String(road.otherFile)), other);
    }
}

// One invoice goes out by one road, whichever road comes first: a file waiting for TrustX stops the
// 4.0 batch for MediData, the 4.40 creation and both sends; TrustX does not start on an original
// sent through MediData; two TrustCenter runs with the prefix changed between leave one file
// waiting. Each step is a road as the program runs it (the 4.40 send's question as its window asks
// it; its window is run in the transfer program's tests), with what it does.
void TestXmlInvoiceBatch::oneInvoiceGoesOutByOneRoad()
{
    struct Step {
        const char *road;
        const char *outcome;
    };
    struct Case {
        const char *name;
        QList<Step> steps;
    };
    const QList<Case> cases{
        {"TrustCenter file first",
         {{"TrustCenter batch", "written"}, {"4.0 batch", "refused"}, {"4.40 creation", "refused"},
          {"TrustX start", "starts"}}},
        {"MediData 4.0 file first",
         {{"4.0 batch", "written"}, {"TrustCenter batch", "written"}, {"4.0 send", "held"}, {"TrustX start", "starts"}}},
        {"MediData 4.40 file first",
         {{"4.40 creation", "written"}, {"TrustCenter batch", "written"}, {"4.40 send", "held"},
          {"TrustX start", "starts"}}},
        {"MediData sent first",
         {{"4.0 batch", "written"}, {"4.0 send", "goes"}, {"accepted by MediData", ""},
          {"original copied into the TrustCenter folder", ""}, {"TrustX start", "held"}}},
        {"two TrustCenter runs, prefix changed",
         {{"TrustCenter batch", "written"}, {"prefix changed", ""}, {"TrustCenter batch", "refused"},
          {"TrustX start", "starts"}}},
    };
    for (const Case &c : cases) {
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        const QString p = programFolder();
        const QString db = p + QStringLiteral("praxis.db");
        const QStringList trust = XmlBatchFixture::settings(QStringLiteral("production"), QStringLiteral("TrustCenter"));
        const QString created40 = p + QStringLiteral("medidata/XMLinvoices/created");
        const QString created440 = p + QStringLiteral("medidata440/XMLinvoices/created");
        auto filesOf = [](const QString &folder) {
            QStringList files;
            for (const QString &name : QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files))
                files << folder + QLatin1Char('/') + name;
            return files;
        };
        for (const Step &step : c.steps) {
            const QString road = QLatin1String(step.road);
            QString outcome;
            QString why;
            if (road == QLatin1String("4.0 batch") || road == QLatin1String("TrustCenter batch")) {
                RecordingUi ui;
                const bool tc = road.startsWith(QLatin1String("TrustCenter"));
                const Run run = runBatch(ui, {12}, QStringLiteral("Original"), tc ? trust : XmlBatchFixture::settings(),
                                         tc ? p + QStringLiteral("xml") : QString());
                outcome = run.files.isEmpty() ? QStringLiteral("refused") : QStringLiteral("written");
                why = ui.informed.join(QLatin1Char('|'));
                if (!run.files.isEmpty())
                    QVERIFY2(ui.informed.isEmpty(), qPrintable(why));
                else
                    QVERIFY2(why.contains(QStringLiteral("Ordner des TrustCenters")), qPrintable(why));
            } else if (road == QLatin1String("4.40 creation")) {
                Z5::CreationContext cc;
                cc.baseFolder = QDir(p).absolutePath();
                cc.createdFolder = created440;
                cc.transmittedFolder = p + QStringLiteral("medidata440/XMLinvoices/transmitted");
                cc.archiveFolder = p + QStringLiteral("medidata440/XMLinvoices/archive");
                cc.databaseFile = db;
                cc.settingsFile = p + QStringLiteral("vesk.ini");
                cc.versionText = QStringLiteral("1.70.8");
                QDir().mkpath(cc.createdFolder);
                Z5::DialogValues d;
                d.numbers = QStringLiteral("12");
                d.role = QStringLiteral("production");
                d.eanTransmitter = QStringLiteral("7601000000001");
                d.eanIntermediate = QStringLiteral("7601001304307");
                d.printMedidata = QStringLiteral("Nein");
                d.sentTrustcenter = QStringLiteral("Nein");
                d.type = QStringLiteral("Original");
                d.canton = QStringLiteral("BE");
                d.setPrefix = QStringLiteral("Präfix nur beim Dateinamen setzen");
                Z5::XmlCreation creation(cc);
                creation.showMessage = [&why](const QString &, const QString &text, int) { why += text; };
                const Z5::CreationOutcome out = creation.run(d);
                why += out.errorText;
                outcome = out.writtenFiles.isEmpty() ? QStringLiteral("refused") : QStringLiteral("written");
            } else if (road == QLatin1String("4.0 send")) {
                const MediData::SendPlan plan = MediData::planSend(p, filesOf(created40), QString(), QStringLiteral("45"), db);
                MediData::removeHandedCopies(plan);
                for (const auto &held : plan.held)
                    why += held.second;
                outcome = plan.files.isEmpty() ? QStringLiteral("held") : QStringLiteral("goes");
            } else if (road == QLatin1String("4.40 send")) {
                const SentRecord::SentFiles roads(db, p);
                bool goes = !filesOf(created440).isEmpty();
                for (const QString &file : filesOf(created440)) {
                    const SentRecord::GoAhead go = roads.mayGo(file, SentRecord::Road::MediData);
                    goes = goes && go.goes();
                    why += go.text;
                }
                outcome = goes ? QStringLiteral("goes") : QStringLiteral("held");
            } else if (road == QLatin1String("accepted by MediData")) {
                for (const QString &file : filesOf(created40)) {
                    const QByteArray bytes = TestSupport::readFile(file);
                    SentRecord::Store record(db);
                    QVERIFY(record.add({SentRecord::digestOf(bytes), QFileInfo(file).fileName(), QStringLiteral("4711")}));
                    QVERIFY(fx.folder().write(QStringLiteral("medidata/XMLinvoices/transmitted/")
                                                  + QFileInfo(file).completeBaseName() + QStringLiteral("_4711.xml"),
                                              bytes));
                    QVERIFY(QFile::remove(file));
                }
            } else if (road == QLatin1String("original copied into the TrustCenter folder")) {
                QVERIFY(fx.folder().write(QStringLiteral("xml/Invoice_Orig_00000012.xml"),
                                          TestSupport::readFile(p + QStringLiteral("medidata/XMLinvoices/transmitted/"
                                                                                   "Invoice_Orig_00000012_4711.xml"))));
            } else if (road == QLatin1String("prefix changed")) {
                PIniFile ini(veskIniPath());
                ini.setGroup(QStringLiteral("XML-Dateien"));
                ini.writeEntry(QStringLiteral("Prefix"), QStringLiteral("Neu"));
                QVERIFY(ini.save());
            } else if (road == QLatin1String("TrustX start")) {
                const QStringList holds = MediData::trustCenterHolds(p, db);
                why = holds.join(QLatin1Char('|'));
                outcome = holds.isEmpty() ? QStringLiteral("starts") : QStringLiteral("held");
            } else {
                QFAIL(step.road);
            }
            QVERIFY2(outcome == QLatin1String(step.outcome),
                     qPrintable(QLatin1String(c.name) + QStringLiteral(", ") + road + QStringLiteral(": ") + outcome
                                + QStringLiteral(" ") + why));
        }
        // Whatever the order, at most one file of the invoice waits for TrustX.
        QVERIFY2(filesOf(p + QStringLiteral("xml")).size() <= 1, c.name);
    }
}

// An invoice of an older version keeps no payment terms: its file is written with today's, and
// the protocol names that once, with the period the file carries; an invoice that keeps its own
// is written with them without a word.
void TestXmlInvoiceBatch::todaysTermsForAnOlderInvoiceAreNamed()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    const QString separator = QStringLiteral("\n\u00a3\u00a3\u00a3\n");
    const struct {
        const char *name;
        QString opt; // the invoice's stored options; null: no row
        int days;    // the period the file carries, 0: today's
    } cases[] = {
        {"its own terms", QStringLiteral("zahlungsfrist\tT\t45") + separator + QStringLiteral("tl vorbehalt\tT\t0"), 45},
        {"other options only", QStringLiteral("bemerkung\tT\tDanke"), 0},
        {"no options", QString(), 0},
    };
    const QString named = QStringLiteral("Zahlungsbedingungen von heute");
    for (const auto &c : cases) {
        fx.db()->exec(QStringLiteral("DELETE FROM r_opt_vesk WHERE nr = 12;"));
        if (!c.opt.isNull())
            fx.db()->exec(QStringLiteral("INSERT INTO r_opt_vesk (nr, opt) VALUES (12, ?);"), QVariantList{c.opt});
        QVERIFY(fx.db()->lastError().isEmpty());
        RecordingUi ui;
        const Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
        QCOMPARE(run.files.size(), 1);
        const QRegularExpressionMatch period = QRegularExpression(QStringLiteral("\"P(\\d+)D\"")).match(readAll(run.files.first()));
        QVERIFY2(period.hasMatch(), c.name);
        QVERIFY(QFile::remove(run.files.first()));
        if (c.days) {
            QCOMPARE(period.captured(1).toInt(), c.days);
            QVERIFY2(!run.protocol.contains(named), c.name);
            continue;
        }
        QCOMPARE(run.protocol.count(named), 1);
        QVERIFY2(run.protocol.contains(QStringLiteral("Die Rechnung 12 wurde ohne Zahlungsbedingungen archiviert; "
                                                      "eingesetzt sind die Zahlungsbedingungen von heute (Zahlungsfrist ")
                                       + period.captured(1) + QStringLiteral(" Tage")),
                 qPrintable(run.protocol));
    }
    // The supplement of the technical service, when today's terms reserve it, is named with them.
    Platform::InvoiceTerms today;
    today.paymentDays = 20;
    today.supplementTL = true;
    today = Platform::invoiceTerms({}, today);
    QCOMPARE(Platform::invoiceTermsNotice(QStringLiteral(" 7 "), today),
             QStringLiteral("Die Rechnung 7 wurde ohne Zahlungsbedingungen archiviert; eingesetzt sind die "
                            "Zahlungsbedingungen von heute (Zahlungsfrist 20 Tage, Nachforderung der technischen "
                            "Leistung vorbehalten)."));
    QVERIFY(Platform::invoiceTermsNotice(QStringLiteral("7"), Platform::invoiceTerms({{Platform::paymentPeriodOption(), QStringLiteral("20")},
                                                                               {Platform::supplementTLOption(), QStringLiteral("1")}},
                                                                              Platform::InvoiceTerms()))
                .isEmpty());
}

// The printed invoice names the parties by the numbers its XML files carry: a delegated provider
// without a ZSR number of his own bills under the biller's, on paper as in the file, and the EANs
// stand without the blanks they were typed with. The original and the copy alike.
void TestXmlInvoiceBatch::pdfPrintsThePartyNumbersOfTheXml()
{
    XmlBatchFixture fx;
    QString error;
    fx.db()->exec(QStringLiteral("UPDATE therapeuten_1_vesk SET ean = '7601 0000 0000 1' WHERE nr = 1;"));
    fx.db()->exec(QStringLiteral("UPDATE therapeuten_1_vesk SET ean = '7601 0000 0000 2', zsr = '' WHERE nr = 2;"));
    QVERIFY(fx.db()->lastError().isEmpty());
    const auto delegated = [](InvoiceWriteRequest &r) {
        QMap<QString, QString> &d = r.invoiceData;
        for (const QString &copy : {QString(), QStringLiteral("Copy")}) {
            d[QStringLiteral("ean") + copy] = QStringLiteral("7601 0000 0000 1");
            d[QStringLiteral("chefLeist") + copy] = QStringLiteral("2");
            d[QStringLiteral("arztLeist") + copy + QStringLiteral("Name")] = QStringLiteral("Max Delegiert");
            d[QStringLiteral("eanLeist") + copy] = QStringLiteral("7601 0000 0000 2");
            d[QStringLiteral("zsrLeist") + copy] = QString();
        }
    };
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error, {}, delegated), qPrintable(error));
    RecordingUi ui;
    const Run run = runBatch(ui, {12}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(run.files.size(), 1);
    const QString xml = readAll(run.files.first());
    const QString billerEan = attribute(xml, QStringLiteral("biller"), QStringLiteral("ean_party"));
    const QString billerZsr = attribute(xml, QStringLiteral("biller"), QStringLiteral("zsr"));
    const QString providerEan = attribute(xml, QStringLiteral("provider"), QStringLiteral("ean_party"));
    const QString providerZsr = attribute(xml, QStringLiteral("provider"), QStringLiteral("zsr"));
    QCOMPARE(billerEan, QStringLiteral("7601000000001"));
    QCOMPARE(providerEan, QStringLiteral("7601000000002"));
    QCOMPARE(billerZsr, QStringLiteral("Z123456"));
    QCOMPARE(providerZsr, billerZsr);

    const QList<QByteArray> pdfs = fx.storedPdfs(QStringLiteral("12"));
    QVERIFY(pdfs.size() >= 2);
    for (int doc = 0; doc < 2; ++doc) {
        const PdfReadBack::Pdf pdf(pdfs.at(doc));
        QVERIFY(pdf.isValid());
        const QList<PdfReadBack::Word> words = pdf.words(0);
        // The rows of the parties, found by their labels: the biller's EAN and ZSR in rows 2 and
        // 3, the provider's in rows 4 and 5.
        const PdfReadBack::Word biller = PdfReadBack::find(words, QStringLiteral("Rechnungssteller"));
        const PdfReadBack::Word provider = PdfReadBack::find(words, QStringLiteral("Leistungserbringer"));
        QVERIFY(!biller.text.isEmpty() && !provider.text.isEmpty());
        const double row2 = (biller.bottom + biller.top) / 2, row4 = (provider.bottom + provider.top) / 2;
        const double step = (row2 - row4) / 2;
        QVERIFY(step > 1);
        auto row = [&](double mid) {
            QStringList texts;
            for (const PdfReadBack::Word &w : words) {
                const double m = (w.bottom + w.top) / 2;
                if (m > mid - step / 2 && m < mid + step / 2)
                    texts << w.text;
            }
            return texts;
        };
        const QString context = doc == 0 ? QStringLiteral("Original") : QStringLiteral("Kopie");
        QVERIFY2(row(row2).contains(billerEan), qPrintable(context + row(row2).join(QLatin1Char(' '))));
        QVERIFY2(row(row2 - step).contains(billerZsr), qPrintable(context + row(row2 - step).join(QLatin1Char(' '))));
        QVERIFY2(row(row4).contains(providerEan), qPrintable(context + row(row4).join(QLatin1Char(' '))));
        QVERIFY2(row(row4 - step).contains(providerZsr), qPrintable(context + row(row4 - step).join(QLatin1Char(' '))));
    }
}

// Only an original sent before becomes a correction: a copy sent before is made as a further copy
// without a question, a reminder or an annulment sent before is not made again and is named.
void TestXmlInvoiceBatch::repeatedReminderOrCopyKeepsItsKind()
{
    const struct {
        const char *kind;
        const char *sent;
        const char *written; // "" for none
        const char *refusal;
    } cases[] = {
        {"1. Mahnung", "Reminder1_Orig_00000012_4711.xml", "",
         "Die 1. Mahnung der Rechnung Nr 12 wurde bereits an MediData versandt und wird nicht noch einmal erstellt."},
        {"Annulation", "Anuller_Orig_00000012_4711.xml", "",
         "Die Annulation der Rechnung Nr 12 wurde bereits an MediData versandt und wird nicht noch einmal erstellt."},
        {"Kopie vom Original", "Invoice_Copy_00000012_4712.xml", "Invoice_Copy_00000012.xml", ""},
        {"Kopie der 1. Mahnung", "Reminder1_Copy_00000012_4712.xml", "Reminder1_Copy_00000012.xml", ""},
    };
    for (const auto &c : cases) {
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        QVERIFY(fx.folder().write(QStringLiteral("medidata/XMLinvoices/transmitted/") + QLatin1String(c.sent), "x"));
        RecordingUi ui;
        const Run run = runBatch(ui, {12}, QString::fromUtf8(c.kind), XmlBatchFixture::settings());
        QVERIFY2(ui.asked.isEmpty(), c.kind);
        QVERIFY2(run.protocol.indexOf(QStringLiteral("Corr0")) < 0, c.kind);
        if (*c.written) {
            QCOMPARE(run.files.size(), 1);
            QCOMPARE(QFileInfo(run.files.first()).fileName(), QString::fromUtf8(c.written));
            const QString lint = XmlBatchFixture::lint(run.files.first());
            QVERIFY2(lint.isEmpty(), qPrintable(lint));
            if (QByteArray(c.written).startsWith("Invoice_Copy_"))
                QCOMPARE(attribute(readAll(run.files.first()), QStringLiteral("invoice"), QStringLiteral("resend")),
                         QStringLiteral("true"));
        } else {
            QVERIFY2(run.files.isEmpty(), c.kind);
            QVERIFY2(QDir(fx.folder().path() + QStringLiteral("medidata/XMLinvoices/created")).entryList(QDir::Files).isEmpty(),
                     c.kind);
            QVERIFY2(ui.informed.join(QLatin1Char('\n')).contains(QString::fromUtf8(c.refusal)),
                     qPrintable(ui.informed.join(QLatin1Char('\n'))));
            QVERIFY2(run.protocol.contains(QStringLiteral("<b>Nicht erstellt:</b> ") + QString::fromUtf8(c.refusal)),
                     qPrintable(run.protocol));
            QVERIFY(run.protocol.endsWith(QStringLiteral("</table><br><br>")));
        }
    }
}

void TestXmlInvoiceBatch::missingDataIsReported()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(3, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    QVERIFY2(fx.makeInvoice(4, XmlBatchFixture::Kind::TpUvg, &error), qPrintable(error));
    QVERIFY2(fx.makeInvoice(5, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    // 3: patient data missing (the notes); 4: tiers payant without any insurer EAN, so the
    // recipient the schema demands is missing and nothing is written; 5 is fine.
    fx.setPatient(3, QStringLiteral("geb"), QString());
    fx.setPatient(3, QStringLiteral("vorname"), QString());
    // A gender never recorded is missing data, not "male".
    fx.setPatient(3, QStringLiteral("geschlecht"), QString());
    fx.setPatient(4, QStringLiteral("zahl_ean"), QString());
    RecordingUi ui;
    const Run run = runBatch(ui, {3, 4, 5}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(ui.errors.size(), 2);
    // The error window shows the protocol as far as it is written at that moment: the fill's rows
    // of the failing invoice and the error row after them, though the run keeps the file open.
    {
        const QString &shown = ui.errors.at(0);
        const int table = shown.indexOf(QStringLiteral("<table border=1><tr><td colspan=2 bgcolor=#66ffff><b> Rechnung Nr 3 </b>"));
        const int fillRow = shown.indexOf(QStringLiteral("<tr><td>12803 Patient Nachname</td>"), table);
        const int errorRow = shown.indexOf(QStringLiteral("<tr><td bgcolor=#ff9999 colspan=2><b>Fehler</b> in Rechnung Nr 3:"), fillRow);
        QVERIFY2(table > 0 && fillRow > table && errorRow > fillRow, qPrintable(shown));
        QVERIFY(run.protocol.startsWith(shown.mid(shown.indexOf(QStringLiteral("<p>VESK Version")))));
    }
    QVERIFY(run.protocol.contains(QStringLiteral("<tr><td bgcolor=#ff9999 colspan=2><b>Fehler</b> in Rechnung Nr 3:<br>"
                                                 "Geburtsdatum des Patienten fehlt<br>Geschlecht des Patienten fehlt<br>"
                                                 "Vorname des Patienten fehlt<br><br>")));
    QVERIFY(run.protocol.contains(QStringLiteral("<b>Fehler</b> in Rechnung Nr 4:<br>Write-Error:")));
    QVERIFY(!QFileInfo::exists(programFolder() + QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000004.xml")));
    // A failed invoice's table is not closed: the next table follows directly.
    QVERIFY(run.protocol.contains(QRegularExpression(QStringLiteral("Rechnung Nr 4:<br>[^<]*(<[^t][^<]*)*<table border=1>"))));
    QVERIFY(run.files.last().endsWith(QStringLiteral("Invoice_Orig_00000005.xml")));
    QVERIFY(XmlBatchFixture::lint(run.files.last()).isEmpty());
    QVERIFY(run.protocol.endsWith(QStringLiteral("</table><br><br>")));
}

// The protocol promises anonymised names: the schema's complaint about a name too long and the
// writer's about a character XML does not allow quote no name and no street.
void TestXmlInvoiceBatch::protocolErrorsAreAnonymised()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(8, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    QVERIFY2(fx.makeInvoice(9, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.setPatient(8, QStringLiteral("name"), QStringLiteral("Von Allmen-Wüthrich-Schneeberger-Oberholzer"));
    fx.setPatient(8, QStringLiteral("strasse"), QStringLiteral("Sonnenbergstrasse 123 und noch viel mehr Text"));
    fx.setPatient(9, QStringLiteral("name"), QStringLiteral("Brönnimann\x0B"));
    fx.setPatient(9, QStringLiteral("strasse"), QStringLiteral("Kirchgasse\x01 7"));
    RecordingUi ui;
    ui.answers = {1, 1, 1, 1}; // not into the validator: on to the next invoice
    const Run run = runBatch(ui, {8, 9}, QStringLiteral("Original"), XmlBatchFixture::settings());
    // Both were refused, each for its own reason.
    QVERIFY2(run.protocol.contains(QStringLiteral("maxLength")), qPrintable(run.protocol));
    QVERIFY2(run.protocol.contains(QStringLiteral("Unzulässiges Zeichen")), qPrintable(run.protocol));
    const QString shown = run.protocol + ui.errors.join(QString());
    for (const char *secret : {"Allmen", "Oberholzer", "Sonnenbergstrasse", "Brönnimann", "Kirchgasse"})
        QVERIFY2(!shown.contains(QString::fromUtf8(secret)), secret);
}

// A control character typed into a patient's name: the invoice is reported with the field and
// leaves no file; the next invoice is written.
void TestXmlInvoiceBatch::characterXmlDoesNotAllow()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(6, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    QVERIFY2(fx.makeInvoice(7, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.setPatient(6, QStringLiteral("name"), QStringLiteral("Mei\x0Bier"));
    RecordingUi ui;
    const Run run = runBatch(ui, {6, 7}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
    QCOMPARE(ui.errors.size(), 1);
    QVERIFY2(ui.errors.first().contains(QStringLiteral("Fehler</b> in Rechnung Nr 6:")),
             qPrintable(ui.errors.first()));
    QVERIFY2(ui.errors.first().contains(
                 QStringLiteral("Unzulässiges Zeichen U+000B im Feld "
                                ".request.invoice.tiers_garant.patient.person.familyname")),
             qPrintable(ui.errors.first()));
    const QStringList created
        = QDir(programFolder() + QStringLiteral("medidata/XMLinvoices/created"))
              .entryList(QDir::Files);
    QCOMPARE(created, QStringList{"Invoice_Orig_00000007.xml"});
    QCOMPARE(run.files.size(), 1);
    QVERIFY(XmlBatchFixture::lint(run.files.first()).isEmpty());
}

// An invoice whose second position has no code, one without birth date, one in order. Only the
// last reaches the folder that "Alle versenden" sends from: the first leaves no file at all
// (never one that silently lacks the positions from the empty code on), the second lies in the
// folder "fehlerhaft" with its reasons in the protocol, the schema's complaint among them.
// A billed position without any text cannot be a record (the schema wants its name): the
// invoice is an error of its own, named, and never reaches the send folder; the run goes on.
void TestXmlInvoiceBatch::positionWithoutTextIsRefusedByName()
{
    XmlBatchFixture fx;
    QString error;
    for (int n : {3, 4})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_text = ' ', pos_text2 = NULL WHERE r_nr = 3 AND i = 1;"));
    QVERIFY(fx.db()->lastError().isEmpty());
    RecordingUi ui;
    const Run run = runBatch(ui, {3, 4}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
    const QString created = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
    QCOMPARE(QDir(created).entryList(QDir::Files), QStringList{"Invoice_Orig_00000004.xml"});
    QVERIFY(XmlBatchFixture::lint(created + QStringLiteral("/Invoice_Orig_00000004.xml")).isEmpty());
    QCOMPARE(ui.errors.size(), 1);
    QVERIFY2(ui.errors.at(0).contains(QStringLiteral("Fehler</b> in Rechnung Nr 3:"))
                 && ui.errors.at(0).contains(QStringLiteral("Position 00.0010 vom 02.11.2026: ohne Text gespeichert")),
             qPrintable(ui.errors.at(0)));
    for (const QString &file : run.files) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!QString::fromUtf8(f.readAll()).contains(QRegularExpression(QStringLiteral("name=\"\\s*\""))), qPrintable(file));
    }
}

void TestXmlInvoiceBatch::filesNotReadyStayOutOfTheSendFolder()
{
    XmlBatchFixture fx;
    QString error;
    for (int n : {3, 4, 5})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.db()->exec(
        QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_nr = '' WHERE r_nr = 3 AND i = 2;"));
    QVERIFY(fx.db()->lastError().isEmpty());
    fx.setPatient(4, QStringLiteral("geb"), QString());
    RecordingUi ui;
    const Run run
        = runBatch(ui, {3, 4, 5}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));

    const QString created = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
    const QString aside = created + QStringLiteral("/fehlerhaft/Invoice_Orig_00000004.xml");
    QCOMPARE(QDir(created).entryList(QDir::Files), QStringList{"Invoice_Orig_00000005.xml"});
    const MediData::SendPlan plan = MediData::planSend(
        programFolder(), listFiles(created, QString()), QString(), QStringLiteral("60"));
    QCOMPARE(plan.files, QStringList{created + QStringLiteral("/Invoice_Orig_00000005.xml")});
    QCOMPARE(run.files,
             (QStringList{aside, created + QStringLiteral("/Invoice_Orig_00000005.xml")}));
    QVERIFY(!QFileInfo::exists(created + QStringLiteral("/fehlerhaft/Invoice_Orig_00000003.xml")));

    // The empty code refuses the whole file, naming the entry.
    QCOMPARE(ui.errors.size(), 2);
    QVERIFY2(ui.errors.at(0).contains(QStringLiteral("Fehler</b> in Rechnung Nr 3:")),
             qPrintable(ui.errors.at(0)));
    QVERIFY2(ui.errors.at(0).contains(QStringLiteral("Eintrag 2 ")), qPrintable(ui.errors.at(0)));
    // The birth date: put aside, validated, the reasons in the protocol and the error window.
    QVERIFY(XmlBatchFixture::lint(aside).contains(QStringLiteral("birthdate")));
    const QString row
        = QStringLiteral(
              "<tr><td colspan=2 bgcolor=#ff9999><b>Nicht versandbereit:</b> Die Datei liegt "
              "nicht im Versandordner, sondern unter ")
          + aside;
    const int at = run.protocol.indexOf(row);
    QVERIFY2(at > run.protocol.indexOf(QStringLiteral("Rechnung Nr 4 ")), qPrintable(run.protocol));
    const QString reasons
        = run.protocol.mid(at, run.protocol.indexOf(QStringLiteral("</td></tr>"), at) - at);
    QVERIFY2(reasons.contains(QStringLiteral("Geburtsdatum des Patienten fehlt")),
             qPrintable(reasons));
    QVERIFY2(
        reasons.contains(QStringLiteral("nicht dem Schema MDInvoiceRequest_400.xsd entspricht")),
        qPrintable(reasons));
    QVERIFY2(reasons.contains(QStringLiteral("'--T00:00:00'")), qPrintable(reasons));
    QVERIFY(ui.errors.at(1).contains(row));
    QVERIFY(XmlBatchFixture::lint(run.files.last()).isEmpty());

    // Done again once the birth date is there: the file goes to the send folder and the copy
    // put aside is gone.
    fx.setPatient(4, QStringLiteral("geb"), QStringLiteral("19700101"));
    RecordingUi again;
    const Run second
        = runBatch(again, {4}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(second.files, QStringList{created + QStringLiteral("/Invoice_Orig_00000004.xml")});
    QVERIFY(!QFileInfo::exists(aside));
}

// Records the progress texts and the questions in the order they came.
class TimelineUi : public RecordingUi
{
public:
    QStringList timeline;
    int ask(const QString &caption, const QString &text, const QStringList &buttons) override
    {
        timeline << QStringLiteral("ask ") + caption;
        return RecordingUi::ask(caption, text, buttons);
    }
    void progressText(const QString &text) override { timeline << text; }
};

// While invoice 8's file is validated invoice 9 is filled ahead; the progress window names
// invoice 9 only once invoice 8's question is answered.
void TestXmlInvoiceBatch::progressNamesTheInvoiceInItsTurn()
{
    XmlBatchFixture fx;
    QString error;
    for (int n : {8, 9})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    {
        // Both files fail the schema: their canton is not in it.
        QFile schema(programFolder() + XmlInvoiceBatch::schemaFileName());
        QVERIFY(schema.open(QIODevice::ReadWrite));
        QByteArray text = schema.readAll();
        text.replace("<enumeration value=\"BE\"/>", "<enumeration value=\"QQ\"/>");
        QVERIFY(schema.seek(0) && schema.write(text) == text.size());
    }
    TimelineUi ui;
    ui.answers = {1, 1};
    const Run run = runBatch(ui, {8, 9}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
    QCOMPARE(ui.timeline,
             (QStringList{"Erstellen der XML-Datei der Rechnung Nr 8, bitte warten ...",
                          "ask Fehler in Rechnung Nr 8",
                          "Erstellen der XML-Datei der Rechnung Nr 9, bitte warten ...",
                          "ask Fehler in Rechnung Nr 9"}));
}

// Sets the Stop flag the first time the filling gives the user interface its events.
class StoppingUi : public RecordingUi
{
public:
    bool *flag = nullptr;
    void processEvents(int) override
    {
        if (flag)
            *flag = true;
    }
};

void TestXmlInvoiceBatch::runsEndedEarly()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(8, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    QVERIFY2(fx.makeInvoice(9, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    XmlBatchRequest r;
    r.invoiceNumbers = {8, 9};
    r.targetFolder = fx.folder().file(QStringLiteral("xml"));
    QDir().mkpath(r.targetFolder);
    r.settings = XmlBatchFixture::settings(QStringLiteral("production"), QStringLiteral("TrustCenter"));
    auto protocolOf = [](const XmlInvoiceBatch &b) {
        QFile f(b.protocolFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };

    // The Stop button while invoice 8 is filled: no file, the table closed, the flag cleared.
    {
        StoppingUi ui;
        bool stop = false;
        ui.flag = &stop;
        XmlInvoiceBatch batch(&ui, XmlBatchFixture::context(), &stop);
        QCOMPARE(int(batch.run(r)), int(XmlInvoiceBatch::End::Stopped));
        QVERIFY(!stop);
        QVERIFY(batch.writtenFiles().isEmpty());
        const QString protocol = protocolOf(batch);
        QVERIFY(protocol.endsWith(QStringLiteral("</table><br><br>")));
        QVERIFY(protocol.contains(QStringLiteral("Rechnung Nr 8 ")));
        QVERIFY(!protocol.contains(QStringLiteral("Rechnung Nr 9 ")));
        QVERIFY(ui.finishedTexts.isEmpty());
    }
    // No participant number anywhere: the question; "Nein, abbrechen" ends the whole run.
    fx.db()->exec(QStringLiteral("UPDATE r_vesk SET esr = '0100000054405>000000000000000000000000080+ ' WHERE nr = 8;"));
    XmlFillContext context = XmlBatchFixture::context();
    context.esrParticipant.clear();
    RecordingUi ui;
    ui.answers = {1};
    XmlInvoiceBatch batch(&ui, context, nullptr);
    QCOMPARE(int(batch.run(r)), int(XmlInvoiceBatch::End::Cancelled));
    QVERIFY(ui.asked.first().contains(QStringLiteral("keine korrekte 9-stellige ESR-Teilnehmer-Nummer")));
    QVERIFY(batch.writtenFiles().isEmpty());
    QVERIFY(protocolOf(batch).endsWith(QStringLiteral("<tr><td><b> - - Abgebrochen - - </b></td></tr></table><br><br>")));
    // "Ja, weiter" with the dialog's participant number: both invoices are written.
    r.settings[3] = QStringLiteral("010012341");
    RecordingUi go;
    XmlInvoiceBatch again(&go, context, nullptr);
    QCOMPARE(int(again.run(r)), int(XmlInvoiceBatch::End::Finished));
    QCOMPARE(again.writtenFiles().size(), 2);
    QVERIFY(go.asked.isEmpty());
    QVERIFY(XmlBatchFixture::lint(again.writtenFiles().first()).isEmpty());
    QCOMPARE(go.finishedTexts.size(), 1);
}

// Keeps the questions and the validator windows in the order they came, and the invoice whose
// model "memoryContent.txt" holds at each question; with a flag, sets the Stop flag at the first
// pending events once the fill of the invoice stopIn has begun (the run fills invoices 8 and 9 in
// this order), or while the first question is shown when stopIn is "question".
class OrderUi : public RecordingUi
{
public:
    QStringList order;
    QStringList dumped;
    bool *flag = nullptr;
    QString stopIn;
    bool armed = false;
    int fills = 0; // busy bars set
    int ask(const QString &caption, const QString &text, const QStringList &buttons) override
    {
        order << QStringLiteral("ask ") + caption + QStringLiteral(" | ") + text;
        const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("invoice\\.invoice_id=\"(\\d+)\""))
                                               .match(readAll(programFolder() + QStringLiteral("memoryContent.txt")));
        dumped << id.captured(1);
        if (flag && stopIn == QLatin1String("question"))
            *flag = true;
        return RecordingUi::ask(caption, text, buttons);
    }
    void openValidator(const QString &xmlFile, const QString &) override
    {
        order << QStringLiteral("validator ") + QFileInfo(xmlFile).fileName();
    }
    void showWriteError(const QString &caption, const QString &html) override
    {
        order << QStringLiteral("error ") + caption;
        RecordingUi::showWriteError(caption, html);
    }
    // Each invoice sets the busy bar once, for its positions.
    void setBusyTotal(int) override
    {
        ++fills;
        armed = flag && stopIn == QString::number(8 + fills - 1);
    }
    void processEvents(int) override
    {
        if (armed)
            *flag = true;
    }
};

// Invoice 8's file is validated while invoice 9 is filled and walked: whatever invoice 9 would
// ask, or a Stop pressed meanwhile, comes only after invoice 8's own question, and an end at
// invoice 8 leaves no trace of invoice 9. Both files fail the schema (their canton is not in it).
void TestXmlInvoiceBatch::validationOverlapsTheNextInvoice_data()
{
    QTest::addColumn<bool>("nineAsks");  // invoice 9 without ESR participant number
    QTest::addColumn<QString>("stopIn"); // Stop pressed while invoice 9 is filled, or at a question
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("end");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("nineBegun"); // invoice 9 in the protocol
    const QString valid8 = QStringLiteral("ask Fehler in Rechnung Nr 8 | Wollen Sie die Rechnung Nr 8");
    const QString valid9 = QStringLiteral("ask Fehler in Rechnung Nr 9 | Wollen Sie die Rechnung Nr 9");
    const QString esr9 = QStringLiteral("ask Fehler in Rechnung Nr 9 | Sie haben keine korrekte");
    const QString viewer8 = QStringLiteral("validator Invoice_Orig_00000008.xml");
    const QString error9 = QStringLiteral("error Fehler in Rechnung Nr 9");
    QTest::newRow("validator at 8, 9 would ask") << true << "" << QList<int>{0} << int(XmlInvoiceBatch::End::Validator)
                                                << QStringList{valid8, viewer8} << false;
    // Without participant number invoice 9's coding line fails its pattern: the error window.
    QTest::newRow("on past 8, 9 asks") << true << "" << QList<int>{1, 0} << int(XmlInvoiceBatch::End::Finished)
                                      << QStringList{valid8, esr9, error9} << true;
    QTest::newRow("on past 8 and 9") << false << "" << QList<int>{1, 1} << int(XmlInvoiceBatch::End::Finished)
                                    << QStringList{valid8, valid9} << true;
    QTest::newRow("on past 8, 9 cancelled") << true << "" << QList<int>{1, 1} << int(XmlInvoiceBatch::End::Cancelled)
                                           << QStringList{valid8, esr9} << true;
    QTest::newRow("Stop in 9, validator at 8") << false << "9" << QList<int>{0} << int(XmlInvoiceBatch::End::Validator)
                                              << QStringList{valid8, viewer8} << false;
    QTest::newRow("Stop in 9, on past 8") << false << "9" << QList<int>{1} << int(XmlInvoiceBatch::End::Stopped)
                                         << QStringList{valid8} << true;
    // 9 was filled ahead before the Stop: it ends as a run that had only begun invoice 9.
    QTest::newRow("Stop at 8's question, on past 8") << false << "question" << QList<int>{1}
                                                    << int(XmlInvoiceBatch::End::Stopped) << QStringList{valid8} << true;
}

void TestXmlInvoiceBatch::validationOverlapsTheNextInvoice()
{
    QFETCH(bool, nineAsks);
    QFETCH(QString, stopIn);
    QFETCH(QList<int>, answers);
    QFETCH(int, end);
    QFETCH(QStringList, order);
    QFETCH(bool, nineBegun);
    const QString valid9 = QStringLiteral("ask Fehler in Rechnung Nr 9 | Wollen Sie die Rechnung Nr 9");
    XmlBatchFixture fx;
    QString error;
    for (int n : {8, 9})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    {
        QFile schema(programFolder() + XmlInvoiceBatch::schemaFileName());
        QVERIFY(schema.open(QIODevice::ReadWrite));
        QByteArray text = schema.readAll();
        QVERIFY(text.contains("<enumeration value=\"BE\"/>"));
        text.replace("<enumeration value=\"BE\"/>", "<enumeration value=\"QQ\"/>");
        QVERIFY(schema.seek(0) && schema.write(text) == text.size());
    }
    XmlFillContext context = XmlBatchFixture::context();
    if (nineAsks) {
        fx.db()->exec(QStringLiteral("UPDATE r_vesk SET esr = '0100000054405>000000000000000000000000090+ ' WHERE nr = 9;"));
        context.esrParticipant.clear();
    }
    XmlBatchRequest r;
    r.invoiceNumbers = {8, 9};
    r.targetFolder = fx.folder().file(QStringLiteral("xml"));
    QDir().mkpath(r.targetFolder);
    r.settings = XmlBatchFixture::settings(QStringLiteral("production"), QStringLiteral("TrustCenter"));
    OrderUi ui;
    ui.answers = answers;
    bool stop = false;
    if (!stopIn.isEmpty()) {
        ui.flag = &stop;
        ui.stopIn = stopIn;
    }
    XmlInvoiceBatch batch(&ui, context, &stop);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    const int got = int(batch.run(r));
    QDir::setCurrent(saved);
    QCOMPARE(got, end);
    QCOMPARE(ui.order.size(), order.size());
    for (int k = 0; k < order.size(); ++k)
        QVERIFY2(ui.order.at(k).startsWith(order.at(k)), qPrintable(ui.order.join(QLatin1Char('\n'))));
    // At a question on an invoice's file the dump is that invoice's model; at one its fill asks,
    // the model before it.
    QStringList dumpedAt;
    for (const QString &shown : qAsConst(ui.order)) {
        if (shown.startsWith(QLatin1String("ask ")))
            dumpedAt << (shown.contains(QLatin1String("Wollen Sie die Rechnung Nr 9")) ? QStringLiteral("9")
                                                                                        : QStringLiteral("8"));
    }
    QCOMPARE(ui.dumped, dumpedAt);
    QVERIFY(!stop);
    // Files the schema refuses are put aside.
    const QString file9 = r.targetFolder + QStringLiteral("/fehlerhaft/Invoice_Orig_00000009.xml");
    const bool nineWritten = order.last() == valid9;
    QStringList files{r.targetFolder + QStringLiteral("/fehlerhaft/Invoice_Orig_00000008.xml")};
    if (nineWritten)
        files << file9;
    QCOMPARE(batch.writtenFiles(), files);
    QCOMPARE(QFileInfo::exists(file9), nineWritten);
    QFile f(batch.protocolFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString protocol = QString::fromLatin1(f.readAll());
    QCOMPARE(protocol.contains(QStringLiteral("Rechnung Nr 9 ")), nineBegun);
    if (stopIn == QLatin1String("question"))
        QVERIFY(protocol.endsWith(QStringLiteral("Rechnung Nr 9 </b><br></td></tr></table><br><br>")));
    if (nineBegun) // invoice 8's table closed before invoice 9's begins
        QVERIFY(protocol.contains(QStringLiteral("Rechnung Nr 8 ")) && protocol.contains(
            QStringLiteral("</table><br><br><table border=1><tr><td colspan=2 bgcolor=#66ffff><b> Rechnung Nr 9 ")));
    // The model dump is that of the last invoice whose fill the run took in its turn.
    const QString dump = readAll(programFolder() + QStringLiteral("memoryContent.txt"));
    QVERIFY(dump.contains(end == int(XmlInvoiceBatch::End::Finished) ? QStringLiteral("invoice.invoice_id=\"9\"") : QStringLiteral("invoice.invoice_id=\"8\"")));
}

// A file that cannot be written (a folder stands under its name): the error row and window of
// its invoice come before anything of the next one, whose file is written.
void TestXmlInvoiceBatch::fileThatCannotBeWritten()
{
    XmlBatchFixture fx;
    QString error;
    for (int n : {8, 9})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    const QString folder = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/Invoice_Orig_00000008.xml")));
    OrderUi ui;
    const Run run = runBatch(ui, {8, 9}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
    QCOMPARE(ui.order, QStringList{QStringLiteral("error Fehler in Rechnung Nr 8")});
    QVERIFY2(ui.errors.first().contains(QStringLiteral("Datei kann nicht geschrieben werden: ") + folder
                                        + QStringLiteral("/Invoice_Orig_00000008.xml")),
             qPrintable(ui.errors.first()));
    QVERIFY(!ui.errors.first().contains(QStringLiteral("Rechnung Nr 9")));
    QCOMPARE(run.files, QStringList{folder + QStringLiteral("/Invoice_Orig_00000009.xml")});
    QVERIFY(run.protocol.contains(QRegularExpression(
        QStringLiteral("Rechnung Nr 8:<br>Write-Error:[^<]*<table border=1><tr><td colspan=2 bgcolor=#66ffff><b> Rechnung Nr 9 "))));
    QVERIFY(run.protocol.endsWith(QStringLiteral("</table><br><br>")));
}

// Corrects the invoice by a statement of the test, once.
class CorrectingUi : public RecordingUi
{
public:
    std::function<void()> correction;
    int corrections = 0;
    bool correctInvoice(int, const QMap<QString, QStringList> &, const QString &, bool *noDatabase) override
    {
        *noDatabase = false;
        if (corrections++ > 0)
            return false;
        correction();
        return true;
    }
};

// The run reads the archive rows of several invoices ahead and looks each insurer up once: an
// invoice corrected in the run is read anew for its second file, and a second run sees the
// insurer table as it is then.
void TestXmlInvoiceBatch::cantonsFromThePostalCodeTable()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(3, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    QVERIFY2(fx.makeInvoice(4, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    QVERIFY2(fx.makeInvoice(5, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.setPatient(4, QStringLiteral("plz"), QStringLiteral("9999"));
    {
        QFile table(programFolder() + QStringLiteral("plz_kt.txt"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("3000 BE\r\n3001 BE\r\n8000 ZH\r\n");
    }
    RecordingUi ui;
    const Run run = runBatch(ui, {3, 4, 5}, QStringLiteral("Original"), XmlBatchFixture::settings());
    QFile::remove(programFolder() + QStringLiteral("plz_kt.txt"));
    QCOMPARE(run.files.size(), 3);
    // The addresses of known codes carry their canton in the model, also for the last invoice of
    // the run (memoryContent.txt holds its model).
    const QString dump = readAll(programFolder() + QStringLiteral("memoryContent.txt"));
    for (const char *party : {"patient.person", "provider.person", "insurance.company"})
        QVERIFY2(dump.contains(QLatin1String(party) + QStringLiteral(".postal.zip.statecode=\"BE\"\n")), party);
    // ... and the written files carry it as the zip's statecode (the bank's address has none).
    const QString written = readAll(run.files.first());
    QCOMPARE(written.count(QStringLiteral("<invoice:zip statecode=\"BE\" countrycode=\"CH\">")),
             written.count(QStringLiteral("<invoice:zip ")) - 1);
    QVERIFY(written.contains(QStringLiteral("<invoice:zip countrycode=\"CH\">3000</invoice:zip>\n<invoice:city>Bern")));
    // A code the table does not know: one notice, for its invoice only.
    QCOMPARE(ui.informed.size(), 1);
    QVERIFY2(ui.informed.first().contains(QStringLiteral("Die Postleitzahl 9999 der Patientenadresse scheint falsch zu sein. "
                                                        "Bitte korrigieren Sie diese allenfalls bei der Rechnung Nr. 4.")),
             qPrintable(ui.informed.first()));
}

namespace {

// The program's schema knows no provider of a physiotherapy service: a TARMED position of
// invoice 3 stored as physiotherapy leaves that value unread ("Fehlende Daten"), and the
// correction is offered. The rowid of the position, or "" when the fixture failed.
QString physiotherapyPositionUnread(XmlBatchFixture &fx)
{
    {
        QFile schema(programFolder() + XmlInvoiceBatch::schemaFileName());
        if (!schema.open(QIODevice::ReadWrite))
            return QString();
        QByteArray text = schema.readAll();
        const QByteArray provider
            = "<attribute name=\"ean_provider\" type=\"invoice:unionPartyType\" use=\"required\"/>";
        const int at
            = text.indexOf(provider, text.indexOf("<complexType name=\"recordPhysioType\""));
        if (at <= 0)
            return QString();
        text.replace(
            at, provider.size(),
            "<attribute name=\"ean_prxvider\" type=\"invoice:unionPartyType\" use=\"optional\"/>");
        if (!schema.seek(0) || schema.write(text) != text.size())
            return QString();
    }
    if (fx.db()->exec(QStringLiteral("SELECT MIN(rowid) FROM r_rechpos_1_vesk WHERE r_nr = 3 AND liste = 'TarM';")) != 1)
        return QString();
    const QString row = fx.db()->rows().value(0).value(0);
    fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET liste = 'Phy' WHERE rowid = ?;"), {row});
    return fx.db()->lastError().isEmpty() ? row : QString();
}

} // namespace

void TestXmlInvoiceBatch::storedRowsAreReadAnew()
{
    XmlBatchFixture fx;
    QString error;
    for (int n : {3, 4})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    const QString second = physiotherapyPositionUnread(fx);
    QVERIFY(!second.isEmpty());
    CorrectingUi ui;
    ui.correction = [&]() {
        fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET liste = 'TarM' WHERE rowid = ?;"),
                      {second});
    };
    const QStringList settings = XmlBatchFixture::settings(QStringLiteral("production"), QStringLiteral("TrustCenter"));
    const Run run = runBatch(ui, {3, 4}, QStringLiteral("Original"), settings);
    QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
    // Asked once: the second attempt read the corrected row and left nothing unread.
    QCOMPARE(ui.corrections, 1);
    QCOMPARE(run.protocol.count(QStringLiteral("<b>Fehlende Daten</b> in Rechnung Nr 3")), 1);
    QVERIFY(run.protocol.contains(QStringLiteral("<b> Rechnung Nr 3 korrigiert</b>")));
    // Invoice 3 twice under the same name, first put aside as incomplete, then 4; the corrected
    // file replaces the one put aside.
    QCOMPARE(run.files.size(), 3);
    QCOMPARE(run.files.at(0), QFileInfo(run.files.at(1)).path() + QStringLiteral("/fehlerhaft/")
                                  + QFileInfo(run.files.at(1)).fileName());
    QVERIFY(!QFileInfo::exists(run.files.at(0)));
    const QString corrected = readAll(run.files.at(1));
    QVERIFY(corrected.contains(QStringLiteral("record_id=\"2\"")));
    QVERIFY(
        XmlBatchFixture::lint(run.files.at(1), programFolder() + XmlInvoiceBatch::schemaFileName())
            .isEmpty());

    // The insurer table names another recipient for the payer's EAN before the second run.
    fx.db()->exec(QStringLiteral("SELECT zahl_ean FROM r_patienten_1_vesk WHERE r_nr = 4;"));
    const QString payer = fx.db()->rows().value(0).value(0);
    QVERIFY(!payer.isEmpty());
    QVERIFY(attribute(readAll(run.files.at(2)), QStringLiteral("recipient"), QStringLiteral("ean_party")) != QStringLiteral("7601003000115"));
    fx.db()->exec(QStringLiteral("DELETE FROM zahler_2_vesk WHERE ean = ?;"), {payer});
    fx.db()->exec(QStringLiteral("INSERT INTO zahler_2_vesk (ean, ean_r, firma_bez) VALUES (?, '7601003000115', 'Neue Kasse');"),
                  {payer});
    RecordingUi again;
    const Run second2 = runBatch(again, {4}, QStringLiteral("Original"), settings);
    QCOMPARE(second2.files.size(), 1);
    QCOMPARE(attribute(readAll(second2.files.first()), QStringLiteral("recipient"), QStringLiteral("ean_party")),
             QStringLiteral("7601003000115"));
}


// The provider's NIF, EAN and ZSR are those the invoice was made with, as its archive keeps them:
// not today's provider's after the practice changed its numbers, nor the NIF the dialog offers
// from today's provider. Only an invoice of an older version, archived without a NIF (its copy
// holds the VAT number there), takes the dialog's, and the protocol names it.
void TestXmlInvoiceBatch::providerAsTheInvoiceWasMade()
{
    XmlBatchFixture fx;
    QString error;
    fx.db()->exec(QStringLiteral("UPDATE therapeuten_1_vesk SET nif = '76.543.21';"));
    QVERIFY(fx.db()->lastError().isEmpty());
    for (int n : {3, 4, 5})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.db()->exec(QStringLiteral("SELECT ean, zsr FROM r_therapeuten_1_vesk WHERE r_nr = 5 AND "
                                 "tel2P != 'Leistungserbringer';"));
    const QStringList archived = fx.db()->rows().value(0);
    QVERIFY(!archived.value(0).trimmed().isEmpty());
    for (int n : {3, 4})
        fx.setPatient(n, QStringLiteral("zahl_gesetz"), QStringLiteral("2"));
    fx.setPatient(3, QStringLiteral("gesetz_id"), QStringLiteral("12.345.67"));
    fx.setPatient(4, QStringLiteral("gesetz_id"), QString());
    // Since the invoices: every therapist has other numbers.
    fx.db()->exec(QStringLiteral("UPDATE therapeuten_1_vesk SET ean = '7601000000006', zsr = 'Z999999', "
                                 "nif = '99999999';"));
    QVERIFY(fx.db()->lastError().isEmpty());
    QStringList settings = XmlBatchFixture::settings();
    settings[2] = QStringLiteral("99999999"); // the dialog offers today's provider's NIF
    RecordingUi ui;
    const Run run = runBatch(ui, {3, 4}, QStringLiteral("Original"), settings);
    QVERIFY2(run.protocol.contains(QStringLiteral("<td>16770 NIF-Nummer</td><td>1234567</td>")),
             qPrintable(run.protocol.left(4000)));
    QVERIFY2(run.protocol.contains(QStringLiteral("<td>16770 NIF-Nummer</td><td>7654321</td>")),
             qPrintable(run.protocol.left(4000)));
    QVERIFY(!run.protocol.contains(QStringLiteral("99999999")));
    QVERIFY(!run.protocol.contains(QStringLiteral("ohne NIF-Nummer archiviert")));
    fx.db()->exec(QStringLiteral("UPDATE r_therapeuten_1_vesk SET mwst_nr = 'CHE-123.456.789 MWST' WHERE r_nr = 4;"));
    RecordingUi older;
    const Run ofOlder = runBatch(older, {4}, QStringLiteral("Original"), settings);
    QVERIFY(ofOlder.protocol.contains(QStringLiteral("<td>16770 NIF-Nummer</td><td>99999999</td>")));
    QVERIFY(ofOlder.protocol.contains(QStringLiteral("Die Rechnung 4 wurde ohne NIF-Nummer archiviert")));
    RecordingUi kvg;
    const Run ofKvg = runBatch(kvg, {5}, QStringLiteral("Original"), settings);
    QCOMPARE(ofKvg.files.size(), 1);
    const QString xml = readAll(ofKvg.files.first());
    QCOMPARE(attribute(xml, QStringLiteral("provider"), QStringLiteral("ean_party")),
             archived.value(0).trimmed());
    QCOMPARE(attribute(xml, QStringLiteral("provider"), QStringLiteral("zsr")),
             archived.value(1).trimmed().remove(QLatin1Char('.')));
}

// A correction the user asked for and that was not written (the dialog refused it, or was closed)
// is named in the protocol, and the invoice is not made again.
void TestXmlInvoiceBatch::correctionNotWrittenIsProtocolled()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(3, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    QVERIFY(!physiotherapyPositionUnread(fx).isEmpty());
    RecordingUi ui; // "Ja" to the question; the correction writes nothing
    const Run run = runBatch(ui, {3}, QStringLiteral("Original"),
                             XmlBatchFixture::settings(QStringLiteral("production"), QStringLiteral("TrustCenter")));
    QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
    QVERIFY2(ui.asked.join('|').contains(QStringLiteral("Soll die Rechnung Nr 3 korrigiert werden?")),
             qPrintable(ui.asked.join('|')));
    QVERIFY2(run.protocol.contains(QStringLiteral("<tr><td colspan=2>Nicht korrigiert: keine Korrekturen gespeichert."
                                                  "</td></tr></table><br><br>")),
             qPrintable(run.protocol));
    QVERIFY(!run.protocol.contains(QStringLiteral("Rechnung Nr 3 korrigiert")));
    QCOMPARE(run.files.size(), 1);
}

void TestXmlInvoiceBatch::fileNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty kind, test") << "" << "test" << "" << 12 << "TEST_Invoice_Orig_00000012.xml";
    QTest::newRow("prefix cleaned") << "Original" << "production" << "Dr. Müller (Praxis)" << 12 << "DrMuel_Invoice_Orig_00000012.xml";
    QTest::newRow("underscores") << "Original" << "production" << "__a__" << 1 << "a_Invoice_Orig_00000001.xml";
    QTest::newRow("only underscores") << "Original" << "production" << "___" << 1 << "Invoice_Orig_00000001.xml";
    QTest::newRow("nine digits") << "Original" << "production" << "" << 123456789 << "Invoice_Orig_123456789.xml";
    QTest::newRow("test copy") << "Kopie vom Original" << "test" << "" << 12 << "TEST_Invoice_Copy_00000012.xml";
    QTest::newRow("test copy with prefix") << "Kopie vom Original" << "test" << "Praxis" << 12 << "TEST_Praxis_Invoice_Copy_00000012.xml";
    QTest::newRow("test reminder 2") << "2. Mahnung" << "test" << "" << 12 << "TEST_Reminder2_Orig_00000012.xml";
    QTest::newRow("reminder 2") << "2. Mahnung" << "production" << "" << 12 << "Reminder2_Orig_00000012.xml";
    QTest::newRow("copy of reminder 3") << "Kopie der 3. Mahnung" << "production" << "" << 12 << "Reminder3_Copy_00000012.xml";
    QTest::newRow("test annulation") << "Annulation" << "test" << "" << 12 << "TEST_Anuller_Orig_00000012.xml";
    QTest::newRow("test copy of reminder 1") << "Kopie der 1. Mahnung" << "test" << "" << 12 << "TEST_Reminder1_Copy_00000012.xml";
}

void TestXmlInvoiceBatch::fileNames()
{
    QFETCH(QString, kind);
    QFETCH(QString, role);
    QFETCH(QString, prefix);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(XmlFileNaming::fileName(number, kind, role, XmlFileNaming::cleanPrefix(prefix)), expected);
}

void TestXmlInvoiceBatch::correctionNumbers()
{
    using namespace XmlFileNaming;
    QCOMPARE(correctionName(12, QString(), {QStringLiteral("/t/Corr001_Orig_00000012_1.xml"),
                                            QStringLiteral("/t/Corr002_Orig_00000012_2.xml")}),
             QStringLiteral("Corr003_Orig_00000012.xml"));
    QCOMPARE(correctionName(12, QString(), {QStringLiteral("/t/Corr002_Orig_00000012_2.xml")}),
             QStringLiteral("Corr001_Orig_00000012.xml"));
    // Whole names: a test transmission is not the production file's sending, a longer number or
    // another kind is another file; the record of sendings holds the name as it was sent.
    const QString name = QStringLiteral("Invoice_Orig_00000012.xml");
    QVERIFY(!alreadySent(name, {QStringLiteral("/t/TEST_Invoice_Orig_00000012_9.xml")}));
    QVERIFY(alreadySent(QStringLiteral("TEST_Invoice_Orig_00000012.xml"), {QStringLiteral("/t/TEST_Invoice_Orig_00000012_9.xml")}));
    QVERIFY(!alreadySent(name, {QStringLiteral("/t/PRAXIS_Invoice_Copy_00000012_9.xml"),
                                QStringLiteral("/t/TEST_PRAXIS_Invoice_Orig_00000012_9.xml"),
                                QStringLiteral("/t/Invoice_Orig_000000123_9.xml"),
                                QStringLiteral("/t/Reminder1_Orig_00000012_9.xml"),
                                QStringLiteral("/t/Invoice_Orig_00000012_9.xml.bak")}));
    // The prefix text changed since the sending: the invoice is still known as sent, whichever
    // prefix it was sent under and whichever it is written under now.
    QVERIFY(alreadySent(name, {QStringLiteral("/t/PRAXIS_Invoice_Orig_00000012_9.xml")}));
    QVERIFY(alreadySent(QStringLiteral("Neu_Invoice_Orig_00000012.xml"), {QStringLiteral("/t/Invoice_Orig_00000012_9.xml")}));
    QVERIFY(alreadySent(QStringLiteral("Neu_Invoice_Orig_00000012.xml"), {QStringLiteral("PRAXIS_Invoice_Orig_00000012.xml")}));
    QVERIFY(alreadySent(QStringLiteral("TEST_Neu_Reminder2_Orig_00000012.xml"),
                        {QStringLiteral("/t/TEST_PRAXIS_Reminder2_Orig_00000012_9.xml")}));
    QCOMPARE(correctionName(12, QStringLiteral("Neu"), {QStringLiteral("/t/PRAXIS_Corr001_Orig_00000012_1.xml")}),
             QStringLiteral("Neu_Corr002_Orig_00000012.xml"));
    QVERIFY(alreadySent(name, {QStringLiteral("/t/Invoice_Orig_00000012_9.xml")}));
    QVERIFY(alreadySent(name, {QStringLiteral("Invoice_Orig_00000012.xml")}));
    QCOMPARE(correctionName(12, QString(), {QStringLiteral("/t/TEST_Corr001_Orig_00000012_1.xml")}),
             QStringLiteral("Corr001_Orig_00000012.xml"));
    // A correction made in a test run is a test file like every other of the run, numbered among
    // the test corrections sent: never a production correction's name.
    QCOMPARE(correctionName(12, QStringLiteral("Neu"), {QStringLiteral("/t/TEST_PRAXIS_Corr001_Orig_00000012_1.xml"),
                                                       QStringLiteral("/t/Corr002_Orig_00000012_2.xml")},
                            QStringLiteral("TEST")),
             QStringLiteral("TEST_Neu_Corr002_Orig_00000012.xml"));
    // The batch's naming of an original sent before, the correction taken ("Ja"), by role.
    struct Yes : XmlBatchUi
    {
        int ask(const QString &, const QString &, const QStringList &) override { return 0; }
    } yes;
    const QStringList sent{QStringLiteral("/t/TEST_Invoice_Orig_00000012_1.xml"),
                           QStringLiteral("/t/Invoice_Orig_00000012_2.xml")};
    for (const auto &roleAndName : {qMakePair(QStringLiteral("test"), QStringLiteral("TEST_Corr001_Orig_00000012.xml")),
                                    qMakePair(QStringLiteral("production"), QStringLiteral("Corr001_Orig_00000012.xml"))}) {
        QStringList settings{QString(), QString(), QString(), QString(), roleAndName.first, QString(), QString(),
                             QString(), QStringLiteral("MediData")};
        QCOMPARE(nameForInvoice(12, QStringLiteral("Original"), settings, sent, &yes, QString()), roleAndName.second);
    }
}

void TestXmlInvoiceBatch::fillHelpers()
{
    // 27 digits as 2 + 5 x 5; 16 digits as 1 + 3 x 5, the form the schema accepts.
    QCOMPARE(InvoiceRequestFill::groupedReference(QStringLiteral("000000000000000000001234567")),
             QStringLiteral("00 00000 00000 00000 00012 34567"));
    QCOMPARE(InvoiceRequestFill::groupedReference(QStringLiteral("1234567890123456")),
             QStringLiteral("1 23456 78901 23456"));
    QCOMPARE(InvoiceRequestFill::formattedParticipant(QStringLiteral("010001628")), QStringLiteral("01-162-8"));
    QCOMPARE(InvoiceRequestFill::amountDueOfCodingLine(QStringLiteral("0100000123455>0000+ 010001628>")),
             QStringLiteral("123.45"));
    QCOMPARE(InvoiceRequestFill::cleanZsr(QStringLiteral("0 12.345-6")), QStringLiteral("O123456"));
    QCOMPARE(InvoiceRequestFill::dateToXml(QStringLiteral("02.03.1965")), InvoiceRequestFill::dateToXml(QStringLiteral("19650302")));
    // A stored date the calendar lacks, or of another length, is no date: never pieces of it.
    const QList<QPair<QString, QString>> dates{{" 02.03.1965 ", "1965-03-02T00:00:00"},
                                               {"02.03.1965 10:15", "1965-03-02T00:00:00"},
                                               {"19650302", "1965-03-02T00:00:00"},
                                               {"2.3.1965", "1965-03-02T00:00:00"},
                                               {"20260231", ""},
                                               {"31.02.2024", ""},
                                               {"1.13.2024", ""},
                                               {"01.02.24", ""},
                                               {"2026-11-10", ""},
                                               {"2026I110", ""},
                                               {"29.02.2024", "2024-02-29T00:00:00"},
                                               {"31.12.9999", "9999-12-31T00:00:00"},
                                               {"01.02.0999", "0999-02-01T00:00:00"},
                                               {"1.2.3.2024", ""},
                                               {"1..2024", ""},
                                               {".1.2024", ""},
                                               {"1.2.2024.", ""},
                                               {"2026110", ""},
                                               {"1965", ""},
                                               {"7", ""},
                                               {"", ""}};
    for (const auto &d : dates)
        QCOMPARE(InvoiceRequestFill::dateToXml(d.first), d.second);
    // The Latin-1 protocol keeps every name: past Latin-1 as numeric references, never "?".
    QCOMPARE(InvoiceRequestFill::latin1Html(QStringLiteral("Łódź Müller 😀")),
             QStringLiteral("&#321;ód&#378; Müller &#128512;"));
    QCOMPARE(InvoiceRequestFill::diagnosisType(QStringLiteral("Kantonal")), QStringLiteral("cantonal"));
    QCOMPARE(InvoiceRequestFill::diagnosisType(QStringLiteral("xyz")), QStringLiteral("freetext"));
}

void TestXmlInvoiceBatch::protocolNamesAreUnique()
{
    TestSupport::TempProgramFolder folder;
    const QString saved = programFolder();
    setProgramFolder(folder.path());
    const QDateTime t(QDate(2026, 12, 1), QTime(8, 0, 5));
    const QString first = XmlInvoiceBatch::newProtocolPath(t);
    QCOMPARE(first, folder.path() + QStringLiteral("xml_log/2026_12_01_08_00_05_log.html"));
    QVERIFY(folder.write(QStringLiteral("xml_log/2026_12_01_08_00_05_log.html"), "x"));
    QCOMPARE(XmlInvoiceBatch::newProtocolPath(t), folder.path() + QStringLiteral("xml_log/2026_12_01_08_00_05_2_log.html"));
    setProgramFolder(saved);
}

void TestXmlInvoiceBatch::mainRoadStep()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(1, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    // The main road's layout: OUT/programfolder/ beside OUT/xml40/.
    const QString programs = fx.folder().file(QStringLiteral("programfolder"));
    QVERIFY(QDir().mkpath(programs));
    for (const char *name : {"praxis.db", "MDInvoiceRequest_400.xsd"})
        QVERIFY(QFile::copy(fx.folder().file(QLatin1String(name)), programs + QLatin1Char('/') + QLatin1String(name)));
    const QString saved = programFolder();
    const QString result = runXml40Step(programs, 1);
    setProgramFolder(saved);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    const QString copy = fx.folder().file(QStringLiteral("xml40/TEST_Invoice_Orig_00000001.xml"));
    QVERIFY(QFileInfo::exists(copy));
    QVERIFY(XmlBatchFixture::lint(copy).isEmpty());
}

VESK_TEST(TestXmlInvoiceBatch)
#include "tst_xmlinvoicebatch.moc"
