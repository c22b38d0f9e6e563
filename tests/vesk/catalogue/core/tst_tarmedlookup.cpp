// TARMED pricing: database and tax-point value by law, amounts rounded per part, reduced AL
// factor, reference positions and the derivation of a missing date.
#include "billingsettings.h"
#include "cataloguefixture.h"
#include "positionamount.h"
#include "positionprice.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "tariffschema.h"
#include "tarmedlookup.h"
#include "testregistry.h"

#include <QtTest>

#include <memory>

namespace {

const QString kvgFile = QStringLiteral("tariffs/tarmed_KVG.db");
const QString uvgFile = QStringLiteral("tariffs/tarmed_UVG.db");

const QStringList positionColumns = {"LNR",  "LEISTUNG_TYP", "TP_AL",       "TP_TL",      "F_AL",
                                     "F_TL", "F_AL_R",       "GUELTIG_VON", "GUELTIG_BIS"};
const QStringList textColumns = {"LNR", "SPRACHE", "BEZ_255", "GUELTIG_VON", "GUELTIG_BIS"};

bool fillTarmed(CatalogueFixture &f)
{
    const QList<QStringList> kvg = {
        {"00.0010", "H", "9.57", "8.19", "1", "1", "", "20040101", "20171231"},
        {"00.0010", "H", "10.42", "8.19", "1", "1", "0.93", "20180101", "99991231"},
        {"00.0015", "Z", "10.88", "0.00", "1", "1", "", "20141001", "99991231"},
        {"00.0020", "Z", "10.42", "8.19", "1", "1", "0.93", "20180101", "99991231"},
        {"00.0097", "H", "5", "5", "1", "1", "", "20040101", "20101231"},
        {"00.0099", "Z", "5", "0", "0.5", "1", "", "20040101", "99991231"},
        {"00.0200", "H", "0.125", "0.125", "1", "1", "", "20040101", "99991231"},
        {"00.0300", "H", "3", "3", "1", "1", "", "20150101", "20161231"},
        {"00.1345", "H", "0.00", "0.00", "1", "1", "", "20040101", "99991231"},
        {"01.0000", "M", "1", "1", "1", "1", "", "20040101", "99991231"},
        {"39.5015", "Z", "11.80", "0", "0.5", "1", "", "20040101", "99991231"},
        {"39.5016", "Z", "11.80", "0", "0.5", "1", "0.465", "20040101", "99991231"},
        {"39.5060", "H", "59.00", "227.84", "0.93", "1", "0.85", "20040101", "99991231"},
    };
    const QList<QStringList> uvg = {
        {"00.0010", "H", "9.57", "8.19", "1", "1", "", "20040101", "99991231"},
    };
    const QList<QStringList> texts = {
        {"00.0010", "D", "  Konsultation, erste 5 Min. (Grundkonsultation) ", "20040101",
         "99991231"},
        {"00.0010", "F", "Consultation, première période de 5 min", "20040101", "99991231"},
    };
    const QStringList tpwColumns = {"wert", "datum_von", "datum_bis", "nr"};
    return f.createTarmed(kvgFile) && f.createTarmed(uvgFile)
           && f.insert(kvgFile, "LEISTUNG", positionColumns, kvg)
           && f.insert(uvgFile, "LEISTUNG", positionColumns, uvg)
           && f.insert(kvgFile, "LEISTUNG_TEXT", textColumns, texts)
           && f.insert(uvgFile, "LEISTUNG_TEXT", textColumns, texts)
           && f.insertPractice("tpw_kvg_vesk", tpwColumns,
                               {{"0.92", "00000000", "20171231", "1"},
                                {"0.89", "20180101", "20201231", "2"},
                                {"0.95", "20210101", "99999999", "3"}})
           && f.insertPractice("tpw_uvg_vesk", tpwColumns, {{"0.86", "00000000", "99999999", "1"}})
           && f.insertPractice("tpw_vvg_vesk", tpwColumns, {{"1.05", "00000000", "99999999", "1"}});
}

void lawRow(const char *name, const QString &law, const QString &pointsAl, const QString &value,
            const QString &total)
{
    QTest::newRow(name) << law << pointsAl << value << total;
}

void amountRow(const char *name, const QString &number, const QString &date, const QString &law,
               const QString &reference, const QString &quantity, const QString &tpAl,
               const QString &tpTl, bool reduction, const QString &factorAl,
               const QString &pointsAl, const QString &pointsTl, const QString &total)
{
    QTest::newRow(name) << number << date << law << reference << quantity << tpAl << tpTl
                        << reduction << factorAl << pointsAl << pointsTl << total;
}

void dateRow(const char *name, const QString &number, const QString &reference,
             const QString &dateItem, const QString &total, const QString &message)
{
    QTest::newRow(name) << number << reference << dateItem << total << message;
}

} // namespace

class TstTarmedLookup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_fixture.reset(); }

    void lawChoosesDatabaseAndTaxPointValue_data();
    void lawChoosesDatabaseAndTaxPointValue();
    void amounts_data();
    void amounts();
    void referenceFactorsByValue_data();
    void referenceFactorsByValue();
    void rowItems();
    void supplementWithoutValidReferenceIsNotPriced();
    void unknownSwitchesPriceNothing();
    void dateDerivation_data();
    void dateDerivation();
    void unpriceablePositions_data();
    void unpriceablePositions();
    void missingDatabase();

private:
    PositionRow price(const QString &number, const QString &date, const QString &law,
                      const QString &reference = QString(), const QString &quantity = "1",
                      const QString &tpAl = QString(), const QString &tpTl = QString(),
                      const QString &language = "D", bool reduced = false)
    {
        m_message = QStringLiteral("unberührt");
        return lookupPositionPrice(language, &m_message, "TarM", date, quantity, number, reference,
                                   tpAl, tpTl, "", "", law, reduced);
    }

    std::unique_ptr<CatalogueFixture> m_fixture;
    QString m_message;
};

void TstTarmedLookup::init()
{
    m_fixture = std::make_unique<CatalogueFixture>();
    QVERIFY(m_fixture->isValid());
    QVERIFY(fillTarmed(*m_fixture));
}

void TstTarmedLookup::lawChoosesDatabaseAndTaxPointValue_data()
{
    QTest::addColumn<QString>("law");
    QTest::addColumn<QString>("pointsAl"); // tells which database answered
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("total");

    // 10.42 x 0.89 = 9.2738 -> 9.27; 8.19 x 0.89 = 7.2891 -> 7.29
    lawRow("KVG at the service date", "KVG", "10.42", "0.89", "16.56");
    lawRow("UVG", "UVG", "9.57", "0.86", "15.27");
    lawRow("ivg: UVG file, value 1", "ivg", "9.57", "1", "17.76");
    // VVG is priced from the KVG catalogue at its own value: 10.42 x 1.05 -> 10.94, 8.19 x 1.05
    // -> 8.60. "Andere" has no value of its own: one point is one franc.
    lawRow("VVG: KVG file, VVG value", "VVG", "10.42", "1.05", "19.54");
    lawRow("Andere: KVG file, value 1", "Andere", "10.42", "1", "18.61");
    lawRow("kvg: KVG file, value 1", "kvg", "10.42", "1", "18.61");
    // The law is the service's own case's: without it nothing is priced, and no law of another
    // window or today's value fills in.
    lawRow("empty law", "", "", "", "");
}

void TstTarmedLookup::lawChoosesDatabaseAndTaxPointValue()
{
    QFETCH(QString, law);
    QFETCH(QString, pointsAl);
    QFETCH(QString, value);
    QFETCH(QString, total);

    const PositionRow row = price("00.0010", "20190101", law);
    if (total.isEmpty()) {
        QVERIFY(row.isEmpty());
        return;
    }
    QCOMPARE(row.size(), 34);
    QCOMPARE(row.at(PositionItem::TaxPointsAl), pointsAl);
    QCOMPARE(row.at(PositionItem::TaxPointValue), value);
    QCOMPARE(row.at(PositionItem::TaxPointValueTl), value);
    QCOMPARE(row.at(PositionItem::Total), total);
}

void TstTarmedLookup::amounts_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("law");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("tpAl");
    QTest::addColumn<QString>("tpTl");
    QTest::addColumn<bool>("reduction");
    QTest::addColumn<QString>("factorAl");
    QTest::addColumn<QString>("pointsAl");
    QTest::addColumn<QString>("pointsTl");
    QTest::addColumn<QString>("total");

    // Each part is rounded on its own: 0.125 -> 0.13 twice, so 0.26 and not 0.25.
    amountRow("parts rounded before adding", "00.0010", "20190101", "kvg", "", "1", "", "", false,
              "1", "10.42", "8.19", "18.61");
    amountRow("half cents of both parts", "00.0200", "20190101", "kvg", "", "1", "", "", false, "1",
              "0.125", "0.125", "0.26");
    // 27.8214 -> 27.82, 21.8673 -> 21.87
    amountRow("quantity", "00.0010", "20190101", "KVG", "", "3", "", "", false, "1", "10.42",
              "8.19", "49.69");
    // Points typed into the row replace zero points of the catalogue.
    amountRow("points from the row", "00.1345", "20190101", "KVG", "", "1", "12.5", "3", false, "1",
              "12.5", "3", "13.80"); // 11.125 -> 11.13, 2.67
    amountRow("no points anywhere", "00.1345", "20190101", "KVG", "", "1", "0", "", false, "1",
              "0.00", "0.00", "0.00");
    amountRow("row points kept off fixed points", "00.0010", "20190101", "kvg", "", "1", "99", "99",
              false, "1", "10.42", "8.19", "18.61");
    // Reduced AL factor from 2018 on, when the provider bills it.
    amountRow("switch on, before 2018", "00.0010", "20171231", "KVG", "", "1", "", "", true, "1",
              "9.57", "8.19", "16.33"); // 8.8044 -> 8.80, 7.5348 -> 7.53
    amountRow("switch on, from 2018", "00.0010", "20180101", "KVG", "", "1", "", "", true, "0.93",
              "10.42", "8.19", "15.91"); // 8.624634 -> 8.62, 7.29
    amountRow("switch off, from 2018", "00.0010", "20180101", "KVG", "", "1", "", "", false, "1",
              "10.42", "8.19", "16.56");
    amountRow("switch on, no reduced factor stored", "00.0200", "20190101", "KVG", "", "1", "", "",
              true, "1", "0.125", "0.125", "0.22"); // 0.11125 -> 0.11 twice
    // Surcharges with a factor other than 1 take the reference's factors (not its points), and
    // show the factor used: 0.93 x 0.5 = 0.465; 0.465 x 11.80 x 0.89 = 4.88343
    amountRow("reference factors", "39.5015", "20190101", "KVG", "39.5060", "1", "", "", false,
              "0.465", "11.8", "0.00", "4.88");
    amountRow("reference factors, quantity 2", "39.5015", "20190101", "KVG", "39.5060", "2", "", "",
              false, "0.465", "11.8", "0.00", "9.77");
    // The reference's reduced factor: 0.85 x 0.5 = 0.425; 0.425 x 11.80 x 0.89 = 4.46335
    amountRow("reference reduced factor", "39.5015", "20190101", "KVG", "39.5060", "1", "", "",
              true, "0.425", "11.8", "0.00", "4.46");
    // The reduction applies once. A supplement whose catalogue factor is 1 takes its own reduced
    // factor and needs no reference, with one or without: 10.42 x 0.93 x 0.89 = 8.62, TL 7.29.
    amountRow("reduced supplement of factor 1", "00.0020", "20190101", "KVG", "00.0010", "1", "",
              "", true, "0.93", "10.42", "8.19", "15.91");
    amountRow("reduced supplement of factor 1, no reference", "00.0020", "20190101", "KVG", "", "1",
              "", "", true, "0.93", "10.42", "8.19", "15.91");
    // A supplement with a reduced factor of its own takes its reference's catalogue factor:
    // 0.465 x 0.93 = 0.43245; x 11.80 x 0.89 = 4.5416 (not 0.465 x 0.85 again).
    amountRow("supplement reduced by its own factor", "39.5016", "20190101", "KVG", "39.5060", "1",
              "", "", true, "0.43245", "11.8", "0.00", "4.54");
}

void TstTarmedLookup::amounts()
{
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(QString, law);
    QFETCH(QString, reference);
    QFETCH(QString, quantity);
    QFETCH(QString, tpAl);
    QFETCH(QString, tpTl);
    QFETCH(bool, reduction);
    QFETCH(QString, factorAl);
    QFETCH(QString, pointsAl);
    QFETCH(QString, pointsTl);
    QFETCH(QString, total);

    const PositionRow row = price(number, date, law, reference, quantity, tpAl, tpTl, "D", reduction);
    QCOMPARE(row.size(), 34);
    QCOMPARE(row.at(PositionItem::FactorAl), factorAl);
    QCOMPARE(row.at(PositionItem::TaxPointsAl), pointsAl);
    QCOMPARE(row.at(PositionItem::TaxPointsTl), pointsTl);
    QCOMPARE(row.at(PositionItem::Total), total);
    QCOMPARE(m_message, QStringLiteral("unberührt"));
}

// Whether a surcharge reads its reference depends on the value of its factors, however they are
// written: "1", "1.0" (a FLOAT column) and "1.00" (as the exports write it) are all 1.
void TstTarmedLookup::referenceFactorsByValue_data()
{
    QTest::addColumn<bool>("keepsText");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("shownFactor");

    // A factor 1 needs no reference: 11.80 x 0.89 = 10.502 -> 10.50, also with a reference that
    // is not valid or none at all.
    QTest::newRow("FLOAT, written 1.00") << false << "1.00" << "39.5060" << "10.50" << "1";
    QTest::newRow("FLOAT, written 1") << false << "1" << "39.5060" << "10.50" << "1";
    QTest::newRow("FLOAT, written 1, no reference") << false << "1" << "" << "10.50" << "1";
    QTest::newRow("text, written 1.00") << true << "1.00" << "39.5060" << "10.50" << "1.00";
    QTest::newRow("text, written 1.0, no reference") << true << "1.0" << "" << "10.50" << "1.0";
    QTest::newRow("text, written 1, reference not valid")
        << true << "1" << "00.0097" << "10.50" << "1";
    // Another factor takes the reference's AL factor 0.93, shown as the factor used:
    // 0.93 x 0.5 = 0.465; 0.465 x 11.80 x 0.89 = 4.88343 -> 4.88.
    QTest::newRow("FLOAT, written 0.50") << false << "0.50" << "39.5060" << "4.88" << "0.465";
    QTest::newRow("text, written 0.5") << true << "0.5" << "39.5060" << "4.88" << "0.465";
}

void TstTarmedLookup::referenceFactorsByValue()
{
    QFETCH(bool, keepsText);
    QFETCH(QString, factor);
    QFETCH(QString, reference);
    QFETCH(QString, total);
    QFETCH(QString, shownFactor);

    QList<QStringList> rows = {
        {"39.5020", "Z", "11.80", "0", factor, factor, "", "20040101", "99991231"}};
    if (keepsText) {
        // The same catalogue in a file whose columns keep every value as written.
        PSQLiteDatabase db(m_fixture->path() + kvgFile);
        QVERIFY(db.open());
        db.exec(QStringLiteral("DROP TABLE LEISTUNG;"));
        QStringList columns;
        for (const QString &c : tarmedTableColumns(QStringLiteral("LEISTUNG")))
            columns.append(c + QStringLiteral(" CHAR(255)"));
        db.exec(QStringLiteral("CREATE TABLE LEISTUNG (") + columns.join(QStringLiteral(", "))
                + QStringLiteral(");"));
        QVERIFY2(db.lastError().isEmpty(), qPrintable(db.lastError()));
        db.close();
        rows.append({"39.5060", "H", "59.00", "227.84", "0.93", "1", "0.85", "20040101", "99991231"});
        rows.append({"00.0097", "H", "5", "5", "1", "1", "", "20040101", "20101231"});
    }
    QVERIFY(m_fixture->insert(kvgFile, "LEISTUNG", positionColumns, rows));

    const PositionRow row = price("39.5020", "20190101", "KVG", reference);
    QCOMPARE(row.size(), 34);
    QCOMPARE(row.at(PositionItem::Total), total);
    // The row shows the factor its amount used: points x value x factor = amount.
    QCOMPARE(row.at(PositionItem::FactorAl), shownFactor);
    QCOMPARE(m_message, QStringLiteral("unberührt"));
}

void TstTarmedLookup::rowItems()
{
    billingValues[int(BillingValue::VatServices)] = QStringLiteral("3.000");
    PositionRow row = price("00.0010", "05.03.2019", "KVG", "", "2");
    PositionRow expected = emptyPositionRow();
    expected[3] = "05.03.2019";
    expected[4] = "2";
    expected[5] = "00.0010";
    expected[6] = "Konsultation, erste 5 Min. (Grundkonsultation)";
    expected[8] = "10.42";
    expected[9] = "8.19";
    expected[10] = expected[11] = "0.89";
    // 18.5476 -> 18.55, 14.5782 -> 14.58: the tariff's 33.13, then 3 % VAT (0.99) on top.
    expected[12] = "34.12";
    expected[13] = "TarM";
    expected[18] = "3.000";
    expected[21] = "001";
    expected[29] = expected[31] = "1";
    QCOMPARE(row, expected);
    // With 8.1 % set, a service of 2019 takes the 7.7 % in force then: AL 9.27 and TL 7.29 stay
    // the tariff's, the VAT 1.28 comes on top.
    billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
    row = price("00.0010", "05.03.2019", "KVG", "", "1");
    QCOMPARE(row.at(PositionItem::Total), QStringLiteral("17.84"));
    QCOMPARE(row.at(PositionItem::Vat), QStringLiteral("7.700"));
    const Platform::PositionAmount billed = Platform::positionAmount(
        {row.at(PositionItem::List), row.at(PositionItem::Quantity), row.at(PositionItem::Price),
         row.at(PositionItem::TaxPointsAl), row.at(PositionItem::TaxPointsTl),
         row.at(PositionItem::TaxPointValue), row.at(PositionItem::TaxPointValueTl),
         row.at(PositionItem::FactorAl), row.at(PositionItem::FactorTl),
         row.at(PositionItem::Total), row.at(PositionItem::Vat)});
    QCOMPARE(QString::number(billed.al, 'f', 2), QStringLiteral("9.27"));
    QCOMPARE(QString::number(billed.tl, 'f', 2), QStringLiteral("7.29"));
    QCOMPARE(QString::number(billed.vat, 'f', 2), QStringLiteral("1.28"));
    billingValues[int(BillingValue::VatServices)] = QStringLiteral("3.000");

    QCOMPARE(price("00.0010", "20190101", "KVG", "", "1", "", "", "F").at(PositionItem::Text),
             QStringLiteral("Consultation, première période de 5 min"));
    QCOMPARE(price("00.0010", "20190101", "KVG", "", "1", "", "", "").at(PositionItem::Text),
             QStringLiteral("Konsultation, erste 5 Min. (Grundkonsultation)"));
    // The catalogue holds no Italian text: the German one, never none.
    QCOMPARE(price("00.0010", "20190101", "KVG", "", "1", "", "", "I").at(PositionItem::Text),
             QStringLiteral("Konsultation, erste 5 Min. (Grundkonsultation)"));
    QCOMPARE(price("39.5015", "20190101", "KVG", "39.5060").at(PositionItem::Reference),
             QStringLiteral("39.5060"));
}

// A supplement priced by its reference's factors is never priced at nothing: without a valid
// reference it is not priced, and the message names it.
void TstTarmedLookup::supplementWithoutValidReferenceIsNotPriced()
{
    QVERIFY(price("00.0099", "20190101", "KVG", "00.0097").isEmpty());
    QCOMPARE(m_message,
             QStringLiteral("Die Bezugsziffer 00.0097 konnte nicht zum Datum vom 01.01.2019 gefunden "
                            "werden; die Position 00.0099 wurde nicht berechnet."));
    QVERIFY(price("00.0099", "20190101", "KVG").isEmpty());
    QCOMPARE(m_message, QStringLiteral("Die Zuschlagsposition 00.0099 braucht eine Bezugsziffer; "
                                       "sie wurde nicht berechnet."));
    // Without a receiver the row is the same.
    QVERIFY(lookupTarmedPosition("D", nullptr, "20190101", "1", "00.0099", "00.0097", "KVG", "", "")
                .isEmpty());
    // The supplement without a reference and factors 1 is priced like any position:
    // 10.88 x 0.89 = 9.6832 -> 9.68.
    QCOMPARE(price("00.0015", "20190101", "KVG").value(PositionItem::Total), QStringLiteral("9.68"));
}

// vesk.ini could not be read at start: whether the reduced factor applies is unknown, and no
// position is priced at a switch's default; read again, the same position is priced.
void TstTarmedLookup::unknownSwitchesPriceNothing()
{
    pricingSwitchesUnread = true;
    const PositionRow unknown = price("00.0010", "20190101", "KVG");
    pricingSwitchesUnread = false;
    QVERIFY(unknown.isEmpty());
    QCOMPARE(m_message, pricingSwitchesRefusal());
    QVERIFY(m_message.contains(QStringLiteral("'vesk.ini'")));
    QCOMPARE(price("00.0010", "20190101", "KVG").value(PositionItem::Total), QStringLiteral("16.56"));
}

void TstTarmedLookup::dateDerivation_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("dateItem");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("message");

    const QString untouched = QStringLiteral("unberührt");
    dateRow("start of the newest version", "00.0010", "", "01.01.2018", "16.56", untouched);
    // 2015-2016 overlaps the reference's 2004-2017 version: the earlier end, at value 0.92.
    dateRow("end of the common period", "00.0300", "00.0010", "31.12.2016", "5.52", untouched);
    dateRow(
        "reference ended before", "00.0300", "00.0097", "", "",
        "Die Ziffer 00.0300 und die Bezugsziffer 00.0097 konnten nicht zu einem selben Zeitraum "
        "gefunden werden.");
    dateRow(
        "reference unknown", "00.0300", "99.9999", "", "",
        "Die Ziffer 00.0300 und die Bezugsziffer 99.9999 konnten nicht zu einem selben Zeitraum "
        "gefunden werden.");
    dateRow("number unknown", "99.9999", "", "", "", untouched);
}

void TstTarmedLookup::dateDerivation()
{
    QFETCH(QString, number);
    QFETCH(QString, reference);
    QFETCH(QString, dateItem);
    QFETCH(QString, total);
    QFETCH(QString, message);

    const PositionRow row = price(number, "", "KVG", reference);
    if (dateItem.isEmpty()) {
        QVERIFY(row.isEmpty());
    } else {
        QCOMPARE(row.at(PositionItem::Date), dateItem);
        QCOMPARE(row.at(PositionItem::Total), total);
    }
    QCOMPARE(m_message, message);
}

void TstTarmedLookup::unpriceablePositions_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::newRow("unknown number") << "12.3456"
                                    << "20190101";
    QTest::newRow("chapter row only") << "01.0000"
                                      << "20190101";
    QTest::newRow("before the validity") << "00.0300"
                                         << "20141231";
    QTest::newRow("after the validity") << "00.0300"
                                        << "20170101";
    QTest::newRow("date not understood") << "00.0010"
                                         << "1.1.2019";
}

void TstTarmedLookup::unpriceablePositions()
{
    QFETCH(QString, number);
    QFETCH(QString, date);
    QVERIFY(price(number, date, "KVG").isEmpty());
    QCOMPARE(m_message, QStringLiteral("unberührt"));
}

void TstTarmedLookup::missingDatabase()
{
    QVERIFY(QFile::remove(m_fixture->path() + uvgFile));
    QVERIFY(price("00.0010", "20190101", "UVG").isEmpty());
    QVERIFY(!QFile::exists(m_fixture->path() + uvgFile));
    QCOMPARE(price("00.0010", "20190101", "KVG").size(), 34);
}

VESK_TEST(TstTarmedLookup)
#include "tst_tarmedlookup.moc"
