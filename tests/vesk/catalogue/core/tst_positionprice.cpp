// Pricing of medicaments, MiGeL, laboratory, physiotherapy and own tariffs by list code, number,
// date, quantity and language, on small tariff and practice databases.
#include "basetext.h"
#include "billingsettings.h"
#include "cataloguefixture.h"
#include "metatariffrow.h"
#include "positionprice.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "testregistry.h"

#include <QDir>
#include <QtTest>

#include <memory>

using ItemMap = QMap<int, QString>;
// QTest::addColumn and QFETCH need the map as a metatype. The alias is required because the comma
// in QMap<int, QString> would split the macro argument in two.
Q_DECLARE_METATYPE(ItemMap)

namespace {

// Streams the values in the order in which pricesByListCode_data() adds its columns; the two must
// change together. As a function parameter the map can be given as a braced list, which the <<
// operator does not accept.
void priceRow(const char *name, const QString &list, const QString &number, const QString &date,
              const QString &quantity, const QString &language, const QString &vat,
              const ItemMap &expected)
{
    QTest::newRow(name) << list << number << date << quantity << language << vat << expected;
}

const QString tariffs = QStringLiteral("tariffs/tariffs.db");

// Each cell list must follow the order of its column list. The steps are joined with &&, so the
// first failing insert skips the rest and init() stops the test.
bool fillCatalogues(CatalogueFixture &f)
{
    const QStringList mediColumns
        = {"BEZ_D", "PREIS", "PHARMACODE", "GRUPPE", "SM_NR", "DAT_VON", "DAT_BIS"};
    // The two Dafalgan rows share their numbers and have adjoining periods: 3.90 up to 31.12.2022,
    // 3.75 from 01.01.2023. The extra blanks in the first name must be gone from the priced text.
    // "Eigene Kopie" and "Offizielle Tropfen" share both numbers on purpose, with the own row
    // inserted first, so row order alone would pick the wrong one.
    const QList<QStringList> medi = {
        {"Dafalgan  Tabl   500 mg", "3.90", "2180791", "01.01.10", "47505012", "20200101",
         "20221231"},
        {"Dafalgan Tabl 500 mg", "3.75", "2180791", "01.01.10", "47505012", "20230101", "20241231"},
        {"Eigene Salbe", "12", "", "Eigene", "99000001", "20000101", "20241231"},
        {"Eigene Kopie", "99", "1234567", "Eigene", "55555001", "20000101", "20241231"},
        // An own medicament valid for ever says nothing of the lists' newest month.
        {"Eigene Tinktur", "7", "", "Eigene", "99000002", "20000101", "99991231"},
        // Nor does a homeopathic remedy, valid for ever too.
        {"Arnica D6 Glob", "8", "", "70.01.01.", "99100001", "20000101", "99991231"},
        {"Offizielle Tropfen", "10", "1234567", "04.01", "55555001", "20000101", "20241231"},
        {"Muster", "0", "7654321", "04.01", "66666001", "20000101", "20241231"},
        {"Komma Sirup", "3,5", "", "04.01", "77777001", "20000101", "20241231"},
        {"Drittel", "3.333", "", "04.01", "88888001", "20000101", "20241231"},
        {"Achtstelliger Pharmacode", "5", "12345678", "04.01", "", "20000101", "20241231"},
    };
    const QStringList migelColumns
        = {"DEPTH", "CODE", "NAME", "QUANTITY", "UNIT", "TP", "VALID_FROM", "VALID_TO", "LANGUAGE"};
    // Quantity and unit occur in all four combinations: both, unit only, quantity only and
    // neither. The text appended after the name depends on which of them are filled.
    const QList<QStringList> migel = {
        {"2", "10.01.02.00.1", "Unterarmgehstützen, Kauf", "1", "Paar", "45", "20000101",
         "20211231", "D"},
        {"2", "10.01.02.00.1", "Unterarmgehstützen, Kauf", "1", "Paar", "42.80", "20220101",
         "20231231", "D"},
        {"2", "10.01.02.00.1", "Cannes anglaises, achat", "1", "paire", "42.80", "20220101",
         "20231231", "F"},
        {"2", "01.01.03.00.2", "Milchpumpe, Miete", "", "Miete/Tag", "2.3", "20000101", "20231231",
         "D"},
        {"2", "35.01.01.01.1", "Kompresse", "25", "", "6.6", "20000101", "20231231", "D"},
        {"2", "21.01.01.00.1", "Blutzuckermessgerät", "", "", "", "20000101", "20231231", "D"},
    };
    const QStringList pointColumns = {"CODE", "NAME", "TP", "VALID_FROM", "VALID_TO", "LANGUAGE"};
    // The two versions of 1363.00 meet at 30.06.2009 and 01.07.2009. Glucose exists in French
    // only, which separates a fallback to German from a fallback to any language.
    const QList<QStringList> labor = {
        {"1363.00", "Hämoglobin  A1c", "10.8", "20000101", "20090630", "D"},
        {"1363.00", "Hämoglobin A1c", "9", "20090701", "20231231", "D"},
        {"1356.00", "Glucose", "2.5", "20090701", "20231231", "F"},
        {"9701.00", "Präsenztaxe", "24", "20090701", "20231231", "D"},
        {"8001.00", "Probenahme", "", "20090701", "20231231", "D"},
    };
    // 7301 ends on 30.06.2025 while the list itself goes on to 31.12.2025 through 25.110. A later
    // day can therefore lie inside the list and still have no row for 7301.
    const QList<QStringList> physio = {
        {"7301", "Allgemeine   Physiotherapie", "48", "20180101", "20250630", "D"},
        {"25.110", "Patientenbehandlung, pro 5 Min.", "10.03", "20250701", "20251231", "D"},
    };
    // Dates are eight-digit text, so 00000000 and 99999999 sort before and after every real day
    // and serve as open ends.
    const QStringList tpwColumns = {"wert", "datum_von", "datum_bis", "nr"};
    return f.createTariffs() && f.insert(tariffs, "MEDIKAMENTE", mediColumns, medi)
           && f.insert(tariffs, "MIGEL", migelColumns, migel)
           && f.insert(tariffs, "LABOR", pointColumns, labor)
           && f.insert(tariffs, "PHYSIO", pointColumns, physio)
           && f.insertPractice("tpw_labor_vesk", tpwColumns,
                               {{"1.00", "00000000", "20221231", "1"},
                                {"0.90", "20230101", "20231231", "2"},
                                {"0.80", "20240101", "99999999", "3"}})
           && f.insertPractice("tpw_physiotherapie_vesk", tpwColumns,
                               {{"1.00", "00000000", "99999999", "1"}})
           && f.insertPractice("tarife_vesk", {"nr", "text", "tp", "sfr"},
                               {{"100", "Bericht an Versicherer", "", "25"},
                                {"200", "Beratung", "10", ""},
                                {"300", "Ohne Betrag", "", ""},
                                {"400", "Komma", "", "12,5"},
                                {"500 ", "Gutachten", "", "4321.55"},
                                {"600", "Beratung", "", "100"}});
}

} // namespace

// Tests call lookupPositionPrice and read the returned row by PositionItem index. A priced
// position gives 34 items; one that cannot be priced gives an empty row, with the reason in the
// optional message, though an unknown MiGeL, laboratory or physiotherapy number still gives a full
// row at 0.00. Settings are not arguments: they come from the globals billingValues and
// connectionSettings and from vesk.ini, so a test sets them before the call. The last tests check
// the date, price and VAT helpers without a lookup.
class TstPositionPrice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_fixture.reset(); }

    void pricesByListCode_data();
    void pricesByListCode();
    void medicamentNotFoundGivesEmptyRow_data();
    void medicamentNotFoundGivesEmptyRow();
    void unknownListCodesGiveEmptyRow_data();
    void unknownListCodesGiveEmptyRow();
    void fixedItemsOfEveryRow();
    void ownTariffWithoutAmountsKeepsTheRowsValues();
    void ownTariffTypeAndTaxPointValueFromSettings();
    void missingDatabasesGiveEmptyRows();
    void dayWithoutTaxPointValueIsNotPriced_data();
    void dayWithoutTaxPointValueIsNotPriced();
    void metatariffCellsFromRow();
    void priceNormalisation_data();
    void priceNormalisation();
    void serviceDates();
    void totalWithVatRoundsTheVatHalfUp();

private:
    // Built anew by init() for every data row, so a test may delete files or table rows without
    // affecting the next one.
    std::unique_ptr<CatalogueFixture> m_fixture;
};

void TstPositionPrice::init()
{
    m_fixture = std::make_unique<CatalogueFixture>();
    QVERIFY(m_fixture->isValid());
    // Checked here so that a failed insert does not show up later as a wrong price.
    QVERIFY(fillCatalogues(*m_fixture));
}

// Each expected map names only the items that matter for its case; items left out are not
// compared. The vat column is the rate set in the settings, which can differ from the rate
// expected in the row.
void TstPositionPrice::pricesByListCode_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<ItemMap>("expected");

    const int N = PositionItem::Number, T = PositionItem::Text, PR = PositionItem::Price,
              TP = PositionItem::TaxPointsAl, V = PositionItem::TaxPointValue,
              TO = PositionItem::Total, TY = PositionItem::TariffType, D = PositionItem::Date,
              VAT = PositionItem::Vat;
    const QString noVat = QStringLiteral("0.000");

    // Medicaments
    priceRow("Medi Swissmedic number, older price", "Medi", "47505012", "20210315", "1", "D", noVat,
             {{N, "47505012"},
              {T, "Dafalgan Tabl 500 mg"},
              {PR, "3.90"},
              {TO, "3.90"},
              {TY, "403"},
              {D, "15.03.2021"}});
    // The dotted date falls in the second period, so 2 x 3.75 = 7.50. The row shows the date with
    // points whichever form was passed in.
    priceRow("Medi newer price, dotted date", "Medi", "47505012", "15.03.2023", "2", "D", noVat,
             {{PR, "3.75"}, {TO, "7.50"}, {D, "15.03.2023"}});
    // A GTIN of 13 digits starting with 7680 carries the Swissmedic number in the next eight: 7680
    // 47505012 3. The row then holds that number, not the GTIN.
    priceRow("Medi GTIN becomes Swissmedic number", "Medi", "7680475050123", "20230601", "1", "D",
             noVat, {{N, "47505012"}, {PR, "3.75"}, {TY, "403"}});
    // The official entries end on 31.12.2024, so a later day takes the newest version and keeps
    // its own date. If the rows valid to 99991231 counted as the end of the list, this day would
    // lie inside it and find no Dafalgan row.
    priceRow("Medi after the catalogue end: newest version", "Medi", "47505012", "20250601", "1",
             "D", noVat, {{PR, "3.75"}, {TO, "3.75"}, {D, "01.06.2025"}});
    // The same price as by Swissmedic number, but a position found by its pharmacode has type 400
    // instead of 403.
    priceRow("Medi pharmacode after the catalogue end", "Medi", "2180791", "20250601", "1", "D",
             noVat, {{PR, "3.75"}, {TY, "400"}});
    priceRow("Medi own medicament valid for ever", "Medi", "99000002", "20250601", "1", "D", noVat,
             {{T, "Eigene Tinktur"}, {PR, "7.00"}});
    priceRow("Medi pharmacode", "Medi", "2180791", "20230601", "1", "D", noVat,
             {{N, "2180791"}, {PR, "3.75"}, {TY, "400"}});
    priceRow("Medi own medicament found when alone", "Medi", "99000001", "20230601", "1", "D",
             noVat, {{T, "Eigene Salbe"}, {PR, "12.00"}});
    // The own row with this number costs 99.00 and would be taken if the group were not
    // considered. An own medicament is used only where no official one matches, as in the case
    // before.
    priceRow("Medi official wins by Swissmedic number", "Medi", "55555001", "20230601", "1", "D",
             noVat, {{T, "Offizielle Tropfen"}, {PR, "10.00"}});
    priceRow("Medi official wins by pharmacode", "Medi", "1234567", "20230601", "1", "D", noVat,
             {{T, "Offizielle Tropfen"}});
    // A price of zero is a price that was found: the position gets a full row at 0.00 and is not
    // treated as missing.
    priceRow("Medi zero price", "Medi", "66666001", "20230601", "3", "D", noVat,
             {{PR, "0.00"}, {TO, "0.00"}});
    priceRow("Medi comma price", "Medi", "77777001", "20230601", "2", "D", noVat,
             {{PR, "3.50"}, {TO, "7.00"}});
    // The shown price is cut to 3.33, but the total uses the stored one: 3 x 3.333 = 9.999,
    // rounded to 10.00. Multiplying the shown price would give 9.99.
    priceRow("Medi price cut, total rounded", "Medi", "88888001", "20230601", "3", "D", noVat,
             {{PR, "3.33"}, {TO, "10.00"}});
    // Eight characters are the length of a Swissmedic number, and the type stays 403 although the
    // row is found through its pharmacode.
    priceRow("Medi eight characters found as pharmacode", "Medi", "12345678", "20230601", "1", "D",
             noVat, {{T, "Achtstelliger Pharmacode"}, {TY, "403"}});
    // 2 x 10.00 = 20.00, and 2.5 % of it adds 0.50.
    priceRow("Medi VAT on the rounded amount", "Medi", "55555001", "20230601", "2", "D", "2.500",
             {{TO, "20.50"}, {VAT, "2.500"}, {V, "1.00"}});
    // A base below the cent: VAT is added to the amount rounded to cents (3.333 -> 3.33 -> 3.41;
    // VAT on the unrounded base would give 3.42, and 7.33 in the second row).
    priceRow("Medi VAT on a sub-cent base rounded first", "Medi", "88888001", "20230601", "1", "D",
             "2.500", {{PR, "3.33"}, {TO, "3.41"}, {VAT, "2.500"}});
    // 2 x 3.333 = 6.666 is rounded to 6.67, its VAT of 0.667 to 0.67, together 7.34.
    priceRow("Medi VAT on a sub-cent base, two pieces", "Medi", "88888001", "20230601", "2", "D",
             "10.000", {{TO, "7.34"}, {VAT, "10.000"}});

    // MiGeL
    priceRow("MiGe older price", "MiGe", "10.01.02.00.1", "20210101", "1", "D", noVat,
             {{T, "Unterarmgehstützen, Kauf: 1 Paar"}, {PR, "45.00"}, {TO, "45.00"}, {TY, "452"}});
    // The service falls on the first day of the newer period, so the start date belongs to the
    // period: 2 x 42.80 = 85.60.
    priceRow("MiGe newer price, two pieces", "MiGe", "10.01.02.00.1", "20220101", "2", "D", noVat,
             {{PR, "42.80"}, {TO, "85.60"}});
    // The list ends on 31.12.2023; as with medicaments, a later day takes the last version.
    priceRow("MiGe after the catalogue end", "MiGe", "10.01.02.00.1", "20240301", "1", "D", noVat,
             {{PR, "42.80"}, {D, "01.03.2024"}});
    priceRow("MiGe French", "MiGe", "10.01.02.00.1", "20230101", "1", "F", noVat,
             {{T, "Cannes anglaises, achat: 1 paire"}});
    // The lists hold no Italian rows: the German row, text and price, not an empty row at 0.00.
    priceRow("MiGe Italian, German row", "MiGe", "10.01.02.00.1", "20230101", "2", "I", noVat,
             {{T, "Unterarmgehstützen, Kauf: 1 Paar"}, {PR, "42.80"}, {TO, "85.60"}});
    // An unknown code gives a full row with empty text and 0.00, unlike a medicament, whose row is
    // empty.
    priceRow("MiGe Italian, unknown code", "MiGe", "99.99.99.99.9", "20230101", "1", "I", noVat,
             {{T, ""}, {PR, "0.00"}});
    // An empty language also selects the German row. 10 x 2.30 = 23.00, and 10 % VAT adds 2.30.
    priceRow("MiGe unit only, VAT", "MiGe", "01.01.03.00.2", "20230101", "10", "", "10.000",
             {{T, "Milchpumpe, Miete: Miete/Tag"}, {PR, "2.30"}, {TO, "25.30"}, {VAT, "10.000"}});
    priceRow("MiGe quantity only", "MiGe", "35.01.01.01.1", "20230101", "1", "D", noVat,
             {{T, "Kompresse: 25"}, {PR, "6.60"}});
    priceRow("MiGe neither, empty price", "MiGe", "21.01.01.00.1", "20230101", "1", "D", noVat,
             {{T, "Blutzuckermessgerät"}, {PR, "0.00"}, {TO, "0.00"}});
    priceRow("MiGe unknown code", "MiGe", "99.99.99.99.9", "20230101", "1", "D", noVat,
             {{T, ""}, {PR, "0.00"}, {TO, "0.00"}, {TY, "452"}});

    // Laboratory: tax points times the tax-point value of "Labor" at the service date
    priceRow(
        "Lab older points", "Lab", "1363.00", "20080101", "1", "D", noVat,
        {{T, "Hämoglobin A1c"}, {PR, ""}, {TP, "10.8"}, {V, "1.00"}, {TO, "10.80"}, {TY, "317"}});
    // 2 x 9 points x 0.90 = 16.20; the value comes from the period that covers 2023.
    priceRow("Lab newer points, value 0.90", "Lab", "1363.00", "20230601", "2", "D", noVat,
             {{TP, "9"}, {V, "0.90"}, {TO, "16.20"}});
    // Points and value are looked up separately. The points come from the last version, which
    // ended in 2023, the value from the period starting in 2024: 9 x 0.80 = 7.20.
    priceRow("Lab after the catalogue end, value at service date", "Lab", "1363.00", "20240601",
             "1", "D", noVat, {{TP, "9"}, {V, "0.80"}, {TO, "7.20"}, {D, "01.06.2024"}});
    priceRow("Lab French", "Lab", "1356.00", "20230601", "1", "F", noVat,
             {{T, "Glucose"}, {TP, "2.5"}});
    priceRow("Lab Italian, German row", "Lab", "1363.00", "20230601", "2", "I", noVat,
             {{T, "Hämoglobin A1c"}, {TP, "9"}, {TO, "16.20"}});
    // Italian falls back to German only. The French row is not taken, so the text stays empty and
    // the points are 0.00.
    priceRow("Lab Italian, French only: none", "Lab", "1356.00", "20230601", "1", "I", noVat,
             {{T, ""}, {TP, "0.00"}});
    priceRow("Phy Italian, German row", "Phy", "7301", "20230601", "1", "I", noVat,
             {{T, "Allgemeine Physiotherapie"}, {TP, "48"}, {TO, "48.00"}});
    // The tariff type depends on the number: 9701.00 and 8001.00 give 316, while 1363.00 gives
    // 317.
    priceRow("Lab nine gives 316", "Lab", "9701.00", "20200101", "1", "D", noVat,
             {{TY, "316"}, {TO, "24.00"}});
    priceRow("Lab eight gives 316, empty points", "Lab", "8001.00", "20200101", "1", "D", noVat,
             {{TY, "316"}, {TP, "0.00"}, {TO, "0.00"}});

    // Physiotherapy
    priceRow(
        "Phy session, nine times", "Phy", "7301", "20200101", "9", "D", noVat,
        {{T, "Allgemeine Physiotherapie"}, {TP, "48"}, {V, "1.00"}, {TO, "432.00"}, {TY, "311"}});
    // 7301 has ended, but the list still covers this day, so its last version is not used. The
    // fallback to the newest version applies only after the end of the whole list.
    priceRow("Phy ended position", "Phy", "7301", "20250801", "1", "D", noVat,
             {{T, ""}, {TP, "0.00"}, {TO, "0.00"}});
    // 7.7 % of 10.03 is 0.77231, rounded to 0.77, which gives 10.80.
    priceRow("Phy time tariff, VAT", "Phy", "25.110", "20250801", "1", "D", "7.700",
             {{TP, "10.03"}, {TO, "10.80"}, {VAT, "7.700"}});

    // Own tariffs (practice database)
    priceRow("Talt in francs", "Talt", "100", "20230101", "2", "D", noVat,
             {{T, "Bericht an Versicherer"},
              {PR, "25.00"},
              {TP, ""},
              {V, "1.00"},
              {TO, "50.00"},
              {VAT, noVat},
              {TY, "999"}});
    priceRow("Talt comma francs", "Talt", "400", "20230101", "1", "D", noVat,
             {{PR, "12.50"}, {TO, "12.50"}});
    // VAT of services as when the tariff is added; cents kept above 10,000 francs; a number
    // stored with a blank by an older version is still found.
    priceRow("Talt VAT", "Talt", "600", "20230101", "1", "D", "7.700",
             {{PR, "100.00"}, {TO, "107.70"}, {VAT, "7.700"}});
    // 3 x 4321.55 = 12964.65; 2.5 % of it is 324.11625, rounded to 324.12, together 13288.77.
    priceRow("Talt VAT above 10000, stored with blank", "Talt", "500", "20230101", "3", "D",
             "2.500", {{T, "Gutachten"}, {PR, "4321.55"}, {TO, "13288.77"}, {VAT, "2.500"}});
    // A legal rate set today prices a service of an earlier date at the rate in force then; a
    // rate of the practice's own stays.
    priceRow("Talt 8.1 % set, service of 2023", "Talt", "600", "20231231", "1", "D", "8.100",
             {{TO, "107.70"}, {VAT, "7.700"}});
    // The first day of the 8.1 % rate. With the case before, it pins the change to the turn of the
    // year 2023/2024.
    priceRow("Talt 8.1 % set, service of 2024", "Talt", "600", "20240101", "1", "D", "8.100",
             {{TO, "108.10"}, {VAT, "8.100"}});
    // The last day of the 8 % rate, so the 7.7 % set is replaced by the higher earlier rate.
    priceRow("Talt 7.7 % set, service of 2017", "Talt", "600", "20171231", "1", "D", "7.700",
             {{TO, "108.00"}, {VAT, "8.000"}});
    priceRow("Talt own rate, service of 2023", "Talt", "600", "20231231", "1", "D", "5.000",
             {{TO, "105.00"}, {VAT, "5.000"}});
    // The reduced rate is mapped by date in the same way: 2.6 % set becomes 2.5 % for 2021.
    priceRow("Medi 2.6 % set, service of 2021", "Medi", "47505012", "20210315", "1", "D", "2.600",
             {{VAT, "2.500"}});
}

void TstPositionPrice::pricesByListCode()
{
    QFETCH(QString, list);
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(QString, quantity);
    QFETCH(QString, language);
    QFETCH(QString, vat);
    QFETCH(ItemMap, expected);

    // Every setting from VatServices to VatPhysio gets the rate of the data row, so the test need
    // not know which one a list code uses. This relies on the VAT entries standing next to each
    // other in the enum.
    for (int i = int(BillingValue::VatServices); i <= int(BillingValue::VatPhysio); ++i)
        billingValues[i] = vat;
    // A marker that must come back unchanged: a position that is priced writes no message. An
    // empty start value could not tell an untouched text from a cleared one.
    QString message = QStringLiteral("unberührt");
    const PositionRow row = lookupPositionPrice(language, &message, list, date, quantity, number,
                                                QString(), QString(), QString(), QString(),
                                                QStringLiteral("9.99"), QStringLiteral("KVG"));
    // Checked before the items are read, because at() beyond the end of a list is not allowed.
    QCOMPARE(row.size(), 34);
    QCOMPARE(row.at(PositionItem::List), list);
    QCOMPARE(row.at(PositionItem::Quantity), quantity);
    // The failure text gives the item index with both values, since one data row can compare
    // several items.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(row.at(it.key()) == it.value(),
                 qPrintable(QStringLiteral("item %1: \"%2\", expected \"%3\"")
                                .arg(it.key())
                                .arg(row.at(it.key()), it.value())));
    }
    QCOMPARE(message, QStringLiteral("unberührt"));
}

// A medicament not found for the date is not priced (the caller keeps the amount it holds) and
// is named in the message.
void TstPositionPrice::medicamentNotFoundGivesEmptyRow_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    // The fallback works only after the end of the list. A day before the first validity does not
    // take the oldest version.
    QTest::newRow("before any validity") << "47505012"
                                         << "19990101";
    QTest::newRow("unknown pharmacode") << "9999999"
                                        << "20230601";
    // Has the 7680 prefix, but the number inside it, 99999999, is not in the list.
    QTest::newRow("unknown GTIN") << "7680999999990"
                                  << "20230601";
    QTest::newRow("13 characters without 7680") << "1234567890123"
                                                << "20230601";
}

void TstPositionPrice::medicamentNotFoundGivesEmptyRow()
{
    QFETCH(QString, number);
    QFETCH(QString, date);
    QString message;
    // The row's own price of 50.00 is passed in and must not be used instead of the missing
    // catalogue price.
    QVERIFY(
        lookupPositionPrice("D", &message, "Medi", date, "1", number, "", "", "", "50.00", "", "")
            .isEmpty());
    QVERIFY2(message.startsWith("Das Medikament ") && message.contains("gibt es im Katalog nicht"),
             qPrintable(message));
    // The message pointer is optional: without it the result is the same empty row.
    QVERIFY(lookupPositionPrice("D", nullptr, "Medi", date, "1", number, "", "", "", "", "", "")
                .isEmpty());
}

void TstPositionPrice::unknownListCodesGiveEmptyRow_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("empty") << "";
    // List codes are compared with their exact case, so "medi" and "LAB" are as unknown as "Kant".
    QTest::newRow("lower case") << "medi";
    QTest::newRow("upper case") << "TARM";
    QTest::newRow("Lab in other case") << "LAB";
    QTest::newRow("other") << "Kant";
}

void TstPositionPrice::unknownListCodesGiveEmptyRow()
{
    QFETCH(QString, list);
    // The number exists in the medicament list, so an empty row here can only come from the list
    // code.
    QVERIFY(
        lookupPositionPrice("D", nullptr, list, "20230101", "1", "47505012", "", "", "", "", "", "")
            .isEmpty());
}

void TstPositionPrice::fixedItemsOfEveryRow()
{
    // Items the catalogues of this kind never fill stay empty; factors are 1.00.
    const QStringList lists = {"Medi", "MiGe", "Lab", "Phy", "Talt"};
    // Paired by position with the list codes above. Each number is found in its list on the date
    // used, so the rows checked are priced ones.
    const QStringList numbers = {"47505012", "10.01.02.00.1", "1363.00", "7301", "200"};
    for (int i = 0; i < lists.size(); ++i) {
        const PositionRow row = lookupPositionPrice("D", nullptr, lists.at(i), "20230601", "1",
                                                    numbers.at(i), "", "", "", "", "", "");
        QCOMPARE(row.size(), 34);
        // Indices into the row. A failure names the list and the index together, for example
        // "Medi14".
        for (int item :
             {0, 1, 2, 9, 11, 14, 15, 16, 17, 19, 20, 22, 23, 24, 25, 26, 27, 28, 30, 32, 33})
            QVERIFY2(row.at(item).isEmpty(), qPrintable(lists.at(i) + QString::number(item)));
        QCOMPARE(row.at(PositionItem::FactorAl), QStringLiteral("1.00"));
        QCOMPARE(row.at(PositionItem::FactorTl), QStringLiteral("1.00"));
    }
}

void TstPositionPrice::ownTariffWithoutAmountsKeepsTheRowsValues()
{
    // The row keeps the text of this setting with its three decimals, while the amounts get two.
    billingValues[int(BillingValue::OwnTariffTaxPoint)] = QStringLiteral("0.900");

    // By points: the own-tariff tax-point value applies.
    PositionRow row
        = lookupPositionPrice("D", nullptr, "Talt", "20230101", "3", "200", "", "", "", "", "", "");
    QCOMPARE(row.at(PositionItem::Price), QString());
    QCOMPARE(row.at(PositionItem::TaxPointsAl), QStringLiteral("10.00"));
    QCOMPARE(row.at(PositionItem::TaxPointValue), QStringLiteral("0.900"));
    // 3 x 10 points x 0.900 = 27.00.
    QCOMPARE(row.at(PositionItem::Total), QStringLiteral("27.00"));
    QCOMPARE(row.at(PositionItem::Vat), billingValue(BillingValue::VatServices).value);

    // A tariff without amounts takes the row's price, else its TP AL.
    row = lookupPositionPrice("D", nullptr, "Talt", "20230101", "2", "300", "", "", "", "40", "",
                              "");
    QCOMPARE(row.at(PositionItem::Text), QStringLiteral("Ohne Betrag"));
    // The price passed with the row is an amount in francs, so the tax-point value is 1.00 and not
    // the 0.900 set above: 2 x 40.00 = 80.00.
    QCOMPARE(row.at(PositionItem::Price), QStringLiteral("40.00"));
    QCOMPARE(row.at(PositionItem::TaxPointValue), QStringLiteral("1.00"));
    QCOMPARE(row.at(PositionItem::Total), QStringLiteral("80.00"));
    row = lookupPositionPrice("D", nullptr, "Talt", "20230101", "2", "300", "", "5", "", "", "",
                              "");
    // Points passed with the row do use the value set: 2 x 5 x 0.900 = 9.00.
    QCOMPARE(row.at(PositionItem::TaxPointsAl), QStringLiteral("5.00"));
    QCOMPARE(row.at(PositionItem::Total), QStringLiteral("9.00"));

    // Nothing anywhere: the position cannot be priced.
    QVERIFY(
        lookupPositionPrice("D", nullptr, "Talt", "20230101", "1", "300", "", "", "", "", "", "")
            .isEmpty());
    // Zero points and a zero price count as no amount, exactly like empty ones.
    QVERIFY(lookupPositionPrice("D", nullptr, "Talt", "20230101", "1", "300", "", "0", "", "0.00",
                                "", "")
                .isEmpty());
    QVERIFY(
        lookupPositionPrice("D", nullptr, "Talt", "20230101", "1", "nope", "", "", "", "", "", "")
            .isEmpty());
    // A number the list does not hold (a day-clinic flat rate) is not priced from the row's own
    // price as another service: the row keeps its amount and rate.
    QVERIFY(lookupPositionPrice("D", nullptr, "Talt", "20230101", "1", "Ganztags (+)", "", "", "",
                                "95.00", "", "")
                .isEmpty());
    // None of the refusals above raises a notice to the user; the caller learns of them from the
    // empty row.
    QVERIFY(m_fixture->notices.isEmpty());
}

void TstPositionPrice::ownTariffTypeAndTaxPointValueFromSettings()
{
    // The file is written again further down and the next lookup must follow it, so the type may
    // not be remembered from an earlier call.
    QVERIFY(m_fixture->writeFile("vesk.ini", "[Eigene Tarife]\r\nTariftyp = 590\r\n"));
    billingValues[int(BillingValue::OwnTariffTaxPoint)] = QStringLiteral("0.000");
    PositionRow row
        = lookupPositionPrice("D", nullptr, "Talt", "20230101", "1", "200", "", "", "", "", "", "");
    QCOMPARE(row.at(PositionItem::TariffType), QStringLiteral("590"));
    // A zero tax-point value would price every position at nothing: 1.00 instead.
    QCOMPARE(row.at(PositionItem::TaxPointValue), QStringLiteral("1.00"));
    QCOMPARE(row.at(PositionItem::Total), QStringLiteral("10.00"));

    // A value of blanks only counts as not set and gives the default type 999.
    QVERIFY(m_fixture->writeFile("vesk.ini", "[Eigene Tarife]\r\nTariftyp =  \r\n"));
    row = lookupPositionPrice("D", nullptr, "Talt", "20230101", "1", "200", "", "", "", "", "", "");
    QCOMPARE(row.at(PositionItem::TariffType), QStringLiteral("999"));

    // Practice database not reachable: empty row, and connectDatabase tells the user.
    connectionSettings.databaseFile.clear();
    QVERIFY(
        lookupPositionPrice("D", nullptr, "Talt", "20230101", "1", "200", "", "", "", "", "", "")
            .isEmpty());
    // Exactly one notice: the failed lookup must not report the same problem twice.
    QCOMPARE(m_fixture->notices.size(), 1);
    QCOMPARE(m_fixture->notices.first().text,
             QStringLiteral(" Datenbankverbindung nicht hergestellt! "));
}

void TstPositionPrice::missingDatabasesGiveEmptyRows()
{
    // The two parts are joined without a separator, so path() has to end with one; the check on
    // remove() would fail otherwise.
    QVERIFY(QFile::remove(m_fixture->path() + tariffs));
    // The same number serves all four lists, because without the file no lookup gets as far as
    // searching for it.
    for (const char *list : {"Medi", "MiGe", "Lab", "Phy"})
        QVERIFY2(
            lookupPositionPrice("D", nullptr, list, "20230101", "1", "7301", "", "", "", "", "", "")
                .isEmpty(),
            list);
    // The lookup must not leave an empty database file behind.
    QVERIFY(!QFile::exists(m_fixture->path() + tariffs));
}

// The laboratory and physiotherapy lists price a day only when the practice's list covers it:
// a day before it, between two periods or after its end gives no row, and the message names the
// days without a value (the default of 1.00 would bill another amount).
void TstPositionPrice::dayWithoutTaxPointValueIsNotPriced_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("named"); // "" = priced
    // The message names the uncovered days, not the periods: one ends on 31.12.2022 and the next
    // starts on 01.01.2024, which leaves 01.01.2023 to 31.12.2023.
    QTest::newRow("Lab between two periods") << "Lab" << "1363.00" << "20230601" << "vom 01.01.2023 bis 31.12.2023";
    QTest::newRow("Lab covered") << "Lab" << "1363.00" << "20240601" << "";
    // The only period starts on 01.01.2020, so the days without a value have no beginning and are
    // named by their last day.
    QTest::newRow("Phy before the list") << "Phy" << "7301" << "20190601" << "bis 31.12.2019";
    // The period ends on 31.12.2022 and none follows, so only the first day without a value is
    // named.
    QTest::newRow("Phy after the closed end") << "Phy" << "7301" << "20230601" << "ab 01.01.2023";
    QTest::newRow("Phy covered") << "Phy" << "7301" << "20210601" << "";
}

void TstPositionPrice::dayWithoutTaxPointValueIsNotPriced()
{
    QFETCH(QString, list);
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(QString, named);
    const QStringList columns = {"wert", "datum_von", "datum_bis", "nr"};
    {
        // The values inserted by init() cover every day and have to go first, or there would be no
        // gap to test. The block ends the life of this database object before the file is used
        // again below.
        PSQLiteDatabase db(QDir(m_fixture->path()).filePath(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        db.exec(QStringLiteral("DELETE FROM tpw_labor_vesk;"));
        db.exec(QStringLiteral("DELETE FROM tpw_physiotherapie_vesk;"));
        QCOMPARE(db.lastError(), QString());
    }
    QVERIFY(m_fixture->insertPractice("tpw_labor_vesk", columns,
                                      {{"0.90", "00000000", "20221231", "1"}, {"0.80", "20240101", "99999999", "2"}}));
    QVERIFY(m_fixture->insertPractice("tpw_physiotherapie_vesk", columns, {{"1.05", "20200101", "20221231", "1"}}));
    QString message;
    const PositionRow row = lookupPositionPrice("D", &message, list, date, "1", number, "", "", "", "", "", "");
    // A covered day needs only a full row with a total; the checks on the message below are for
    // refused days.
    if (named.isEmpty()) {
        QCOMPARE(row.size(), 34);
        QVERIFY(!row.at(PositionItem::Total).isEmpty());
        return;
    }
    QVERIFY2(row.isEmpty(), qPrintable(row.join(QLatin1Char('|'))));
    QVERIFY2(message.contains(named), qPrintable(message));
}

void TstPositionPrice::metatariffCellsFromRow()
{
    PositionRow row;
    // Each item carries its own index, so the expected list shows both which items are taken and
    // in what order: item 22 comes fourth, item 18 ninth.
    for (int i = 0; i < 34; ++i)
        row.append(QStringLiteral("i%1").arg(i));
    QCOMPARE(metatariffCells(row),
             QStringList({"i4", "i5", "i6", "i22", "i7", "i8", "i9", "i10", "i18", "i12", "i13"}));
    // Index 22 is the highest one read, so 23 items are enough. With 22 the result is empty rather
    // than a list with a cell missing.
    QCOMPARE(metatariffCells(row.mid(0, 23)).size(), 11);
    QVERIFY(metatariffCells(row.mid(0, 22)).isEmpty());
    QVERIFY(metatariffCells(PositionRow()).isEmpty());
}

void TstPositionPrice::priceNormalisation_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("expected");
    QTest::newRow("comma") << "3,5"
                           << "3.50";
    QTest::newRow("whole") << "12"
                           << "12.00";
    QTest::newRow("one decimal") << "2.3"
                                 << "2.30";
    QTest::newRow("two decimals") << "42.80"
                                  << "42.80";
    // Rounding would give 3.34. The digits after the second decimal are dropped, as for the
    // medicament stored at 3.333.
    QTest::newRow("cut without rounding") << "3.339"
                                          << "3.33";
    QTest::newRow("empty") << ""
                           << "0.00";
    // A separator without digits counts as zero, the same as empty text.
    QTest::newRow("point only") << "."
                                << "0.00";
}

void TstPositionPrice::priceNormalisation()
{
    QFETCH(QString, price);
    QFETCH(QString, expected);
    QCOMPARE(normalizePrice(price), expected);
}

void TstPositionPrice::serviceDates()
{
    QCOMPARE(dateToStored("05.03.2024"), QStringLiteral("20240305"));
    QCOMPARE(dateToStored("20240305"), QStringLiteral("20240305"));
    // Only the full form with two-digit day and month is converted. Other text comes back as it
    // was, including a full date with one character too many.
    QCOMPARE(dateToStored("5.3.2024"), QStringLiteral("5.3.2024"));
    QCOMPARE(dateToStored("05.03.2024."), QStringLiteral("05.03.2024."));
    QCOMPARE(dateToDisplay("20240305"), QStringLiteral("05.03.2024"));
    QCOMPARE(dateToDisplay(""), QString());
}

void TstPositionPrice::totalWithVatRoundsTheVatHalfUp()
{
    // The VAT of the decimal amount, half up to the Rappen, as every output bills a position
    // without a stored total: 4.60 at 2.5 % carries 0.115, 33.13 at 7.7 % 2.551.
    QCOMPARE(totalWithVat(4.60, QStringLiteral("2.5")), QStringLiteral("4.72"));
    // The base is a computed product and the rate has a comma; both must give the same total as
    // the plain form above.
    QCOMPARE(totalWithVat(2 * 2.30, QStringLiteral("2,5")), QStringLiteral("4.72"));
    QCOMPARE(totalWithVat(33.13, QStringLiteral("7.7")), QStringLiteral("35.68"));
    // 1.005 has no exact binary form and is stored slightly below it, so simple rounding of the
    // double would give 1.00. The zero rate shows that the base itself is rounded as a decimal
    // amount.
    QCOMPARE(totalWithVat(1.005, QStringLiteral("0")), QStringLiteral("1.01"));
    // Negative amounts mirror positive ones: 8.1 % of 46.25 is 3.74625, rounded to 3.75, so the
    // credit is 50.00.
    QCOMPARE(totalWithVat(-46.25, QStringLiteral("8.1")), QStringLiteral("-50.00"));
}

VESK_TEST(TstPositionPrice)
#include "tst_positionprice.moc"
