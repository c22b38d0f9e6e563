// Pricing of one TARMED position from the TARMED database of the law.
#include "tarmedlookup.h"

#include "basetext.h"
#include "billingsettings.h"
#include "cataloguereading.h"
#include "numbers.h"
#include "positionprice.h"
#include "psqlitedatabase.h"
#include "taxpoints.h"


namespace {

// The validity periods (from, to) of a position, newest first.
QList<QStringList> periodsOf(PSQLiteDatabase &db, const QString &number)
{
    db.exec(QStringLiteral("SELECT DISTINCT GUELTIG_VON,GUELTIG_BIS FROM LEISTUNG WHERE LNR = ? "
                           "ORDER BY GUELTIG_VON DESC;"),
            {number});
    return db.rows();
}

// The last day of the first period of the position that overlaps one of the reference's, the
// earlier of the two ends; "" when none overlaps. Dates compare as yyyyMMdd texts.
QString commonDate(PSQLiteDatabase &db, const QString &number, const QString &reference)
{
    const QList<QStringList> own = periodsOf(db, number);
    const QList<QStringList> ref = periodsOf(db, reference);
    for (const QStringList &p : own) {
        for (const QStringList &r : ref) {
            const QString pFrom = p.value(0), pTo = p.value(1);
            const QString rFrom = r.value(0), rTo = r.value(1);
            if (pTo >= rFrom && rTo >= pFrom)
                return qMin(pTo, rTo);
        }
    }
    return QString();
}

// Stored points and factors: SQLite keeps FLOAT columns as numbers, so "0.00" reads back as
// "0"; what counts is the value.
bool isStoredZero(const QString &text)
{
    return !text.trimmed().isEmpty() && amountOf(text) == 0.0;
}

// A factor of 1 by its value: a FLOAT column keeps "1.0", the database class reads "1", an
// export writes "1.00".
bool isOne(const QString &storedFactor)
{
    return !storedFactor.trimmed().isEmpty() && amountOf(storedFactor) == 1.0;
}

QString zeroAsText(const QString &text)
{
    const QString t = text.trimmed();
    return isEmptyOrZero(t) ? QStringLiteral("0.00") : t;
}

// The reduced AL factor of the position at the date, or "" when it has none.
QString reducedFactor(PSQLiteDatabase &db, const QString &number, const QString &date,
                      bool excludeChapters)
{
    const QString sql = QStringLiteral("SELECT F_AL_R FROM LEISTUNG WHERE LNR = ?")
                        + (excludeChapters ? QStringLiteral(" AND LEISTUNG_TYP != 'M'") : QString())
                        + QStringLiteral(" AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;");
    return db.firstRow(sql, {number, date, date}).value(0).trimmed();
}

QString displayDate(const QString &date)
{
    return date.size() == 8 ? dateToDisplay(date) : date;
}

} // namespace

PositionRow lookupTarmedPosition(const QString &language, QString *message, const QString &date,
                                 const QString &quantity, const QString &number,
                                 const QString &reference, const QString &law, const QString &tpAl,
                                 const QString &tpTl, bool reduced, const QString &ownTaxPointValue)
{
    // The law is the service's own case's: without it no tax-point value is known.
    if (law.trimmed().isEmpty())
        return PositionRow();
    // Whether the reduced factor applies is the practice's setting: unknown, nothing is priced.
    if (pricingSwitchesUnread) {
        if (message)
            *message = pricingSwitchesRefusal();
        return PositionRow();
    }
    QString serviceDate = dateToStored(date);
    // A date that does not exist (31.02., 32.1.) prices nothing: no version and no tax-point
    // value is valid at it.
    if (!serviceDate.isEmpty() && !isStoredDate(serviceDate))
        return PositionRow();

    CatalogueReading reading;
    PSQLiteDatabase *catalogue = reading.database(tarmedCatalogueFile(law));
    if (!catalogue)
        return PositionRow();
    PSQLiteDatabase &db = *catalogue;

    if (serviceDate.isEmpty()) {
        if (reference.trimmed().isEmpty()) {
            serviceDate = db.firstRow(QStringLiteral(
                                          "SELECT MAX(GUELTIG_VON) FROM LEISTUNG WHERE LNR = ?;"),
                                      {number})
                              .value(0);
        } else {
            serviceDate = commonDate(db, number, reference);
            if (serviceDate.isEmpty() && message)
                *message
                    = QStringLiteral("Die Ziffer ") + number
                      + QStringLiteral(" und die Bezugsziffer ") + reference
                      + QStringLiteral(" konnten nicht zu einem selben Zeitraum gefunden werden.");
        }
        if (serviceDate.isEmpty())
            return PositionRow();
    }

    const QStringList position = db.firstRow(
        QStringLiteral(
            "SELECT LEISTUNG_TYP,SEITE,SEX,TP_AL,TP_TL,F_AL,F_TL,"
            "CAST(F_AL AS TEXT),CAST(F_TL AS TEXT) FROM LEISTUNG "
            "WHERE LNR = ? AND LEISTUNG_TYP != 'M' AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
        {number, serviceDate, serviceDate});
    const QString type = position.value(0).trimmed();
    if (position.isEmpty() || type.isEmpty() || type == QLatin1String("M"))
        return PositionRow();
    QString pointsAl = position.value(3);
    QString pointsTl = position.value(4);
    QString factorAl = position.value(5);
    const QString factorTl = position.value(6);
    // The factors as the file stores them, for the test of the reference factors.
    const QString storedTl = position.value(8);

    // Positions without fixed points take the points typed into the row.
    if (isStoredZero(pointsAl) && isStoredZero(pointsTl)) {
        if (amountOf(tpAl) > 0)
            pointsAl = tpAl;
        if (amountOf(tpTl) > 0)
            pointsTl = tpTl;
    }

    // The text in the case's language, the German one where the catalogue has none in it.
    QString text;
    for (const QString &textLanguage : serviceTextLanguages(language.isEmpty() ? QStringLiteral("D") : language)) {
        text = db.firstRow(QStringLiteral("SELECT BEZ_255 FROM LEISTUNG_TEXT WHERE LNR = ? AND SPRACHE = ? "
                                          "AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
                           {number, textLanguage, serviceDate, serviceDate})
                   .value(0)
                   .trimmed();
        if (!text.isEmpty())
            break;
    }

    QString value;
    if (isTarmedTaxPointLaw(law)) {
        QString error;
        value = taxPointValue(serviceDate, law, &error, ownTaxPointValue);
        if (value.isNull()) {
            if (message)
                *message = error;
            return PositionRow();
        }
    } else {
        value = QStringLiteral("1");
    }
    value = QString::number(amountOf(value), 'g', 6);

    reduced = reduced && serviceDate.toLongLong() >= 20180101;
    // Whether a supplement is priced by its reference's factors is a property of the catalogue:
    // it is decided on the catalogue's factors, before any reduction. A reduced factor of 0.93 on
    // a supplement whose catalogue factor is 1 does not make it need a reference.
    const bool relative = (type == QLatin1String("Z") || type == QLatin1String("B"))
                          && !(isOne(position.value(7)) && isOne(storedTl));
    // The reduction applies once: through the position's own reduced factor, or, for a
    // supplement without one, through its reference's. An empty reduced factor would price the
    // AL part at nothing; the normal one stays then.
    bool reducedOwn = false;
    if (reduced) {
        const QString r = reducedFactor(db, number, serviceDate, true);
        if (!r.isEmpty()) {
            factorAl = r;
            reducedOwn = true;
        }
    }

    QString referenceAl = QStringLiteral("1");
    QString referenceTl = QStringLiteral("1");
    if (relative) {
        // A supplement priced by its reference's factors is not priced without it: never at
        // nothing.
        if (reference.trimmed().isEmpty()) {
            if (message)
                *message = QStringLiteral("Die Zuschlagsposition ") + number
                           + QStringLiteral(" braucht eine Bezugsziffer; sie wurde nicht berechnet.");
            return PositionRow();
        }
        const QStringList ref
            = db.firstRow(QStringLiteral("SELECT TP_AL,TP_TL,F_AL,F_TL FROM LEISTUNG WHERE LNR = ? "
                                         "AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
                          {reference, serviceDate, serviceDate});
        if (!ref.isEmpty()) {
            referenceAl = ref.value(2);
            referenceTl = ref.value(3);
            if (reduced && !reducedOwn) {
                const QString r = reducedFactor(db, reference, serviceDate, false);
                if (!r.isEmpty())
                    referenceAl = r;
            }
        } else {
            if (message)
                *message = QStringLiteral("Die Bezugsziffer ") + reference
                           + QStringLiteral(" konnte nicht zum Datum vom ")
                           + displayDate(serviceDate)
                           + QStringLiteral(" gefunden werden; die Position ") + number
                           + QStringLiteral(" wurde nicht berechnet.");
            return PositionRow();
        }
    }

    pointsAl = zeroAsText(pointsAl);
    pointsTl = zeroAsText(pointsTl);
    referenceAl = zeroAsText(referenceAl);
    referenceTl = zeroAsText(referenceTl);
    const double count = amountOf(quantity);
    const double pointValue = amountOf(value);
    const QString amountAl = roundToCentsText(amountOf(referenceAl) * amountOf(factorAl)
                                              * amountOf(pointsAl) * count * pointValue);
    const QString amountTl = roundToCentsText(amountOf(referenceTl) * amountOf(factorTl)
                                              * amountOf(pointsTl) * count * pointValue);

    const KnownBillingValue vat = vatRateAt(BillingValue::VatServices, serviceDate);
    if (!vat.known()) {
        if (message)
            *message = vat.refusal;
        return PositionRow();
    }
    PositionRow row = emptyPositionRow();
    row[PositionItem::Date] = dateToDisplay(serviceDate);
    row[PositionItem::Quantity] = quantity;
    row[PositionItem::Number] = number;
    row[PositionItem::Text] = text;
    row[PositionItem::TaxPointsAl] = pointsAl;
    row[PositionItem::TaxPointsTl] = pointsTl;
    row[PositionItem::TaxPointValue] = value;
    row[PositionItem::TaxPointValueTl] = value;
    // The tariff's value (AL and TL each to the Rappen), the VAT at the AL/TL rate on top: the
    // same rule as every other list, so that the stored total is what every output bills.
    row[PositionItem::Total] = totalWithVat(amountAl.toDouble() + amountTl.toDouble(), vat.value);
    row[PositionItem::List] = QStringLiteral("TarM");
    row[PositionItem::Vat] = vat.value;
    row[PositionItem::TariffType] = QStringLiteral("001");
    row[PositionItem::Reference] = reference;
    // The row's scale factors are the factors the amounts really used: a supplement priced with
    // its reference's factor shows the product (reference factor x own factor), so that points x
    // value x factor x quantity give its amount in the row, on the document and in both XML
    // files.
    const auto usedFactor = [](const QString &referenceFactor, const QString &own) {
        if (amountOf(referenceFactor) == 1.0)
            return own;
        return QString::number(amountOf(referenceFactor) * amountOf(own), 'g', 6);
    };
    row[PositionItem::FactorAl] = usedFactor(referenceAl, factorAl);
    row[PositionItem::FactorTl] = usedFactor(referenceTl, factorTl);
    return row;
}
