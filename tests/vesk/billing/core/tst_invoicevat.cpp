// Invoices whose positions carry VAT at several rates, credits, decimal commas and a count of 0:
// every place that bills them (archive, invoice row, document, coding line, XML 4.0 request)
// bills the same amount and the same VAT.
#include "billingfixture.h"
#include "billingruns.h"

#include "numbers.h"
#include "pdfreadback.h"
#include "positionamount.h"
#include "sqlitebinary.h"

#include "invoicerequestfill.h"
#include "pinvoicereq.h"
#include "xmlbatchui.h"

#include "casestate.h"
#include "lewindow.h"
#include "pdatalist.h"
#include "practiceglobals.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "servicewindowtyping.h"
#include "billingsettings.h"

#include "testregistry.h"

#include <QtTest>

#include <memory>

namespace {

using namespace ServiceWindowTyping;

// The values of the keys of the XML 4.0 request that end so, sorted.
QStringList valuesEndingIn(const QMap<QString, QString> &xml, const QString &suffix)
{
    QStringList values;
    for (auto it = xml.begin(); it != xml.end(); ++it) {
        if (it.key().endsWith(suffix))
            values << it.value();
    }
    values.sort();
    return values;
}

struct VatPosition
{
    const char *anzahl, *nr, *preis, *tpal, *tptl, *total, *liste, *mwst;
};

// The XML 4.0 request the batch fills for the invoice: its values by key.
QMap<QString, QString> xml40Values(int number)
{
    XmlFillContext context;
    context.programVersion = QStringLiteral("1.070.08");
    context.esrParticipant = QStringLiteral("010012341");
    XmlBatchUi ui;
    InvoiceRequestFill filler(context, &ui, nullptr);
    QMap<QString, QStringList> checks;
    bool cancelled = false;
    const std::unique_ptr<PInvoiceReq> model(filler.fill(
        number, QStringLiteral("Original"), QString(), false, &checks, &cancelled,
        {QStringLiteral("Nicht eingestellt"), QStringLiteral("Nicht eingestellt"), QString(),
         QString(), QStringLiteral("production"), QString(), QStringLiteral("7601001304307"),
         QStringLiteral("false"), QStringLiteral("MediData")}));
    return model ? model->values() : QMap<QString, QString>();
}

} // namespace

Q_DECLARE_METATYPE(QList<VatPosition>)

class TestInvoiceVat : public QObject
{
    Q_OBJECT

private slots:
    void everyPlaceBillsTheSameVat_data()
    {
        QTest::addColumn<QList<VatPosition>>("positions");
        QTest::addColumn<QString>("vat");         // the invoice's VAT
        QTest::addColumn<QStringList>("rateVat"); // "rate=VAT" of every rate billed
        QTest::addColumn<QStringList>("marked");  // positions marked "#" (not obligatory)
        // Old and new rates on one invoice, a large service and a credit at 8.1 %.
        QTest::newRow("four rates and a credit")
            << QList<VatPosition>{{"1", "00.0010", "", "10.42", "8.19", "17.90", "TarM", "8.1"},
                                  {"2", "00.0020", "", "10.42", "8.19", "35.68", "TarM", "7.7"},
                                  {"2", "2321636", "2.35", "", "", "4.82", "Medi", "2.5"},
                                  {"1", "9999", "11420.58", "11420.58", "", "12345.65", "Talt",
                                   "8.1"},
                                  {"1", "9998", "-46.25", "-46.25", "", "-50.00", "Talt", "8.1"},
                                  {"1", "1234.00", "", "10", "", "10.00", "Lab", "0"}}
            << QStringLiteral("925.33")
            << QStringList{"0=0.00", "8.1=922.66", "7.7=2.55", "2.5=0.12"} << QStringList();
        QTest::newRow("decimal comma")
            << QList<VatPosition>{{"2", "2321636", "2.35", "", "", "4,82", "Medi", "2,5"}}
            << QStringLiteral("0.12") << QStringList{"2.5=0.12"} << QStringList();
        QTest::newRow("count 0 with a total")
            << QList<VatPosition>{{"1", "00.0010", "", "10.42", "8.19", "17.90", "TarM", "8.1"},
                                  {"0", "2321636", "2.35", "", "", "4.82", "Medi", "2.5"}}
            << QStringLiteral("1.46") << QStringList{"8.1=1.34", "2.5=0.12"} << QStringList();
        // A TARMED position marked "#" is a record like the others: the balance's TARMED parts
        // count it, and only the obligations leave it out. By hand: TARMED 17.90 + 35.81 = 53.71
        // (AL 9.27 + 18.55 = 27.82, TL 7.29 + 14.58 = 21.87), drug 4.82; 58.53; obligations
        // 58.55 - 35.81 = 22.74.
        QTest::newRow("TARMED position marked #")
            << QList<VatPosition>{{"1", "00.0010", "", "10.42", "8.19", "17.90", "TarM", "8.1"},
                                  {"2", "00.0020", "", "10.42", "8.19", "35.81", "TarM", "8.1"},
                                  {"2", "2321636", "2.35", "", "", "4.82", "Medi", "2.5"}}
            << QStringLiteral("4.14") << QStringList{"8.1=4.02", "2.5=0.12"}
            << QStringList{"00.0020"};
    }
    void everyPlaceBillsTheSameVat()
    {
        QFETCH(QList<VatPosition>, positions);
        QFETCH(QString, vat);
        QFETCH(QStringList, rateVat);
        QFETCH(QStringList, marked);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        int i = 0;
        for (const VatPosition &p : positions)
            QVERIFY(f.exec(
                QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,"
                               "pos_text,preis,tpal,tptl,tpw,tpw_tl,total,liste,session,mwst) "
                               "VALUES (?,1,1,'20261102',?,?,'Leistung',?,?,?,'0.89','0.89',?,?,"
                               "1,?);"),
                {++i, p.anzahl, p.nr, p.preis, p.tpal, p.tptl, p.total, p.liste, p.mwst}));
        for (const QString &nr : marked)
            QVERIFY(f.exec(QStringLiteral("UPDATE rechpos_1_vesk SET pflicht = '#' WHERE pos_nr = ?;"), {nr}));
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.openCase()));
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());

        // The archive keeps every rate.
        QStringList archived;
        for (const QStringList &r :
             f.rows(QStringLiteral("SELECT pos_nr, mwst FROM r_rechpos_1_vesk;")))
            archived << r.value(0) + QLatin1Char('=')
                            + Platform::vatRateText(Platform::decimalNumber(r.value(1)));
        QStringList stored;
        for (const VatPosition &p : positions)
            stored << QLatin1String(p.nr) + QLatin1Char('=')
                          + Platform::vatRateText(Platform::decimalNumber(QLatin1String(p.mwst)));
        archived.sort();
        stored.sort();
        QCOMPARE(archived, stored);

        // The invoice row: mwst1 to mwst3 add up to the VAT.
        const QStringList row
            = f.rows(QStringLiteral("SELECT mwst1, mwst2, mwst3 FROM r_vesk;")).value(0);
        double rowVat = 0;
        for (const QString &v : row)
            rowVat += v.toDouble();
        QCOMPARE(QString::number(rowVat, 'f', 2), vat);

        // The document's VAT table: a row per rate with its VAT, and the total.
        const PdfReadBack::Pdf pdf(sqliteDecodeBinary(
            f.value(QStringLiteral("SELECT orig_esr_pdf FROM r_pdf_vesk WHERE nr = 1;"))));
        const QString text = pdf.text(pdf.pages() - 1).simplified();
        for (const QString &r : rateVat) {
            const QString line = r.section(QLatin1Char('='), 0, 0) + QStringLiteral(" [0-9.-]+ ")
                                 + QRegularExpression::escape(r.section(QLatin1Char('='), 1));
            QVERIFY2(text.contains(QRegularExpression(line)),
                     qPrintable(r + QStringLiteral(" in ") + text));
        }
        QVERIFY2(text.contains(QStringLiteral("Total ")) && text.contains(QLatin1Char(' ') + vat),
                 qPrintable(text));

        // The XML 4.0 request: a block per rate and the VAT.
        const QMap<QString, QString> xml = xml40Values(1);
        QCOMPARE(xml.value(QStringLiteral("balance.vat.vat")), vat);
        // The TARMED sum is that of the TARMED records, VAT included.
        double tarmedRecords = 0;
        for (auto it = xml.begin(); it != xml.end(); ++it) {
            if (it.key().endsWith(QLatin1String(".record_tarmed.amount")))
                tarmedRecords += it.value().toDouble();
        }
        QCOMPARE(xml.value(QStringLiteral("balance.amount_tarmed")), roundToCentsText(tarmedRecords));
        // Each part of the balance is the exact sum of its records, "#" ones included; the TARMED
        // parts are those of the TARMED records; the obligations leave out the "#" records. Only
        // the total is rounded to 5 Rappen.
        const QList<QPair<QString, QString>> parts = {
            {"balance.amount_tarmed", ".record_tarmed.amount"},
            {"balance.amount_tarmed.mt", ".record_tarmed.amount.mt"},
            {"balance.amount_tarmed.tt", ".record_tarmed.amount.tt"},
            {"balance.amount_drug", ".record_drug.amount"},
            {"balance.amount_lab", ".record_lab.amount"},
            {"balance.amount_unclassified", ".record_unclassified.amount"}};
        double partsSum = 0;
        for (const auto &part : parts) {
            double sum = 0;
            for (auto it = xml.begin(); it != xml.end(); ++it) {
                if (it.key().endsWith(part.second))
                    sum += it.value().toDouble();
            }
            QCOMPARE(xml.value(part.first), roundToCentsText(sum));
            if (!part.first.contains(QLatin1Char('.')) || part.first.count(QLatin1Char('.')) == 1)
                partsSum += sum;
        }
        QCOMPARE(roundTo5CentsText(partsSum), xml.value(QStringLiteral("balance.amount")));
        // The tax points are those of the TARMED records (scale factor x points x quantity), not
        // rounded like money.
        double pointsMt = 0, pointsTt = 0;
        for (auto it = xml.begin(); it != xml.end(); ++it) {
            if (!it.key().endsWith(QLatin1String(".record_tarmed.unit.mt")))
                continue;
            const QString record = it.key().chopped(8);
            const double quantity = std::fabs(xml.value(record + QStringLiteral(".quantity")).toDouble());
            pointsMt += it.value().toDouble() * xml.value(record + QStringLiteral(".scale_factor.mt")).toDouble() * quantity;
            pointsTt += xml.value(record + QStringLiteral(".unit.tt")).toDouble()
                        * xml.value(record + QStringLiteral(".scale_factor.tt")).toDouble() * quantity;
        }
        QCOMPARE(xml.value(QStringLiteral("balance.unit_tarmed.mt")), roundToCentsText(pointsMt));
        QCOMPARE(xml.value(QStringLiteral("balance.unit_tarmed.tt")), roundToCentsText(pointsTt));
        double obligations = 0;
        for (auto it = xml.begin(); it != xml.end(); ++it) {
            if (it.key().endsWith(QLatin1String(".obligation")) && it.value() == QLatin1String("true"))
                obligations += xml.value(it.key().chopped(11) + QStringLiteral(".amount")).toDouble();
        }
        QCOMPARE(xml.value(QStringLiteral("balance.amount_obligations")), roundToCentsText(obligations));
        if (!marked.isEmpty()) {
            QCOMPARE(xml.value(QStringLiteral("balance.amount_tarmed")), QStringLiteral("53.71"));
            QCOMPARE(xml.value(QStringLiteral("balance.amount_tarmed.mt")), QStringLiteral("27.82"));
            QCOMPARE(xml.value(QStringLiteral("balance.amount_tarmed.tt")), QStringLiteral("21.87"));
            QCOMPARE(xml.value(QStringLiteral("balance.amount_obligations")), QStringLiteral("22.72"));
        }
        QStringList xmlRates;
        for (auto it = xml.begin(); it != xml.end(); ++it) {
            if (it.key().startsWith(QLatin1String("balance.vat.vat_rate"))
                && it.key().endsWith(QLatin1String(".vat_rate")))
                xmlRates << it.value() + QLatin1Char('=')
                                + xml.value(it.key().left(it.key().size() - 9)
                                            + QStringLiteral(".vat"));
        }
        xmlRates.sort();
        QStringList expected = rateVat;
        expected.sort();
        QCOMPARE(xmlRates, expected);
    }

    // The services typed into the service window at AL/TL 8.1 % and medicaments 2.5 %: a TARMED
    // row bills the tariff's value (AL and TL each to the Rappen) with the VAT on top, as a
    // medicament does, and the archive, the invoice row, the document and the XML request agree.
    void serviceWindowAddsTheVatOnTop()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(QFileInfo(f.file()).absolutePath() + QLatin1Char('/')));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        const QStringList savedValues = billingValues;
        // As the billing-values dialog stores them.
        billingValues = QStringList{"0.800", "0.890", "8.100", "2.500", "0.000",
                                    "0.000", "0.000", "1.000", "1.000", "1.000"};
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            w.editNew();
            QVERIFY(type(w, QStringLiteral("02.11.2026")) && tab(w) && type(w, QStringLiteral("1"))
                    && tab(w) && type(w, QStringLiteral("00.0010")) && nextRow(w) && tab(w)
                    && type(w, QStringLiteral("2")) && tab(w) && type(w, QStringLiteral("00.0020"))
                    && tab(w) && type(w, QStringLiteral("00.0010")) && nextRow(w) && tab(w)
                    && type(w, QStringLiteral("2")) && tab(w) && type(w, QStringLiteral("2321636")));
            QStringList shown;
            for (int r = 0; r < w.gridWidget()->numRows(); ++r)
                shown << w.gridWidget()->cellText(r, ServiceColumn::Total);
            // 9.27 + 7.29 = 16.56 + 1.34; 18.55 + 14.58 = 33.13 + 2.68; 4.70 + 0.12.
            QCOMPARE(shown, QStringList({"17.90", "35.81", "4.82"}));
            QTest::keyClick(w.cellEditor(), Qt::Key_Down); // saves the case
            QTest::keyClick(w.cellEditor(), Qt::Key_Escape);
        }
        billingValues = savedValues;
        QStringList stored;
        for (const QStringList &r : f.rows(QStringLiteral(
                 "SELECT pos_nr, total, mwst FROM rechpos_1_vesk ORDER BY CAST(i AS INTEGER);")))
            stored << r.join(QLatin1Char('|'));
        QCOMPARE(stored, QStringList({"00.0010|17.90|8.100", "00.0020|35.81|8.100",
                                      "2321636|4.82|2.500"}));

        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.openCase()));
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("58.55"));
        const QStringList row
            = f.rows(QStringLiteral("SELECT mwst1, mwst2, mwst3 FROM r_vesk;")).value(0);
        double rowVat = 0;
        for (const QString &v : row)
            rowVat += v.toDouble();
        QCOMPARE(QString::number(rowVat, 'f', 2), QStringLiteral("4.14"));

        // The XML 4.0 records: the tariff's parts, the VAT on top of them.
        const QMap<QString, QString> xml = xml40Values(1);
        QCOMPARE(valuesEndingIn(xml, QStringLiteral(".record_tarmed.amount.mt")),
                 QStringList({"18.55", "9.27"}));
        QCOMPARE(valuesEndingIn(xml, QStringLiteral(".record_tarmed.amount.tt")),
                 QStringList({"14.58", "7.29"}));
        QCOMPARE(xml.value(QStringLiteral("balance.vat.vat")), QStringLiteral("4.14"));
    }

    // Supplements priced with their reference's factor, with and without the reduced AL factor,
    // typed into the service window at AL/TL 8.1 %: each record's factors give its amount, TL is
    // its own points x value, and the balance adds up its records. Worked by hand (value 0.89):
    // 00.0010 reduced: AL 10.42 x 0.93 = 8.62, TL 8.19 = 7.29, 15.91 + 1.29 = 17.20;
    // 00.0020 on 00.0010 reduced: its catalogue factor is 1, so the reduction is its only factor
    // and applies once: AL 10.42 x 0.93 = 8.62, TL 7.29, 15.91 + 1.29 = 17.20;
    // 39.5015 on 39.5060: its own factors are 1 ("1.0" as stored), so the reference's do not
    // scale it: AL 11.80 = 10.50, TL 0, 10.50 + 0.85 = 11.35.
    void supplementsBillTheFactorsTheyShow()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(QFileInfo(f.file()).absolutePath() + QLatin1Char('/')));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        const QStringList savedValues = billingValues;
        const bool savedReduction = reductionFactorSwitch;
        billingValues = QStringList{"0.800", "0.890", "8.100", "2.500", "0.000",
                                    "0.000", "0.000", "1.000", "1.000", "1.000"};
        reductionFactorSwitch = true;
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        QStringList shown;
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            w.editNew();
            QVERIFY(type(w, QStringLiteral("02.11.2026")) && tab(w) && type(w, QStringLiteral("1"))
                    && tab(w) && type(w, QStringLiteral("00.0010")) && nextRow(w) && tab(w)
                    && type(w, QStringLiteral("1")) && tab(w) && type(w, QStringLiteral("00.0020"))
                    && tab(w) && type(w, QStringLiteral("00.0010")) && nextRow(w) && tab(w)
                    && type(w, QStringLiteral("1")) && tab(w) && type(w, QStringLiteral("39.5015"))
                    && tab(w) && type(w, QStringLiteral("39.5060")));
            // Leaving the reference cell prices the row and saves the case.
            QTest::keyClick(w.cellEditor(), Qt::Key_Down);
            for (int r = 0; r < 3; ++r)
                shown << w.gridWidget()->cellText(r, ServiceColumn::Number) + QLatin1Char('=')
                             + w.gridWidget()->cellText(r, ServiceColumn::Total);
            QTest::keyClick(w.cellEditor(), Qt::Key_Escape);
        }
        billingValues = savedValues;
        reductionFactorSwitch = savedReduction;
        QCOMPARE(shown, QStringList({"00.0010=17.20", "00.0020=17.20", "39.5015=11.35"}));
        QStringList stored;
        for (const QStringList &r : f.rows(QStringLiteral(
                 "SELECT pos_nr, is_al, is_tl, total FROM rechpos_1_vesk ORDER BY CAST(i AS INTEGER);")))
            stored << r.join(QLatin1Char('|'));
        QCOMPARE(stored, QStringList({"00.0010|0.93|1|17.20", "00.0020|0.93|1|17.20",
                                      "39.5015|1|1|11.35"}));

        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.openCase()));
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("45.75"));
        // The invoice row keeps its parts to the Rappen.
        QCOMPARE(f.rows(QStringLiteral("SELECT tarmed_al_betrag, tarmed_tl_betrag FROM r_vesk;")).value(0),
                 QStringList({"27.74", "14.58"}));
        // The document's TARMED parts: the invoice row's, to the Rappen.
        const PdfReadBack::Pdf pdf(sqliteDecodeBinary(
            f.value(QStringLiteral("SELECT orig_esr_pdf FROM r_pdf_vesk WHERE nr = 1;"))));
        QString text;
        for (int page = 0; page < pdf.pages(); ++page)
            text += pdf.text(page).simplified() + QLatin1Char(' ');
        QVERIFY2(text.contains(QStringLiteral("14.58")) && text.contains(QStringLiteral("27.74")),
                 qPrintable(text));

        const QMap<QString, QString> xml = xml40Values(1);
        QStringList records;
        const QString mt = QStringLiteral(".record_tarmed.amount.mt");
        for (auto it = xml.begin(); it != xml.end(); ++it) {
            if (!it.key().endsWith(mt))
                continue;
            const QString at = it.key().left(it.key().size() - mt.size()) + QStringLiteral(".record_tarmed.");
            auto v = [&](const char *k) { return xml.value(at + QLatin1String(k)); };
            // amount = quantity x unit x unit factor x scale factor, each part to the Rappen.
            for (const char *part : {"mt", "tt"}) {
                const QString p = QLatin1String(part);
                const double worked = v("quantity").toDouble() * xml.value(at + "unit." + p).toDouble()
                                      * xml.value(at + "unit_factor." + p).toDouble()
                                      * xml.value(at + "scale_factor." + p).toDouble();
                QCOMPARE(xml.value(at + "amount." + p), roundToCentsText(worked));
            }
            records << v("code") + QLatin1Char('=') + v("amount.mt") + QLatin1Char('+') + v("amount.tt")
                           + QLatin1Char('@') + v("scale_factor.mt") + QLatin1Char('=') + v("amount");
        }
        records.sort();
        QCOMPARE(records, QStringList({"00.0010=8.62+7.29@0.93=17.20", "00.0020=8.62+7.29@0.93=17.20",
                                       "39.5015=10.50+0.00@1=11.35"}));
        // The balance's parts are the exact sums of these records.
        QCOMPARE(xml.value(QStringLiteral("balance.amount_tarmed.mt")), QStringLiteral("27.74"));
        QCOMPARE(xml.value(QStringLiteral("balance.amount_tarmed.tt")), QStringLiteral("14.58"));
        QCOMPARE(xml.value(QStringLiteral("balance.amount_tarmed")), QStringLiteral("45.75"));
        QCOMPARE(xml.value(QStringLiteral("balance.vat.vat")), QStringLiteral("3.43"));
    }

    // A service priced at 7.7 % keeps that rate after the rate became 8.1 %: opening the service
    // window writes nothing, and the invoice run prices it again at its own rate (16.56 + 1.28 =
    // 17.84, not 17.90). A row whose count the user changes takes the rate in force.
    void storedServiceKeepsItsRate()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(QFileInfo(f.file()).absolutePath() + QLatin1Char('/')));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,"
            "tpw,tpw_tl,total,liste,session,is_al,is_tl,mwst,bezif) VALUES "
            "(1,1,1,'20231220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.84',"
            "'TarM',1,'1','1','7.700',''),"
            "(2,1,1,'20231220','2','00.0020','Konsultation','','10.42','8.19','0.89','0.89','35.68',"
            "'TarM',1,'1','1','7.700','00.0010');")));
        const QStringList savedValues = billingValues;
        const bool savedReduction = reductionFactorSwitch;
        billingValues = QStringList{"0.800", "0.890", "8.100", "2.500", "0.000",
                                    "0.000", "0.000", "1.000", "1.000", "1.000"};
        reductionFactorSwitch = false;
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        const QString storedSql = QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;");
        const QList<QStringList> before = f.rows(storedSql);
        QList<QStringList> billed;
        QStringList changed;
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            QCOMPARE(f.rows(storedSql), before);
            // The rows the invoice run bills: as stored.
            billed = w.gridRows();
            // The count of the second row changed by the user: priced anew at the rate in force
            // at its date (7.7 % in December 2023, though 8.1 % is set now).
            w.gridWidget()->setCellText(1, ServiceColumn::Quantity, QStringLiteral("3"));
            w.calculateRow(1);
            changed << w.gridWidget()->cellText(1, ServiceColumn::Total)
                    << w.gridWidget()->cellText(1, ServiceColumn::Vat);
        }
        billingValues = savedValues;
        reductionFactorSwitch = savedReduction;
        QStringList rows;
        for (const QStringList &r : billed)
            rows << r.value(ServiceColumn::Number) + QLatin1Char('=') + r.value(ServiceColumn::Total)
                        + QLatin1Char('@') + r.value(ServiceColumn::Vat);
        QCOMPARE(rows, QStringList({"00.0010=17.84@7.700", "00.0020=35.68@7.700"}));
        // 3 x (10.42 + 8.19) x 0.89 = 27.82 + 21.87 = 49.69, + 3.83 (7.7 %) = 53.52.
        QCOMPARE(changed, QStringList({"53.52", "7.700"}));

        f.gridRows();
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), billed));
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
        // 17.84 + 35.68 = 53.52, rounded to 5 Rappen; VAT 1.28 + 2.55 = 3.83.
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 1;")),
                 QStringLiteral("53.50"));
        QCOMPARE(xml40Values(1).value(QStringLiteral("balance.vat.vat")), QStringLiteral("3.83"));
    }

    // The invoice row's parts are sums of many positions: they are stored to the Rappen, not with
    // the binary remainder of the sum (44 x 18.55 = 816.2, added up 816.199999999999).
    void invoiceRowStoresAmountsToTheRappen()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        for (int i = 1; i <= 44; ++i)
            QVERIFY(f.exec(
                QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,"
                               "tpal,tptl,tpw,tpw_tl,total,liste,session,mwst) VALUES (?,1,1,'20261102',"
                               "'2','00.0020','Leistung','10.42','8.19','0.89','0.89','33.13','TarM',1,"
                               "'0');"),
                {i}));
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.openCase()));
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
        // AL 44 x 18.55, TL 44 x 14.58 = 641.52.
        QCOMPARE(f.rows(QStringLiteral("SELECT tarmed_al_betrag, tarmed_tl_betrag FROM r_vesk;")).value(0),
                 QStringList({"816.2", "641.52"}));
    }

    // An archived position without a date cannot become a record: the request would bill less
    // than the invoice. The fill names it as missing data, which puts the invoice aside.
    void undatedPositionIsMissingData()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.openCase()));
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        XmlFillContext context;
        context.programVersion = QStringLiteral("1.070.08");
        context.esrParticipant = QStringLiteral("010012341");
        XmlBatchUi ui;
        const QStringList settings{QStringLiteral("Nicht eingestellt"), QStringLiteral("Nicht eingestellt"),
                                   QString(), QString(), QStringLiteral("production"), QString(),
                                   QStringLiteral("7601001304307"), QStringLiteral("false"),
                                   QStringLiteral("MediData")};
        for (const bool dated : {true, false}) {
            if (!dated)
                QVERIFY(f.exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET datum = '' WHERE pos_nr = '00.0020';")));
            InvoiceRequestFill filler(context, &ui, nullptr);
            QMap<QString, QStringList> checks;
            bool cancelled = false;
            const std::unique_ptr<PInvoiceReq> model(filler.fill(
                1, QStringLiteral("Original"), QString(), false, &checks, &cancelled, settings));
            QVERIFY(model);
            if (dated)
                QCOMPARE(filler.missingDataText(), QString());
            else
                QVERIFY2(filler.missingDataText().contains(QStringLiteral("Datum der Leistung 00.0020")),
                         qPrintable(filler.missingDataText()));
        }
    }

    // A request whose rows are all incomplete (no total) bills nothing: it is refused, and the
    // number stays free.
    void invoiceWithoutBilledServiceIsRefused()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("UPDATE rechpos_1_vesk SET total = '';")));
        const InvoiceMakeRequest request = f.request(QStringLiteral("1"), f.openCase());
        const QString before = f.dump();
        const InvoiceMakeResult made = makeInvoice(request);
        QVERIFY(!made.ok);
        QVERIFY2(made.error.contains(QStringLiteral("keine Leistung")), qPrintable(made.error));
        QCOMPARE(f.dump(), before);
    }
};

VESK_TEST(TestInvoiceVat)
#include "tst_invoicevat.moc"
