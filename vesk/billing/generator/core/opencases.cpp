// The open-services list of the invoice generator.
#include "opencases.h"

#include "basetext.h"
#include "billingsettings.h"
#include "generatorrun.h"
#include "positionrow.h"
#include "rowcalculation.h"
#include "servicegrid.h"
#include "psqlitedatabase.h"

#include <QSet>

#include <algorithm>

namespace OpenCases {

// The titles stand in the order of CaseColumn, one for each of its sixteen columns, so a column
// moved in one place has to move in the other.
QStringList columnTitles()
{
    return {QStringLiteral("Nr "),       QStringLiteral("Fall-Nr"),          QStringLiteral("Name      "),
            QStringLiteral("Vorname "),  QStringLiteral("geb.    "),         QStringLiteral("Von"),
            QStringLiteral("Bis"),       QStringLiteral("Total"),            QStringLiteral("TG/TP"),
            QStringLiteral("Gesetz"),    QStringLiteral("Grund"),            QStringLiteral("Vorm."),
            QStringLiteral("Rech.Art"),  QStringLiteral("Versicherer (Nr)"), QStringLiteral("Bemerkung     "),
            QStringLiteral("Therapeut")};
}

// The position is the code stored in gesetz_typ: caseRow turns 0 into "TG" and 1 into "TP" through
// codeText, so the order must stay as it is.
QStringList tiersItems() { return {QStringLiteral("TG"), QStringLiteral("TP")}; }

QStringList lawItems()
{
    return caseLawNames();
}

// Indexed by the code in gesetz_grund (0 "Krankheit", 1 "Unfall" up to 4 "Geburtsgebrechen"); a
// new reason can only be appended, or stored cases would show another one.
QStringList reasonItems()
{
    return {QStringLiteral("Krankheit"), QStringLiteral("Unfall"), QStringLiteral("Mutterschaft"),
            QStringLiteral("Vorsorge"), QStringLiteral("Geburtsgebrechen")};
}

QStringList guardianItems() { return {QStringLiteral("Nein"), QStringLiteral("JA")}; }

QStringList kindItems() { return {QStringLiteral("Zwischenrechnung"), QStringLiteral("Schlussrechnung")}; }

QString codeText(const QStringList &items, const QString &code)
{
    // toInt gives 0 for text that is no number, so such a code picks the first item just as an
    // empty one does; with the two tiers items "1" gives "TP" and "7" gives "".
    return items.value(code.trimmed().toInt());
}

namespace {

// The service rows of the cases not closed yet.
QString openServicesFrom()
{
    // Shared by the list query and hasOpenServices, so both mean the same by an open case: no
    // austritt, whether stored as '' or NULL. casesOfKeys spells out the same condition and has to
    // follow a change here.
    return QStringLiteral("FROM patienten_1_vesk a,rechpos_1_vesk b "
                          "WHERE a.nr = b.k_nr AND a.f_nr = b.k_f_nr AND (a.austritt = '' OR a.austritt IS NULL)");
}

} // namespace

QString openServicesQuery(bool withPositions)
{
    // groupCaseRows and caseRow read these fields by position: 0 to 15 are fixed, and 16 to 19
    // exist only with withPositions. The ORDER BY brings the rows of one case together, which the
    // grouping relies on.
    return QStringLiteral("SELECT a.nr,a.f_nr,a.name,a.gname,a.vorname,a.geb,"
                          "b.datum,b.total,a.gesetz_typ,a.zahl_gesetz,a.gesetz_grund,"
                          "a.zahl_firma_bez,a.therapeut,a.zahl_nr,a.gar_bez,a.gar_name")
           + (withPositions ? QStringLiteral(",b.liste,b.anzahl,b.pos_nr,b.bezif ") : QStringLiteral(" "))
           + openServicesFrom() + QStringLiteral(" ORDER BY a.name,a.vorname,a.nr,a.f_nr;");
}

QStringList therapistTexts(PSQLiteDatabase *db)
{
    // A text's position in the list is what caseRow looks up with the case's therapeut value, so
    // every table row must give an entry, even one with empty fields.
    QStringList texts;
    db->exec(QStringLiteral("SELECT name,vorname,ean,zsr FROM therapeuten_1_vesk;"));
    for (const QStringList &r : db->rows()) {
        QString zsr = r.value(3);
        zsr.remove(QLatin1Char(' '));
        zsr.remove(QLatin1Char('.'));
        texts << r.value(0) + QLatin1Char(' ') + r.value(1) + QStringLiteral(", ") + r.value(2)
                     + QStringLiteral(", ") + zsr;
    }
    return texts;
}

QString catalogueTotal(const QString &list, const QString &date, const QString &quantity,
                       const QString &number, const QString &reference, const QString &law)
{
    // Priced as every path prices a service stored without a total.
    QStringList row;
    // The row needs its full length first, because the assignments below index into it and
    // QStringList does not grow on access.
    while (row.size() < ServiceColumn::Count)
        row.append(QString());
    row[ServiceColumn::List] = list;
    row[ServiceColumn::Date] = dateToDisplay(date);
    row[ServiceColumn::Quantity] = quantity;
    row[ServiceColumn::Number] = number;
    row[ServiceColumn::Reference] = reference;
    // Only the total is taken from the priced row, so the fixed language has no effect on the
    // cells returned here; value() gives "" if no row comes back.
    return billedRows({row}, PricingContext{QStringLiteral("D"), law, reductionFactorSwitch})
        .value(0)
        .value(ServiceColumn::Total);
}

namespace {

QString twoDecimals(double v) { return QString::number(v, 'f', 2); }

// The case row from the fields of the case's last service row.
QStringList caseRow(const QStringList &f, const QString &from, const QString &to, const QString &total,
                    const QStringList &therapists)
{
    // The cells are appended in CaseColumn order; each append below fills the next column, so none
    // may be left out even when it is empty.
    QStringList row;
    row << f.value(0) << f.value(1);
    // A case without a name shows gname instead, and load later sorts by that shown text.
    row << (f.value(2).trimmed().isEmpty() ? f.value(3) : f.value(2));
    row << f.value(4) << f.value(5) << from << to << total;
    row << codeText(tiersItems(), f.value(8)) << lawOfCode(f.value(9))
        << codeText(reasonItems(), f.value(10));
    // One filled guardian field, gar_bez or gar_name, is enough for "JA".
    row << ((f.value(14).trimmed().isEmpty() && f.value(15).trimmed().isEmpty()) ? QStringLiteral("Nein")
                                                                                   : QStringLiteral("JA"));
    row << QStringLiteral("Zwischenrechnung");
    QString payer = f.value(11) + QStringLiteral(" (") + f.value(13) + QLatin1Char(')');
    if (payer == QLatin1String(" ()"))
        payer.clear();
    row << payer << QString();
    // An empty therapeut reads 0 and so shows the first therapist; a negative or too large number
    // leaves the cell empty.
    const int therapist = f.value(12).trimmed().toInt();
    row << (therapist >= 0 ? therapists.value(therapist) : QString());
    return row;
}

} // namespace

QList<QStringList> groupCaseRows(const QList<QStringList> &serviceRows, const QStringList &therapists,
                                 const TotalLookup &lookup)
{
    QList<QStringList> rows;
    QString running = QStringLiteral("0.00");
    // Start values beyond both ends of an eight-digit date, so the first service counted sets both
    // from and to.
    qint64 from = 99999999, to = 0;
    QStringList last;
    bool firstCase = true;
    // Closes the case collected so far. It reads from, to and running, so it must run before they
    // are reset for the next case; with nothing collected it adds no row.
    auto flush = [&]() {
        if (last.isEmpty())
            return;
        rows << caseRow(last, QString::number(from).rightJustified(8, QLatin1Char('0')),
                        QString::number(to).rightJustified(8, QLatin1Char('0')), running, therapists);
        firstCase = false;
        last.clear();
    };
    for (const QStringList &f : serviceRows) {
        // A row skipped here leaves last untouched, so it neither splits a case nor supplies its
        // cells.
        const QString date = f.value(6).trimmed();
        if (date.size() < 8)
            continue;
        const bool sameCase = !last.isEmpty() && last.value(0) == f.value(0) && last.value(1) == f.value(1);
        QString total = f.value(7).trimmed();
        if (total.isEmpty()) {
            if (lookup)
                total = lookup(f.value(16).trimmed(), date, f.value(17).trimmed(), f.value(18).trimmed(),
                               f.value(19).trimmed(), lawOfCode(f.value(9)));
            else
                total = QStringLiteral("0.00");
        }
        if (!sameCase) {
            flush();
            from = 99999999;
            to = 0;
            if (!lookup)
                running = QStringLiteral("0.00");
        }
        // With a lookup, the first row of a later case keeps its text as it is: "12.5" stays
        // "12.5" if it is the only row and becomes "15.50" once a row of "3" follows. In the first
        // case, or without a lookup, it is added to 0.00 and reads "12.50" at once.
        if (sameCase || firstCase || !lookup)
            running = twoDecimals(running.toDouble() + total.toDouble());
        else
            running = total; // a later case of the fill starts from its first row's text
        // Only the first eight characters count, so anything stored after the yyyyMMdd part does
        // not disturb the comparison.
        const qint64 day = date.left(8).toLongLong();
        from = std::min(from, day);
        to = std::max(to, day);
        last = f;
    }
    // Inside the loop a case is closed only when the next one begins, so the last one is closed
    // here.
    flush();
    return rows;
}

QString billedTotal(PSQLiteDatabase *db, const QStringList &caseCells)
{
    const GeneratorCase c = GeneratorCase::fromCells(caseCells);
    QList<ServicePosition> positions;
    QList<bool> bills;
    // The return value is not needed: when a service does not bill, positions still holds them all
    // and bills tells which ones to leave out of the sum.
    GeneratorInvoice::readServices(db, c, GeneratorInvoice::caseLanguage(db, c), &positions,
                                   nullptr, nullptr, &bills);
    // Each amount is rounded to whole Rappen before adding, so binary fractions cannot build up:
    // 10.05 and 0.10 add as 1005 + 10 and give "10.15".
    qint64 rappen = 0;
    for (int i = 0; i < positions.size(); ++i) {
        if (bills.value(i))
            rappen += qRound64(amountOf(positions.at(i).total) * 100.0);
    }
    // "" means no service was found, and showBilledTotals then keeps the grouped total; services
    // of which none bills give "0.00", which does replace it.
    return positions.isEmpty() ? QString() : QString::number(double(rappen) / 100.0, 'f', 2);
}

namespace {

// Each case row shows what the run bills (billedTotal).
void showBilledTotals(PSQLiteDatabase *db, QList<QStringList> *cases)
{
    // The rows must be grouped already, since billedTotal takes the case and its period from their
    // cells.
    for (QStringList &row : *cases) {
        const QString total = billedTotal(db, row);
        if (!total.isEmpty())
            row[CaseColumn::Total] = total;
    }
}

} // namespace

bool hasOpenServices(PSQLiteDatabase *db, QString *error)
{
    const int n = db->exec(QStringLiteral("SELECT 1 ") + openServicesFrom() + QStringLiteral(" LIMIT 1;"));
    // Written on success too, so a caller can tell a false for no open services from a failed
    // statement.
    if (error)
        *error = db->lastError();
    return n > 0;
}

bool load(PSQLiteDatabase *db, QList<QStringList> *rows, QStringList *therapists,
          const TotalLookup &lookup, QString *error)
{
    db->exec(openServicesQuery(true));
    if (!db->lastError().isEmpty()) {
        if (error)
            *error = db->lastError();
        return false;
    }
    // Copied before therapistTexts runs its own statement on the same connection, after which
    // rows() would hold the therapists.
    const QList<QStringList> services = db->rows();
    const QStringList texts = therapistTexts(db);
    if (therapists)
        *therapists = texts;
    QList<QStringList> cases = groupCaseRows(services, texts, lookup);
    if (lookup)
        showBilledTotals(db, &cases);
    // Stable, so cases of the same name keep the query's order by first name, patient and case.
    // The query sorted by the stored name, which is empty where the row shows gname, hence the
    // second sort.
    std::stable_sort(cases.begin(), cases.end(), [](const QStringList &a, const QStringList &b) {
        return QString::compare(a.value(CaseColumn::Name), b.value(CaseColumn::Name), Qt::CaseInsensitive) < 0;
    });
    *rows = cases;
    return true;
}

QList<QStringList> casesOfKeys(PSQLiteDatabase *db, const QStringList &keys)
{
    const QStringList therapists = therapistTexts(db);
    QList<QStringList> rows;
    QSet<QString> seen;
    for (const QString &key : keys) {
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The key splits at its first underscore: "12_3" gives patient 12 and case 3, and any
        // further underscore stays in the case part.
        const QString nr = key.section(QLatin1Char('_'), 0, 0);
        const QString caseNr = key.section(QLatin1Char('_'), 1);
        // The columns must match the first sixteen of openServicesQuery. No ORDER BY is needed, as
        // the rows belong to a single case and the period is found by minimum and maximum.
        db->exec(QStringLiteral("SELECT a.nr,a.f_nr,a.name,a.gname,a.vorname,a.geb,"
                                "b.datum,b.total,a.gesetz_typ,a.zahl_gesetz,a.gesetz_grund,"
                                "a.zahl_firma_bez,a.therapeut,a.zahl_nr,a.gar_bez,a.gar_name "
                                "FROM patienten_1_vesk a,rechpos_1_vesk b "
                                "WHERE a.nr = b.k_nr AND a.f_nr = b.k_f_nr "
                                "AND a.nr = ? AND a.f_nr = ? AND (a.austritt = '' OR a.austritt IS NULL);"),
                 {nr, caseNr});
        rows << groupCaseRows(db->rows(), therapists, TotalLookup());
    }
    showBilledTotals(db, &rows);
    return rows;
}

QString numbersAsRuns(QList<qint64> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    // Duplicates have to go before the runs are built, since an equal neighbour is not one higher
    // and would break a run in two.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QStringList parts;
    for (int i = 0; i < numbers.size();) {
        int j = i;
        // j moves to the last number of the run starting at i: for 3, 4, 5, 9 it stops at 5,
        // giving "3-5", and the next round starts at 9 and gives a plain "9".
        while (j + 1 < numbers.size() && numbers.at(j + 1) == numbers.at(j) + 1)
            ++j;
        parts << (j == i ? QString::number(numbers.at(i))
                         : QString::number(numbers.at(i)) + QLatin1Char('-') + QString::number(numbers.at(j)));
        i = j + 1;
    }
    return parts.join(QLatin1Char(','));
}

QString normalisedNumbers(const QString &text, const std::function<bool(qint64)> &exists)
{
    QList<qint64> numbers;
    auto add = [&](qint64 n) {
        if (!numbers.contains(n))
            numbers << n;
    };
    const QStringList parts = text.simplified().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        if (part.contains(QLatin1Char('-'))) {
            // The first and last pieces are the bounds, so "3-5-9" reads as 3 to 9; a missing
            // bound reads 0, and bounds in reverse order are swapped, so "7-4" covers 4 to 7.
            qint64 a = part.section(QLatin1Char('-'), 0, 0).trimmed().toLongLong();
            qint64 b = part.section(QLatin1Char('-'), -1).trimmed().toLongLong();
            if (b < a)
                std::swap(a, b);
            // A range beyond any real invoice count is cut, so a typo cannot stall the window.
            for (qint64 n = a; n <= b && n - a < 100000; ++n)
                add(n);
        } else {
            add(part.toLongLong());
        }
    }
    QList<qint64> kept;
    // exists() is asked here, after duplicates are dropped, so once per number; a number it denies
    // also splits a run: "3-5" without 4 comes back as "3,5".
    for (qint64 n : numbers) {
        if (exists(n))
            kept << n;
    }
    return numbersAsRuns(kept);
}

} // namespace OpenCases
