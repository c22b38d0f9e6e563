// The one pricing of a day's services: percentage supplements and laboratory surcharges.
#include "daypricing.h"

#include "basetext.h"
#include "billingsettings.h"
#include "casestore.h"
#include "cataloguereading.h"
#include "numbers.h"
#include "positionadding.h"
#include "positionamount.h"
#include "positionprice.h"
#include "positionrow.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "servicegrid.h"
#include "servicegroups.h"
#include "servicekeys.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

using namespace ServiceColumn;

bool isMainService(const QStringList &row)
{
    return row.value(List) == QLatin1String("TarM") && !isTarmedPercentRow(row);
}

QList<QStringList> withoutRow(const QList<QStringList> &rows, int row)
{
    QList<QStringList> others = rows;
    if (row >= 0 && row < others.size())
        others.removeAt(row);
    return others;
}

// The percentage supplements of the given dates priced again from the main services of their date
// (percentPointsOfDate), each keeping its own tax-point value, factors and VAT rate; one without
// main services is set to 0.00 points and amount, which no run bills (rowBills names it).
void priceSupplementsOf(QList<QStringList> &rows, const QStringList &dates, const QList<int> &skip,
                        const PricingContext &context, QStringList *notices)
{
    for (int s = 0; s < rows.size(); ++s) {
        if (skip.contains(s) || !isTarmedPercentRow(rows.at(s))
            || !dates.contains(dateToStored(rows.at(s).value(Date).trimmed())))
            continue;
        QStringList supplement = rows.at(s);
        while (supplement.size() < Count)
            supplement.append(QString());
        const PositionRow position = lookupPositionPrice(
            context.language, nullptr, QStringLiteral("TarM"), supplement.at(Date), QStringLiteral("1"),
            supplement.at(Number), supplement.at(Reference), QString(), QString(), QString(), QString(),
            context.law, providerReduction(supplement.at(Therapist), context.reduced));
        // Without the catalogue's percentages nothing can be said of its points: it stays.
        if (position.isEmpty())
            continue;
        QStringList asCatalogue = position;
        while (asCatalogue.size() < Count)
            asCatalogue.append(QString());
        asCatalogue[List] = QStringLiteral("TarM");
        if (!isTarmedPercentRow(asCatalogue))
            continue;
        const QPair<QString, QString> points
            = percentPointsOfDate(rows, s, position.value(TpAl), position.value(TpTl));
        if (amountOf(points.first) == 0.0 && amountOf(points.second) == 0.0) {
            supplement[TpAl] = QStringLiteral("0.00");
            supplement[TpTl] = QStringLiteral("0.00");
            supplement[Quantity] = QStringLiteral("1");
            supplement[Total] = QStringLiteral("0.00");
            *notices << percentWithoutMainText(supplement.at(Number), supplement.at(Date));
        } else if (!supplement.at(Total).trimmed().isEmpty()) {
            supplement = withSharedPercent(supplement, rows, s, position.value(TpAl), position.value(TpTl));
        } else {
            QString notice;
            priceGridRow(supplement, withoutRow(rows, s), context, &notice, s);
            if (!notice.isEmpty())
                *notices << notice;
        }
        if (supplement != rows.at(s))
            rows[s] = supplement;
    }
}

// A row of the list as the pricing goes: its cells and where it stood in the list handed in (-1
// for a row the pricing appended).
struct Placed
{
    QStringList cells;
    int given = -1;
};

} // namespace

int DayPricing::indexAfter(int given) const
{
    if (removed.contains(given))
        return -1;
    int before = 0;
    for (int r : removed)
        before += r < given ? 1 : 0;
    return given - before;
}

DayPricing priceDays(QList<QStringList> &rows, const QList<QStringList> &touched,
                     const PricingContext &context, int unpriced)
{
    return priceDays(rows, touched, context, unpriced >= 0 ? QList<int>{unpriced} : QList<int>());
}

DayPricing priceDays(QList<QStringList> &rows, const QList<QStringList> &touched,
                     const PricingContext &context, const QList<int> &unpriced)
{
    // One reading of the catalogues for the whole pricing (the caller's run, when it has one).
    CatalogueReading run;
    DayPricing result;
    const QList<QStringList> given = rows;

    // The percentage supplements of the dates of the main services and supplements touched: a
    // supplement taken out leaves the equal supplements of its date their whole share.
    QStringList dates;
    for (const QStringList &r : touched) {
        if (!r.isEmpty() && (isMainService(r) || isTarmedPercentRow(r)))
            dates << dateToStored(r.value(Date).trimmed());
    }
    dates.removeDuplicates();
    if (!dates.isEmpty())
        priceSupplementsOf(rows, dates, unpriced, context, &result.notices);

    // The laboratory surcharges of the dates and sessions of the analyses touched, and of the
    // surcharges touched on a day that holds analyses: a surcharge pasted, added or recounted by
    // hand is counted from its day's analyses as well, so such a day never keeps a second
    // surcharge row of a code nor a count its analyses do not give. (A surcharge on a day without
    // analyses stays, for every run to refuse by name.)
    QList<Placed> placed;
    for (int r = 0; r < rows.size(); ++r)
        placed.append({rows.at(r), r});
    if (labSupplementOn) {
        const auto dayOf = [](const QStringList &r) {
            return QPair<QString, QString>{dateToStored(r.value(Date).trimmed()),
                                           QString::number(Platform::billedSession(r.value(Session)))};
        };
        QSet<QPair<QString, QString>> withAnalyses;
        for (const QStringList &r : qAsConst(rows)) {
            if (isLabAnalysis(r))
                withAnalyses.insert(dayOf(r));
        }
        QList<QPair<QString, QString>> days;
        for (const QStringList &r : touched) {
            const bool surcharge = labSurchargeCap(r.value(Number)) > 0 && withAnalyses.contains(dayOf(r));
            if (!isLabAnalysis(r) && !surcharge)
                continue;
            const QPair<QString, QString> day = dayOf(r);
            if (!days.contains(day))
                days << day;
        }
        for (const auto &day : qAsConst(days)) {
            QList<QStringList> now;
            for (const Placed &p : qAsConst(placed))
                now << p.cells;
            const SurchargeChanges changes = labSurchargeChanges(now, day.first, day.second, context.language,
                                                                     context.surchargesBilled);
            // A recounted surcharge keeps its own unit values and VAT rate (the program recounts
            // it, the user changed nothing in it); a new surcharge row is priced as every added row.
            for (const SurchargeChanges::Changed &c : changes.changed)
                placed[c.row].cells = recountedRow(placed.at(c.row).cells, c.count);
            for (const QStringList &row : changes.appended) {
                now.clear();
                for (const Placed &p : qAsConst(placed))
                    now << p.cells;
                now.append(row);
                priceServiceRow(now, now.size() - 1, {}, context);
                placed.append({now.last(), -1});
            }
            for (int r : changes.removed)
                placed.removeAt(r);
        }
    }

    rows.clear();
    QSet<int> kept;
    for (const Placed &p : qAsConst(placed)) {
        rows.append(p.cells);
        if (p.given < 0) {
            result.appended << p.cells;
            continue;
        }
        kept.insert(p.given);
        if (p.cells != given.at(p.given))
            result.changed.append({p.given, p.cells});
    }
    for (int r = given.size() - 1; r >= 0; --r) {
        if (!kept.contains(r))
            result.removed << r;
    }
    std::sort(result.changed.begin(), result.changed.end(),
              [](const QPair<int, QStringList> &a, const QPair<int, QStringList> &b) { return a.first < b.first; });
    result.notices.removeDuplicates();
    return result;
}

namespace {

// The columns a day's pricing changes in a stored row, grid column and table column.
const QList<QPair<int, const char *>> &pricedColumns()
{
    static const QList<QPair<int, const char *>> columns{
        {Quantity, "anzahl"}, {Price, "preis"}, {TpAl, "tpal"},   {TpTl, "tptl"},   {TpwAl, "tpw"},
        {TpwTl, "tpw_tl"},    {Total, "total"}, {Vat, "mwst"},    {29, "is_al"},    {30, "es_al"},
        {31, "is_tl"},        {32, "es_tl"}};
    return columns;
}

// Writes the priced cells of one stored row (rowid) that differ from its stored form; a text the
// row stored none of takes the one it was priced with (an invoice record needs it). The database
// error.
QString writePricedRow(PSQLiteDatabase &db, qlonglong rowid, const QStringList &stored, const QStringList &priced)
{
    QList<QPair<QString, QString>> cells;
    for (const auto &c : pricedColumns()) {
        const QString now = priced.value(c.first);
        if (now != stored.value(c.first))
            cells.append({QLatin1String(c.second), now});
    }
    static const QList<QPair<int, const char *>> textColumns{{Text, "pos_text"}, {Text2, "pos_text2"}};
    for (const auto &c : textColumns) {
        const QString now = priced.value(c.first);
        if (stored.value(c.first).trimmed().isEmpty() && !now.trimmed().isEmpty())
            cells.append({QLatin1String(c.second), now});
    }
    return updateStoredRow(db, rowid, cells);
}

} // namespace

QString updateStoredRow(PSQLiteDatabase &db, qlonglong rowid, const QList<QPair<QString, QString>> &cells)
{
    if (cells.isEmpty())
        return QString();
    QStringList sets;
    QVariantList values;
    for (const auto &c : cells) {
        sets << c.first + QStringLiteral(" = ?");
        values << (c.second.isNull() ? QString(QLatin1String("")) : c.second);
    }
    values << rowid;
    db.exec(QStringLiteral("UPDATE rechpos_1_vesk SET ") + sets.join(QLatin1Char(','))
                + QStringLiteral(" WHERE rowid = ?;"),
            values);
    return db.lastError();
}

QList<QStringList> surchargesBilledOf(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                                      const QString &except, QString *error)
{
    QList<QStringList> surcharges;
    if (!labSupplementOn)
        return surcharges;
    for (const QStringList &r : ServiceGroups::rowsOnInvoices(db, patientNr, caseNr, except, error)) {
        if (labSurchargeCap(r.value(Number)) > 0)
            surcharges << r;
    }
    return surcharges;
}

QString writePricedDays(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                        const CaseRows &loaded, const QList<QStringList> &priced, const DayPricing &pricing,
                        const QStringList &alsoDates)
{
    QSet<int> write;
    for (const auto &c : pricing.changed)
        write.insert(c.first);
    for (int r = 0; r < loaded.stored.size(); ++r) {
        const int at = pricing.indexAfter(r);
        if (at >= 0 && at < priced.size() && isTarmedPercentRow(priced.at(at))
            && alsoDates.contains(dateToStored(priced.at(at).value(Date).trimmed())))
            write.insert(r);
    }
    QList<int> ordered = write.values();
    std::sort(ordered.begin(), ordered.end());
    for (int r : qAsConst(ordered)) {
        const int at = pricing.indexAfter(r);
        if (at < 0 || at >= priced.size() || r >= loaded.rowids.size())
            continue;
        const QString error = writePricedRow(db, loaded.rowids.at(r), loaded.stored.at(r), priced.at(at));
        if (!error.isEmpty())
            return error;
    }
    for (int r : pricing.removed) {
        if (r >= loaded.rowids.size())
            continue;
        db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE rowid = ?;"), QVariantList{QVariant(loaded.rowids.at(r))});
        if (!db.lastError().isEmpty())
            return db.lastError();
    }
    for (const QStringList &row : pricing.appended) {
        const qint64 key = ServiceKeys::next(db, patientNr, caseNr);
        if (key < 0)
            return db.lastError();
        QString error;
        if (!insertCasePositions(db, QStringLiteral("rechpos_1_vesk"), patientNr, caseNr, {row}, false, int(key),
                                 &error))
            return error;
    }
    return QString();
}

QString priceStoredDays(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                        const QList<QStringList> &touched, QStringList *notices, QHash<QString, bool> *percentKnown,
                        const QString &leavingInvoice)
{
    QStringList dates;
    for (const QStringList &r : touched)
        dates << dateToStored(r.value(Date).trimmed());
    dates.removeDuplicates();
    if (dates.isEmpty())
        return QString();
    // Only a day with a supplement or with laboratory rows is priced again: a day without has
    // nothing to follow. The few columns that tell it are read first.
    {
        db.exec(QStringLiteral("SELECT liste,pos_nr,datum,pos_text,tpal FROM rechpos_1_vesk WHERE k_nr = ? AND "
                               "k_f_nr = ? AND TRIM(liste) IN ('TarM','Lab');"),
                {patientNr, caseNr});
        if (!db.lastError().isEmpty())
            return db.lastError();
        const QSet<QString> dateSet(dates.cbegin(), dates.cend());
        bool pricedAgain = false;
        // A laboratory row taken out of a day (as it was) counts as well.
        for (const QStringList &r : touched)
            pricedAgain = pricedAgain || (labSupplementOn && r.value(List).trimmed() == QLatin1String("Lab"));
        QStringList row;
        for (int c = 0; c < Count; ++c)
            row << QString();
        QHash<QString, bool> ownKnown;
        QHash<QString, bool> &known = percentKnown ? *percentKnown : ownKnown;
        for (const QStringList &r : db.rows()) {
            if (pricedAgain)
                break;
            const QString date = dateToStored(r.value(2).trimmed());
            if (!dateSet.contains(date))
                continue;
            if (r.value(0).trimmed() == QLatin1String("Lab")) {
                pricedAgain = labSupplementOn;
                continue;
            }
            row[List] = QStringLiteral("TarM");
            row[Number] = r.value(1);
            row[Date] = dateToDisplay(date);
            row[Text] = r.value(3);
            row[TpAl] = r.value(4);
            const QString key = row.value(Number) + QLatin1Char('\t') + date + QLatin1Char('\t') + row.value(Text)
                                + QLatin1Char('\t') + row.value(TpAl);
            auto it = known.constFind(key);
            if (it == known.constEnd())
                it = known.insert(key, isTarmedPercentRow(row));
            pricedAgain = it.value();
        }
        if (!pricedAgain)
            return QString();
    }
    // The case's rows as the service window lists them, each as it bills: the supplements take
    // their points from the main services of their date wherever they stand.
    PricingContext context;
    CaseRows loaded;
    if (!loadCaseRowsUnderItsLaw(db, patientNr, caseNr, &context, &loaded))
        return db.lastError();
    // A day's laboratory surcharge bills at most its cap over all invoices of the case.
    QString billedError;
    context.surchargesBilled = surchargesBilledOf(db, patientNr, caseNr, leavingInvoice, &billedError);
    if (!billedError.isEmpty())
        return billedError;
    QList<QStringList> rows = loaded.billed;
    // Every day touched is priced whole: the rows of its date as they bill now count as touched
    // (a row a file stored without its text is known as an analysis only once it is priced).
    QList<QStringList> day = touched;
    for (const QStringList &r : qAsConst(rows)) {
        if (dates.contains(dateToStored(r.value(Date).trimmed())))
            day << r;
    }
    const DayPricing pricing = priceDays(rows, day, context);
    if (notices)
        *notices << pricing.notices;
    return writePricedDays(db, patientNr, caseNr, loaded, rows, pricing, dates);
}
