// The one pricing function of service positions and its lookups per catalogue.
#include "positionprice.h"

#include "basetext.h"
#include "billingsettings.h"
#include "cataloguereading.h"
#include "medicamentmonths.h"
#include "numbers.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "tarmedlookup.h"
#include "taxpoints.h"

namespace {

// A service dated after the end of the loaded catalogue is priced with its last version.
QString clampedQueryDate(PSQLiteDatabase &db, const QString &maxSql, const QString &date)
{
    // Dates are compared as numbers: with a catalogue ending 20231231, a service of 20240315 is
    // looked up as 20231231. An empty table gives an empty date for any dated service, and an
    // empty service date stays empty; callers have to expect both.
    const QString newest = db.firstRow(maxSql).value(0);
    if (newest.toLongLong() < date.toLongLong())
        return newest;
    return date;
}

// The row items every lookup of this file fills alike.
PositionRow baseRow(const QString &date, const QString &quantity, const QString &number,
                    const QString &list)
{
    PositionRow row = emptyPositionRow();
    // Takes the date in stored form and puts it into the row in display form, so callers pass the
    // result of dateToStored.
    row[PositionItem::Date] = dateToDisplay(date);
    row[PositionItem::Quantity] = quantity;
    row[PositionItem::Number] = number;
    row[PositionItem::List] = list;
    row[PositionItem::FactorAl] = QStringLiteral("1.00");
    row[PositionItem::FactorTl] = QStringLiteral("1.00");
    return row;
}

// Selection by code, language and validity as MiGeL, PHYSIO and LABOR share it: the language
// condition is left out for an empty language, the validity for an empty date; a list without a
// row in the language gives its German one (serviceTextLanguages).
QStringList catalogueRow(PSQLiteDatabase &db, const QString &select, const QString &number,
                         const QString &language, const QString &date)
{
    // The languages are tried in order and the first row found wins. For "F" that is the French
    // row, then the German one.
    for (const QString &l : serviceTextLanguages(language)) {
        QString sql = select + QStringLiteral(" WHERE CODE = ?");
        // Values are appended in the order of the placeholders, so a new condition has to add its
        // text and its value at the same place.
        QVariantList params{number};
        if (!l.isEmpty()) {
            // An empty language comes as a single empty entry, which drops this condition and
            // accepts a row in whatever language is found first.
            sql += QStringLiteral(" AND LANGUAGE = ?");
            params.append(l);
        }
        if (!date.isEmpty()) {
            // One date stands for both bounds, and both are inclusive.
            sql += QStringLiteral(" AND VALID_FROM <= ? AND VALID_TO >= ?");
            params << date << date;
        }
        const QStringList found = db.firstRow(sql + QLatin1Char(';'), params);
        if (!found.isEmpty())
            return found;
    }
    // An empty list means no match. The callers read it through value(), which turns the absent
    // cells into empty text.
    return QStringList();
}

// Laboratory and physiotherapy: one design, two tables.
PositionRow lookupPointsPosition(const QString &table, const QString &listCode,
                                 const QString &taxPointList, BillingValue vat,
                                 const QString &language, const QString &date,
                                 const QString &quantity, const QString &number, QString *message,
                                 const QString &ownTaxPointValue)
{
    const QString serviceDate = dateToStored(date);
    CatalogueReading reading;
    PSQLiteDatabase *catalogue = reading.database();
    // An empty row tells the caller that nothing was priced; message is not set on this path.
    if (!catalogue)
        return PositionRow();
    PSQLiteDatabase &db = *catalogue;
    // The clamped date is used for the catalogue row alone. Tax-point value and VAT rate below go
    // by the real service date, so a service of 2024 can take its points from the 2023 list and
    // still gets the 2024 rate.
    const QString queryDate = clampedQueryDate(
        db, QStringLiteral("SELECT MAX(VALID_TO) FROM ") + table + QLatin1Char(';'), serviceDate);
    const QStringList found = catalogueRow(db, QStringLiteral("SELECT NAME,TP FROM ") + table,
                                           number, language, queryDate);

    // A code without a catalogue row is not refused here: its points become "0.00" and its text
    // stays empty.
    QString points = found.value(1);
    if (isEmptyOrZero(points))
        points = QStringLiteral("0.00");
    QString error;
    const QString value = taxPointValue(serviceDate, taxPointList, &error, ownTaxPointValue);
    // A null string is the refusal, as distinct from an empty one, and the reason in error is
    // passed on.
    if (value.isNull()) {
        if (message)
            *message = error;
        return PositionRow();
    }
    const KnownBillingValue rate = vatRateAt(vat, serviceDate);
    // Without a known rate no row is given, so no total is worked out with a guessed VAT.
    if (!rate.known()) {
        if (message)
            *message = rate.refusal;
        return PositionRow();
    }

    PositionRow row = baseRow(serviceDate, quantity, number, listCode);
    // simplified() also folds line breaks and runs of blanks inside the name into single blanks.
    row[PositionItem::Text] = found.value(0).simplified();
    row[PositionItem::TaxPointsAl] = points;
    row[PositionItem::TaxPointValue] = value;
    // Quantity 2, 50 points and a value of 0.90 give 90.00 before VAT; totalWithVat then puts the
    // rate on top.
    row[PositionItem::Total]
        = totalWithVat(amountOf(quantity) * amountOf(points) * amountOf(value), rate.value);
    row[PositionItem::Vat] = rate.value;
    return row;
}

} // namespace

QStringList serviceTextLanguages(const QString &language)
{
    // " f" gives F and D, "d" gives D alone. An empty language gives one empty entry and not an
    // empty list, since catalogueRow would otherwise run no query at all.
    const QString l = language.trimmed().toUpper();
    if (l.isEmpty() || l == QLatin1String("D"))
        return {l};
    return {l, QStringLiteral("D")};
}

PositionRow lookupPositionPrice(const QString &language, QString *message, const QString &list,
                                const QString &date, const QString &quantity, const QString &number,
                                const QString &reference, const QString &tpAl, const QString &tpTl,
                                const QString &price, const QString &taxPointValue,
                                const QString &law, bool reduced, const QString &ownTaxPointValue)
{
    // The list codes are compared exactly, including case. The lookups take different subsets of
    // the arguments: language, for instance, has no effect for "Medi" and "Talt".
    if (list == QLatin1String("TarM"))
        return lookupTarmedPosition(language, message, date, quantity, number, reference, law, tpAl,
                                    tpTl, reduced, ownTaxPointValue);
    if (list == QLatin1String("Medi"))
        return lookupMedicamentPosition(language, message, date, quantity, number);
    if (list == QLatin1String("MiGe"))
        return lookupMigelPosition(language, message, date, quantity, number);
    if (list == QLatin1String("Lab"))
        return lookupLaborPosition(language, message, date, quantity, number, ownTaxPointValue);
    if (list == QLatin1String("Phy"))
        return lookupPhysioPosition(language, message, date, quantity, number, ownTaxPointValue);
    // The lookup uses tpAl and price as fallback amounts; it takes reference and taxPointValue as
    // unnamed parameters and ignores them.
    if (list == QLatin1String("Talt"))
        return lookupOwnTariffPosition(language, message, date, quantity, number, reference, tpAl,
                                       price, taxPointValue);
    // An unknown list code gives an empty row and leaves message untouched.
    return PositionRow();
}

PositionRow lookupMedicamentPosition(const QString &, QString *message, const QString &date,
                                     const QString &quantity, const QString &number)
{
    // A GTIN carries the Swissmedic number with package code in the 8 digits after "7680".
    QString code = number;
    // 7680 12345678 9 becomes 12345678. A length of 12 is a code without its check digit and gives
    // the same 8 characters.
    if (code.startsWith(QLatin1String("7680")) && code.size() >= 12)
        code = code.mid(4, 8);

    const QString serviceDate = dateToStored(date);
    CatalogueReading reading;
    PSQLiteDatabase *catalogue = reading.database();
    if (!catalogue)
        return PositionRow();
    PSQLiteDatabase &db = *catalogue;
    // The official lists after their newest month with that month's prices: the practice's own
    // medicaments (often valid for ever) say nothing of the lists' newest month.
    QString queryDate = clampedQueryDate(
        db, newestOfficialMedicamentMonthSql(),
        serviceDate);
    // The SQL below has both validity conditions in each attempt, so a date is needed even when
    // the service has none or the table is empty. With this one, only rows whose DAT_BIS reaches
    // at least that far match.
    if (queryDate.isEmpty())
        queryDate = QStringLiteral("99991230");
    // Clamped to the end of the whole table, own medicaments included. If the official lists end
    // 20240131 and an own entry runs to 20991231, a service of 20240315 searches the official
    // lists at 20240131 and the own entries at 20240315.
    QString ownDate = clampedQueryDate(
        db, QStringLiteral("SELECT MAX(DAT_BIS) FROM MEDIKAMENTE;"), serviceDate);
    if (ownDate.isEmpty())
        ownDate = QStringLiteral("99991230");

    // The length alone decides which column is asked first: 3 to 7 characters are looked up as
    // PHARMACODE, any other length as SM_NR.
    const bool isPharmacode = code.size() >= 3 && code.size() <= 7;
    const QString byCode = isPharmacode ? QStringLiteral("PHARMACODE") : QStringLiteral("SM_NR");
    // Official medicaments first; the practice's own ("Eigene") only when none matches.
    const struct
    {
        QString column;
        // False lifts the group condition rather than reversing it, so official rows can match
        // there too, but at ownDate. A row with a NULL GRUPPE fails the != test in SQL and is
        // found only by these attempts.
        bool officialOnly;
    } attempts[] = {{byCode, true},
                    {byCode, false},
                    {QStringLiteral("PHARMACODE"), true},
                    {QStringLiteral("PHARMACODE"), false}};
    QStringList found;
    // The column goes before the group: an own medicament found by SM_NR wins over an official one
    // that PHARMACODE would find. For codes of 3 to 7 characters both columns are the same, and
    // the last two attempts repeat the first two.
    for (const auto &attempt : attempts) {
        const QString sql
            = QStringLiteral("SELECT BEZ_D,PREIS FROM MEDIKAMENTE WHERE ") + attempt.column
              + QStringLiteral(" = ?")
              + (attempt.officialOnly ? QStringLiteral(" AND GRUPPE != 'Eigene'") : QString())
              + QStringLiteral(" AND DAT_VON <= ? AND DAT_BIS >= ?;");
        // Hides the date parameter inside the loop. The date has to match the attempt, because the
        // two clamped dates can differ.
        const QString date = attempt.officialOnly ? queryDate : ownDate;
        found = db.firstRow(sql, {code, date, date});
        if (!found.isEmpty())
            break;
    }
    // A medicament the catalogue does not (or no longer) know is not priced: the row keeps
    // what it holds, as an unknown TARMED number does.
    if (found.isEmpty()) {
        // Names the number as it was passed in, not the 8 characters cut from it, so the user
        // recognises the entry.
        if (message)
            *message = QStringLiteral("Das Medikament %1 gibt es im Katalog nicht.")
                           .arg(number.trimmed());
        return PositionRow();
    }

    QString price = found.value(1).trimmed();
    if (isEmptyOrZero(price))
        price = QStringLiteral("0.00");
    // The rate goes by the real service date, not by the clamped date that chose the price.
    const KnownBillingValue rate = vatRateAt(BillingValue::VatMedicaments, serviceDate);
    if (!rate.known()) {
        if (message)
            *message = rate.refusal;
        return PositionRow();
    }
    const QString vat = rate.value;

    // The row takes the shortened code, so a GTIN starting with 7680 comes back as its 8-digit
    // number.
    PositionRow row = baseRow(serviceDate, quantity, code, QStringLiteral("Medi"));
    row[PositionItem::Text] = found.value(0).simplified();
    row[PositionItem::Price] = normalizePrice(price);
    // The price is already in francs; the value of 1.00 is for the row alone and does not enter
    // the total.
    row[PositionItem::TaxPointValue] = QStringLiteral("1.00");
    row[PositionItem::Total] = totalWithVat(amountOf(price) * amountOf(quantity), vat);
    row[PositionItem::Vat] = vat;
    // Goes by the length after shortening: a 13-digit GTIN with 7680 has become 8 characters and
    // gets 403, while 402 is left for 13-character codes with another beginning. A pharmacode gets
    // 400.
    row[PositionItem::TariffType] = code.size() == 8    ? QStringLiteral("403")
                                    : code.size() == 13 ? QStringLiteral("402")
                                                        : QStringLiteral("400");
    return row;
}

PositionRow lookupMigelPosition(const QString &language, QString *message, const QString &date,
                                const QString &quantity, const QString &number)
{
    const QString serviceDate = dateToStored(date);
    CatalogueReading reading;
    PSQLiteDatabase *catalogue = reading.database();
    if (!catalogue)
        return PositionRow();
    PSQLiteDatabase &db = *catalogue;
    const QString queryDate
        = clampedQueryDate(db, QStringLiteral("SELECT MAX(VALID_TO) FROM MIGEL;"), serviceDate);
    // A number without a row is not refused here, unlike a medicament: it gives an empty name and
    // a price of "0.00".
    const QStringList found = catalogueRow(
        db, QStringLiteral("SELECT NAME,TP,QUANTITY,UNIT FROM MIGEL"), number, language, queryDate);

    const QString name = found.value(0);
    const QString amount = found.value(2);
    const QString unit = found.value(3);
    // The pack size goes behind the name: "Verband" with quantity 10 and unit "Stk" gives
    // "Verband: 10 Stk", and the colon is left out when both are empty.
    QString text = name;
    if (!amount.isEmpty() && !unit.isEmpty())
        text = name + QStringLiteral(": ") + amount + QLatin1Char(' ') + unit;
    else if (!amount.isEmpty())
        text = name + QStringLiteral(": ") + amount;
    else if (!unit.isEmpty())
        text = name + QStringLiteral(": ") + unit;

    QString price = found.value(1).trimmed();
    if (isEmptyOrZero(price))
        price = QStringLiteral("0.00");
    // As with medicaments, the service date picks the rate even when the list row came from the
    // last version.
    const KnownBillingValue rate = vatRateAt(BillingValue::VatMigel, serviceDate);
    if (!rate.known()) {
        if (message)
            *message = rate.refusal;
        return PositionRow();
    }
    const QString vat = rate.value;

    PositionRow row = baseRow(serviceDate, quantity, number, QStringLiteral("MiGe"));
    row[PositionItem::Text] = text;
    row[PositionItem::Price] = normalizePrice(price);
    row[PositionItem::TaxPointValue] = QStringLiteral("1.00");
    row[PositionItem::Total] = totalWithVat(amountOf(price) * amountOf(quantity), vat);
    row[PositionItem::Vat] = vat;
    row[PositionItem::TariffType] = QStringLiteral("452");
    return row;
}

PositionRow lookupLaborPosition(const QString &language, QString *message, const QString &date,
                                const QString &quantity, const QString &number,
                                const QString &ownTaxPointValue)
{
    PositionRow row = lookupPointsPosition(QStringLiteral("LABOR"), QStringLiteral("Lab"),
                                           QStringLiteral("Labor"), BillingValue::VatLaboratory,
                                           language, date, quantity, number, message, ownTaxPointValue);
    // An empty row is a refusal and has no items, so writing the tariff type into it would be out
    // of range.
    if (!row.isEmpty()) {
        const QString code = number.trimmed();
        // The first character decides: 8 or 9 gives 316, anything else 317. The number is trimmed
        // for this test alone; the catalogue was asked for it as given.
        const bool presence
            = code.startsWith(QLatin1Char('9')) || code.startsWith(QLatin1Char('8'));
        row[PositionItem::TariffType] = presence ? QStringLiteral("316") : QStringLiteral("317");
    }
    return row;
}

PositionRow lookupPhysioPosition(const QString &language, QString *message, const QString &date,
                                 const QString &quantity, const QString &number,
                                 const QString &ownTaxPointValue)
{
    PositionRow row = lookupPointsPosition(
        QStringLiteral("PHYSIO"), QStringLiteral("Phy"), QStringLiteral("Physiotherapie"),
        BillingValue::VatPhysio, language, date, quantity, number, message, ownTaxPointValue);
    // As for the laboratory, a refused lookup stays empty so that the caller can tell it from a
    // priced row.
    if (!row.isEmpty())
        row[PositionItem::TariffType] = QStringLiteral("311");
    return row;
}

QString ownTariffTotal(double quantity, double unit, double taxPointValue, const QString &vatRate)
{
    // One formula serves both kinds of tariff: 2 x 30.00 francs uses a tax-point value of 1.00 and
    // gives 60.00 before VAT, 2 x 30 points at 0.90 gives 54.00.
    return totalWithVat(quantity * unit * taxPointValue, vatRate);
}

PositionRow lookupOwnTariffPosition(const QString &, QString *message, const QString &date,
                                    const QString &quantity, const QString &number, const QString &,
                                    const QString &tpAl, const QString &price, const QString &)
{
    // Stays in force when the ini file cannot be loaded or its entry is empty or blank.
    QString tariffType = QStringLiteral("999");
    {
        PIniFile ini(veskIniPath());
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("Eigene Tarife"));
            const QString value = ini.readEntry(QStringLiteral("Tariftyp")).trimmed();
            if (!value.isEmpty())
                tariffType = value;
        }
    }

    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return PositionRow();
    // Compares trimmed numbers on both sides, as OwnTariffs::find does. There is no validity
    // condition, so the date affects only the VAT rate and the date shown in the row.
    const QStringList found
        = db.firstRow(QStringLiteral("SELECT text,tp,sfr FROM tarife_vesk WHERE trim(nr) = ?;"),
                      {number.trimmed()});
    db.close();
    // A number the list does not hold (a day-clinic flat rate, a tariff deleted since) has no
    // price here: the row keeps its own amount and VAT rate and is never priced as another
    // service with today's rate.
    if (found.isEmpty())
        return PositionRow();

    QString points = found.value(1);
    QString francs = found.value(2);
    // A tariff without amounts keeps what the row already holds.
    if (francs.trimmed().isEmpty() && points.trimmed().isEmpty()) {
        // Happens only when both amounts are empty, not when they are zero. OwnTariffs::priceText
        // keeps the difference: an empty field stays empty, while a typed 0 is stored as "0.00"
        // and takes nothing from the row.
        francs = price;
        points = tpAl;
    }
    // Francs win when both amounts are given: with 12.50 francs and 10 points the points are
    // ignored.
    const bool inFrancs = !isEmptyOrZero(francs);
    const QString unit = (inFrancs ? francs : points).trimmed();
    // Neither francs nor points hold an amount, so there is nothing to price and the caller gets
    // no row.
    if (!inFrancs && isEmptyOrZero(unit))
        return PositionRow();

    const QString serviceDate = dateToStored(date);
    // A price in francs needs no tax-point value; tax points need the practice's own one, and
    // none stands in for it while rwerte could not be read.
    const KnownBillingValue own = inFrancs ? KnownBillingValue{QStringLiteral("1.00"), QString()}
                                           : billingValue(BillingValue::OwnTariffTaxPoint);
    const KnownBillingValue rate = vatRateAt(BillingValue::VatServices, serviceDate);
    // The tax-point value is checked before the rate, so its refusal is the one reported when both
    // are unknown.
    for (const KnownBillingValue &needed : {own, rate}) {
        if (!needed.known()) {
            if (message)
                *message = needed.refusal;
            return PositionRow();
        }
    }
    QString value = own.value;
    // A value that could be read but is empty or zero counts as 1.00; otherwise the points would
    // be multiplied to a total of zero.
    if (isEmptyOrZero(value))
        value = QStringLiteral("1.00");
    PositionRow row = baseRow(serviceDate, quantity, number, QStringLiteral("Talt"));
    row[PositionItem::Text] = found.value(0);
    // Only the item of the kind used is filled; the other keeps what emptyPositionRow gave it,
    // which shows whether the tariff was priced in francs or points.
    row[inFrancs ? PositionItem::Price : PositionItem::TaxPointsAl] = normalizePrice(unit);
    row[PositionItem::TaxPointValue] = value;
    const QString vat = rate.value;
    // Works with the value after the fallback to 1.00, so the total agrees with the tax-point
    // value shown in the row.
    row[PositionItem::Total]
        = ownTariffTotal(amountOf(quantity), amountOf(unit), amountOf(value), vat);
    row[PositionItem::Vat] = vat;
    row[PositionItem::TariffType] = tariffType;
    return row;
}
