// The values an invoice was made with, as its archive keeps them: every reader of an existing
// invoice (the remake's dialog, the reminder, the XML 4.0 batch, the 4.40 creation) takes the NIF,
// the EAN and ZSR numbers, the canton and the payment terms of the invoice, never those of today's
// provider, the workstation's provider choice, today's settings or the run's dialog.
#include "billingfixture.h"
#include "cppsource.h"
#include "generatorrun.h"
#include "invoicearchive.h"
#include "invoicenif.h"
#include "invoicerecord.h"
#include "invoicerequestfill.h"
#include "invoicesettings.h"
#include "invoicemaking.h"
#include "opencases.h"
#include "pinifile.h"
#include "pdfreadback.h"
#include "pinvoicereq.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "reminders.h"
#include "servicegrid.h"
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
    Seen(const QString &n = QString(), const QString &c = QString(), const QString &text = QString())
        : nif(n), canton(c), notice(text)
    {
    }
    QString nif, canton, notice;
    // The XML files only: the numbers of biller and provider, the payment period, the remark and
    // what the run names as missing (or why no file was written).
    QString billerEan, providerEan, providerZsr, paymentPeriod, remark, missing;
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
                      {QStringLiteral("ZH"), QStringLiteral("Nicht eingestellt"),
                       QStringLiteral("22.222.22"), QString(), QStringLiteral("production"), QString(),
                       QStringLiteral("7601001304307"), QStringLiteral("false"), QStringLiteral("MediData")}));
                  if (!model)
                      return Seen{QStringLiteral("not made"), QString(), QString()};
                  const QMap<QString, QString> v = model->values();
                  Seen seen{digits(v.value(QStringLiteral("ivg.nif"))), v.value(QStringLiteral("detail.canton")),
                            QString()};
                  seen.billerEan = v.value(QStringLiteral("biller.ean_party"));
                  seen.providerEan = v.value(QStringLiteral("provider.ean_party"));
                  seen.providerZsr = v.value(QStringLiteral("provider.zsr"));
                  seen.paymentPeriod = v.value(QStringLiteral("tiers_garant.payment_periode"));
                  seen.remark = v.value(QStringLiteral("invoice.remark"));
                  seen.missing = filler.missingDataText();
                  return seen;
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
                  if (out.writtenFiles.size() != 1) {
                      Seen seen{QStringLiteral("not written: ") + messages.join(QLatin1Char('|')) + out.report,
                                QString(), QString()};
                      seen.missing = messages.join(QLatin1Char('|')) + out.report + out.warningText;
                      return seen;
                  }
                  QFile file(out.writtenFiles.first());
                  file.open(QIODevice::ReadOnly);
                  const QString xml = QString::fromUtf8(file.readAll());
                  const auto attribute = [&xml](const char *element, const char *name) {
                      return QRegularExpression(QStringLiteral("<invoice:%1\\b[^>]* %2=\"([^\"]*)\"")
                                                    .arg(QLatin1String(element), QLatin1String(name)))
                          .match(xml).captured(1);
                  };
                  const QString nif = QRegularExpression(QStringLiteral("<invoice:ivg[^>]* nif=\"([^\"]*)\""))
                                          .match(xml).captured(1);
                  const QString canton = QRegularExpression(QStringLiteral("<invoice:treatment[^>]* canton=\"([^\"]*)\""))
                                             .match(xml).captured(1);
                  const QRegularExpressionMatch notice
                      = QRegularExpression(QStringLiteral("(Die Rechnung 1 wurde ohne NIF[^<]*)")).match(out.warningText);
                  Seen seen{nif, canton, notice.captured(1)};
                  seen.billerEan = attribute("biller", "ean_party");
                  seen.providerEan = attribute("provider", "ean_party");
                  seen.providerZsr = attribute("provider", "zsr");
                  seen.paymentPeriod = attribute("tiers_garant", "payment_period");
                  seen.remark = QRegularExpression(QStringLiteral("<invoice:remark>([^<]*)<")).match(xml).captured(1);
                  return seen;
              }});
    return r;
}


// The terms set in the settings as a new invoice takes them: [Rechnung] Zahlungsfrist and
// NachforderungTL, [Standarddiagnose] a free text, and the bank of pkonto and of the slip's settings.
struct TermsSetting
{
    const char *days, *reduced, *diagnosis, *bank, *bankPlace, *account;

    bool write() const
    {
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("Rechnung"));
        ini.writeEntry(QStringLiteral("Zahlungsfrist"), QLatin1String(days));
        ini.writeEntry(QStringLiteral("NachforderungTL"), QLatin1String(reduced));
        ini.setGroup(QStringLiteral("Standarddiagnose"));
        ini.writeEntry(QStringLiteral("Katalog"), QStringLiteral("3"));
        ini.writeEntry(QStringLiteral("Code"), QString());
        ini.writeEntry(QStringLiteral("Text"), QLatin1String(diagnosis));
        QFile konto(programFolder() + QStringLiteral("pkonto"));
        return ini.save() && konto.open(QIODevice::WriteOnly)
               && konto.write(QStringLiteral("%1\n%2\n\n%3\n\n123456\n").arg(QLatin1String(bank), QLatin1String(bankPlace),
                                                                           QLatin1String(account)).toUtf8())
                      > 0;
    }
    void toSlip(InvoiceWriterSettings &s) const
    {
        s.bankLine1 = QLatin1String(bank);
        s.bankLine2 = QLatin1String(bankPlace);
        s.bankLine3.clear();
        s.accountNumber = QLatin1String(account);
    }
};

QString pdfText(const QList<QByteArray> &pdfs)
{
    QString text;
    for (const QByteArray &bytes : pdfs) {
        const PdfReadBack::Pdf pdf(bytes);
        for (int page = 0; page < pdf.pages(); ++page)
            text += pdf.text(page).simplified() + QLatin1Char('\n');
    }
    return text;
}

// The XML 4.0 request of invoice 1 the batch fills as documentKind ("Original", "Mahnung"), with
// the context's bank lines; its values as "key=value" lines, or why none was made.
QString xml40Values(const QString &documentKind, const QString &bank, const QString &bankPlace)
{
    XmlFillContext context;
    context.programVersion = QStringLiteral("1.070.08");
    context.esrParticipant = QStringLiteral("010012341");
    context.bankLine1 = bank;
    context.bankLine2 = bankPlace;
    XmlBatchUi ui;
    InvoiceRequestFill filler(context, &ui, nullptr);
    QMap<QString, QStringList> checks;
    bool cancelled = false;
    const std::unique_ptr<PInvoiceReq> model(filler.fill(
        1, documentKind, QString(), false, &checks, &cancelled,
        {QStringLiteral("BE"), QStringLiteral("Nicht eingestellt"), QString(), QString(), QStringLiteral("production"),
         QString(), QStringLiteral("7601001304307"), QStringLiteral("false"), QStringLiteral("MediData")}));
    if (!model)
        return QStringLiteral("not made: ") + filler.missingDataText();
    QStringList lines;
    const QMap<QString, QString> v = model->values();
    for (auto it = v.begin(); it != v.end(); ++it)
        lines << it.key() + QLatin1Char('=') + it.value();
    return lines.join(QLatin1Char('\n'));
}

// The XML 4.40 file of invoice 1 the transfer program creates as type ("Original",
// "1. Mahnung"), with the settings file and pkonto as they are; or why none was written.
QString xml440File(BillingFixture &f, const QString &type)
{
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
    dialog.type = type;
    dialog.canton = QStringLiteral("BE");
    dialog.setPrefix = QStringLiteral("Präfix nur beim Dateinamen setzen");
    QStringList messages;
    Z5::XmlCreation creation(c);
    creation.showMessage = [&](const QString &, const QString &text, int) { messages << text; };
    const Z5::CreationOutcome out = creation.run(dialog);
    if (out.writtenFiles.size() != 1)
        return QStringLiteral("not written: ") + messages.join(QLatin1Char('|')) + out.report + out.warningText;
    QFile file(out.writtenFiles.first());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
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

    // A delegated provider without a ZSR of his own: both XML files of the invoice name him with
    // the biller's ZSR, as the invoice was made, never with the numbers of the therapists this
    // workstation works as today.
    void everyXmlFileTakesTheDelegatedProvidersArchivedNumbers()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO therapeuten_1_vesk (nr,ean,zsr,titel,name,vorname,strasse,plz,ort,kanton) VALUES "
            "(2,'7601000000018','','','Delegiert','Max','Praxisweg 2','3011','Bern','BE'),"
            "(3,'7601000000033','Z777777','Dr. med.','Dritt','Kurt','Weg 3','3011','Bern','BE');")));
        setTherapistRole(QStringLiteral("chefNr"), QStringLiteral("1"));
        setTherapistRole(QStringLiteral("chefNrLe"), QStringLiteral("2"));
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        QVERIFY2(made.ok, qPrintable(made.error + made.detail));
        QCOMPARE(f.value(QStringLiteral("SELECT nr FROM r_therapeuten_1_vesk WHERE r_nr = 1 AND "
                                        "tel2P = 'Leistungserbringer';")).trimmed(),
                 QStringLiteral("2"));
        // Today this workstation bills and provides as therapist 3.
        setTherapistRole(QStringLiteral("chefNr"), QStringLiteral("3"));
        setTherapistRole(QStringLiteral("chefNrLe"), QStringLiteral("3"));
        for (const auto &reader : readers()) {
            if (!reader.first.startsWith(QLatin1String("XML")))
                continue;
            const Seen seen = reader.second(f);
            const QString got = seen.billerEan + QLatin1Char(' ') + seen.providerEan + QLatin1Char(' ') + seen.providerZsr;
            QVERIFY2(got == QLatin1String("7601000000001 7601000000018 Z123456"),
                     qPrintable(reader.first + QStringLiteral(": ") + got + QLatin1Char(' ') + seen.missing));
        }
    }

    // The biller had no EAN and ZSR yet when the invoice was made: both XML files leave them
    // empty and name them, never taking the biller's numbers entered since nor those of the
    // therapist this workstation works as today.
    void everyXmlFileNamesNumbersTheInvoiceLacks()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("UPDATE therapeuten_1_vesk SET ean = '', zsr = '' WHERE nr = 1;")));
        setTherapistRole(QStringLiteral("chefNr"), QStringLiteral("1"));
        setTherapistRole(QStringLiteral("chefNrLe"), QStringLiteral("1"));
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        QVERIFY2(made.ok, qPrintable(made.error + made.detail));
        QVERIFY(f.exec(QStringLiteral("UPDATE therapeuten_1_vesk SET ean = '7601000000001', zsr = 'Z123456' WHERE nr = 1;")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO therapeuten_1_vesk (nr,ean,zsr,titel,name,vorname,strasse,plz,ort,kanton) VALUES "
            "(2,'7601000000018','Z654321','','Zweite','Eva','Bahnhofstrasse 2','8001','Zürich','ZH');")));
        setTherapistRole(QStringLiteral("chefNr"), QStringLiteral("2"));
        setTherapistRole(QStringLiteral("chefNrLe"), QStringLiteral("2"));
        for (const auto &reader : readers()) {
            if (!reader.first.startsWith(QLatin1String("XML")))
                continue;
            const Seen seen = reader.second(f);
            QVERIFY2(seen.billerEan.isEmpty() && seen.providerEan.isEmpty() && seen.providerZsr.isEmpty(),
                     qPrintable(reader.first + QStringLiteral(": ") + seen.billerEan + QLatin1Char(' ')
                                + seen.providerEan + QLatin1Char(' ') + seen.providerZsr));
            QVERIFY2(seen.missing.contains(QStringLiteral("EAN")) && seen.missing.contains(QStringLiteral("ZSR")),
                     qPrintable(reader.first + QStringLiteral(": ") + seen.missing));
        }
    }

    // The payment period and the remark on the reduced technical service the document printed:
    // both XML files write them, whatever the settings say since.
    void everyXmlFileTakesTheInvoicesPaymentTerms()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const auto terms = [](const char *days, const char *reduced) {
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("Rechnung"));
            ini.writeEntry(QStringLiteral("Zahlungsfrist"), QLatin1String(days));
            ini.writeEntry(QStringLiteral("NachforderungTL"), QLatin1String(reduced));
            return ini.save();
        };
        QVERIFY(terms("45", "Nein"));
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        QVERIFY2(made.ok, qPrintable(made.error + made.detail));
        QVERIFY(terms("60", "Ja"));
        for (const auto &reader : readers()) {
            if (!reader.first.startsWith(QLatin1String("XML")))
                continue;
            const Seen seen = reader.second(f);
            QVERIFY2(seen.paymentPeriod == QLatin1String("P45D"),
                     qPrintable(reader.first + QStringLiteral(": ") + seen.paymentPeriod + seen.missing));
            QVERIFY2(!seen.remark.contains(QStringLiteral("8,5%")), qPrintable(reader.first + QStringLiteral(": ") + seen.remark));
        }
    }

    // The terms an invoice was made with (payment period 45 days, the remark on the reduced
    // technical service, the default diagnosis of a case without one, the bank), set otherwise
    // since (60 days, no remark, another diagnosis and bank): every later document of the invoice
    // shows the invoice's, and the remake keeps them stored with it.
    void everyRoadShowsTheInvoicesTerms()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET diag_katalog = '', diag_code = '', diag_text = '';")));
        const TermsSetting made{"45", "Ja", "Rueckenweh", "Erste Bank", "3000 Bern", "30-1111-1"};
        const TermsSetting today{"60", "Nein", "Kopfweh", "Zweite Bank", "8000 Zuerich", "80-2222-2"};
        QVERIFY(made.write());
        const QList<QStringList> grid = f.gridRows();
        InvoiceMakeRequest first = f.request(QStringLiteral("1"), grid);
        made.toSlip(first.settings);
        const InvoiceMakeResult printed = makeInvoice(first);
        QVERIFY2(printed.ok, qPrintable(printed.error + printed.detail));
        QVERIFY(today.write());
        InvoiceWriterSettings todaysSlip = first.settings;
        today.toSlip(todaysSlip);
        // Today's bank has another participant and customer identification.
        todaysSlip.esrParticipant = QStringLiteral("010001628");
        todaysSlip.customerIdentification = QStringLiteral("654321");
        // The coding line's customer part of the reference and its participant.
        const auto payee = [](const QString &codingLine) {
            const QString reference = codingLine.section(QLatin1Char('>'), 1).section(QLatin1Char('+'), 0, 0);
            return QString(reference.left(8) + QLatin1Char('|') + codingLine.section(QLatin1Char('+'), 1).simplified());
        };

        using Road = std::function<QString()>;
        QList<QPair<QString, Road>> roads;
        roads.append({QStringLiteral("first print"),
                      [&] { return pdfText({printed.documents.original, printed.documents.slip}); }});
        for (int level = 1; level <= 3; ++level)
            roads.append({QStringLiteral("paper reminder %1").arg(level), [&f, &todaysSlip, level] {
                              const InvoiceWriteResult w = writeInvoiceDocuments(
                                  Reminders::buildRequest(f.db(), QStringLiteral("1"), level, QStringLiteral("D")),
                                  todaysSlip);
                              return w.ok ? pdfText({w.documents.viewer}) : w.error;
                          }});
        const QString bank = QLatin1String(today.bank), bankPlace = QLatin1String(today.bankPlace);
        roads.append({QStringLiteral("XML reminder"), [&] { return xml40Values(QStringLiteral("Mahnung"), bank, bankPlace); }});
        roads.append({QStringLiteral("XML 4.0"), [&] { return xml40Values(QStringLiteral("Original"), bank, bankPlace); }});
        roads.append({QStringLiteral("XML 4.40"), [&] { return xml440File(f, QStringLiteral("Original")); }});
        // Last: the remake makes the invoice anew, and the roads after it read what it stored.
        roads.append({QStringLiteral("remake"), [&]() -> QString {
                          QList<QStringList> loaded = grid;
                          for (QStringList &row : loaded)
                              row[ServiceColumn::Invoice] = QStringLiteral("1");
                          InvoiceMakeRequest change = f.request(QStringLiteral("1"), loaded, true);
                          change.settings = todaysSlip;
                          const InvoiceMakeResult remade = makeInvoice(change);
                          if (!remade.ok)
                              return remade.error + remade.detail;
                          // Its slip pays to the bank the invoice named.
                          if (payee(remade.documents.esr) != payee(printed.documents.esr))
                              return QStringLiteral("paid to ") + remade.documents.esr + QStringLiteral(" not as ")
                                     + printed.documents.esr;
                          return pdfText({remade.documents.original, remade.documents.slip});
                      }});
        roads.append({QStringLiteral("XML 4.40 after the remake"), [&] { return xml440File(f, QStringLiteral("Original")); }});
        roads.append({QStringLiteral("paper reminder after the remake"), [&] {
                          const InvoiceWriteResult w = writeInvoiceDocuments(
                              Reminders::buildRequest(f.db(), QStringLiteral("1"), 1, QStringLiteral("D")), todaysSlip);
                          return w.ok ? pdfText({w.documents.viewer}) : w.error;
                      }});

        for (const auto &road : roads) {
            const QString text = road.second();
            const bool xml = road.first.startsWith(QLatin1String("XML"));
            const QString period = xml ? QStringLiteral("P45D") : QStringLiteral("Zahlung innert 45 Tagen");
            const QString wrongPeriod = xml ? QStringLiteral("P60D") : QStringLiteral("innert 60 Tagen");
            QStringList shown{period, QStringLiteral("8,5%"), QStringLiteral("Rueckenweh")};
            // The 4.40 file names no bank.
            if (!road.first.startsWith(QLatin1String("XML 4.40")))
                shown << QStringLiteral("Erste Bank");
            const QStringList notShown{wrongPeriod, QStringLiteral("Kopfweh"), QStringLiteral("Zweite Bank")};
            for (const QString &t : shown)
                QVERIFY2(text.contains(t), qPrintable(road.first + QStringLiteral(": no ") + t + QStringLiteral("\n") + text));
            for (const QString &t : notShown)
                QVERIFY2(!text.contains(t), qPrintable(road.first + QStringLiteral(": ") + t + QStringLiteral("\n") + text));
        }
        // The remake kept the invoice's own options with its terms.
        const QMap<QString, QString> options = InvoiceArchive::storedOptions(f.db(), QStringLiteral("1"));
        QCOMPARE(options.value(QStringLiteral("bemerkung")), QStringLiteral("O'Neill"));
        const Platform::InvoiceTerms kept = Platform::invoiceTerms(options, Platform::InvoiceTerms());
        QVERIFY(kept.archived && kept.diagnosisArchived && kept.bankArchived);
        QCOMPARE((QStringList{QString::number(kept.paymentDays), kept.supplementTL ? "1" : "0", kept.diagnosisText,
                              kept.bankLine1, kept.bankAccountNumber}),
                 (QStringList{"45", "1", "Rueckenweh", "Erste Bank", "30-1111-1"}));
    }

    // Today's terms (the period, the remark, the default diagnosis, the bank) are read only
    // where a new invoice is made, where a setting is shown or changed, and by the readers that
    // hand them to Platform::invoiceTerms for what an invoice of an older version lacks: every
    // later document of an invoice takes its terms through that one reader. Only the options
    // store and the archive write an invoice's options.
    void onlyTheOneReaderTakesTodaysTerms()
    {
        // Calls of today's readers, the program-wide bank, and the settings' own names.
        const QStringList calls{QStringLiteral("billPaymentPeriod"), QStringLiteral("billSupplementTLOn"),
                                QStringLiteral("defaultDiagnosis"), QStringLiteral("todaysInvoiceTerms")};
        const QStringList names{QStringLiteral("Zahlungsfrist"), QStringLiteral("NachforderungTL"),
                                QStringLiteral("Standarddiagnose"), QStringLiteral("pkonto"), QStringLiteral("/pkonto")};
        const QMap<QString, QStringList> allowed{
            // The readers of the settings themselves.
            {QStringLiteral("vesk/database/core/invoicesettings.h"), {"*"}},
            {QStringLiteral("vesk/database/core/invoicesettings.cpp"), {"*"}},
            // A new invoice's terms; an existing invoice's through Platform::invoiceTerms.
            {QStringLiteral("vesk/printing/core/invoicecomposer.cpp"), {"todaysInvoiceTerms"}},
            {QStringLiteral("vesk/printing/core/invoicewriter.cpp"), {"bankAccount"}}, // the slip's settings
            {QStringLiteral("vesk/billing/core/invoicemaking.cpp"), {"todaysInvoiceTerms"}},
            {QStringLiteral("vesk/billing/core/invoicerecord.cpp"), {"defaultDiagnosis"}}, // a new invoice's case
            {QStringLiteral("vesk/xmlinvoice/batch/core/invoicerequestfill.cpp"), {"todaysInvoiceTerms", "bankAccount"}},
            {QStringLiteral("vesk_transfer/invoicexml/invoicevalues.cpp"),
             {"Zahlungsfrist", "NachforderungTL", "Standarddiagnose", "/pkonto"}},
            // The settings shown, changed, moved, backed up and checked as they are.
            {QStringLiteral("vesk/settings/mainsettings.h"), {"*"}},
            {QStringLiteral("vesk/settings/mainsettings.cpp"), {"*"}},
            {QStringLiteral("vesk/settings/settingsmigration.cpp"), {"*"}},
            {QStringLiteral("vesk/settings/widgets/invoiceoptions.h"), {"*"}},
            {QStringLiteral("vesk/settings/widgets/invoiceoptions.cpp"), {"*"}},
            {QStringLiteral("vesk/mainwindow/mainwindow.h"), {"*"}},
            {QStringLiteral("vesk/mainwindow/menudata.cpp"), {"*"}},
            {QStringLiteral("vesk/mainwindow/mainwindow_payments.cpp"), {"bankAccount"}},
            {QStringLiteral("vesk/billing/payments/core/bankaccountfile.h"), {"pkonto"}},
            {QStringLiteral("vesk/billing/payments/core/bankaccountfile.cpp"), {"pkonto"}},
            {QStringLiteral("vesk/backup/core/backuprules.cpp"), {"pkonto", "/pkonto"}},
            {QStringLiteral("vesk/printing/widgets/billopt.cpp"), {"bankAccount"}}, // the test slip
            {QStringLiteral("vesk/validation/core/invoicecheck.cpp"), {"bankAccount"}},
            // A fresh slip with a new reference; the overdue list's limit.
            {QStringLiteral("vesk/billing/payments/core/individualslip.cpp"), {"bankAccount"}},
            {QStringLiteral("vesk/billing/payments/widgets/paymentswindow.cpp"), {"billPaymentPeriod"}}};
        const QRegularExpression writesOptions(QStringLiteral("\\b(UPDATE|INSERT\\s+INTO|REPLACE\\s+INTO)\\s+r_opt_vesk\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QStringList optionWriters{QStringLiteral("vesk/billing/core/invoiceoptionstore.cpp"),
                                        QStringLiteral("vesk/printing/core/invoicearchive.cpp")};
        QStringList found;
        int files = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            ++files;
            const QList<CppSource::Token> tokens = CppSource::tokens(CppSource::read(file));
            const QStringList mayRead = allowed.value(file.name);
            for (int i = 0; i < tokens.size(); ++i) {
                const CppSource::Token &t = tokens.at(i);
                const QString next = i + 1 < tokens.size() ? tokens.at(i + 1).text : QString();
                QString what;
                if (t.kind == CppSource::Token::Word && calls.contains(t.text) && next == QLatin1String("("))
                    what = t.text;
                else if (t.kind == CppSource::Token::Word && t.text == QLatin1String("bankAccount") && next == QLatin1String("."))
                    what = t.text;
                else if (t.kind == CppSource::Token::String && names.contains(t.text))
                    what = t.text;
                else if (t.kind == CppSource::Token::String && writesOptions.match(t.text).hasMatch()
                         && !optionWriters.contains(file.name))
                    what = QStringLiteral("r_opt_vesk");
                if (!what.isEmpty() && !mayRead.contains(what) && !mayRead.contains(QStringLiteral("*")))
                    found << file.name + QLatin1Char(':') + QString::number(t.line) + QLatin1Char(' ') + what;
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The writers of an existing invoice's XML files and its reminders read its therapists only
    // from the invoice's own copies: the roles this workstation works as today (therapistSetting)
    // and today's therapist rows are read only by the dialogs' presets, which fill in what an
    // invoice of an older version lacks.
    void xmlWritersReadOnlyTheInvoicesCopies()
    {
        const QStringList allowed{
            QStringLiteral("vesk/xmlinvoice/batch/widgets/xmlbatchdialog.cpp"), // the dialog's preset
            QStringLiteral("vesk_transfer/invoicexml/dialogstart.cpp"),         // the dialog's preset
            QStringLiteral("vesk_transfer/invoicexml/creationhelpers.h"),       // the role reader itself
            QStringLiteral("vesk_transfer/invoicexml/creationhelpers.cpp"),
            QStringLiteral("vesk_transfer/invoicexml/tabletexts.cpp"),          // table captions
            QStringLiteral("vesk/xmlinvoice/sending/pinvoiceresponsewindow.cpp")}; // names of answers
        const QRegularExpression todaysRow(QStringLiteral("(^|[^_A-Za-z0-9])therapeuten_1_vesk\\b"));
        QStringList found;
        int files = 0;
        for (const CppSource::File &file : CppSource::files({QStringLiteral("vesk/xmlinvoice"),
                                                             QStringLiteral("vesk_transfer/invoicexml"),
                                                             QStringLiteral("vesk/printing/core")})) {
            if (file.name.startsWith(QLatin1String("vesk/printing/core/"))
                && !file.name.startsWith(QLatin1String("vesk/printing/core/reminders")))
                continue;
            ++files;
            if (allowed.contains(file.name))
                continue;
            for (const CppSource::Token &t : CppSource::tokens(CppSource::read(file))) {
                const bool role = t.kind == CppSource::Token::Word && t.text == QLatin1String("therapistSetting");
                const bool row = t.kind == CppSource::Token::String && todaysRow.match(t.text).hasMatch();
                if (role || row)
                    found << file.name + QLatin1Char(':') + QString::number(t.line);
            }
        }
        QVERIFY(files > 20);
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

    // vesk.ini there but not to be read when the program started: whose invoices this
    // workstation makes is not known. The service window's run and the generator refuse every
    // invoice, naming the file, rather than bill as therapist 1; after a start that reads it they
    // bill as the file says.
    void unreadRolesRefuseEveryInvoice()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO therapeuten_1_vesk (nr,ean,zsr,titel,name,vorname,strasse,plz,ort,kanton) VALUES "
            "(3,'7601000000033','Z333333','Dr. med.','Dritt','Kurt','Weg 3','3000','Bern','BE');")));
        const QString ini = veskIniPath();
        QFile::remove(ini);
        QVERIFY(QDir().mkpath(ini)); // there, and no file to read
        WorkstationRoles::pin();
        QVERIFY(QDir(ini).removeRecursively());
        setTherapistRole(QStringLiteral("chefNr"), QStringLiteral("3"));
        setTherapistRole(QStringLiteral("chefNrLe"), QStringLiteral("3"));
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        QCOMPARE(rows.size(), 1);
        const GeneratorCase c = GeneratorCaseStore::loaded(f.db(), rows.first());
        const GeneratorRun::Result generated = GeneratorRun::run(f.db(), {c}, GeneratorSettings::read(), {});
        WorkstationRoles::unpin();
        QVERIFY(!made.ok);
        QVERIFY2(made.error.contains(QStringLiteral("vesk.ini")), qPrintable(made.error));
        QVERIFY2(generated.refused.contains(QStringLiteral("vesk.ini")), qPrintable(generated.refused));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("0"));

        WorkstationRoles::pin();
        const InvoiceMakeResult later = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        WorkstationRoles::unpin();
        QVERIFY2(later.ok, qPrintable(later.error + later.detail));
        QCOMPARE(f.value(QStringLiteral("SELECT nr FROM r_therapeuten_1_vesk WHERE r_nr = 1 AND "
                                        "tel2P = 'Rechnungssteller';")).trimmed(),
                 QStringLiteral("3"));
    }

    // The one reader of an invoice's terms: what the options keep wins, each group the invoice
    // keeps none of (an invoice of an older version) is today's; storing keeps every other entry
    // and puts a value with a tab or line break on one line.
    void termsRule_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("terms"); // days|remark|diagnosis|bank|account, then which are stored
        const QString sep = QStringLiteral("\n\u00a3\u00a3\u00a3\n");
        Platform::InvoiceTerms stored;
        stored.paymentDays = 45;
        stored.supplementTL = true;
        stored.diagnosisCatalogue = QStringLiteral("3");
        stored.diagnosisText = QStringLiteral("Rücken\tweh\nlinks");
        stored.bankLine1 = QStringLiteral("Erste Bank");
        stored.bankAccountNumber = QStringLiteral("30-1111-1");
        QTest::newRow("all stored") << Platform::withInvoiceTerms(QStringLiteral("bemerkung\tT\tText"), stored)
                                    << "45|1|Rücken weh links|Erste Bank|30-1111-1|111";
        QTest::newRow("period and remark only (older version)")
            << QStringLiteral("zahlungsfrist\tT\t45") + sep + QStringLiteral("tl vorbehalt\tT\t0")
            << "45|0|Kopfweh|Zweite Bank|80-2222-2|100";
        QTest::newRow("nothing stored") << QStringLiteral("bemerkung\tT\tText") << "60|0|Kopfweh|Zweite Bank|80-2222-2|000";
        QTest::newRow("period not a number") << QStringLiteral("zahlungsfrist\tT\tx") + sep + QStringLiteral("tl vorbehalt\tT\t1")
                                             << "60|0|Kopfweh|Zweite Bank|80-2222-2|000";
    }

    void termsRule()
    {
        QFETCH(QString, options);
        QFETCH(QString, terms);
        Platform::InvoiceTerms today;
        today.paymentDays = 60;
        today.diagnosisText = QStringLiteral("Kopfweh");
        today.bankLine1 = QStringLiteral("Zweite Bank");
        today.bankAccountNumber = QStringLiteral("80-2222-2");
        const QMap<QString, QString> entries = Platform::invoiceOptionEntries(options);
        const Platform::InvoiceTerms t = Platform::invoiceTerms(entries, today);
        const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        QCOMPARE((QStringList{QString::number(t.paymentDays), flag(t.supplementTL), t.diagnosisText, t.bankLine1,
                              t.bankAccountNumber, flag(t.archived) + flag(t.diagnosisArchived) + flag(t.bankArchived)})
                     .join(QLatin1Char('|')),
                 terms);
        if (options.contains(QStringLiteral("bemerkung")))
            QCOMPARE(entries.value(QStringLiteral("bemerkung")), QStringLiteral("Text"));
    }

    void partyNumbersRule_data()
    {
        QTest::addColumn<QStringList>("archived"); // biller EAN, ZSR; provider EAN, ZSR
        QTest::addColumn<QStringList>("numbers");  // biller EAN, ZSR; provider EAN, ZSR
        QTest::addColumn<int>("missing");
        QTest::newRow("own numbers") << QStringList{"7601000000001", "Z123456", "7601000000018", "Z654321"}
                                     << QStringList{"7601000000001", "Z123456", "7601000000018", "Z654321"} << 0;
        QTest::newRow("delegated without ZSR") << QStringList{"760 1000 000001", "Z123456", "7601000000018", ""}
                                               << QStringList{"7601000000001", "Z123456", "7601000000018", "Z123456"}
                                               << 0;
        QTest::newRow("no provider of its own") << QStringList{"7601000000001", "Z123456", "", ""}
                                                << QStringList{"7601000000001", "Z123456", "7601000000001", "Z123456"}
                                                << 0;
        QTest::newRow("biller without numbers") << QStringList{"", "", "", ""} << QStringList{"", "", "", ""} << 2;
        QTest::newRow("no ZSR anywhere") << QStringList{"7601000000001", "", "", ""}
                                         << QStringList{"7601000000001", "", "7601000000001", ""} << 1;
    }

    void partyNumbersRule()
    {
        QFETCH(QStringList, archived);
        QFETCH(QStringList, numbers);
        QFETCH(int, missing);
        const Platform::InvoicePartyNumbers n
            = Platform::archivedPartyNumbers(QStringLiteral("7"), archived.at(0), archived.at(1), archived.at(2), archived.at(3));
        QCOMPARE((QStringList{n.billerEan, n.billerZsr, n.providerEan, n.providerZsr}), numbers);
        QCOMPARE(n.missing.size(), missing);
        for (const QString &line : n.missing)
            QVERIFY2(line.contains(QStringLiteral("Rechnung 7")), qPrintable(line));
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
