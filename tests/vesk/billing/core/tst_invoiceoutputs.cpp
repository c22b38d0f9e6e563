// What one invoice writes in several places agrees: its tax-point sums in the invoice row, the
// document and the XML 4.0 balance; who performed each service in the records of both XML files,
// as the invoice's provider and the document name him; and each record's amount as its own parts
// give it. One table of invoices, each written on every road and the outputs compared.
#include "billingfixture.h"
#include "billingruns.h"
#include "bothxmls.h"

#include "billingsettings.h"
#include "generatorrun.h"
#include "invoicemaking.h"
#include "invoicerun.h"
#include "listboxes.h"
#include "messagesink.h"
#include "pdfreadback.h"
#include "pinifile.h"
#include "positionamount.h"
#include "programfolder.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "serviceperformer.h"
#include "sqlitebinary.h"
#include "testregistry.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {

void chooseTherapist(const QString &key, const QString &nr)
{
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Therapeut"));
    ini.writeEntry(key, nr);
    QVERIFY(ini.save());
}

// The biller 1 of the fixture, the provider 2 and the delegated therapist 3.
const char *const kTherapists
    = "INSERT INTO therapeuten_1_vesk (nr,ean,zsr,titel,name,vorname,strasse,plz,ort,kanton) "
      "VALUES "
      "(2,'7601000000018','Z654321','Dr. med.','Zweite','Eva','Bahnhofstrasse "
      "2','3011','Bern','BE'),"
      "(3,'7601000000025','Z777777','','Dritt','Kurt','Weg 3','3011','Bern','BE');";

// The text of the invoice's original document with its slip.
QString documentText(BillingFixture &f)
{
    const PdfReadBack::Pdf pdf(sqliteDecodeBinary(
        f.value(QStringLiteral("SELECT orig_esr_pdf FROM r_pdf_vesk WHERE nr = 1;"))));
    QString text;
    for (int page = 0; page < pdf.pages(); ++page)
        text += pdf.text(page).simplified() + QLatin1Char(' ');
    return text;
}

// The values of an attribute on every element of a kind (its local name) in an XML text.
QStringList attributes(const QString &xml, const QString &element, const QString &attribute)
{
    QStringList values;
    const QRegularExpression tag(QStringLiteral("<(?:\\w+:)?%1\\b[^>]*>").arg(element));
    const QRegularExpression value(
        QStringLiteral("\\s%1=\"([^\"]*)\"").arg(QRegularExpression::escape(attribute)));
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = value.match(it.next().captured(0));
        if (m.hasMatch())
            values << m.captured(1);
    }
    return values;
}

// Each record whose amount is not what its parts give: amount_mt and amount_tt (4.0: amount.mt,
// amount.tt) with the VAT of their sum at its vat_rate.
QStringList recordsNotTheirParts(const QString &xml)
{
    QStringList apart;
    const QRegularExpression tag(QStringLiteral("<(?:\\w+:)?record_tarmed\\b[^>]*>"));
    const auto number = [](const QString &element, const char *name) {
        return QRegularExpression(QStringLiteral("\\s%1=\"([^\"]*)\"").arg(QLatin1String(name)))
            .match(element)
            .captured(1)
            .toDouble();
    };
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const QString element = it.next().captured(0);
        const bool v40 = element.contains(QStringLiteral("amount.mt="));
        const double net
            = Platform::roundedToRappen(number(element, v40 ? "amount\\.mt" : "amount_mt")
                                        + number(element, v40 ? "amount\\.tt" : "amount_tt"));
        const double parts
            = Platform::roundedToRappen(net + Platform::vatOf(net, number(element, "vat_rate")));
        if (qRound64(parts * 100) != qRound64(number(element, "amount") * 100))
            apart << element;
    }
    return apart;
}

} // namespace

class TestInvoiceOutputs : public QObject
{
    Q_OBJECT

    std::optional<KeptBillingSettings> m_kept;

private slots:
    void init()
    {
        m_kept.emplace();
        useTestBillingValues();
        reductionFactorSwitch = false;
        Messages::setSink([](const Messages::Notice &) {});
        ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
    }
    void cleanup() { m_kept.reset(); }

    // Each invoice of the table made and written as both XML files; every output names the same:
    // - "tax points": a half count of TARMED (29.73 AL and 8.19 TL points x 0.5) sums to 14.87
    //   and 4.10 points in the invoice row, the document and the XML 4.0 balance alike (the
    //   document and the balance wrote 14.86 and 4.09 beside the row's 14.87);
    // - "provider": the provider (therapist 2) is not the biller (1): every record of both files
    //   names him as provider and responsible, as the invoice's <provider> and the document do;
    // - "delegated": a service delegated to therapist 3 names him as its provider, under the
    //   provider's responsibility, from the invoice's own copy of him, whether the service window
    //   or the generator made the invoice;
    // - "shares at 7.7 %": two equal "+ %" supplements of a day of 2023 each bill an amount their
    //   own parts give (3.30 and 3.27 of the day's 6.57, not 3.29, which no net gives at 7.7 %).
    void everyOutputNamesTheSame_data()
    {
        QTest::addColumn<QString>("invoice");
        QTest::newRow("tax points") << "tax points";
        QTest::newRow("provider") << "provider";
        QTest::newRow("delegated") << "delegated";
        QTest::newRow("delegated, generator") << "delegated, generator";
        QTest::newRow("shares at 7.7 %") << "shares";
    }

    void everyOutputNamesTheSame()
    {
        QFETCH(QString, invoice);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = QFileInfo(f.file()).absolutePath();
        QVERIFY(SampleFolder::copyTariffsInto(folder + QLatin1Char('/')));
        QVERIFY(f.exec(QLatin1String(kInsuranceData)));
        QVERIFY(f.exec(QLatin1String(kTherapists)));
        chooseTherapist(QStringLiteral("chefNr"), QStringLiteral("1"));
        chooseTherapist(QStringLiteral("chefNrLe"), invoice == QLatin1String("tax points")
                                                        ? QStringLiteral("1")
                                                        : QStringLiteral("2"));
        if (invoice == QLatin1String("tax points")) {
            QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
            // AL 29.73 x 0.5 x 0.89 = 13.23, TL 8.19 x 0.5 x 0.89 = 3.64.
            QVERIFY(f.exec(QStringLiteral(
                "INSERT INTO rechpos_1_vesk "
                "(i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,"
                "tpw_tl,total,liste,session,is_al,is_tl) VALUES "
                "(1,1,1,'20261102','0.5','00.0010','Konsultation, "
                "erste 5 Min.','','29.73','8.19','0.89','0.89','16.87','TarM',1,'1','1');")));
        } else if (invoice.startsWith(QLatin1String("delegated"))) {
            QVERIFY(f.exec(QStringLiteral("UPDATE rechpos_1_vesk SET th_nr = 3 WHERE i = 2;")));
        } else if (invoice == QLatin1String("shares")) {
            QVERIFY(addPercentSupplement(folder + QLatin1Char('/')));
            QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
            // 00.0010 of 20.12.2023 and its supplement recorded twice, stored without amounts: the
            // day's 50 % of AL 10.42 and 20 % of TL 8.19 (4.64 + 1.46 + 7.7 % = 6.57) shared.
            QVERIFY(f.exec(QStringLiteral(
                "INSERT INTO rechpos_1_vesk "
                "(i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,bezif) VALUES "
                "(1,1,1,'20231220','1','00.0010','TarM',1,'',''),(2,1,1,'20231220','1','00.9999','"
                "TarM',1,'',''),"
                "(3,1,1,'20231220','1','00.9999','TarM',1,'','');")));
        }
        if (invoice.endsWith(QLatin1String("generator"))) {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.created, QList<qint64>{1});
        } else {
            const InvoiceMakeResult made
                = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
            QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        }
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
        const QString document = documentText(f);
        QString text40, text440;
        writeBothXmls(f, folder, &text40, &text440);
        if (QTest::currentTestFailed())
            return;

        if (invoice == QLatin1String("tax points")) {
            const QRegularExpressionMatch printed
                = QRegularExpression(QStringLiteral("TARMED AL [-0-9.]+ \\(([-0-9.]+)\\).*TARMED "
                                                    "TL [-0-9.]+ \\(([-0-9.]+)\\)"))
                      .match(document);
            QVERIFY2(printed.hasMatch(), qPrintable(document));
            // The invoice row keeps the sums as numbers (FLOAT): read back with two decimals.
            const auto row = [&f](const char *column) {
                return QString::number(f.value(QStringLiteral("SELECT %1 FROM r_vesk WHERE nr = 1;")
                                                   .arg(QLatin1String(column)))
                                           .toDouble(),
                                       'f', 2);
            };
            const QStringList al{
                row("tarmed_al_tpsum"), printed.captured(1),
                attributes(text40, QStringLiteral("balance"), QStringLiteral("unit_tarmed.mt"))
                    .value(0)};
            const QStringList tl{
                row("tarmed_tl_tpsum"), printed.captured(2),
                attributes(text40, QStringLiteral("balance"), QStringLiteral("unit_tarmed.tt"))
                    .value(0)};
            // Invoice row, document, XML 4.0.
            QCOMPARE(al, QStringList({"14.87", "14.87", "14.87"}));
            QCOMPARE(tl, QStringList({"4.10", "4.10", "4.10"}));
            return;
        }
        if (invoice == QLatin1String("shares")) {
            QCOMPARE(f.value(QStringLiteral(
                         "SELECT GROUP_CONCAT(total) FROM (SELECT total FROM r_rechpos_1_vesk "
                         "WHERE pos_nr = '00.9999' ORDER BY total);")),
                     QStringLiteral("3.27,3.30"));
            QCOMPARE(recordsNotTheirParts(text40), QStringList());
            QCOMPARE(recordsNotTheirParts(text440), QStringList());
            return;
        }

        // Who performed each service, record by record, in both files, against the invoice's
        // provider (its <provider> and the document's "Leistungserbringer").
        const QString provider = QStringLiteral("7601000000018");
        QCOMPARE(attributes(text40, QStringLiteral("provider"), QStringLiteral("ean_party")),
                 QStringList{provider});
        QCOMPARE(attributes(text440, QStringLiteral("provider"), QStringLiteral("ean_party")),
                 QStringList{provider});
        QVERIFY2(document.contains(provider), qPrintable(document));
        // The fixture's services: 00.0010, 00.0020 (delegated in the third invoice), a medicament.
        const bool delegated = invoice.startsWith(QLatin1String("delegated"));
        const QString second = delegated ? QStringLiteral("7601000000025") : provider;
        const QStringList performers{provider, second};
        const QStringList responsible{provider, provider};
        QCOMPARE(
            attributes(text40, QStringLiteral("record_tarmed"), QStringLiteral("ean_provider")),
            performers);
        QCOMPARE(
            attributes(text40, QStringLiteral("record_tarmed"), QStringLiteral("ean_responsible")),
            responsible);
        QCOMPARE(
            attributes(text440, QStringLiteral("record_tarmed"), QStringLiteral("provider_id")),
            performers);
        QCOMPARE(
            attributes(text440, QStringLiteral("record_tarmed"), QStringLiteral("responsible_id")),
            responsible);
        QCOMPARE(attributes(text440, QStringLiteral("record_drug"), QStringLiteral("provider_id")),
                 QStringList{provider});
        // The delegated therapist's copy is the invoice's own: kept with it, named by its role.
        QCOMPARE(f.value(QStringLiteral(
                             "SELECT ean FROM r_therapeuten_1_vesk WHERE r_nr = 1 AND tel2P = ?;"),
                         {Platform::delegatedTherapistRole()}),
                 delegated ? QStringLiteral("7601000000025") : QString());
    }

    // The invoice keeps the copy of its delegated therapist as it was made: the XML files name him
    // with his EAN of that day, after a change of his master data; a remake ("Rech. ändern") of the
    // invoice keeps its copies and adds the copy of a therapist delegated since.
    void theDelegatedTherapistIsTheInvoicesCopy()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = QFileInfo(f.file()).absolutePath();
        QVERIFY(SampleFolder::copyTariffsInto(folder + QLatin1Char('/')));
        QVERIFY(f.exec(QLatin1String(kInsuranceData)));
        QVERIFY(f.exec(QLatin1String(kTherapists)));
        chooseTherapist(QStringLiteral("chefNr"), QStringLiteral("1"));
        chooseTherapist(QStringLiteral("chefNrLe"), QStringLiteral("1"));
        QVERIFY(f.exec(QStringLiteral("UPDATE rechpos_1_vesk SET th_nr = 3 WHERE i = 1;")));
        const QList<QStringList> grid = f.gridRows();
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid)).ok);
        QVERIFY(f.exec(
            QStringLiteral("UPDATE therapeuten_1_vesk SET ean = '7601000000094' WHERE nr = 3;")));
        QString text40, text440;
        writeBothXmls(f, folder, &text40, &text440);
        if (QTest::currentTestFailed())
            return;
        const QStringList performers{QStringLiteral("7601000000025"),
                                     QStringLiteral("7601000000001")};
        QCOMPARE(
            attributes(text40, QStringLiteral("record_tarmed"), QStringLiteral("ean_provider")),
            performers);
        QCOMPARE(
            attributes(text440, QStringLiteral("record_tarmed"), QStringLiteral("provider_id")),
            performers);

        // Remade with the second service delegated to therapist 2 meanwhile.
        QList<QStringList> loaded = grid;
        for (QStringList &row : loaded)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        QCOMPARE(loaded.value(0).value(ServiceColumn::Therapist), QStringLiteral("3"));
        loaded[1][ServiceColumn::Therapist] = QStringLiteral("2");
        InvoiceMakeRequest remake = f.request(QStringLiteral("1"), loaded, true);
        remake.loadedInvoiceRows = storedInvoiceRows(*f.db(), QStringLiteral("1"));
        const InvoiceMakeResult remade = makeInvoice(remake);
        QVERIFY2(remade.ok, qPrintable(remade.error + QLatin1Char(' ') + remade.detail));
        QCOMPARE(f.value(QStringLiteral(
                     "SELECT GROUP_CONCAT(nr || '=' || ean || '/' || tel2P, ' ') FROM "
                     "(SELECT nr, ean, tel2P FROM r_therapeuten_1_vesk WHERE r_nr = 1 ORDER BY "
                     "rowid);")),
                 QStringLiteral("1=7601000000001/Rechnungssteller 3=7601000000025/Delegierter "
                                "2=7601000000018/Delegierter"));
    }
};

VESK_TEST(TestInvoiceOutputs)
#include "tst_invoiceoutputs.moc"
