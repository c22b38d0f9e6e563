// The values an invoice was made with, as its archive keeps them: every reader of an existing
// invoice (the remake's dialog, the reminder, the XML 4.0 batch, the 4.40 creation) takes the NIF
// and the canton of the invoice, never those of today's provider, the workstation's provider
// choice or the run's dialog.
#include "billingfixture.h"
#include "cppsource.h"
#include "invoicearchive.h"
#include "invoicenif.h"
#include "invoicerecord.h"
#include "invoicerequestfill.h"
#include "invoicesettings.h"
#include "invoicemaking.h"
#include "pinifile.h"
#include "pinvoicereq.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "reminders.h"
#include "testregistry.h"
#include "testsupport.h"
#include "xmlbatchui.h"
#include "workstationroles.h"
#include "xmlcreation.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

void setTherapistRole(const QString &key, const QString &nr)
{
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Therapeut"));
    ini.writeEntry(key, nr);
    QVERIFY(ini.save());
}

// An IVG invoice 1 of the fixture's case made while therapist 1 (NIF 11.111.11, canton BE) was
// biller and provider, with the case's own NIF caseNif (may be empty). The NIF printed is the one
// the dialog offers first, as an unedited dialog does.
bool makeIvgInvoice(BillingFixture &f, const QString &caseNif)
{
    if (!f.exec(QStringLiteral("UPDATE therapeuten_1_vesk SET nif = '11.111.11', "
                               "mwst_nr = 'CHE-123.456.789 MWST' WHERE nr = 1;"))
        || !f.exec(QStringLiteral("UPDATE patienten_1_vesk SET zahl_gesetz = '2', gesetz_id = ?, "
                                  "gesetz_ivg = '123.45-6', gesetz_kanton = '';"),
                   {caseNif}))
        return false;
    setTherapistRole(QStringLiteral("chefNr"), QStringLiteral("1"));
    setTherapistRole(QStringLiteral("chefNrLe"), QStringLiteral("1"));
    InvoiceMakeRequest req = f.request(QStringLiteral("1"), f.gridRows());
    req.write.invoiceData[QStringLiteral("NIF_IV")] = CaseInsurance::read(f.db(), QStringLiteral("1"), QStringLiteral("1")).nif;
    if (!makeInvoice(req).ok)
        return false;
    // Since the invoice: the practice chose therapist 2 (NIF 22.222.22, Zürich) as provider,
    // therapist 1 has another NIF.
    setTherapistRole(QStringLiteral("chefNrLe"), QStringLiteral("2"));
    return f.exec(QStringLiteral("UPDATE therapeuten_1_vesk SET nif = '33.333.33' WHERE nr = 1;"))
           && f.exec(QStringLiteral(
               "INSERT INTO therapeuten_1_vesk (nr,ean,zsr,titel,name,vorname,strasse,plz,ort,kanton,nif) VALUES "
               "(2,'7601000000018','Z654321','Dr. med.','Zweite','Eva','Bahnhofstrasse 2','8001','Zürich',"
               "'ZH','22.222.22');"));
}

struct Seen
{
    QString nif, canton, notice;
};

using Reader = std::function<Seen(BillingFixture &f)>;

QString digits(QString nif)
{
    return nif.remove(QRegularExpression(QStringLiteral("[^0-9]")));
}

// Every reader of a stored invoice's NIF and canton.
QList<QPair<QString, Reader>> readers()
{
    QList<QPair<QString, Reader>> r;
    r.append({QStringLiteral("remake dialog"), [](BillingFixture &f) {
                  const CaseInsurance c = CaseInsurance::readCopy(f.db(), QStringLiteral("1"), QStringLiteral("1"),
                                                                  QStringLiteral("1"));
                  return Seen{digits(c.nif), QString(), c.nifNotice};
              }});
    r.append({QStringLiteral("reminder"), [](BillingFixture &f) {
                  const InvoiceWriteRequest w = Reminders::buildRequest(f.db(), QStringLiteral("1"), 1, QStringLiteral("D"));
                  return Seen{digits(w.invoiceData.value(QStringLiteral("NIF_IV"))),
                              w.invoiceData.value(QStringLiteral("arztKanton")), QString()};
              }});
    r.append({QStringLiteral("XML 4.0"), [](BillingFixture &) {
                  XmlFillContext context;
                  context.programVersion = QStringLiteral("1.070.08");
                  context.esrParticipant = QStringLiteral("010012341");
                  XmlBatchUi ui;
                  InvoiceRequestFill filler(context, &ui, nullptr);
                  QMap<QString, QStringList> checks;
                  bool cancelled = false;
                  // The run's dialog offers today's provider's NIF and canton.
                  const std::unique_ptr<PInvoiceReq> model(filler.fill(
                      1, QStringLiteral("Original"), QString(), false, &checks, &cancelled,
                      {QStringLiteral("Nicht eingestellt"), QStringLiteral("Nicht eingestellt"),
                       QStringLiteral("22.222.22"), QString(), QStringLiteral("production"), QString(),
                       QStringLiteral("7601001304307"), QStringLiteral("false"), QStringLiteral("MediData")}));
                  if (!model)
                      return Seen{QStringLiteral("not made"), QString(), QString()};
                  const QMap<QString, QString> v = model->values();
                  return Seen{digits(v.value(QStringLiteral("ivg.nif"))), v.value(QStringLiteral("detail.canton")),
                              QString()};
              }});
    r.append({QStringLiteral("XML 4.40"), [](BillingFixture &f) {
                  const QString folder = programFolder();
                  Z5::CreationContext c;
                  c.baseFolder = folder;
                  c.createdFolder = folder + QStringLiteral("/medidata440/XMLinvoices/created");
                  c.transmittedFolder = folder + QStringLiteral("/medidata440/XMLinvoices/transmitted");
                  c.archiveFolder = folder + QStringLiteral("/medidata440/XMLinvoices/archive");
                  for (const QString &path : {c.createdFolder, c.transmittedFolder, c.archiveFolder}) {
                      QDir(path).removeRecursively();
                      QDir().mkpath(path);
                  }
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
                  // The dialog as it opens today: today's provider's canton and NIF.
                  dialog.canton = QStringLiteral("ZH");
                  dialog.nif = QStringLiteral("22.222.22");
                  dialog.setPrefix = QStringLiteral("Präfix nur beim Dateinamen setzen");
                  QStringList messages;
                  Z5::XmlCreation creation(c);
                  creation.showMessage = [&](const QString &, const QString &text, int) { messages << text; };
                  const Z5::CreationOutcome out = creation.run(dialog);
                  if (out.writtenFiles.size() != 1)
                      return Seen{QStringLiteral("not written: ") + messages.join(QLatin1Char('|')) + out.report,
                                  QString(), QString()};
                  QFile file(out.writtenFiles.first());
                  file.open(QIODevice::ReadOnly);
                  const QString xml = QString::fromUtf8(file.readAll());
                  const QString nif = QRegularExpression(QStringLiteral("<invoice:ivg[^>]* nif=\"([^\"]*)\""))
                                          .match(xml).captured(1);
                  const QString canton = QRegularExpression(QStringLiteral("<invoice:treatment[^>]* canton=\"([^\"]*)\""))
                                             .match(xml).captured(1);
                  const QRegularExpressionMatch notice
                      = QRegularExpression(QStringLiteral("(Die Rechnung 1 wurde ohne NIF[^<]*)")).match(out.warningText);
                  return Seen{nif, canton, notice.captured(1)};
              }});
    return r;
}

} // namespace

class TestArchivedInvoiceValues : public QObject
{
    Q_OBJECT

private slots:
    // Every reader, an invoice of a case without a NIF of its own: the NIF of the provider the
    // invoice was made with (11.111.11), never today's provider's (22.222.22) nor the provider's
    // NIF as it is now (33.333.33); the canton the invoice printed (BE), not the dialog's (ZH).
    void everyReaderTakesTheProvidersArchivedNif()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeIvgInvoice(f, QString()));
        QCOMPARE(f.value(QStringLiteral("SELECT mwst_nr FROM r_therapeuten_1_vesk WHERE r_nr = 1;")).trimmed(),
                 QStringLiteral("11.111.11"));
        for (const auto &reader : readers()) {
            const Seen seen = reader.second(f);
            QVERIFY2(seen.nif == QLatin1String("1111111"), qPrintable(reader.first + QStringLiteral(": ") + seen.nif));
            QVERIFY2(seen.canton.isEmpty() || seen.canton == QLatin1String("BE"),
                     qPrintable(reader.first + QStringLiteral(": canton ") + seen.canton));
            QVERIFY2(seen.notice.isEmpty(), qPrintable(reader.first + QStringLiteral(": ") + seen.notice));
        }
    }

    // The case's own NIF, archived with the invoice, wins on every reader (the reminder printed
    // the provider's over it).
    void everyReaderTakesTheCasesArchivedNif()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeIvgInvoice(f, QStringLiteral("99.999.99")));
        // Corrected in the case since: the invoice keeps its own.
        QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET gesetz_id = '44.444.44';")));
        for (const auto &reader : readers()) {
            const Seen seen = reader.second(f);
            QVERIFY2(seen.nif == QLatin1String("9999999"), qPrintable(reader.first + QStringLiteral(": ") + seen.nif));
        }
    }

    // An invoice of an older version keeps the VAT number where the NIF now is: no reader takes
    // it for a NIF. The remake and the 4.40 run take today's NIF and name the invoice.
    void olderArchiveFallsBackNamed()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeIvgInvoice(f, QString()));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_therapeuten_1_vesk SET mwst_nr = 'CHE-123.456.789 MWST';")));
        const QMap<QString, QString> expected{{QStringLiteral("remake dialog"), QStringLiteral("3333333")},
                                              {QStringLiteral("reminder"), QStringLiteral("3333333")},
                                              {QStringLiteral("XML 4.0"), QStringLiteral("2222222")},
                                              {QStringLiteral("XML 4.40"), QStringLiteral("2222222")}};
        for (const auto &reader : readers()) {
            const Seen seen = reader.second(f);
            QVERIFY2(seen.nif == expected.value(reader.first), qPrintable(reader.first + QStringLiteral(": ") + seen.nif));
            if (reader.first == QLatin1String("remake dialog") || reader.first == QLatin1String("XML 4.40"))
                QVERIFY2(seen.notice.contains(QStringLiteral("ohne NIF-Nummer archiviert")),
                         qPrintable(reader.first + QStringLiteral(": ") + seen.notice));
        }
    }

    // Today's NIF of a therapist is read only where a new invoice is made or a dialog is preset,
    // by the live check of the master data, and by the archive (which keeps it, and reads it for
    // an invoice of an older version): a new reader of an existing invoice goes through
    // InvoiceArchive::archivedNif or Platform::invoiceNif.
    void onlyNewInvoicesReadTodaysNif()
    {
        const QStringList allowed{
            QStringLiteral("vesk/billing/core/invoicerecord.cpp"),       // CaseInsurance of a new invoice
            QStringLiteral("vesk/billing/generator/core/generatorrun.cpp"), // the generator's new invoices
            QStringLiteral("vesk/xmlinvoice/batch/widgets/xmlbatchdialog.cpp"), // the dialog's preset
            QStringLiteral("vesk_transfer/invoicexml/dialogstart.cpp"),  // the dialog's preset
            QStringLiteral("vesk/validation/core/invoicecheck.cpp"),     // the master data as they are
            QStringLiteral("vesk/printing/core/invoicearchive.cpp")};
        // The column list may be a literal of its own before the FROM part (a statement helper).
        const QRegularExpression selectsNif(QStringLiteral("(^|[\\s,])nif\\b[^;]*\\bFROM\\s+therapeuten_1_vesk\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
        QStringList found;
        int files = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            ++files;
            QString previous;
            for (const CppSource::Token &t : CppSource::stringLiterals(CppSource::read(file))) {
                if (selectsNif.match(previous + QLatin1Char(' ') + t.text).hasMatch() && !allowed.contains(file.name))
                    found << file.name + QLatin1Char(':') + QString::number(t.line);
                previous = t.text;
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char(' '))));
    }

    // Two workstations share vesk.ini: the provider another workstation chooses meanwhile does
    // not bill this workstation's invoices; this workstation's own choice does.
    void invoicesBillTheWorkstationsProvider()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        for (const char *nr : {"2", "3"})
            QVERIFY(f.exec(QStringLiteral("INSERT INTO therapeuten_1_vesk (nr,ean,zsr,name,vorname,plz,ort,kanton) "
                                          "VALUES (?,?,'Z65432' || ?,'Zweite','Eva','3011','Bern','BE');"),
                           QVariantList{QString::fromLatin1(nr), QString(QStringLiteral("760100000001") + QLatin1String(nr)),
                                        QString::fromLatin1(nr)}));
        setTherapistRole(QStringLiteral("chefNr"), QStringLiteral("1"));
        setTherapistRole(QStringLiteral("chefNrLe"), QStringLiteral("2"));
        WorkstationRoles::pin(); // this workstation starts
        setTherapistRole(QStringLiteral("chefNrLe"), QStringLiteral("3")); // the other one chooses
        QCOMPARE(therapistSetting(QStringLiteral("chefNrLe"), QStringLiteral("1")), QStringLiteral("2"));
        const bool made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows())).ok;
        const QString provider = f.value(QStringLiteral(
            "SELECT nr FROM r_therapeuten_1_vesk WHERE r_nr = 1 AND tel2P = 'Leistungserbringer';"));
        WorkstationRoles::choose({QStringLiteral("chefNrLe")}, QStringLiteral("3"));
        const QString chosen = therapistSetting(QStringLiteral("chefNrLe"), QStringLiteral("1"));
        WorkstationRoles::unpin();
        QVERIFY(made);
        QCOMPARE(provider.trimmed(), QStringLiteral("2"));
        QCOMPARE(chosen, QStringLiteral("3"));
    }

    void nifRule_data()
    {
        QTest::addColumn<QString>("caseNif");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("nif");
        QTest::addColumn<bool>("archived");
        QTest::newRow("case's own") << "99.999.99" << "11.111.11" << "22" << "99.999.99" << true;
        QTest::newRow("provider's copy") << "" << "11.111.11" << "22" << "11.111.11" << true;
        QTest::newRow("VAT number of an older archive") << "" << "CHE-123.456.789 MWST" << "22" << "22" << false;
        QTest::newRow("nothing archived") << " " << "" << "22" << "22" << false;
        QTest::newRow("nothing at all") << "" << "" << "" << "" << false;
    }

    void nifRule()
    {
        QFETCH(QString, caseNif);
        QFETCH(QString, column);
        QFETCH(QString, today);
        QFETCH(QString, nif);
        QFETCH(bool, archived);
        const Platform::InvoiceNif n = Platform::invoiceNif(caseNif, column, today);
        QCOMPARE(n.nif, nif);
        QCOMPARE(n.archived, archived);
    }
};

VESK_TEST(TestArchivedInvoiceValues)
#include "tst_archivedinvoicevalues.moc"
