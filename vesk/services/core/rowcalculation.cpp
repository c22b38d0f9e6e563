// Direct fill, pricing and totals of the service grid.
#include "rowcalculation.h"

#include "basetext.h"
#include "billingsettings.h"
#include "cataloguereading.h"
#include "daypricing.h"
#include "medicamentmonths.h"
#include "messagesink.h"
#include "numbers.h"
#include "positionadding.h"
#include "positionamount.h"
#include "positionprice.h"
#include "positionrow.h"
#include "scalefactor.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "taxpoints.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <QSet>
#include <QVector>

namespace {

using namespace ServiceColumn;

QString f2(double v)
{
    return roundToCentsText(v);
}

bool isPercentRow(const QStringList &r)
{
    return r.value(Text).contains(QLatin1Char('%')) || r.value(TpAl).contains(QLatin1Char('%'));
}

// The catalogue's German text of a TARMED position at a date ("" when it holds none): what the
// position is (a flat rate, a percentage supplement) does not depend on the case's language.
QString germanCatalogueText(const QString &number, const QString &date)
{
    CatalogueReading reading;
    PSQLiteDatabase *catalogue = reading.database(QStringLiteral("tariffs/tarmed_KVG.db"));
    if (!catalogue)
        return QString();
    const QString stored = dateToStored(date.trimmed());
    const QString text = catalogue->firstRow(
        QStringLiteral("SELECT BEZ_255 FROM LEISTUNG_TEXT WHERE LNR = ? AND SPRACHE = 'D' "
                       "AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
        {number.trimmed(), stored, stored}).value(0);
    return text;
}

// A TARMED position the catalogue gives as a percentage supplement: its own text or TP AL holds
// "%", or, in another language than German, the catalogue's German text does.
bool isPercentPosition(const QStringList &row)
{
    if (isPercentRow(row))
        return true;
    return row.value(List) == QLatin1String("TarM") && !row.value(Number).trimmed().isEmpty()
           && germanCatalogueText(row.value(Number), row.value(Date)).contains(QLatin1Char('%'));
}

// Whether a TARMED row is a flat rate, which a percentage supplement passes over: the
// catalogue's German text of the position at the row's date names it "Pauschale", whatever the
// language of the case's texts; a position the catalogue does not hold is judged by its own text
// in any of the three languages.
bool isFlatRate(const QStringList &row)
{
    const QString number = row.value(Number).trimmed();
    if (!number.isEmpty()) {
        const QString german = germanCatalogueText(number, row.value(Date));
        if (!german.isEmpty())
            return german.contains(QLatin1String("Pauschale"), Qt::CaseInsensitive);
    }
    const QString text = row.value(Text);
    return text.contains(QLatin1String("Pauschale"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("forfait"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("forfettari"), Qt::CaseInsensitive);
}

} // namespace

bool isPercentMain(const QStringList &row)
{
    return row.value(List) == QLatin1String("TarM") && !isPercentPosition(row) && !isFlatRate(row);
}

namespace {

// The TARMED tax points of the main services of row's date among rows, wherever they stand in
// the grid (the grid sorts by number, a supplement may be listed before or between them): every
// row of that date a percentage supplement counts (isPercentMain), each at its count.
QPair<double, double> pointsOfDate(const QList<QStringList> &rows, int row)
{
    double al = 0;
    double tl = 0;
    CatalogueReading reading;
    // Dates compared as stored: rows priced by the lookup show theirs as "dd.MM.yyyy".
    const QString date = dateToStored(rows.at(row).value(Date).trimmed());
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &other = rows.at(r);
        if (r == row || !isPercentMain(other) || dateToStored(other.value(Date).trimmed()) != date)
            continue;
        al += amountOf(other.value(TpAl)) * amountOf(other.value(Quantity));
        tl += amountOf(other.value(TpTl)) * amountOf(other.value(Quantity));
    }
    return {al, tl};
}

// The total of a row from its own unit values at the count quantity: TARMED points x
// tax-point value x scale factor (AL and TL each to the Rappen), an own tariff's francs or points
// x its own tax-point value, a price x count, laboratory and physiotherapy points x their value;
// with the row's own VAT rate. A null text when the row's values do not give its own total at its
// own count (a row of an older version, a percentage supplement): it is no unit price to go by.
QString unitValuesTotal(const QStringList &row, double q)
{
    const QString list = row.value(List);
    const QString rate = row.value(Vat).trimmed().isEmpty() ? QStringLiteral("0.00") : row.value(Vat);
    const auto at = [&row, &list, &rate](double q) -> QString {
        if (list == QLatin1String("TarM")) {
            if (isPercentRow(row))
                return QString();
            const double valueAl = amountOf(row.value(TpwAl));
            const double valueTl = row.value(TpwTl).trimmed().isEmpty() ? valueAl : amountOf(row.value(TpwTl));
            return totalWithVat(
                Platform::roundedToRappen(amountOf(row.value(TpAl)) * q * valueAl * Platform::scaleFactor(row.value(29)))
                    + Platform::roundedToRappen(amountOf(row.value(TpTl)) * q * valueTl * Platform::scaleFactor(row.value(31))),
                rate);
        }
        if (list == QLatin1String("Talt")) {
            if (!isEmptyOrZero(row.value(Price)))
                return ownTariffTotal(q, amountOf(row.value(Price)), 1.0, rate);
            return ownTariffTotal(q, amountOf(row.value(TpAl)), amountOf(row.value(TpwAl)), rate);
        }
        if (list == QLatin1String("Medi") || list == QLatin1String("MiGe"))
            return totalWithVat(amountOf(row.value(Price)) * q, rate);
        if (list == QLatin1String("Lab") || list == QLatin1String("Phy")) {
            const QString points = isEmptyOrZero(row.value(TpAl)) ? row.value(Price) : row.value(TpAl);
            return totalWithVat(q * amountOf(points) * amountOf(row.value(TpwAl)), rate);
        }
        return QString();
    };
    return at(q);
}

QString totalAtOwnUnitPrice(const QStringList &row, const QString &quantity)
{
    const auto at = [&row](double q) { return unitValuesTotal(row, q); };
    bool ok = false;
    const double before = QString(row.value(Quantity)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    const QString own = ok && before > 0 ? at(before) : QString();
    if (own.isEmpty() || amountOf(own) != amountOf(row.value(Total)) || amountOf(own) == 0.0)
        return QString();
    return at(amountOf(quantity));
}

// The amount plus its VAT, as every output bills a position computed from its numbers
// (totalWithVat: the amount to the Rappen, its VAT half up to the Rappen).
QString sumWithVat(double amount, const KnownBillingValue &vat)
{
    return totalWithVat(amount, vat.value);
}

QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// A service dated after the newest month of a catalogue is priced with that month's version,
// as the pricing of stored rows does: the newest medicament list ends with its month.
QString newestCatalogueDate(PSQLiteDatabase &db, const QString &maxSql, const QString &date)
{
    const QString newest = db.firstRow(maxSql).value(0);
    if (!newest.isEmpty() && newest.toLongLong() < date.toLongLong())
        return newest;
    return date;
}

} // namespace

bool isIncompletePositionCode(const QString &code)
{
    if (code.size() < 4)
        return true;
    if (code.at(2) == QLatin1Char('.') && code.size() < 7)
        return true;
    if (code.size() > 4 && code.at(4) == QLatin1Char('.') && code.size() < 7)
        return true;
    const int points = code.count(QLatin1Char('.'));
    return points == 2 || points == 3;
}

bool directFillRow(QList<QStringList> &rows, int row, const QString &typed, const QString &language,
                   const QString &patientNr, const QString &caseNr, const QString &law)
{
    // One reading of the catalogues for the whole pricing (the caller's run, when it has one).
    CatalogueReading run;
    if (row < 0 || row >= rows.size() || isIncompletePositionCode(typed))
        return false;
    QString code = typed;
    QString kind;
    {
        CatalogueReading reading;
        PSQLiteDatabase *catalogue = reading.database();
        if (!catalogue)
            return false;
        PSQLiteDatabase &tariffs = *catalogue;
        const QString sql = QStringLiteral("SELECT LIST_TYP FROM CODE_LISTS WHERE CODE = ?;");
        kind = tariffs.firstRow(sql, {code}).value(0).trimmed();
        if (kind.isEmpty() && code.startsWith(QLatin1String("7680")) && code.size() > 11) {
            code = code.mid(4, 8);
            kind = tariffs.firstRow(sql, {code}).value(0).trimmed();
        }
    }
    if (kind.isEmpty())
        return false;
    // The list's VAT rate before anything of the row changes: while it is not known the row is
    // refused as it stands, never priced at 0 %.
    const BillingValue vatOfKind = kind == QLatin1String("tarmed")   ? BillingValue::VatServices
                                   : kind == QLatin1String("migel")  ? BillingValue::VatMigel
                                   : kind == QLatin1String("physio") ? BillingValue::VatPhysio
                                   : kind == QLatin1String("labor")  ? BillingValue::VatLaboratory
                                                                     : BillingValue::VatMedicaments;
    const KnownBillingValue vat = billingValue(vatOfKind);
    if (!vat.known()) {
        Messages::show(QLatin1Char(' ') + vat.refusal + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
        return false;
    }

    QStringList &r = rows[row];
    while (r.size() < Count)
        r.append(QString());
    r[Text].clear();
    QString text;
    QString tpAl = QStringLiteral("0");
    QString tpTl = QStringLiteral("0");
    QString price = QStringLiteral("0");
    const auto defaults = [&r] {
        if (r.at(Date).isEmpty())
            r[Date] = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        if (r.at(Quantity).isEmpty())
            r[Quantity] = QStringLiteral("1");
    };
    defaults();
    const QDate day = QDate::fromString(r.at(Date), QStringLiteral("dd.MM.yyyy"));
    if (!day.isValid())
        return true;
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    const QString letter = language.left(1).toUpper();

    if (kind == QLatin1String("tarmed")) {
        const QString file = !patientNr.isEmpty() && !caseNr.isEmpty()
                                 ? tarmedCatalogueFile(law)
                                 : QStringLiteral("tariffs/tarmed_KVG.db");
        CatalogueReading reading;
        PSQLiteDatabase *catalogue = reading.database(file);
        if (!catalogue)
            return true;
        PSQLiteDatabase &db = *catalogue;
        // The case's language, else German: a catalogue without texts in it still names the row.
        for (const QString &l : serviceTextLanguages(letter)) {
            const QStringList found = db.firstRow(QStringLiteral("SELECT BEZ_255 FROM LEISTUNG_TEXT WHERE LNR = ? "
                                                                 "AND SPRACHE = ? AND GUELTIG_VON <= ? "
                                                                 "AND GUELTIG_BIS >= ?;"),
                                                  {code, l, date, date});
            if (!found.isEmpty()) {
                text = found.value(0);
                break;
            }
        }
        r[Text] = text;
        const QStringList tp
            = db.firstRow(QStringLiteral("SELECT TP_AL,TP_TL FROM LEISTUNG WHERE LNR = ? "
                                         "AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
                          {code, date, date});
        if (!tp.isEmpty()) {
            tpAl = tp.value(0);
            tpTl = tp.value(1);
        }
    } else if (kind == QLatin1String("physio") || kind == QLatin1String("labor")
               || kind == QLatin1String("migel")) {
        CatalogueReading reading;
        PSQLiteDatabase *catalogue = reading.database();
        if (!catalogue)
            return true;
        PSQLiteDatabase &db = *catalogue;
        const QString table = kind == QLatin1String("migel")    ? QStringLiteral("MIGEL")
                              : kind == QLatin1String("physio") ? QStringLiteral("PHYSIO")
                                                                : QStringLiteral("LABOR");
        const QString queryDate = newestCatalogueDate(
            db, QStringLiteral("SELECT MAX(VALID_TO) FROM ") + table + QLatin1Char(';'), date);
        // The row of the case's language, else the German one (the lists do not all carry
        // every language).
        const auto rowOf = [&](const QString &select) {
            for (const QString &l : serviceTextLanguages(letter)) {
                const QStringList m = db.firstRow(
                    select + QStringLiteral(" WHERE CODE = ? AND LANGUAGE = ? AND VALID_FROM <= ? AND VALID_TO >= ?;"),
                    {code, l, queryDate, queryDate});
                if (!m.isEmpty())
                    return m;
            }
            return QStringList();
        };
        if (kind == QLatin1String("migel")) {
            const QStringList m = rowOf(QStringLiteral("SELECT TP,UNIT,NAME FROM MIGEL"));
            if (!m.isEmpty()) {
                price = m.value(0).replace(QLatin1Char(','), QLatin1Char('.'));
                text = m.value(2).trimmed();
                if (!m.value(1).trimmed().isEmpty())
                    text += QStringLiteral(" (") + m.value(1).trimmed() + QLatin1Char(')');
            }
        } else {
            const QStringList m = rowOf(QStringLiteral("SELECT NAME,TP FROM ") + table);
            if (!m.isEmpty()) {
                text = m.value(0);
                price = m.value(1).replace(QLatin1Char(','), QLatin1Char('.'));
            }
        }
        r[Text] = text;
        r[Price] = price;
    } else if (kind == QLatin1String("medi")) {
        QString column;
        QString number = code;
        if (code.size() == 8) {
            column = QStringLiteral("SM_NR");
        } else if (code.size() >= 5 && code.size() <= 7) {
            column = QStringLiteral("PHARMACODE");
        } else if (code.startsWith(QLatin1String("7680")) && code.size() > 11) {
            column = QStringLiteral("SM_NR");
            number = code.mid(4, 8);
        }
        if (!column.isEmpty()) {
            CatalogueReading reading;
            PSQLiteDatabase *catalogue = reading.database();
            if (!catalogue)
                return true;
            PSQLiteDatabase &db = *catalogue;
            // The practice's own medicaments (often valid for ever) say nothing of the lists.
            const QString queryDate = newestCatalogueDate(
                db, newestOfficialMedicamentMonthSql(),
                date);
            const QStringList m = db.firstRow(
                QStringLiteral("SELECT BEZ_D,PREIS FROM MEDIKAMENTE WHERE ") + column
                    + QStringLiteral(
                        " = ? AND GRUPPE != 'Eigene' AND DAT_VON <= ? AND DAT_BIS >= ?;"),
                {number, queryDate, queryDate});
            if (!m.isEmpty()) {
                text = m.value(0);
                price = m.value(1).replace(QLatin1Char(','), QLatin1Char('.'));
            }
        }
        r[Text] = text;
        r[Price] = price;
    } else {
        return true;
    }
    defaults();

    const double q = amountOf(r.at(Quantity));
    if (kind == QLatin1String("tarmed")) {
        const bool percent = text.contains(QLatin1Char('%')) || r.at(TpAl).contains(QLatin1Char('%'));
        double a = amountOf(tpAl);
        double b = amountOf(tpTl);
        if (percent) {
            // The catalogue holds the percentages; the points become part of the rows above.
            const QPair<QString, QString> points = percentPointsOfDate(rows, row, tpAl, tpTl);
            tpAl = points.first;
            tpTl = points.second;
            r[Quantity] = QStringLiteral("1");
            a = amountOf(tpAl);
            b = amountOf(tpTl);
        } else {
            a *= q;
            b *= q;
        }
        double value = 1;
        if (isTarmedLaw(law)) {
            QString error;
            const QString stored = taxPointValue(date, law, &error);
            if (stored.isNull()) {
                Messages::show(QLatin1Char(' ') + error + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
                return false;
            }
            value = amountOf(stored);
        }
        // AL and TL each to the Rappen, as the catalogue's pricing of the row does.
        const double sum
            = Platform::roundedToRappen(a * value) + Platform::roundedToRappen(b * value);
        r[Price].clear();
        r[TpAl] = tpAl;
        r[TpTl] = tpTl;
        r[TpwAl] = g6(value);
        r[TpwTl] = g6(value);
        r[Total] = sumWithVat(sum, vat);
        r[List] = QStringLiteral("TarM");
        r[Vat] = vat.value;
    } else if (kind == QLatin1String("migel")) {
        const double t = q * amountOf(price);
        r[TpAl].clear();
        r[TpTl].clear();
        r[TpwAl].clear();
        r[Vat] = vat.value;
        r[Total] = price.isEmpty() ? f2(0) : sumWithVat(t, vat);
        r[List] = QStringLiteral("MiGe");
    } else if (kind == QLatin1String("physio") || kind == QLatin1String("labor")) {
        const bool physio = kind == QLatin1String("physio");
        QString error;
        const QString stored
            = taxPointValue(date, physio ? QStringLiteral("Physiotherapie") : QStringLiteral("Labor"), &error);
        if (stored.isNull()) {
            Messages::show(QLatin1Char(' ') + error + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
            return false;
        }
        const double value = amountOf(stored);
        r[TpwAl] = g6(value);
        r[Total] = sumWithVat(q * amountOf(price) * value, vat);
        r[List] = physio ? QStringLiteral("Phy") : QStringLiteral("Lab");
        r[Vat] = vat.value;
    } else {
        r[TpwAl] = QStringLiteral("1.00");
        r[Total] = sumWithVat(q * amountOf(price), vat);
        r[List] = QStringLiteral("Medi");
        r[Vat] = vat.value;
    }
    return true;
}

void applyPositionRow(QStringList &row, const QStringList &position)
{
    while (row.size() < Count)
        row.append(QString());
    for (int i = 3; i < position.size() && i < Count; ++i) {
        if (!position.at(i).trimmed().isEmpty())
            row[i] = position.at(i);
    }
}

QPair<QString, QString> percentPointsOfDate(const QList<QStringList> &rows, int row,
                                           const QString &percentAl, const QString &percentTl)
{
    // One reading of the catalogues for the whole pricing (the caller's run, when it has one).
    CatalogueReading run;
    if (row < 0 || row >= rows.size())
        return {f2(0), f2(0)};
    const QPair<double, double> sums = pointsOfDate(rows, row);
    // The same supplement recorded more than once that day (a session pasted twice) bills its
    // percentage of the day's main services once: the rows share it, whatever their order.
    const QString date = dateToStored(rows.at(row).value(Date).trimmed());
    const QString number = rows.at(row).value(Number).trimmed();
    int shares = 1;
    for (int r = 0; r < rows.size(); ++r) {
        if (r != row && !number.isEmpty() && rows.at(r).value(Number).trimmed() == number
            && rows.at(r).value(List) == QLatin1String("TarM")
            && dateToStored(rows.at(r).value(Date).trimmed()) == date)
            ++shares;
    }
    return {f2(sums.first * amountOf(percentAl) * 0.01 / shares),
            f2(sums.second * amountOf(percentTl) * 0.01 / shares)};
}

bool isTarmedPercentRow(const QStringList &row)
{
    return row.value(List) == QLatin1String("TarM") && isPercentPosition(row);
}

namespace {

// The VAT rate a TARMED row is billed at: the rate its pricing gave it, the rate of services for
// a row that holds none; the refusal while that rate is not known.
KnownBillingValue tarmedRowVat(const QStringList &row)
{
    const QString own = row.value(Vat).trimmed();
    return own.isEmpty() ? billingValue(BillingValue::VatServices) : KnownBillingValue{own, QString()};
}

} // namespace

QStringList withPercentPoints(QStringList priced, const QString &al, const QString &tl)
{
    while (priced.size() < Count)
        priced.append(QString());
    priced[TpAl] = al;
    priced[TpTl] = tl;
    priced[Quantity] = QStringLiteral("1");
    const double valueAl = amountOf(priced.at(TpwAl));
    const double valueTl = priced.at(TpwTl).trimmed().isEmpty() ? valueAl : amountOf(priced.at(TpwTl));
    // The VAT rate the pricing gave the row (the rate in force at its date).
    const KnownBillingValue vat = tarmedRowVat(priced);
    if (!vat.known()) {
        // No amount at a rate that is not known: the row stays unpriced, for its caller to refuse.
        priced[Total].clear();
        return priced;
    }
    // Points x tax-point value x scale factor, as every output writes the row: a reduced AL
    // factor the row carries is the factor its amount is billed at.
    priced[Total] = totalWithVat(Platform::roundedToRappen(amountOf(al) * valueAl * Platform::scaleFactor(priced.at(29)))
                                     + Platform::roundedToRappen(amountOf(tl) * valueTl * Platform::scaleFactor(priced.at(31))),
                                 vat.value);
    return priced;
}

namespace {

// The stored tax points (two decimals) whose amount at the given tax-point value and factor comes
// nearest to cents, so a share's points give the share's amount; empty without a value to go by.
QString pointsForAmount(qint64 cents, double valueTimesFactor)
{
    if (valueTimesFactor <= 0.0)
        return QString();
    const double centre = Platform::roundedToRappen(double(cents) / 100.0 / valueTimesFactor);
    double best = centre;
    qint64 bestOff = -1;
    for (const double points : {centre, centre - 0.01, centre + 0.01}) {
        const qint64 off
            = std::llabs(std::llround(Platform::roundedToRappen(points * valueTimesFactor) * 100.0) - cents);
        if (bestOff < 0 || off < bestOff) {
            best = points;
            bestOff = off;
        }
    }
    return f2(best);
}

} // namespace

// The percentage row rows[row] as the pricing gives it (priced, grid-shaped, with its tax-point
// values, factors and VAT rate): its share of the points of its date (percentPointsOfDate) and of
// the day's amount. Equal supplements of one day share the amount the percentage gives the day,
// to the Rappen: each bills the same Rappen, the first of them in the list the Rappen left over,
// so that their amounts add up to the day's amount exactly, each an amount its own parts give at
// its VAT rate. Each share stores the points that give its own amount (AL and TL), so every
// document that reads its points and factors finds its amount.
QStringList withSharedPercent(const QStringList &priced, const QList<QStringList> &rows, int row,
                              const QString &percentAl, const QString &percentTl)
{
    const QPair<QString, QString> points = percentPointsOfDate(rows, row, percentAl, percentTl);
    QStringList shared = withPercentPoints(priced, points.first, points.second);
    const QString date = dateToStored(rows.at(row).value(Date).trimmed());
    const QString number = rows.at(row).value(Number).trimmed();
    int shares = 1;
    int before = 0;
    for (int r = 0; r < rows.size(); ++r) {
        if (r != row && !number.isEmpty() && rows.at(r).value(Number).trimmed() == number
            && rows.at(r).value(List) == QLatin1String("TarM")
            && dateToStored(rows.at(r).value(Date).trimmed()) == date) {
            ++shares;
            if (r < row)
                ++before;
        }
    }
    if (shares == 1)
        return shared;
    const QPair<double, double> sums = pointsOfDate(rows, row);
    const QString dayAl = f2(sums.first * amountOf(percentAl) * 0.01);
    const QString dayTl = f2(sums.second * amountOf(percentTl) * 0.01);
    const QStringList whole = withPercentPoints(priced, dayAl, dayTl);
    const double valueAl = amountOf(shared.at(TpwAl)) * Platform::scaleFactor(shared.at(29));
    const double valueTl = (shared.at(TpwTl).trimmed().isEmpty() ? amountOf(shared.at(TpwAl)) : amountOf(shared.at(TpwTl)))
                           * Platform::scaleFactor(shared.at(31));
    const auto cents = [](double amount) { return std::llround(Platform::roundedToRappen(amount) * 100.0); };
    const KnownBillingValue vat = tarmedRowVat(priced);
    if (!vat.known())
        return whole;
    const double rate = amountOf(vat.value);
    // The day's amount (with VAT) and the AL part of its net, in Rappen.
    const qint64 day = cents(amountOf(whole.at(Total)));
    const qint64 dayAlCents = cents(amountOf(dayAl) * valueAl);
    const qint64 dayNet = dayAlCents + cents(amountOf(dayTl) * valueTl);
    // A share's net is what every document reads from its amount (the VAT taken off to the
    // Rappen). An amount is one its own parts give only when that net with its VAT is the amount
    // again: at 7.7 % no net gives 3.29 (3.05 gives 3.28, 3.06 gives 3.30).
    const auto netOfAmount = [&](qint64 amount) {
        const double total = double(amount) / 100.0;
        return cents(rate == 0.0 ? total : total / (1.0 + rate / 100.0));
    };
    const auto partsGive = [&](qint64 amount) {
        const qint64 n = netOfAmount(amount);
        return n + cents(Platform::vatOf(double(n) / 100.0, rate)) == amount;
    };
    // Share k's amount: the same Rappen each, the first the Rappen left over, each an amount its
    // parts give; the nearest such split of the day's amount. Where none is near, each share bills
    // its even part of the day's net with its VAT (their sum may then miss the day's by a Rappen,
    // never a share its own parts).
    qint64 each = day / shares;
    bool split = false;
    for (qint64 off = 0; off <= 20 && !split; ++off) {
        // Of two splits as near, the one whose first share lies nearer the others.
        qint64 nearest = -1;
        for (const qint64 candidate : {each - off, each + off}) {
            const qint64 first = day - candidate * (shares - 1);
            if (!partsGive(candidate) || !partsGive(first))
                continue;
            if (!split || std::llabs(first - candidate) < nearest) {
                nearest = std::llabs(first - candidate);
                each = candidate;
                split = true;
            }
        }
    }
    const qint64 evenNet = dayNet / shares;
    const auto amountOfShare = [&](int k) {
        if (split)
            return each + (k == 0 ? day - each * shares : 0);
        const qint64 n = evenNet + (k == 0 ? dayNet - evenNet * shares : 0);
        return n + cents(Platform::vatOf(double(n) / 100.0, rate));
    };
    const auto netOfShare = [&](int k) { return netOfAmount(amountOfShare(k)); };
    qint64 netBefore = 0;
    for (int k = 0; k < before; ++k)
        netBefore += netOfShare(k);
    const qint64 net = netOfShare(before);
    const auto alUpTo = [&](qint64 netUpTo) {
        return dayNet == 0 ? 0 : std::llround(double(netUpTo) * double(dayAlCents) / double(dayNet));
    };
    const qint64 amount = amountOfShare(before);
    const qint64 al = qBound<qint64>(qMin<qint64>(0, net), alUpTo(netBefore + net) - alUpTo(netBefore), qMax<qint64>(0, net));
    const QString shareAl = pointsForAmount(al, valueAl);
    const QString shareTl = pointsForAmount(net - al, valueTl);
    if (!shareAl.isEmpty() && !shareTl.isEmpty())
        shared = withPercentPoints(priced, shareAl, shareTl);
    shared[Total] = f2(double(amount) / 100.0);
    return shared;
}

QString percentWithoutMainText(const QString &number, const QString &date)
{
    const QString stored = dateToStored(date.trimmed());
    return QStringLiteral("Der Zuschlag '") + number.trimmed()
           + QStringLiteral("' bezieht sich auf keine Tarmed-Leistung dieses Falls vom ")
           + (isStoredDate(stored) ? dateToDisplay(stored) : date.trimmed())
           + QStringLiteral("; bitte zuerst die Hauptleistung erfassen.");
}

bool priceGridRow(QStringList &row, const QList<QStringList> &above, const PricingContext &context,
                  QString *message, int at)
{
    // One reading of the catalogues for the whole pricing (the caller's run, when it has one).
    CatalogueReading run;
    while (row.size() < Count)
        row.append(QString());
    // A row without a date that exists is not priced: the catalogues would take their newest
    // version for an empty date, and a stored row would change its date and amount unasked.
    if (!isStoredDate(dateToStored(row.at(Date).trimmed())))
        return false;
    const QStringList position = lookupPositionPrice(
        context.language, message, row.at(List), row.at(Date), row.at(Quantity), row.at(Number),
        row.at(Reference), row.at(TpAl), row.at(TpTl), row.at(Price), row.at(TpwAl), context.law,
        context.rowReduction >= 0 ? context.rowReduction == 1
                                  : providerReduction(row.at(Therapist), context.reduced),
        context.rowTaxPointValue);
    if (position.isEmpty())
        return false;
    // Whether the row is a percentage supplement is the catalogue's answer (its text or TP AL
    // holds "%"), not what the row brought along: a row from the catalogue tree, the clipboard,
    // a file or the exchange carries the percentages where a typed one carries points. Its
    // points are always those percentages of the TARMED points of the rows above it on its date.
    if (position.value(List) == QLatin1String("TarM") && isPercentPosition(position)) {
        // The row among the others where it stands: the first of equal supplements takes the
        // Rappen left over, whichever path prices it.
        QList<QStringList> rows = above;
        const int index = at >= 0 && at <= rows.size() ? at : rows.size();
        rows.insert(index, row);
        const QPair<QString, QString> points = percentPointsOfDate(
            rows, index, position.value(TpAl), position.value(TpTl));
        if (amountOf(points.first) == 0.0 && amountOf(points.second) == 0.0) {
            if (message)
                *message = percentWithoutMainText(row.at(Number), row.at(Date));
            return false;
        }
        applyPositionRow(row, position);
        row[List] = QStringLiteral("TarM");
        row = withSharedPercent(row, rows, index, position.value(TpAl), position.value(TpTl));
        return true;
    }
    // The row's total is priced anew: it carries the rate of that pricing, none when the lookup
    // names none.
    if (position.value(Vat).trimmed().isEmpty() && !position.value(Total).trimmed().isEmpty())
        row[Vat] = QStringLiteral("0.00");
    applyPositionRow(row, position);
    return true;
}

namespace {

// One stored row as it bills among above (the other rows of its case, as they bill): a row with a
// total as stored, one without priced. Only billedRows calls it, with all the other rows.
QStringList billedRow(const QStringList &storedRow, const QList<QStringList> &above,
                      const PricingContext &context, bool *priced, QString *message, int at = -1)
{
    QStringList row = storedRow;
    while (row.size() < Count)
        row.append(QString());
    if (priced)
        *priced = false;
    if (!row.at(Total).trimmed().isEmpty()) {
        if (row.at(Vat).trimmed().isEmpty())
            row[Vat] = QStringLiteral("0.00");
        return row;
    }
    QStringList pricedRow = row;
    if (!priceGridRow(pricedRow, above, context, message, at))
        return row;
    if (priced)
        *priced = true;
    return pricedRow;
}

} // namespace

QList<QStringList> billedRows(const QList<QStringList> &storedRows, const PricingContext &context,
                              QList<bool> *priced, QStringList *messages)
{
    // One reading of the catalogues for the whole pricing (the caller's run, when it has one).
    CatalogueReading run;
    QList<QStringList> billed;
    QList<bool> pricedNow;
    QStringList notices;
    // First every row on its own: a row with a total as stored, a main service without one priced
    // from the catalogue. A supplement finds no points yet and stays as stored.
    for (const QStringList &stored : storedRows) {
        bool p = false;
        QString notice;
        billed << billedRow(stored, {}, context, &p, &notice);
        pricedNow << p;
        notices << notice;
    }
    // Then the rows without a total that are still unpriced (the supplements) among all the
    // others as they bill: a supplement counts the main services of its date wherever they stand.
    for (int r = 0; r < billed.size(); ++r) {
        if (pricedNow.at(r) || !storedRows.at(r).value(ServiceColumn::Total).trimmed().isEmpty())
            continue;
        QList<QStringList> others = billed;
        others.removeAt(r);
        bool p = false;
        QString notice;
        billed[r] = billedRow(storedRows.at(r), others, context, &p, &notice, r);
        pricedNow[r] = p;
        notices[r] = notice;
    }
    if (priced)
        *priced = pricedNow;
    if (messages)
        *messages = notices;
    return billed;
}

namespace {

// The grid without rows[row]: what a row of the grid is priced among (a supplement takes the main
// services of its date wherever they stand).
QList<QStringList> othersThan(const QList<QStringList> &rows, int row)
{
    QList<QStringList> others = rows;
    if (row >= 0 && row < others.size())
        others.removeAt(row);
    return others;
}

bool sameCell(const QStringList &a, const QStringList &b, int column)
{
    return a.value(column).trimmed() == b.value(column).trimmed();
}

// Whether a medicament number is one of the official lists (whose prices are dated) rather than
// one of the practice's own, which keep no dated history.
bool isOfficialMedicament(const QString &number)
{
    CatalogueReading reading;
    PSQLiteDatabase *catalogue = reading.database();
    if (!catalogue)
        return false;
    PSQLiteDatabase &db = *catalogue;
    const QString code = number.trimmed();
    const bool official = !db.firstRow(QStringLiteral("SELECT 1 FROM MEDIKAMENTE WHERE (SM_NR = ? OR PHARMACODE = ?) "
                                                      "AND GRUPPE != 'Eigene' LIMIT 1;"),
                                       {code, code})
                               .isEmpty();
    return official;
}

// Whether a stored TARMED row was priced with the reduced AL factor (the reduction keeps no dated
// history): 1 reduced, 0 not, -1 when its own values cannot tell, and its provider decides. A row
// with factors is told by its AL factor, the catalogue's or the reduced one; a row an older
// version stored without factors by the factor that gives its stored total at its own points,
// tax-point value, count and VAT rate.
int rowReductionOf(const QStringList &row, const PricingContext &context)
{
    const auto pricedAt = [&row, &context](bool reduced) {
        return lookupPositionPrice(context.language, nullptr, QStringLiteral("TarM"),
                                   row.value(Date), row.value(Quantity), row.value(Number),
                                   row.value(Reference), row.value(TpAl), row.value(TpTl), QString(),
                                   QString(), context.law, reduced, row.value(TpwAl));
    };
    const PositionRow plainRow = pricedAt(false);
    const PositionRow cutRow = pricedAt(true);
    if (row.value(29).trimmed().isEmpty()) {
        const auto givesItsTotal = [&row](const PositionRow &priced) {
            if (priced.isEmpty())
                return false;
            QStringList withFactors = row;
            while (withFactors.size() < Count)
                withFactors.append(QString());
            withFactors[29] = priced.value(29);
            withFactors[31] = priced.value(31);
            const QString total = unitValuesTotal(withFactors, amountOf(row.value(Quantity)));
            return !total.isEmpty() && amountOf(total) == amountOf(row.value(Total));
        };
        const bool byPlain = givesItsTotal(plainRow);
        const bool byCut = givesItsTotal(cutRow);
        if (byPlain == byCut)
            return -1;
        return byCut ? 1 : 0;
    }
    const auto factorOf = [](const PositionRow &priced) {
        return priced.isEmpty() ? -1.0 : Platform::scaleFactor(priced.value(29));
    };
    const double own = Platform::scaleFactor(row.value(29));
    const double plain = factorOf(plainRow);
    const double cut = factorOf(cutRow);
    if (plain >= 0 && qAbs(plain - own) < 1e-9)
        return 0;
    if (cut >= 0 && qAbs(cut - own) < 1e-9)
        return 1;
    return -1;
}

// The tax-point value a stored row was priced at, as pricing reads one; "" when it holds none.
QString ownTaxPointValueOf(const QStringList &row)
{
    const QString value = row.value(TpwAl).trimmed();
    return readTaxPointValue(value, nullptr) ? value : QString();
}

// The VAT rate of a row's list in force at a date (own tariffs bill the rate of services).
KnownBillingValue listVatRateAt(const QString &list, const QString &date)
{
    const BillingValue which = list == QLatin1String("Medi")   ? BillingValue::VatMedicaments
                               : list == QLatin1String("MiGe") ? BillingValue::VatMigel
                               : list == QLatin1String("Lab")  ? BillingValue::VatLaboratory
                               : list == QLatin1String("Phy")  ? BillingValue::VatPhysio
                                                               : BillingValue::VatServices;
    return vatRateAt(which, dateToStored(date.trimmed()));
}

} // namespace

namespace {

// The pricing of the row itself, without its days (priceServiceRow prices them after it; a change
// of several rows at once prices the days of all of them once, priceAddedRows): rows[row] priced
// as priceServiceRow describes, the refusal of a correction it cannot make, its notices.
RowPricing priceRowItself(QList<QStringList> &rows, int row, const QStringList &before,
                          const PricingContext &context, const QStringList &previous)
{
    RowPricing result;
    if (row < 0 || row >= rows.size())
        return result;
    QStringList cells = rows.at(row);
    while (cells.size() < Count)
        cells.append(QString());
    const QStringList was = cells;
    // A stored row corrected (priced before; its position and list the same): what it was priced
    // with that keeps no dated history comes from its own values, the rest from the catalogues and
    // the dated lists at its date, and a correction they cannot price leaves it as it was.
    const bool stored = !before.isEmpty() && !before.value(Total).trimmed().isEmpty();
    const bool samePosition = stored && sameCell(before, cells, Number) && sameCell(before, cells, List);
    // A percentage supplement is counted once: a count typed into it changes nothing.
    if (samePosition && amountOf(before.value(Quantity)) == 1.0 && isTarmedPercentRow(before))
        cells[Quantity] = QStringLiteral("1");
    const bool countChanged = !before.isEmpty() && amountOf(before.value(Quantity)) != amountOf(cells.at(Quantity));
    const bool dateChanged
        = stored && dateToStored(before.value(Date).trimmed()) != dateToStored(cells.at(Date).trimmed());
    const bool sameService = samePosition && !dateChanged && sameCell(before, cells, Reference)
                             && sameCell(before, cells, Therapist);
    QString notice;
    QString refusal;
    bool priced = false;
    // Own tariffs and own medicaments keep no dated history: the row's own unit values are their
    // price at any date. The catalogues, the official medicament prices and the practice's lists
    // of tax-point values are dated and price it at its date, under its case's law. Neither the
    // default tax-point value of "Andere Abrechnungswerte" (a list the practice does not keep) nor
    // the reduction keeps a dated history: the row keeps the value and the factor it was priced
    // with (the reduction while its provider stays).
    PricingContext rowContext = context;
    const QString list = before.value(List);
    const bool ownPrice = list == QLatin1String("Talt")
                          || (list == QLatin1String("Medi") && !isOfficialMedicament(before.value(Number)));
    static const QStringList datedLists = {QStringLiteral("TarM"), QStringLiteral("Medi"),
                                           QStringLiteral("MiGe"), QStringLiteral("Lab"),
                                           QStringLiteral("Phy")};
    const bool dated = samePosition && !ownPrice && datedLists.contains(list)
                       && !before.value(Number).trimmed().isEmpty();
    if (samePosition
        && (list == QLatin1String("TarM") || list == QLatin1String("Lab") || list == QLatin1String("Phy")))
        rowContext.rowTaxPointValue = ownTaxPointValueOf(before);
    if (samePosition && list == QLatin1String("TarM") && sameCell(before, cells, Therapist))
        rowContext.rowReduction = rowReductionOf(before, context);
    // A row whose date, position, reference, provider and count end as they were (a value typed
    // and typed back) bills as it was: only a real change prices it again.
    if (sameService && !countChanged) {
        for (int dc : {int(Quantity), int(Price), int(TpAl), int(TpTl), int(TpwAl), int(TpwTl), int(Total),
                       int(Vat), 29, 31})
            cells[dc] = before.value(dc);
        priced = true;
    }
    if (!priced && samePosition && ownPrice) {
        // The unit values and factors it was priced with, at its new count. Its VAT rate stays;
        // at a new date the rate of its list in force there takes the place of the one in force
        // at its old date (a rate of its own, a day clinic's 0 %, stays). A row whose own values
        // do not give its total (an older version's) takes its amount per unit, with its rate.
        QString rate = before.value(Vat);
        if (dateChanged) {
            const KnownBillingValue then = listVatRateAt(list, before.value(Date));
            if (then.known() && amountOf(then.value) == amountOf(rate) && !rate.trimmed().isEmpty()) {
                const KnownBillingValue at = listVatRateAt(list, cells.at(Date));
                if (!at.known())
                    refusal = at.refusal;
                rate = at.value;
            }
        }
        if (refusal.isEmpty()) {
            QStringList unit = before;
            while (unit.size() < Count)
                unit.append(QString());
            unit[Vat] = rate;
            QString total = totalAtOwnUnitPrice(before, before.value(Quantity)).isNull()
                                ? QString()
                                : unitValuesTotal(unit, amountOf(cells.at(Quantity)));
            if (total.isEmpty()) {
                total = ownUnitTotal(before, cells.at(Quantity));
                rate = before.value(Vat);
            }
            if (!total.isEmpty()) {
                for (int dc : {int(Price), int(TpAl), int(TpTl), int(TpwAl), int(TpwTl), 29, 31})
                    cells[dc] = before.value(dc);
                cells[Vat] = rate;
                cells[Total] = total;
                priced = true;
            }
        }
    }
    if (!priced && refusal.isEmpty()) {
        // A change of date, position or reference prices the row from what is known for its
        // date, in the context of its own case and provider.
        QStringList attempt = cells;
        priced = priceGridRow(attempt, othersThan(rows, row), rowContext, &notice, row);
        // A supplement without reference refers to the main position of its date above it.
        if (!priced && cells.at(List) == QLatin1String("TarM") && cells.at(Reference).trimmed().isEmpty()) {
            const QString reference = referenceAbove(rows, row);
            if (!reference.isEmpty()) {
                QStringList withReference = cells;
                withReference[Reference] = reference;
                QString again;
                if (priceGridRow(withReference, othersThan(rows, row), rowContext, &again, row)) {
                    attempt = withReference;
                    notice = again;
                    priced = true;
                }
            }
        }
        // A medicament, MiGeL, laboratory or physiotherapy position its list does not hold at the
        // new date comes back at 0.00: that is no price of it.
        if (priced && dated && list != QLatin1String("TarM") && amountOf(attempt.at(Total)) == 0.0
            && amountOf(before.value(Total)) != 0.0) {
            priced = false;
            notice.clear();
        }
        if (priced) {
            cells = attempt;
        } else if (dated && (!sameService || !notice.isEmpty())
                   && notice != percentWithoutMainText(cells.at(Number), cells.at(Date))) {
            // A stored row corrected to a date its catalogue or the practice's tax-point list does
            // not cover, or whose value there cannot be read: never kept at the price of the date
            // it had, nor priced at a default. (A new count at its own date that no catalogue
            // answers at all, one gone or not to be read, bills its own amount per unit below.)
            refusal = !notice.isEmpty() ? notice
                                        : QStringLiteral("Die Position %1 gibt es im Katalog am %2 nicht.")
                                              .arg(cells.at(Number).trimmed(),
                                                   dateToDisplay(dateToStored(cells.at(Date).trimmed())));
        } else if (before.isEmpty() && cells.at(Total).trimmed().isEmpty()
                   && (!isEmptyOrZero(cells.at(Price)) || !isEmptyOrZero(cells.at(TpAl)))) {
            // A new row the catalogues do not price at its date (a medicament taken from the list
            // shown, an own tariff by its own amounts): its own price, with the VAT rate in force
            // at its date.
            const QString list = cells.at(List);
            QStringList own = cells;
            const KnownBillingValue rate = listVatRateAt(list, cells.at(Date));
            own[Vat] = rate.value;
            const QString total = list == QLatin1String("TarM") || !rate.known()
                                      ? QString()
                                      : unitValuesTotal(own, amountOf(cells.at(Quantity)));
            if (!rate.known())
                notice = rate.refusal;
            if (!total.isEmpty()) {
                cells = own;
                cells[Total] = total;
                priced = true;
            }
        } else if (countChanged) {
            // A row the catalogues do not price (no position number, an own medicament or tariff
            // since deleted): its own amount per unit prices the new count, never the old total.
            const QString total = ownUnitTotal(before, cells.at(Quantity));
            if (!total.isEmpty())
                cells[Total] = total;
        }
    }
    if (!refusal.isEmpty()) {
        // The correction is not made: the row as it was before it, and why.
        result.refusal = refusal + QStringLiteral("\nDie Position bleibt, wie sie war.");
        QStringList back = previous.isEmpty() ? before : previous;
        while (back.size() < Count)
            back.append(QString());
        rows[row] = back;
        if (back != was)
            result.changed << row;
        return result;
    }
    if (!notice.isEmpty())
        result.notices << notice;
    result.priced = priced;
    rows[row] = cells;
    if (cells != was)
        result.changed << row;
    return result;
}

} // namespace

RowPricing priceServiceRow(QList<QStringList> &rows, int row, const QStringList &before,
                           const PricingContext &context, const QStringList &previous)
{
    // One reading of the catalogues for the whole pricing (the caller's run, when it has one).
    CatalogueReading run;
    RowPricing result = priceRowItself(rows, row, before, context, previous);
    if (row < 0 || row >= rows.size() || !result.refusal.isEmpty())
        return result;
    const QStringList cells = rows.at(row);
    const bool priced = result.priced;
    // A change of a main service prices the days of its old and its new date with it (their
    // supplements, the laboratory surcharges of their analyses); a supplement itself is priced
    // from the main services of its (new) date, and one without them is set to 0.00 and named,
    // never left at the amount of the date it had. A new supplement nothing prices stays without
    // a total, for its caller to refuse. The row just before this change counts as well: a row
    // changed twice since it was loaded leaves the date it passed through, whose supplements were
    // priced with it there. A supplement changed into another service leaves the others of its
    // date their whole share.
    const bool supplement = isTarmedPercentRow(cells);
    const bool pricedBefore = !before.value(Total).trimmed().isEmpty();
    // A new supplement the pricing gave a total is priced among the others of its date where it
    // stands in the grid, so that the equal ones share the day's amount.
    result.day = priceDays(rows, {cells, before, previous}, context,
                           supplement && !(pricedBefore || priced) ? row : -1);
    for (const auto &c : qAsConst(result.day.changed))
        result.changed << c.first;
    result.notices << result.day.notices;
    result.notices.removeDuplicates();
    std::sort(result.changed.begin(), result.changed.end());
    result.changed.erase(std::unique(result.changed.begin(), result.changed.end()), result.changed.end());
    return result;
}

DayPricing priceAddedRows(QList<QStringList> &rows, int first, const PricingContext &context)
{
    // One reading of the catalogues for the whole pricing (the caller's run, when it has one).
    CatalogueReading run;
    const QList<QStringList> given = rows;
    first = qBound(0, first, int(rows.size()));
    const auto unpricedSupplement = [&rows](int r) {
        return isTarmedPercentRow(rows.at(r)) && rows.at(r).value(Total).trimmed().isEmpty();
    };
    QStringList said;
    QList<int> unpriced;
    for (int r = first; r < rows.size(); ++r) {
        const RowPricing own = priceRowItself(rows, r, QStringList(), context, QStringList());
        if (unpricedSupplement(r))
            unpriced << r; // its notice waits for the second try
        else
            said << own.notices;
    }
    // A supplement added before its main services found no points then: priced again now that
    // all of them are priced, wherever they stand.
    for (int n = int(unpriced.size()) - 1; n >= 0; --n) {
        const int r = unpriced.at(n);
        rows[r] = given.at(r);
        const RowPricing own = priceRowItself(rows, r, QStringList(), context, QStringList());
        said << own.notices;
        if (!unpricedSupplement(r))
            unpriced.removeAt(n);
    }
    const QList<QStringList> added = rows.mid(first);
    DayPricing day = priceDays(rows, added, context, unpriced);
    said << day.notices;
    // What changed is told against the rows as they were handed in: an added row priced on its
    // own, and not again by its day, changed as well.
    day.changed.clear();
    for (int r = 0; r < given.size(); ++r) {
        const int at = day.indexAfter(r);
        if (at >= 0 && at < rows.size() && rows.at(at) != given.at(r))
            day.changed.append({r, rows.at(at)});
    }
    said.removeDuplicates();
    said.removeAll(QString());
    day.notices = said;
    return day;
}

QStringList recountedRow(const QStringList &row, const QString &count)
{
    QStringList recounted = row;
    while (recounted.size() < Count)
        recounted.append(QString());
    recounted[Quantity] = count;
    const QString total = unitValuesTotal(row, amountOf(count));
    if (!total.isEmpty())
        recounted[Total] = total;
    return recounted;
}

bool rowBills(const QStringList &billed)
{
    Platform::PositionNumbers numbers;
    numbers.liste = billed.value(List);
    // A percentage supplement at 0.00 (stored by an older version without its points) bills
    // nothing the practice entered: it is refused, never billed silently.
    if (isTarmedPercentRow(billed) && amountOf(billed.value(Total)) == 0.0)
        return false;
    // A TARMED position the practice prices by effort (its points are entered in the window, the
    // catalogue holds none) arrives from the clipboard, a services file or the exchange without
    // them and is priced at 0.00: it is refused by name, never billed at nothing. A row whose
    // points were entered bills as entered.
    if (billed.value(List) == QLatin1String("TarM") && amountOf(billed.value(Total)) == 0.0
        && amountOf(billed.value(TpAl)) == 0.0 && amountOf(billed.value(TpTl)) == 0.0)
        return false;
    // A medicament, MiGeL, laboratory or physiotherapy position its list does not hold for its
    // date or language was stored at 0.00: it is refused by name, never billed at nothing.
    static const QStringList pricedByList = {QStringLiteral("Medi"), QStringLiteral("MiGe"),
                                             QStringLiteral("Lab"), QStringLiteral("Phy")};
    if (pricedByList.contains(billed.value(List)) && !billed.value(Total).trimmed().isEmpty()
        && amountOf(billed.value(Total)) == 0.0)
        return false;
    return isStoredDate(dateToStored(billed.value(Date).trimmed()))
           && !billed.value(Total).trimmed().isEmpty() && Platform::positionBills(numbers);
}

QString rowInMessage(const QStringList &row)
{
    const QString number = row.value(Number).trimmed();
    const QString date = row.value(Date).trimmed();
    const QString stored = dateToStored(date);
    return (number.isEmpty() ? QLatin1Char('"') + row.value(Text).trimmed() + QLatin1Char('"') : number)
           + QStringLiteral(" vom ") + (isStoredDate(stored) ? dateToDisplay(stored) : date);
}

QList<QStringList> supplementsWithoutMain(const QList<QStringList> &rows)
{
    // One reading of the catalogues for the whole pricing (the caller's run, when it has one).
    CatalogueReading run;
    QSet<QString> mainDates;
    for (const QStringList &row : rows) {
        if (row.value(List) == QLatin1String("TarM") && !isPercentRow(row))
            mainDates.insert(dateToStored(row.value(Date).trimmed()));
    }
    QList<QStringList> alone;
    for (const QStringList &row : rows) {
        if (isTarmedPercentRow(row) && !mainDates.contains(dateToStored(row.value(Date).trimmed())))
            alone << row;
    }
    alone << labSurchargesWithoutAnalysis(rows);
    return alone;
}

QString unbilledRowsText(const QList<QStringList> &rows)
{
    // One reading of the catalogues for the whole pricing (the caller's run, when it has one).
    CatalogueReading run;
    QStringList named;
    QStringList withoutMain;
    const QList<QStringList> alone = supplementsWithoutMain(rows);
    for (const QStringList &row : rows) {
        if (!rowBills(row))
            named << rowInMessage(row);
        else if (alone.contains(row))
            withoutMain << rowInMessage(row);
    }
    QStringList sentences;
    if (!named.isEmpty())
        sentences << QStringLiteral("Diese Leistungen haben keinen Betrag oder keine Tarifliste und können "
                                    "nicht verrechnet werden: ")
                         + named.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!withoutMain.isEmpty())
        sentences << QStringLiteral("Diese Zuschläge haben an ihrem Tag keine Hauptleistung (beim "
                                    "Laborzuschlag keine Analyse) und können ohne sie nicht verrechnet "
                                    "werden: ")
                         + withoutMain.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (sentences.isEmpty())
        return QString();
    return sentences.join(QLatin1Char(' '))
           + QStringLiteral(" Bitte ergänzen oder löschen; die Rechnung wurde nicht erstellt.");
}

QString referenceAbove(const QList<QStringList> &rows, int row)
{
    if (row < 0 || row >= rows.size())
        return QString();
    const QString date = rows.at(row).value(Date);
    for (int r = row - 1; r >= 0; --r) {
        const QStringList &above = rows.at(r);
        if (above.value(Date) != date)
            continue;
        if (above.value(List) == QLatin1String("TarM") && !above.value(Number).trimmed().isEmpty()
            && above.value(Reference).trimmed().isEmpty() && !isPercentRow(above))
            return above.value(Number).trimmed();
    }
    return QString();
}

QString serviceTotalsHtml(const QList<QPair<QString, QString>> &rows)
{
    if (rows.isEmpty())
        return QStringLiteral("<table><tr><td><b>Gesamttotal</b>: 0.00</td></tr></table>");
    const QStringList codes = {QStringLiteral("TarM"), QStringLiteral("Medi"), QStringLiteral("Lab"),
                               QStringLiteral("MiGe"), QStringLiteral("Phy"), QStringLiteral("Talt")};
    // Sums in Rappen, so that many rows add up without drift.
    qint64 grand = 0;
    QVector<qint64> sums(codes.size(), 0);
    for (const auto &r : rows) {
        const qint64 cents = qRound64(roundToCents(amountOf(r.second)) * 100);
        grand += cents;
        const int i = codes.indexOf(r.first);
        if (i >= 0)
            sums[i] += cents;
    }
    const auto text = [](qint64 cents) { return QString::number(cents / 100.0, 'f', 2); };
    const QStringList labels = {QStringLiteral("Tarmed"), QStringLiteral("Medi"), QStringLiteral("Labor"),
                                QStringLiteral("MiGe"), QStringLiteral("Phy"), QStringLiteral("Eigene")};
    QString html = QStringLiteral("<table><tr><td><b>Gesamttotal</b>: ") + text(grand) + QStringLiteral("</td>");
    for (int i = 0; i < codes.size(); ++i)
        html += QStringLiteral("<td><b>") + labels.at(i) + QStringLiteral("</b>: ") + text(sums.at(i)) + QStringLiteral("</td>");
    return html + QStringLiteral("</tr></table>");
}
