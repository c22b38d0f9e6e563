// The XML files of a stored invoice as both writers make them.
#include "bothxmls.h"

#include "programfolder.h"
#include "testsupport.h"
#include "xmlbatchoptions.h"
#include "xmlcreation.h"
#include "xmlinvoicebatch.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Writes stored invoice 1 through two separate writers, XML 4.0 by the batch and XML 4.40 by the
// transfer program's run, and checks each file against its schema before handing back its text.
// xmllint returns an empty string for exit code 0 and the tool's output otherwise, so comparing it
// with an empty string puts the schema errors into the test's failure message. kInsuranceData is a
// statement for callers to run on the fixture's patient; nothing here executes it.
QString xmllint(const QString &file, const QString &schema)
{
    const TestSupport::RunResult r = TestSupport::runProgram(
        QStringLiteral(VESK_XMLLINT),
        {QStringLiteral("--noout"), QStringLiteral("--schema"),
         TestSupport::sharedDir() + QStringLiteral("/xsd/") + schema, file});
    return r.exitCode == 0 ? QString() : QString::fromUtf8(r.err + r.out);
}

// Matches the fixture's only patient row by nr and f_nr. It puts the payer's name and address on
// the patient row itself, replaces the payer EAN the fixture inserted, and adds a canton and a
// diagnosis code.
const char *const kInsuranceData
    = "UPDATE patienten_1_vesk SET anrede = 'Frau', gesetz_ahv = '756.1234.5678.97', "
      "gesetz_nr = '80756012345678901234', gesetz_kanton = 'BE', gesetz_grund = '0', "
      "zahl_ean = '7601003000015', zahl_firma_bez = 'Krankenkasse Muster', "
      "zahl_strasse = 'Kassenweg 5', zahl_plz = '3001', zahl_ort = 'Bern', land = 'CH', "
      "zahl_gesetz = '0', diag_katalog = '0', diag_code = 'J06.9' WHERE nr = 1 AND f_nr = 1;";

// The checks return from this function at the first failure, so the texts may be left unset and a
// caller should look at the test's state before using them. Invoice 1 must already be stored and
// be the only one the selection returns. The folder should be fresh for each call, because
// QFile::copy does not overwrite a schema that is already there.
void writeBothXmls(BillingFixture &f, const QString &folder, QString *text40, QString *text440)
{
    // XML 4.0: the batch's selection keeps the invoice, the batch writes it.
    const XmlBatchOptions::Selection selection = XmlBatchOptions::select(f.db(), QStringLiteral("1"));
    QCOMPARE(selection.numbers, QList<int>{1});
    QVERIFY(selection.refused.isEmpty());
    QVERIFY(QFile::copy(TestSupport::sharedDir() + QStringLiteral("/xsd/MDInvoiceRequest_400.xsd"),
                        folder + QStringLiteral("/MDInvoiceRequest_400.xsd")));
    const QString target = folder + QStringLiteral("/medidata/XMLinvoices/created");
    QVERIFY(QDir().mkpath(target));
    XmlFillContext context;
    context.programVersion = QStringLiteral("1.070.08");
    context.esrParticipant = QStringLiteral("010012341");
    XmlBatchRequest request;
    request.invoiceNumbers = selection.numbers;
    request.targetFolder = target;
    request.documentKind = QStringLiteral("Original");
    // The entries count by position, so the empty ones must stay. The fifth is "test" here, where
    // the fixture's amount check passes "production".
    request.settings = QStringList{QStringLiteral("Nicht eingestellt"), QStringLiteral("Nicht eingestellt"),
                                   QString(), QString(), QStringLiteral("test"), QString(),
                                   QStringLiteral("7601001304307"), QStringLiteral("false"),
                                   QStringLiteral("MediData")};
    request.markerWords = QStringLiteral(" medidata_NotPrint  medidata_NotSendToTrust  trustcenter_ean_  medidata_TEST ");
    QuietBatchUi ui;
    XmlInvoiceBatch batch(&ui, context, nullptr);
    // The batch runs with the folder holding the copied schema as current directory. That
    // directory belongs to the whole process, so it is put back before the next check: a failing
    // QVERIFY2 returns at once and would leave later tests in the wrong place.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(folder);
    const XmlInvoiceBatch::End end = batch.run(request);
    QDir::setCurrent(saved);
    QVERIFY2(end == XmlInvoiceBatch::End::Finished, qPrintable(ui.asked.join(QLatin1Char('|'))));
    // Must come before first() below, which needs a list that is not empty.
    QCOMPARE(batch.writtenFiles().size(), 1);
    QCOMPARE(xmllint(batch.writtenFiles().first(), QStringLiteral("MDInvoiceRequest_400.xsd")), QString());
    QFile xml40(batch.writtenFiles().first());
    QVERIFY(xml40.open(QIODevice::ReadOnly));
    *text40 = QString::fromUtf8(xml40.readAll());

    // XML 4.40: the transfer program's run writes it.
    Z5::CreationContext c;
    // The second writer gets its own tree, medidata440, so its files cannot mix with those of the
    // batch.
    c.baseFolder = folder;
    c.createdFolder = folder + QStringLiteral("/medidata440/XMLinvoices/created");
    c.transmittedFolder = folder + QStringLiteral("/medidata440/XMLinvoices/transmitted");
    c.archiveFolder = folder + QStringLiteral("/medidata440/XMLinvoices/archive");
    for (const QString &path : {c.createdFolder, c.transmittedFolder, c.archiveFolder})
        QVERIFY(QDir().mkpath(path));
    // The run is given the path of the database file, not the fixture's open connection.
    c.databaseFile = f.file();
    c.settingsFile = veskIniPath();
    c.versionText = QStringLiteral("1.70.8");
    Z5::DialogValues dialog;
    dialog.numbers = QStringLiteral("1");
    dialog.role = QStringLiteral("TEST");
    dialog.eanTransmitter = QStringLiteral("7601000000001");
    dialog.eanIntermediate = QStringLiteral("7601001304307");
    dialog.printMedidata = QStringLiteral("Nein");
    dialog.sentTrustcenter = QStringLiteral("Nein");
    dialog.type = QStringLiteral("Original");
    dialog.canton = QStringLiteral("BE");
    dialog.setPrefix = QStringLiteral("Präfix nur beim Dateinamen setzen");
    QStringList messages;
    Z5::XmlCreation creation(c);
    // Gathers messages for the failure text below instead of showing them. The handler refers to
    // the local list, which is declared before creation and so outlives it.
    creation.showMessage = [&](const QString &, const QString &text, int) { messages << text; };
    const Z5::CreationOutcome outcome = creation.run(dialog);
    // Exactly one file is expected; otherwise the failure shows the collected messages and the
    // run's own report.
    QVERIFY2(outcome.writtenFiles.size() == 1,
             qPrintable(messages.join(QLatin1Char('|')) + QLatin1Char(' ') + outcome.report));
    QCOMPARE(xmllint(outcome.writtenFiles.first(), QStringLiteral("generalInvoiceRequest_440.xsd")), QString());
    QFile xml440(outcome.writtenFiles.first());
    QVERIFY(xml440.open(QIODevice::ReadOnly));
    *text440 = QString::fromUtf8(xml440.readAll());
}

