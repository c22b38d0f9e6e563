// The service grid as the invoice run sees it.
#include "invoicegrid.h"

#include "basetext.h"
#include "invoicesettings.h"
#include "rowcalculation.h"
#include "servicegrid.h"
#include "servicegroups.h"

#include <algorithm>

namespace InvoiceGrid {

namespace {

QString cell(const QStringList &row, int dc)
{
    // value() gives an empty text for a column past the row's end, so a short row reads as blank
    // cells and callers need no size check.
    return row.value(dc);
}

bool inPeriod(const QStringList &row, const QString &from, const QString &to)
{
    // Stored dates are yyyyMMdd, so comparing the texts compares the days. Both ends count:
    // 20240131 lies in 20240101 to 20240131.
    const QString d = dateToStored(cell(row, ServiceColumn::Date));
    return d >= from && d <= to;
}

// Copies the cell texts unchanged, except for the tpal fall-back and the session number. Patient
// and case stay unset; checkPositions adds them.
ServicePosition positionOf(const QStringList &row)
{
    ServicePosition p;
    // The delegated therapist goes with the service: the invoice keeps its copy of him.
    p.th_nr = cell(row, ServiceColumn::Therapist);
    p.pflicht = cell(row, ServiceColumn::Npl);
    p.datum = cell(row, ServiceColumn::Date);
    p.anzahl = cell(row, ServiceColumn::Quantity);
    p.pos_nr = cell(row, ServiceColumn::Number);
    p.pos_text = cell(row, ServiceColumn::Text);
    p.preis = cell(row, ServiceColumn::Price);
    // The first filled cell wins: with TpAl empty and a price of 12.50, tpal becomes 12.50; with
    // both empty it is 0.00, so it is never an empty text.
    p.tpal = !cell(row, ServiceColumn::TpAl).isEmpty() ? cell(row, ServiceColumn::TpAl)
             : !cell(row, ServiceColumn::Price).isEmpty() ? cell(row, ServiceColumn::Price)
                                                          : QStringLiteral("0.00");
    p.tptl = cell(row, ServiceColumn::TpTl);
    p.tpw = cell(row, ServiceColumn::TpwAl);
    p.tpw_tl = cell(row, ServiceColumn::TpwTl);
    // The total carries the VAT at the row's rate: both go to the invoice together.
    p.total = cell(row, ServiceColumn::Total);
    p.mwst = cell(row, ServiceColumn::Vat);
    p.liste = cell(row, ServiceColumn::List);
    // An empty or non-numeric session becomes 0.
    p.session = cell(row, ServiceColumn::Session).toInt();
    p.koerper = cell(row, ServiceColumn::Body);
    p.bezif = cell(row, ServiceColumn::Reference);
    p.is_al = cell(row, 29);
    p.is_tl = cell(row, 31);
    return p;
}

} // namespace

bool isComplete(const QStringList &row)
{
    return rowBills(row);
}

QList<QStringList> openServices(const QList<QStringList> &rows, bool changeMode)
{
    QList<QStringList> open;
    for (const QStringList &row : rows) {
        const QString mark = cell(row, ServiceColumn::Invoice);
        if (!changeMode && !mark.isEmpty() && mark != QLatin1String("V"))
            continue;
        // All three cells must be blank: a row holding just a date is dropped, one holding just a
        // total stays.
        if (cell(row, ServiceColumn::Number).trimmed().isEmpty() && cell(row, ServiceColumn::Text).trimmed().isEmpty()
            && cell(row, ServiceColumn::Total).trimmed().isEmpty())
            continue;
        open.append(row);
    }
    return open;
}

bool anyComplete(const QList<QStringList> &rows)
{
    return std::any_of(rows.begin(), rows.end(), isComplete);
}

bool anyV(const QList<QStringList> &rows)
{
    // Completeness is not asked here; applySelection checks it when it takes the V rows.
    return std::any_of(rows.begin(), rows.end(), [](const QStringList &r) {
        return cell(r, ServiceColumn::Invoice) == QLatin1String("V");
    });
}

QList<int> markedList(const QList<QStringList> &rows, const QList<int> &selectedRows, bool changeMode)
{
    QList<int> list;
    // Walking the rows instead of the selection gives ascending order and drops repeated or
    // out-of-range entries of selectedRows.
    for (int r = 0; r < rows.size(); ++r) {
        if (isComplete(rows.at(r)) && (changeMode || selectedRows.contains(r)))
            list.append(r);
    }
    return list;
}

// Reports the date whose repetition comes first: the dates A, B, B, A give B.
QString firstDuplicateDate(const QList<QStringList> &rows, const QList<int> &marked)
{
    QStringList seen;
    for (int r : marked) {
        const QString date = cell(rows.value(r), ServiceColumn::Date);
        if (seen.contains(date))
            return date;
        seen.append(date);
    }
    return QString();
}

Period period(const QList<QStringList> &rows, bool changeMode)
{
    // Start values outside the range of real dates, so the first dated row replaces both: 20240315
    // is below the one and above the other.
    QString earliest = QStringLiteral("99999999");
    QString latest = QStringLiteral("00000000");
    for (const QStringList &row : rows) {
        const QString mark = cell(row, ServiceColumn::Invoice);
        if (!changeMode && !mark.isEmpty() && mark != QLatin1String("V"))
            continue;
        // A row without a date would give a date without digits; it is left out.
        if (cell(row, ServiceColumn::Date).isEmpty())
            continue;
        const QString d = dateToStored(cell(row, ServiceColumn::Date));
        if (d < earliest)
            earliest = d;
        if (d > latest)
            latest = d;
    }
    Period p;
    // Both still hold their start values when no row qualified; the period then stays empty.
    if (earliest != QLatin1String("99999999") && latest != QLatin1String("00000000")) {
        p.from = dateToDisplay(earliest);
        p.to = dateToDisplay(latest);
    }
    return p;
}

// applySelection recognises the method by these texts, so a text changed here must be changed
// there too.
Methods selectionMethods(int markedCount, bool changeMode, bool v)
{
    Methods m;
    if (changeMode) {
        m.items << QStringLiteral("Alle Positionen");
        return m;
    }
    if (markedCount >= 2)
        m.items << QStringLiteral("Markierte Positionen");
    else if (markedCount == 1)
        m.items << QStringLiteral("Markierte Position");
    m.items << QStringLiteral("Zeitperiode");
    if (v)
        m.items << QStringLiteral("Mit V gesetzte Pos.");
    // With one marked row the list starts "Markierte Position", "Zeitperiode", so 1 presets the
    // period. With none, 0 is the period as well; with two or more, 0 is the marked rows.
    m.initial = markedCount == 1 ? 1 : 0;
    return m;
}

bool applySelection(QList<QStringList> &rows, QList<int> &marked, const QString &method,
                    const QString &from, const QString &to, const QString &mark, bool changeMode,
                    bool preview)
{
    const auto setMark = [&rows](int r, const QString &text) {
        // Writing by index needs an existing cell, so a row too short for the column is padded
        // first.
        while (rows[r].size() <= ServiceColumn::Invoice)
            rows[r].append(QString());
        rows[r][ServiceColumn::Invoice] = text;
    };
    const auto clearV = [&]() {
        for (int r = 0; r < rows.size(); ++r) {
            if (cell(rows.at(r), ServiceColumn::Invoice) == QLatin1String("V"))
                setMark(r, QString());
        }
    };
    // The rows of an invoice under change keep the marks they have during a preview; the marked
    // list is still worked out.
    const bool noMarks = preview && changeMode;
    if (method.contains(QLatin1String("Markiert"), Qt::CaseInsensitive)
        || method.contains(QLatin1String("Alle P"), Qt::CaseInsensitive)) {
        clearV();
        if (!noMarks) {
            for (int r : marked)
                setMark(r, mark);
        }
    } else if (method == QLatin1String("Zeitperiode")) {
        // Must come before the loop: outside change mode the loop takes rows with an empty mark
        // cell, so a V row within the period qualifies because its V is gone by then.
        clearV();
        marked.clear();
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList &row = rows.at(r);
            if (!isComplete(row) || !inPeriod(row, from, to))
                continue;
            if (!changeMode && !cell(row, ServiceColumn::Invoice).isEmpty())
                continue;
            marked.append(r);
            if (!noMarks)
                setMark(r, mark);
        }
    } else if (method == QLatin1String("Mit V gesetzte Pos.")) {
        // No clearV here, since the V marks are what selects the rows. An incomplete V row keeps
        // its V and is not listed.
        marked.clear();
        for (int r = 0; r < rows.size(); ++r) {
            if (cell(rows.at(r), ServiceColumn::Invoice) == QLatin1String("V") && isComplete(rows.at(r))) {
                marked.append(r);
                // In a preview the V simply stays; otherwise the invoice number replaces it.
                if (!preview)
                    setMark(r, mark);
            }
        }
    } else {
        return false;
    }
    return true;
}

// Outside change mode this must run before applySelection writes an invoice number: rows carrying
// one no longer count as open and would drop out of the check.
QString selectionRefusal(const QList<QStringList> &rows, const QList<int> &marked, bool changeMode,
                         const QString &law)
{
    QList<QStringList> open;
    QList<int> chosen;
    for (int r = 0; r < rows.size(); ++r) {
        // Asking openServices row by row applies the same filter as the run while keeping the grid
        // index r at hand.
        if (openServices({rows.at(r)}, changeMode).isEmpty())
            continue;
        if (marked.contains(r))
            chosen << open.size();
        open.append(rows.at(r));
    }
    return ServiceGroups::selectionRefusal(open, chosen, law, ServiceGroups::Selection::Invoice);
}

QList<ServicePosition> invoicePositions(const QList<QStringList> &rows, const QList<int> &billed)
{
    QList<ServicePosition> list;
    for (int r : billed) {
        list.append(positionOf(rows.value(r)));
    }
    // Stable, so positions that compare equal keep the order of billed.
    std::stable_sort(list.begin(), list.end());
    return list;
}

// Left unsorted, so entry i of the result belongs to billed[i] and a finding can be traced back to
// its grid row.
QList<ServicePosition> checkPositions(const QList<QStringList> &rows, const QList<int> &billed,
                                      const QString &patientNr, const QString &caseNr)
{
    QList<ServicePosition> list;
    for (int r : billed) {
        ServicePosition p = positionOf(rows.value(r));
        p.k_nr = patientNr;
        p.k_f_nr = caseNr;
        list.append(p);
    }
    return list;
}

void treatmentPeriod(const QList<ServicePosition> &sorted, const QString &invoiceKind,
                     QString *begin, QString *end)
{
    // Cleared first, so that no positions leave both texts empty. Neither pointer may be null.
    begin->clear();
    end->clear();
    // A single position keeps its own date at both ends; the calendar month rules apply from two
    // positions on and rely on the list being sorted by date.
    if (sorted.size() == 1) {
        *begin = *end = sorted.first().datum;
    } else if (sorted.size() > 1) {
        *begin = billCalendarMonthStart(sorted.first().datum, invoiceKind);
        *end = billCalendarMonthEnd(sorted.last().datum, invoiceKind);
    }
}

// An empty list counts as one year. Rows of 31.12.2023 and 02.01.2024 compare 2023 with 2024 and
// give false.
bool sameYear(const QList<QStringList> &rows, const QList<int> &billed)
{
    if (billed.isEmpty())
        return true;
    const QString year = cell(rows.value(billed.first()), ServiceColumn::Date).right(4);
    for (int r : billed) {
        if (cell(rows.value(r), ServiceColumn::Date).right(4).trimmed() != year)
            return false;
    }
    return true;
}

} // namespace InvoiceGrid
