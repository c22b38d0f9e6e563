// Amounts, page plan and table texts of invoices.
#include "invoiceamounts.h"

#include "testregistry.h"

#include <QtTest>

namespace {

// Builds one row from the text fields a position holds. Both scale factors are "1" and total stays
// empty, so the amount is computed from the numbers unless a test sets total or clears the factors
// afterwards.
ServicePosition position(const char *list, const char *count, const char *tpal,
                         const char *tptl = "", const char *tpw = "", const char *pflicht = "",
                         const char *vat = "")
{
    ServicePosition p;
    p.liste = QLatin1String(list);
    p.anzahl = QLatin1String(count);
    p.tpal = QLatin1String(tpal);
    p.tptl = QLatin1String(tptl);
    p.tpw = QLatin1String(tpw);
    p.pflicht = QLatin1String(pflicht);
    p.mwst = QLatin1String(vat);
    p.is_al = QStringLiteral("1");
    p.is_tl = QStringLiteral("1");
    return p;
}

} // namespace

// Test data columns pass through Qt's meta-type system, which is how addColumn and QFETCH can
// carry a ServicePosition. The macro has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(ServicePosition)

class TestInvoiceAmounts : public QObject
{
    Q_OBJECT
private slots:
    void tarmedPartsAreRoundedApart()
    {
        // 10.42 * 0.89 = 9.2738 and 8.19 * 0.89 = 7.2891: 9.27 + 7.29, not round(16.5629).
        const InvoiceAmounts a = computeInvoiceAmounts(
            {position("TarM", "1", "10.42", "8.19", "0.89"),
             position("TarM", "2", "10.42", "8.19", "0.89"), position("Medi", "2", "2.35")},
            QString());
        QCOMPARE(a.amount.at(0), 16.56);
        // The quantity is multiplied in before rounding: 2 * 10.42 * 0.89 = 18.5476 and 2 * 8.19 *
        // 0.89 = 14.5782 give 18.55 + 14.58 = 33.13. Doubling the 16.56 of the first row would
        // give 33.12.
        QCOMPARE(a.amount.at(1), 33.13);
        QCOMPARE(a.amount.at(2), 4.70);
        // The rows add up to 54.39; only the text of the total is rounded to 5 Rappen.
        QCOMPARE(a.totalText(), QStringLiteral("54.40"));
        QCOMPARE(a.dueText(), QStringLiteral("54.40"));
        // The AL and TL sums add the rounded parts, 9.27 + 18.55 and 7.29 + 14.58. Comparing
        // two-decimal text keeps binary summing errors out of the result.
        QCOMPARE(QString::number(a.tarmedAl, 'f', 2), QStringLiteral("27.82"));
        QCOMPARE(QString::number(a.tarmedTl, 'f', 2), QStringLiteral("21.87"));
        // Points are summed without the tax-point value: 10.42 * (1 + 2) = 31.26.
        QCOMPARE(QString::number(a.tpSumAl, 'f', 2), QStringLiteral("31.26"));
        QCOMPARE(QString::number(a.running.last(), 'f', 2), QStringLiteral("54.39"));
    }

    // A position not obligatory ("#", older versions "*") counts in the part of its kind, as in
    // both XML requests, and in npfl instead of pfl.
    void notObligatoryCountsInItsKindAndInNpfl()
    {
        const InvoiceAmounts a = computeInvoiceAmounts(
            {position("TarM", "1", "10", "5", "1", "#"), position("Talt", "1", "20"),
             position("Talt", "1", "7", "", "", "*")},
            QString());
        // 15 from the TARMED row marked "#" plus 7 from the "*" row; only the unmarked 20 is left
        // for pfl.
        QCOMPARE(a.npfl, 22.0);
        QCOMPARE(a.tarmedAl, 10.0);
        QCOMPARE(a.tarmedTl, 5.0);
        QCOMPARE(a.tpSumAl + a.tpSumTl, 15.0);
        QCOMPARE(a.other, 27.0);
        QCOMPARE(a.pfl, 20.0);
        QCOMPARE(a.total, 42.0);
        QCOMPARE(a.running.last(), 42.0);
    }

    void emptyTaxPointValueCountsOne()
    {
        // The amount, as every output bills it, counts an empty tax-point value 1, whatever the
        // row before holds.
        const InvoiceAmounts a = computeInvoiceAmounts(
            {position("TarM", "1", "10", "0", "0.89"), position("Lab", "1", "10")}, QString());
        // Carrying over the 0.89 of the TARMED row would give 8.90 here.
        QCOMPARE(a.labor, 10.00);
    }

    void vatIsCarriedAsTheRowsDo()
    {
        // MiGeL 10.00 x 3 at 7.7 %: the row total is 32.31.
        const InvoiceAmounts a =
            computeInvoiceAmounts({position("MiGe", "3", "10.00", "", "", "", "7.7")}, QString());
        // 30.00 plus 2.31 VAT: the sum by kind includes the tax.
        QCOMPARE(a.migel, 32.31);
        QCOMPARE(a.totalText(), QStringLiteral("32.30"));
    }

    // What one position bills: its stored total (VAT included at its own rate), computed from
    // its numbers only without one; an empty TARMED scale factor counts 1.
    void positionBillsItsStoredAmount_data()
    {
        // QtTest runs this slot first and then the test of the same name once per row. The column
        // names and types must match the QFETCH calls there.
        QTest::addColumn<ServicePosition>("p");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("vat");
        ServicePosition noFactors = position("TarM", "1", "10.42", "8.19", "0.89");
        noFactors.is_al.clear();
        noFactors.is_tl.clear();
        QTest::newRow("TARMED without scale factors") << noFactors << 16.56 << 0.0;
        // Computing from the present 0.95 would give 9.90 + 7.78 = 17.68, so this row fails if the
        // stored total is ignored.
        ServicePosition repriced = position("TarM", "1", "10.42", "8.19", "0.95");
        repriced.total = QStringLiteral("16.56"); // priced at 0.89
        QTest::newRow("tax-point value changed since pricing") << repriced << 16.56 << 0.0;
        ServicePosition medi = position("Medi", "2", "2.35", "", "", "", "2.5");
        medi.total = QStringLiteral("4.82");
        QTest::newRow("medicament with VAT, stored") << medi << 4.82 << 0.12;
        // 16.56 + 8.1 % = 17.90136
        QTest::newRow("TARMED with VAT, computed")
            << position("TarM", "1", "10.42", "8.19", "0.89", "", "8.1") << 17.90 << 1.34;
    }
    void positionBillsItsStoredAmount()
    {
        QFETCH(ServicePosition, p);
        QFETCH(double, amount);
        QFETCH(double, vat);
        const InvoiceAmounts a = computeInvoiceAmounts({p}, QString());
        QCOMPARE(a.amount.at(0), amount);
        QCOMPARE(a.total, amount);
        // Doubles are compared with a relative tolerance, so an expected 0.0 is met only by an
        // exact zero.
        QCOMPARE(a.vat, vat);
        QCOMPARE(a.carriesVat(), vat != 0.0);
    }

    // The VAT table: the amounts billed per rate, rate 0 first, then from the highest rate down.
    void vatLinesByRate()
    {
        // The rates go in as 2.5, 0, 7.7, an order that matches neither the expected one nor a
        // plain ascending sort.
        ServicePosition medi = position("Medi", "2", "2.35", "", "", "", "2.5");
        medi.total = QStringLiteral("4.82");
        const InvoiceAmounts a
            = computeInvoiceAmounts({medi, position("TarM", "1", "10.42", "8.19", "0.89"),
                                     position("MiGe", "3", "10.00", "", "", "", "7.7")},
                                    QString());
        QCOMPARE(a.vatLines.size(), 3);
        QCOMPARE(a.vatLines.at(0).rate, 0.0);
        QCOMPARE(a.vatLines.at(0).amount, 16.56);
        QCOMPARE(a.vatLines.at(1).rate, 7.7);
        QCOMPARE(a.vatLines.at(1).amount, 32.31);
        QCOMPARE(QString::number(a.vatLines.at(1).vat, 'f', 2), QStringLiteral("2.31"));
        QCOMPARE(a.vatLines.at(2).rate, 2.5);
        QCOMPARE(QString::number(a.vat, 'f', 2), QStringLiteral("2.43"));
        // 4.82 + 16.56 + 32.31 = 53.69, rounded to 5 Rappen.
        QCOMPARE(a.totalText(), QStringLiteral("53.70"));
    }

    void paymentsAlreadyMade()
    {
        const QList<ServicePosition> one = {position("Talt", "1", "20.00")};
        QCOMPARE(computeInvoiceAmounts(one, QStringLiteral("5.00")).dueText(),
                 QStringLiteral("15.00"));
        // Paid in full: nothing is due (the slip must not ask for the total again).
        QCOMPARE(computeInvoiceAmounts(one, QStringLiteral("20.00")).dueText(),
                 QStringLiteral("0.00"));
        // An overpayment stays negative instead of being cut to zero; the invoice writer's test
        // expects such an invoice to be refused with the negative amount in its message.
        QCOMPARE(computeInvoiceAmounts(one, QStringLiteral("25")).dueText(),
                 QStringLiteral("-5.00"));
    }

    // The first page holds up to 15 positions and later ones up to 27, but the closing page takes
    // fewer: 11 if it is the only page, otherwise 23. The rows sit on both sides of these limits.
    void pagePlan_data()
    {
        QTest::addColumn<int>("positions");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("0") << 0 << 1 << QList<int>{0};
        QTest::newRow("11") << 11 << 1 << QList<int>{11};
        QTest::newRow("12") << 12 << 2 << QList<int>{12, 0};
        QTest::newRow("38") << 38 << 2 << QList<int>{15, 23};
        // After 15 on the first page 24 remain, one too many for a closing page, so an empty third
        // page follows.
        QTest::newRow("39") << 39 << 3 << QList<int>{15, 24, 0};
        QTest::newRow("65") << 65 << 3 << QList<int>{15, 27, 23};
        QTest::newRow("66") << 66 << 4 << QList<int>{15, 27, 24, 0};
    }
    void pagePlan()
    {
        QFETCH(int, positions);
        QFETCH(int, pages);
        QFETCH(QList<int>, counts);
        // A failed QCOMPARE leaves the test, so the loop below runs only with a confirmed page
        // count.
        QCOMPARE(invoicePageCount(positions), pages);
        QList<int> got;
        int expectedFirst = 0;
        for (int page = 0; page < pages; ++page) {
            // Starting at -1 exposes an output the function leaves unset, since no expected value
            // is negative.
            int first = -1, count = -1;
            invoicePageRange(positions, page, &first, &count);
            // expectedFirst advances by full page capacities and can pass the end. With 12
            // positions the second page would start at 15, but the expected start is 12, just
            // behind the last position.
            QCOMPARE(first, qMin(expectedFirst, positions));
            expectedFirst += page == 0 ? 15 : 27;
            got << count;
        }
        QCOMPARE(got, counts);
    }

    void taxPointValueText()
    {
        // The leading :: is needed because this slot has the same name and hides the free
        // function. At least two decimals are shown, and a third is kept when the value has one.
        QCOMPARE(::taxPointValueText(0.9), QStringLiteral("0.90"));
        QCOMPARE(::taxPointValueText(0.895), QStringLiteral("0.895"));
        QCOMPARE(::taxPointValueText(1), QStringLiteral("1.00"));
    }
};

VESK_TEST(TestInvoiceAmounts)
#include "tst_invoiceamounts.moc"
