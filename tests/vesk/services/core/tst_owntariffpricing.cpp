// Own tariffs in the service window: the row made when one is added carries the total the same
// position gets when it is priced again, VAT included and the cents kept above 10,000 francs.
#include "billingsettings.h"
#include "positionadding.h"
#include "rowcalculation.h"
#include "positionprice.h"
#include "practiceglobals.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "testregistry.h"

#include <QtTest>

// Checks that an own tariff gets the same total and VAT rate on both pricing paths. Each data row
// writes one tariff into a sample practice and sets the tax-point value and VAT rate in the global
// billingValues. The row is then built by ownTariffServiceRow, priced by priceServiceRow, and its
// points and price are handed to lookupPositionPrice. Because billingValues is shared by the whole
// test program, init saves it and cleanup puts it back around every data row, also when a check
// fails midway.
class TestOwnTariffPricing : public QObject
{
    Q_OBJECT

    QStringList m_saved;

private slots:
    void init() { m_saved = billingValues; }
    void cleanup() { billingValues = m_saved; }

    void addedAndRepricedAlike_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("francs");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("taxPointValue");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("total");
        QTest::newRow("francs with VAT") << ""
                                         << "100.00"
                                         << "1"
                                         << "1.00"
                                         << "7.7"
                                         << "107.70";
        // 3 x 4321.55 = 12964.65, and 2.5 % VAT of 324.12 makes 13288.77. A total cut to six
        // significant digits would read 13288.8 and fail.
        QTest::newRow("francs above 10000") << ""
                                            << "4321.55"
                                            << "3"
                                            << "1.00"
                                            << "2.5"
                                            << "13288.77";
        // The same amount reached through points at a value of 1.00, so both kinds of tariff must
        // keep the cents.
        QTest::newRow("points above 10000") << "4321.55"
                                            << ""
                                            << "3"
                                            << "1.00"
                                            << "2.5"
                                            << "13288.77";
        QTest::newRow("points and value") << "10.00"
                                          << ""
                                          << "3"
                                          << "0.9"
                                          << "0"
                                          << "27.00";
        // A tax-point value of 0 counts as 1 here: 2 x 10.00 gives 20.00, not nothing.
        QTest::newRow("points, no value") << "10.00"
                                          << ""
                                          << "2"
                                          << "0"
                                          << "0"
                                          << "20.00";
    }

    void addedAndRepricedAlike()
    {
        QFETCH(QString, points);
        QFETCH(QString, francs);
        QFETCH(QString, count);
        QFETCH(QString, taxPointValue);
        QFETCH(QString, vat);
        QFETCH(QString, total);

        SampleFolder f;
        QVERIFY(f.isValid());
        // The number is stored with a trailing blank; the built row must carry it trimmed, as
        // "T9".
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"T9 ", "Gutachten", points, francs}}));
        // Ten entries must exist before the two assignments by index below; the zeros keep the
        // settings of the running program out of the result.
        billingValues = QStringList();
        for (int i = 0; i < 10; ++i)
            billingValues << QStringLiteral("0");
        billingValues[int(BillingValue::OwnTariffTaxPoint)] = taxPointValue;
        billingValues[int(BillingValue::VatServices)] = vat;

        // The own-tariff list builds the row; the one pricing of added rows prices it.
        QList<QStringList> rows{ownTariffServiceRow({"T9 ", "Gutachten", points, francs}, "20240301", count)};
        // The builder leaves the total empty, so the amount checked below can come only from the
        // pricing.
        QCOMPARE(rows[0].value(ServiceColumn::Total), QString());
        QVERIFY(priceServiceRow(rows, 0, {}, {"D", "KVG", false}).priced);
        const QStringList added = rows[0];
        QCOMPARE(added.value(ServiceColumn::Number), QStringLiteral("T9"));
        QCOMPARE(added.value(ServiceColumn::Total), total);
        QCOMPARE(added.value(ServiceColumn::Vat), vat);

        // Only the points and the price of the added row go in, not its total, so the lookup has
        // to work out the amount again.
        const PositionRow again = lookupPositionPrice("D", nullptr, "Talt", "20240301", count, "T9",
                                                      "", added.value(ServiceColumn::TpAl), "",
                                                      added.value(ServiceColumn::Price), "", "");
        QCOMPARE(again.value(PositionItem::Total), total);
        QCOMPARE(again.value(PositionItem::Vat), vat);
    }
};

VESK_TEST(TestOwnTariffPricing)
#include "tst_owntariffpricing.moc"
