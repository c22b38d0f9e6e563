// The 4.40 request bills what the invoice's document bills: positions without a stored total by
// the same rule and rounding, stored amounts with a decimal comma, credits as a negative quantity
// of a non-negative unit, and each record's quantity x unit gives its amount, VAT included; the
// file is valid under the schema.
#include "invoiceamounts.h"
#include "xmlcreation.h"
#include "xmlfixture.h"

#include "testregistry.h"

#include <QDomDocument>
#include <QtTest>

namespace {

// Builds one position as the invoice tables hold it, with each figure as text, so that a row can
// leave a figure empty or write it with a decimal comma. TarM rows get the point value 0.89 and
// the marks for both service parts; other lists get 1.00, which leaves their price unchanged.
ServicePosition requestPosition(const char *liste, const char *nr, const char *anzahl,
                                const char *preis, const char *tpal, const char *tptl,
                                const char *tpwTl, const char *total, const char *mwst)
{
    ServicePosition p;
    p.liste = QLatin1String(liste);
    p.datum = QStringLiteral("02.11.2026");
    p.pos_nr = QLatin1String(nr);
    p.pos_text = QStringLiteral("Position ") + QLatin1String(nr);
    p.anzahl = QLatin1String(anzahl);
    p.preis = QLatin1String(preis);
    p.tpal = QLatin1String(tpal);
    p.tptl = QLatin1String(tptl);
    p.tpw = p.liste == QLatin1String("TarM") ? QStringLiteral("0.89") : QStringLiteral("1.00");
    p.tpw_tl = QLatin1String(tpwTl);
    p.total = QLatin1String(total);
    p.mwst = QLatin1String(mwst);
    p.session = 1;
    if (p.liste == QLatin1String("TarM")) {
        p.is_al = QStringLiteral("1");
        p.is_tl = QStringLiteral("1");
        p.koerper = QStringLiteral("n");
    }
    return p;
}

// Prices are without VAT and stored totals include it: 100.00 at 8.1 % is stored as 108.10. An
// unknown name falls through to the decimal comma set at the end.
QList<ServicePosition> requestSet(const QString &name)
{
    if (name == QLatin1String("credit"))
        return {
            // 10.42 x 0.89 = 9.27 and 8.19 x 0.89 = 7.29 give 16.56, with 8.1 % VAT 17.90. The
            // three totals add up to 76.00, which contains 76.00 x 8.1 / 108.1 = 5.69 VAT, the
            // figure the data row expects. The credit has to reduce the VAT as well for this to
            // hold.
            requestPosition("TarM", "00.0010", "1", "", "10.42", "8.19", "0.89", "17.90", "8.1"),
            requestPosition("Talt", "9999", "1", "100.00", "100.00", "", "", "108.10", "8.1"),
            requestPosition("Talt", "9998", "1", "-46.25", "-46.25", "", "", "-50.00", "8.1")};
    if (name == QLatin1String("no stored totals"))
        return {requestPosition("Medi", "2321636", "2", "2.30", "2.30", "", "", "", "2.5"),
                requestPosition("TarM", "00.0010", "1", "", "10.42", "8.19", "0.95", "", "0"),
                requestPosition("Talt", "9997", "2", "", "12.50", "", "", "", "0")};
    if (name == QLatin1String("vat on units"))
        return {requestPosition("Medi", "2321636", "2", "2.35", "2.35", "", "", "4.82", "2.6"),
                requestPosition("Talt", "9996", "3", "12.35", "12.35", "", "", "40.05", "8.1"),
                requestPosition("MiGe", "99.01.01.00.1", "7", "1.00", "1.00", "", "", "7.57", "8.1")};
    // Reading "4,82" or "2,5" as a number without handling the comma would yield 0, so amount and
    // VAT would both miss their expected values.
    return {requestPosition("Medi", "2321636", "2", "2.35", "2.35", "", "", "4,82", "2,5")};
}

} // namespace

class TestRequestAmounts : public QObject
{
    Q_OBJECT

private slots:
    void recordsBillWhatTheDocumentBills_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("vat"); // the document's VAT
        QTest::newRow("credit") << QStringLiteral("credit") << QStringLiteral("5.69");
        QTest::newRow("no stored totals")
            << QStringLiteral("no stored totals") << QStringLiteral("0.12");
        QTest::newRow("decimal comma") << QStringLiteral("decimal comma") << QStringLiteral("0.12");
        QTest::newRow("vat on units") << QStringLiteral("vat on units") << QStringLiteral("3.69");
    }
    void recordsBillWhatTheDocumentBills()
    {
        QFETCH(QString, set);
        QFETCH(QString, vat);
        XmlFixture f;
        QVERIFY(f.isValid());
        XmlFixture::Invoice invoice;
        invoice.positions = requestSet(set);
        QVERIFY(f.makeInvoice(invoice));
        // The document's figures are computed from the same positions the fixture stored, so they
        // serve as the reference for the file. Checking the VAT against the literal first keeps a
        // mistake shared by both sides from passing unnoticed.
        const InvoiceAmounts document = computeInvoiceAmounts(invoice.positions, QString());
        QCOMPARE(QString::number(document.vat, 'f', 2), vat);

        Z5::XmlCreation creation(f.context());
        // An empty callback takes the place of the message display, so the run does not wait for
        // anybody.
        creation.showMessage = [](const QString &, const QString &, int) {};
        const Z5::CreationOutcome out = creation.run(XmlFixture::dialog());
        QCOMPARE(out.writtenFiles.size(), 1);
        const QString file = out.writtenFiles.first();
        QCOMPARE(XmlFixture::xmllint(file), QString());

        QDomDocument d = XmlFixture::document(file);
        QStringList records, billed;
        const QDomNodeList services
            = d.elementsByTagNameNS(QStringLiteral("http://www.forum-datenaustausch.ch/invoice"),
                                    QStringLiteral("services"))
                  .at(0)
                  .childNodes();
        for (int i = 0; i < services.size(); ++i) {
            const QDomElement e = services.at(i).toElement();
            // Child nodes can be something other than elements; toElement() turns those into null
            // elements, which carry no amount.
            if (e.isNull())
                continue;
            records << e.attribute(QStringLiteral("amount"));
            // A missing unit is accepted and read as 0. The second condition is needed because an
            // empty attribute also converts to 0 and would pass the first one.
            QVERIFY2(e.attribute(QStringLiteral("unit"), QStringLiteral("0")).toDouble() >= 0
                         && !e.attribute(QStringLiteral("unit"), QStringLiteral("0")).isEmpty(),
                     qPrintable(e.attribute(QStringLiteral("code"))));
            // The record's amount is quantity x unit x unit factor x external factor, VAT
            // included: with VAT the unit written is the unit price with its VAT.
            if (e.hasAttribute(QStringLiteral("unit"))) {
                // A factor the record does not carry counts as 1 and so leaves the product
                // unchanged.
                auto number = [&e](const char *name) {
                    return e.attribute(QLatin1String(name), QStringLiteral("1")).toDouble();
                };
                const double product
                    = number("quantity") * number("unit") * number("unit_factor") * number("external_factor");
                // Both sides are compared as text with two decimals, the form the file uses, so
                // tiny floating point differences do not matter.
                QVERIFY2(QString::number(product, 'f', 2) == e.attribute(QStringLiteral("amount")),
                         qPrintable(e.attribute(QStringLiteral("code")) + QLatin1Char(' ')
                                    + e.attribute(QStringLiteral("quantity")) + QStringLiteral(" x ")
                                    + e.attribute(QStringLiteral("unit")) + QStringLiteral(" = ")
                                    + e.attribute(QStringLiteral("amount"))));
            }
            // The sign sits on the quantity: -1 x 50.00 = -50.00.
            if (e.attribute(QStringLiteral("code")) == QLatin1String("9998")) {
                QCOMPARE(e.attribute(QStringLiteral("quantity")), QStringLiteral("-1"));
                QCOMPARE(e.attribute(QStringLiteral("unit")), QStringLiteral("50.00"));
            }
            // The same code occurs in other sets with other prices, so the set is checked too.
            // Here 4.82 / 2 = 2.41.
            if (e.attribute(QStringLiteral("code")) == QLatin1String("2321636") && set == QLatin1String("vat on units"))
                QCOMPARE(e.attribute(QStringLiteral("unit")), QStringLiteral("2.41"));
        }
        for (double amount : document.amount)
            billed << QString::number(amount, 'f', 2);
        // Sorting both lists makes the comparison independent of the record order, while a
        // missing, extra or doubled amount still shows. They are sorted as text, which is enough
        // because both sides use the same format.
        records.sort();
        billed.sort();
        QCOMPARE(records, billed);
        const QDomElement vatElement
            = d.elementsByTagNameNS(QStringLiteral("http://www.forum-datenaustausch.ch/invoice"),
                                    QStringLiteral("vat"))
                  .at(0)
                  .toElement();
        QCOMPARE(vatElement.attribute(QStringLiteral("vat")), vat);
    }
};

VESK_TEST(TestRequestAmounts)
#include "tst_requestamounts.moc"
