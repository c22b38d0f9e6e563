// The groups of a day's services that bill together, and the one check of a selection.
#include "servicegroups.h"

#include "basetext.h"
#include "casechooser.h"
#include "cataloguereading.h"
#include "invoicecount.h"
#include "positionadding.h"
#include "positionamount.h"
#include "positionprice.h"
#include "positionrow.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "servicegrid.h"
#include "taxpoints.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <numeric>

namespace ServiceGroups {

bool isDayClinicFlatRate(const QString &code)
{
    static const char *const codes[] = {"Ganztags (+)", "Ganztags", "Halbtags (+)", "Halbtags"};
    const QString trimmed = code.trimmed();
    for (const char *c : codes) {
        if (trimmed == QLatin1String(c))
            return true;
    }
    return false;
}

namespace {

using namespace ServiceColumn;

QString dayOf(const QStringList &row)
{
    return dateToStored(row.value(Date).trimmed());
}

// The date and session a row is billed in: a blank session (a row typed into the grid, stored
// without one) is session 1, as every run and the day's pricing count it.
QString dayAndSession(const QStringList &row)
{
    return dayOf(row) + QLatin1Char('/') + QString::number(Platform::billedSession(row.value(Session)));
}

bool isTarmed(const QStringList &row)
{
    return row.value(List).trimmed() == QLatin1String("TarM");
}

// Whether a row belongs to its day's percentage group: a percentage supplement or a main service
// it counts (isPercentMain, the rule its pricing follows). A flat rate, which the supplement
// passes over, bills on its own.
bool inPercentGroup(const QStringList &row)
{
    return isTarmedPercentRow(row) || isPercentMain(row);
}

// The main positions a catalogue supplement refers to: its reference when it has one (for a
// supplement position of the catalogue, when the catalogue allows it), otherwise the main
// positions the catalogue names for it at its date; empty for any other row. One reading of the
// catalogue for the whole check; each position and date looked up once.
class References
{
public:
    explicit References(const QString &law) : m_file(tarmedCatalogueFile(law)) {}

    QStringList of(const QStringList &row)
    {
        const QString number = row.value(Number).trimmed();
        if (!isTarmed(row) || number.isEmpty() || isTarmedPercentRow(row))
            return {};
        const QString reference = row.value(Reference).trimmed();
        const QString date = dayOf(row);
        const QString key = number + QLatin1Char('/') + date;
        if (!m_entries.contains(key))
            m_entries.insert(key, lookUp(number, date));
        const Entry &entry = m_entries[key];
        QStringList wanted;
        if (entry.supplement)
            wanted = !reference.isEmpty() && (entry.mains.isEmpty() || entry.mains.contains(reference))
                         ? QStringList{reference}
                         : entry.mains;
        else if (!reference.isEmpty())
            wanted = QStringList{reference};
        wanted.removeAll(number);
        return wanted;
    }

private:
    struct Entry
    {
        bool supplement = false;
        QStringList mains;
    };

    Entry lookUp(const QString &number, const QString &date)
    {
        Entry entry;
        PSQLiteDatabase *db = m_reading.database(m_file);
        if (!db)
            return entry;
        entry.supplement = db->firstRow(QStringLiteral("SELECT LEISTUNG_TYP FROM LEISTUNG WHERE LNR = ? AND "
                                                       "LEISTUNG_TYP != 'M' AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
                                        {number, date, date})
                               .value(0)
                               .trimmed()
                           == QLatin1String("Z");
        if (!entry.supplement)
            return entry;
        db->exec(QStringLiteral("SELECT DISTINCT LNR_MASTER FROM LEISTUNG_HIERARCHIE WHERE LNR_SLAVE = ? AND "
                                "GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
                 {number, date, date});
        if (db->lastError().isEmpty()) {
            for (const QStringList &r : db->rows())
                entry.mains << r.value(0).trimmed();
        }
        return entry;
    }

    CatalogueReading m_reading;
    QString m_file;
    QHash<QString, Entry> m_entries;
};

// Rows joined into groups; a main position a supplement refers to is a node of its own, so that
// supplements of the same main stay together when the main is not among the rows.
class Joining
{
public:
    explicit Joining(int rows) : m_parent(rows), m_rows(rows) { std::iota(m_parent.begin(), m_parent.end(), 0); }

    int node(const QString &key)
    {
        auto it = m_nodes.constFind(key);
        if (it != m_nodes.constEnd())
            return it.value();
        m_parent.append(m_parent.size());
        m_nodes.insert(key, m_parent.size() - 1);
        return m_parent.size() - 1;
    }
    int root(int i)
    {
        while (m_parent.at(i) != i) {
            m_parent[i] = m_parent.at(m_parent.at(i));
            i = m_parent.at(i);
        }
        return i;
    }
    void join(int a, int b) { m_parent[root(a)] = root(b); }

    // The groups of two rows or more, each ascending, in the order of their first row.
    QList<QList<int>> groups()
    {
        QHash<int, int> at;
        QList<QList<int>> all;
        for (int r = 0; r < m_rows; ++r) {
            const int top = root(r);
            if (!at.contains(top)) {
                at.insert(top, all.size());
                all.append(QList<int>());
            }
            all[at.value(top)].append(r);
        }
        QList<QList<int>> groups;
        for (const QList<int> &g : all) {
            if (g.size() > 1)
                groups.append(g);
        }
        return groups;
    }

private:
    QVector<int> m_parent;
    int m_rows;
    QHash<QString, int> m_nodes;
};

// The position of a row as a message names it: its number, or its text in quotes.
QString nameOf(const QStringList &row)
{
    const QString number = row.value(Number).trimmed();
    return number.isEmpty() ? QLatin1Char('"') + row.value(Text).trimmed() + QLatin1Char('"') : number;
}

// "a", "a und b", "a, b und c".
QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" und ")
           + items.last();
}

QStringList namesOf(const QList<QStringList> &rows, const QList<int> &indexes)
{
    QStringList names;
    for (int i : indexes) {
        const QString name = nameOf(rows.value(i));
        if (!names.contains(name))
            names << name;
    }
    return names;
}

} // namespace

QList<QList<int>> groupsOf(const QList<QStringList> &rows, const QString &law)
{
    // One reading of the catalogues for the whole check (the caller's run, when it has one).
    CatalogueReading reading;
    Joining joining(rows.size());
    References references(law);
    QHash<QString, QList<int>> byDay;
    for (int r = 0; r < rows.size(); ++r)
        byDay[dayOf(rows.at(r))].append(r);
    for (auto day = byDay.cbegin(); day != byDay.cend(); ++day) {
        const QList<int> &indexes = day.value();
        // A percentage supplement is a share of every main service of its day.
        const bool percent = std::any_of(indexes.begin(), indexes.end(),
                                         [&rows](int r) { return isTarmedPercentRow(rows.at(r)); });
        int first = -1;
        for (int r : indexes) {
            if (!percent || !inPercentGroup(rows.at(r)))
                continue;
            if (first < 0)
                first = r;
            else
                joining.join(r, first);
        }
        for (int s : indexes) {
            // A catalogue supplement with the rows of its day it refers to.
            for (const QString &main : references.of(rows.at(s))) {
                const int node = joining.node(day.key() + QLatin1Char('/') + main);
                joining.join(s, node);
                for (int r : indexes) {
                    if (r != s && rows.at(r).value(Number).trimmed() == main)
                        joining.join(r, node);
                }
            }
            // A laboratory surcharge with the analyses of its day and session.
            if (isLabSurcharge(rows.at(s))) {
                const QString code = rows.at(s).value(Number).trimmed();
                for (int r : indexes) {
                    if (surchargeCodeOfAnalysis(rows.at(r)) == code
                        && dayAndSession(rows.at(r)) == dayAndSession(rows.at(s)))
                        joining.join(r, s);
                }
            }
        }
    }
    return joining.groups();
}

QList<Split> splitsOf(const QList<QStringList> &rows, const QList<int> &selection, const QString &law)
{
    QList<Split> splits;
    const QSet<int> chosen(selection.begin(), selection.end());
    for (const QList<int> &group : groupsOf(rows, law)) {
        Split split;
        for (int r : group)
            (chosen.contains(r) ? split.inside : split.outside).append(r);
        if (!split.inside.isEmpty() && !split.outside.isEmpty())
            splits.append(split);
    }
    return splits;
}

QList<int> withFollowingSurcharges(const QList<QStringList> &rows, const QList<int> &selection,
                                   const QString &law)
{
    QList<int> chosen = selection;
    for (const QList<int> &group : groupsOf(rows, law)) {
        const bool surcharged
            = std::any_of(group.begin(), group.end(), [&rows](int r) { return isLabSurcharge(rows.at(r)); });
        const bool analysesChosen = std::all_of(group.begin(), group.end(), [&](int r) {
            return isLabSurcharge(rows.at(r)) || selection.contains(r);
        });
        if (!surcharged || !analysesChosen)
            continue;
        for (int r : group) {
            if (!chosen.contains(r))
                chosen << r;
        }
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

QString selectionRefusal(const QList<QStringList> &rows, const QList<int> &selection, const QString &law,
                         Selection kind)
{
    const QList<Split> splits = splitsOf(rows, selection, law);
    if (splits.isEmpty())
        return QString();
    QStringList sentences;
    for (const Split &split : splits) {
        const QStringList chosen = namesOf(rows, split.inside);
        const QString date = dateToDisplay(dayOf(rows.value(split.inside.first())));
        sentences << listed(chosen) + QStringLiteral(" vom ") + date
                         + (chosen.size() > 1 ? QStringLiteral(" können nur mit ") : QStringLiteral(" kann nur mit "))
                         + listed(namesOf(rows, split.outside)) + QStringLiteral(" desselben Tages ")
                         + (kind == Selection::TakeOff ? QStringLiteral("von der Rechnung genommen werden.")
                                                       : QStringLiteral("verrechnet werden."));
    }
    return sentences.join(QLatin1Char(' '))
           + (kind == Selection::TakeOff
                  ? QStringLiteral(" Zuschläge gehören zu ihren Hauptleistungen (beim Laborzuschlag zu den "
                                   "Analysen): bitte diese Positionen gemeinsam von der Rechnung nehmen oder "
                                   "gemeinsam auf ihr lassen. Es wurde nichts geändert.")
                  : QStringLiteral(" Zuschläge gehören zu ihren Hauptleistungen (beim Laborzuschlag zu den "
                                   "Analysen): bitte diese Positionen gemeinsam markieren oder gemeinsam offen "
                                   "lassen; die Rechnung wurde nicht erstellt, es wurde nichts geändert."));
}

ClosedReason closedReasonsOf(PSQLiteDatabase &db)
{
    PSQLiteDatabase *connection = &db;
    return [connection](const QString &invoice) {
        bool read = false;
        const QString reason = closedInvoiceReason(*connection, invoice.trimmed(), &read);
        return read ? reason : QString();
    };
}

namespace {

// Whether a row of elsewhere is an open service of the case (no invoice's number): the rows a
// remade invoice is judged with besides those of other invoices.
bool isOpen(const QStringList &row)
{
    return row.value(Invoice).trimmed().isEmpty();
}

// The numbers of the invoices of the given rows of elsewhere, in the order first named; open
// rows name none.
QStringList invoicesOf(const QList<QStringList> &elsewhere, const QList<int> &indexes)
{
    QStringList invoices;
    for (int e : indexes) {
        const QString number = elsewhere.at(e).value(Invoice).trimmed();
        if (!number.isEmpty() && !invoices.contains(number))
            invoices << number;
    }
    return invoices;
}

bool anyOpen(const QList<QStringList> &elsewhere, const QList<int> &indexes)
{
    return std::any_of(indexes.begin(), indexes.end(), [&elsewhere](int e) { return isOpen(elsewhere.at(e)); });
}

// "der Rechnung 1", "den Rechnungen 1 und 3".
QString onInvoices(const QStringList &invoices)
{
    return (invoices.size() > 1 ? QStringLiteral("den Rechnungen ") : QStringLiteral("der Rechnung "))
           + listed(invoices);
}

// Where the given rows of elsewhere stand, as a refusal names them after their positions:
// " auf der Rechnung 1", ", offen", " auf der Rechnung 1 und offen".
QString whereOf(const QList<QStringList> &elsewhere, const QList<int> &indexes)
{
    const QStringList invoices = invoicesOf(elsewhere, indexes);
    const bool open = anyOpen(elsewhere, indexes);
    if (invoices.isEmpty())
        return open ? QStringLiteral(", offen") : QString();
    return QStringLiteral(" auf ") + onInvoices(invoices) + (open ? QStringLiteral(" und offen") : QString());
}

// The invoices among invoices that hold nothing but rows of the given days: taking those days
// off would leave them empty, which no remake makes, so a refusal cannot offer it for them.
QStringList holdingOnlyDays(const QList<QStringList> &elsewhere, const QStringList &invoices, const QSet<QString> &days)
{
    QStringList only;
    for (const QString &invoice : invoices) {
        const bool other = std::any_of(elsewhere.begin(), elsewhere.end(), [&](const QStringList &row) {
            return row.value(Invoice).trimmed() == invoice && !days.contains(dayOf(row));
        });
        if (!other)
            only << invoice;
    }
    return only;
}

// What a refusal says about the invoices it names: "" when each can still be changed (the
// caller offers "Rech. ändern"), otherwise why not: "die Rechnung 1 ist bezahlt und kann nicht
// mehr geändert werden" / "die Rechnungen 1 (bezahlt) und 3 (gemahnt) können nicht mehr
// geändert werden".
QString closedText(const QStringList &invoices, const ClosedReason &closedReason)
{
    if (!closedReason)
        return QString();
    QStringList closed;
    QStringList reasons;
    for (const QString &invoice : invoices) {
        const QString reason = closedReason(invoice).trimmed();
        if (reason.isEmpty())
            continue;
        closed << invoice;
        reasons << reason;
    }
    if (closed.isEmpty())
        return QString();
    if (closed.size() == 1)
        return QStringLiteral("die Rechnung %1 ist %2 und kann nicht mehr geändert werden").arg(closed.first(), reasons.first());
    QStringList named;
    for (int i = 0; i < closed.size(); ++i)
        named << closed.at(i) + QStringLiteral(" (") + reasons.at(i) + QLatin1Char(')');
    return QStringLiteral("die Rechnungen %1 können nicht mehr geändert werden").arg(listed(named));
}

// Whether rows (the TARMED rows of one invoice, or the open ones, of one day) bill their
// percentage supplements whole on their own: they hold a main service and a percentage
// supplement, and every supplement stands at the points its catalogue percentages give of the
// main services among these rows (percentPointsOfDate, equal supplements sharing them). An older
// version billed a supplement priced from all of its day's mains with only some of them: such
// rows are no group of their own.
bool billsPercentOnItsOwn(const QList<QStringList> &rows, const QString &law)
{
    bool main = false;
    bool percent = false;
    for (const QStringList &r : rows) {
        if (isTarmedPercentRow(r))
            percent = true;
        else if (isPercentMain(r))
            main = true;
    }
    if (!main || !percent)
        return false;
    for (int s = 0; s < rows.size(); ++s) {
        const QStringList &supplement = rows.at(s);
        if (!isTarmedPercentRow(supplement))
            continue;
        const PositionRow position = lookupPositionPrice(
            QStringLiteral("D"), nullptr, QStringLiteral("TarM"), dayOf(supplement), QStringLiteral("1"),
            supplement.value(Number).trimmed(), supplement.value(Reference).trimmed(), QString(), QString(),
            QString(), QString(), law);
        if (position.isEmpty())
            return false; // its percentages are not known: nothing can be said of its share
        QStringList asCatalogue = position;
        while (asCatalogue.size() < Count)
            asCatalogue.append(QString());
        asCatalogue[List] = QStringLiteral("TarM");
        if (!isTarmedPercentRow(asCatalogue))
            return false;
        const QPair<QString, QString> points
            = percentPointsOfDate(rows, s, position.value(TpAl), position.value(TpTl));
        const auto same = [](const QString &a, const QString &b) {
            return qAbs(qRound64(amountOf(a) * 100) - qRound64(amountOf(b) * 100)) <= 1;
        };
        if (!same(supplement.value(TpAl), points.first) || !same(supplement.value(TpTl), points.second))
            return false;
    }
    return true;
}

} // namespace

RunCheck runCheck(const QList<QStringList> &rows, const QList<QStringList> &elsewhere, const QString &law,
                  bool labSurchargeOn, const ClosedReason &closedReason)
{
    // One reading of the catalogues for the whole check (the caller's run, when it has one).
    CatalogueReading reading;
    RunCheck check;
    const QList<QStringList> alone = supplementsWithoutMain(rows);
    QHash<QString, QList<int>> here, there; // by day
    for (int r = 0; r < rows.size(); ++r)
        here[dayOf(rows.at(r))].append(r);
    for (int e = 0; e < elsewhere.size(); ++e)
        there[dayOf(elsewhere.at(e))].append(e);

    // For each row refused for a split: the rows of its group on other invoices.
    QMap<int, QList<int>> split;
    // For each open main refused for want of its own percentage supplement: the supplements of
    // its day on other invoices.
    QMap<int, QList<int>> withoutOwnPercent;
    // For each flat rate of a day that would bill more than one: the day's flat rates on other
    // invoices.
    QMap<int, QList<int>> secondFlatRate;
    // For each laboratory surcharge that would bill its day and session past the cap, counted
    // with the same surcharge on other invoices and among the open services: those rows.
    QMap<int, QList<int>> overCap;
    QHash<int, double> capCounted; // of each of them: the surcharges of its day and session in all
    QList<int> unreferenced;
    QHash<int, QStringList> missingMains; // of each of them: the main positions it refers to
    References references(law);
    for (auto day = here.cbegin(); day != here.cend(); ++day) {
        const QList<int> &ours = day.value();
        const QList<int> theirs = there.value(day.key());
        const bool percent
            = std::any_of(ours.begin(), ours.end(), [&rows](int r) { return isTarmedPercentRow(rows.at(r)); })
              || std::any_of(theirs.begin(), theirs.end(),
                             [&elsewhere](int e) { return isTarmedPercentRow(elsewhere.at(e)); });
        QList<int> theirGroup;
        QMap<QString, QList<QStringList>> theirParts; // the day's TARMED rows of each other invoice
        QList<int> theirPercent;
        for (int e : theirs) {
            if (!inPercentGroup(elsewhere.at(e)))
                continue;
            theirGroup << e;
            theirParts[elsewhere.at(e).value(Invoice).trimmed()] << elsewhere.at(e);
            if (isTarmedPercentRow(elsewhere.at(e)))
                theirPercent << e;
        }
        // The day's TARMED rows here, a supplement without any main left to supplementsWithoutMain.
        QList<int> ourGroup;
        QList<QStringList> ourRows;
        bool ownPercent = false;
        for (int r : ours) {
            if (!inPercentGroup(rows.at(r)) || alone.contains(rows.at(r)))
                continue;
            ourGroup << r;
            ourRows << rows.at(r);
            ownPercent = ownPercent || isTarmedPercentRow(rows.at(r));
        }
        if (percent && !theirGroup.isEmpty() && !ourGroup.isEmpty()) {
            // Every other invoice bills the day's supplement whole for its own mains, or bills
            // mains without any supplement and can no longer be changed (paid, reminded, sent:
            // nothing can join them any more): the rows here are a group of their own, whole with
            // their own supplement, priced from their own mains.
            const bool theirsWhole = std::all_of(
                theirParts.cbegin(), theirParts.cend(), [&](const QList<QStringList> &part) {
                    if (billsPercentOnItsOwn(part, law))
                        return true;
                    const QString invoice = part.first().value(Invoice).trimmed();
                    const bool withoutPercent = std::none_of(part.begin(), part.end(), isTarmedPercentRow);
                    return withoutPercent && !invoice.isEmpty() && closedReason
                           && !closedReason(invoice).trimmed().isEmpty();
                });
            if (theirsWhole && !ownPercent) {
                for (int r : ourGroup)
                    withoutOwnPercent[r] << theirPercent;
            } else if (!theirsWhole || !billsPercentOnItsOwn(ourRows, law)) {
                for (int r : ourGroup)
                    split[r] << theirGroup;
            }
        }
        // A day bills one day-clinic flat rate at most, counted by quantity.
        double flatRates = 0;
        QList<int> theirFlatRates;
        for (int e : theirs) {
            if (isDayClinicFlatRate(elsewhere.at(e).value(Number))) {
                flatRates += amountOf(elsewhere.at(e).value(Quantity));
                theirFlatRates << e;
            }
        }
        for (int r : ours) {
            if (isDayClinicFlatRate(rows.at(r).value(Number)))
                flatRates += amountOf(rows.at(r).value(Quantity));
        }
        if (flatRates > 1) {
            for (int r : ours) {
                if (isDayClinicFlatRate(rows.at(r).value(Number)))
                    secondFlatRate[r] << theirFlatRates;
            }
        }
        // A day's laboratory surcharge bills at most its cap in each session, whatever invoice its
        // rows are on: rows carrying their own surcharge count it with the same surcharge there.
        if (labSurchargeOn) {
            QHash<QString, double> counted;
            QHash<QString, QList<int>> theirSurcharges;
            const auto keyOf = [](const QStringList &row) -> QString {
                return row.value(Number).trimmed() + QLatin1Char('/') + dayAndSession(row);
            };
            for (int r : ours) {
                if (isLabSurcharge(rows.at(r)))
                    counted[keyOf(rows.at(r))] += Platform::decimalNumber(rows.at(r).value(Quantity));
            }
            for (int e : theirs) {
                if (isLabSurcharge(elsewhere.at(e)) && counted.contains(keyOf(elsewhere.at(e)))) {
                    counted[keyOf(elsewhere.at(e))] += Platform::decimalNumber(elsewhere.at(e).value(Quantity));
                    theirSurcharges[keyOf(elsewhere.at(e))] << e;
                }
            }
            for (int r : ours) {
                const QString key = keyOf(rows.at(r));
                if (isLabSurcharge(rows.at(r))
                    && counted.value(key) > labSurchargeCap(rows.at(r).value(Number)) + 1e-9) {
                    overCap[r] = theirSurcharges.value(key);
                    capCounted[r] = counted.value(key);
                }
            }
        }
        for (int r : ours) {
            const QStringList &row = rows.at(r);
            const QString code = surchargeCodeOfAnalysis(row);
            if (labSurchargeOn && !code.isEmpty()) {
                const auto sameSurcharge = [&](const QStringList &other) {
                    return other.value(Number).trimmed() == code && dayAndSession(other) == dayAndSession(row);
                };
                const bool ownSurcharge
                    = std::any_of(ours.begin(), ours.end(), [&](int o) { return sameSurcharge(rows.at(o)); });
                // Once the surcharges there reach the day's cap, an analysis here owes none.
                double billedThere = 0;
                for (int e : theirs)
                    billedThere += sameSurcharge(elsewhere.at(e)) ? Platform::decimalNumber(elsewhere.at(e).value(Quantity)) : 0;
                for (int e : theirs) {
                    if (!ownSurcharge && billedThere < labSurchargeCap(code) && sameSurcharge(elsewhere.at(e)))
                        split[r] << e;
                }
            }
            const QStringList mains = references.of(row);
            if (mains.isEmpty())
                continue;
            const auto isMainOfIt = [&mains](const QStringList &other) {
                return mains.contains(other.value(Number).trimmed());
            };
            const bool billedHere = std::any_of(ours.begin(), ours.end(), [&](int o) { return o != r && isMainOfIt(rows.at(o)); });
            // Its main billed on another invoice of the case: the reference is on record there.
            const bool onRecord = std::any_of(theirs.begin(), theirs.end(), [&](int e) {
                return !isOpen(elsewhere.at(e)) && isMainOfIt(elsewhere.at(e));
            });
            if (!billedHere && !onRecord) {
                unreferenced << r;
                missingMains.insert(r, mains);
            }
        }
    }
    const auto refuse = [&check](int r) {
        if (!check.refused.contains(r))
            check.refused << r;
    };
    // What a refusal offers for the invoices and open rows it names (each sentence beginning
    // with ". " or ", oder "): "Rech. ändern" to take the day off an invoice that holds other
    // days too; cancelling one that holds nothing but the day (taking the day off would leave
    // it empty); why an invoice can no longer be changed; and for open rows of the day (the
    // invoice under change is judged with them), typing them on the invoice instead.
    struct Named
    {
        QStringList invoices;
        QSet<QString> days; // of the rows refused
        bool open = false;
    };
    const auto collect = [&](Named &named, int r, const QList<int> &theirRows) {
        for (const QString &invoice : invoicesOf(elsewhere, theirRows)) {
            if (!named.invoices.contains(invoice))
                named.invoices << invoice;
        }
        named.days.insert(dayOf(rows.at(r)));
        named.open = named.open || anyOpen(elsewhere, theirRows);
    };
    const auto advice = [&](const Named &named, bool alternative) {
        const QString start = alternative ? QStringLiteral(", oder ") : QStringLiteral(". Bitte ");
        QString text;
        bool closedSaid = false; // the text ends with why an invoice cannot be changed
        if (!named.invoices.isEmpty()) {
            const QString closed = closedText(named.invoices, closedReason);
            const QStringList whole = holdingOnlyDays(elsewhere, named.invoices, named.days);
            QStringList takeable = named.invoices;
            for (const QString &invoice : whole)
                takeable.removeAll(invoice);
            if (!closed.isEmpty()) {
                text += QStringLiteral(". ") + closed.at(0).toUpper() + closed.mid(1);
                closedSaid = true;
            } else {
                if (!takeable.isEmpty())
                    text += start + QStringLiteral("mit \"Rech. ändern\" die Leistungen dieses Tages von ")
                            + onInvoices(takeable) + QStringLiteral(" nehmen und alle gemeinsam verrechnen");
                if (!whole.isEmpty())
                    text += (text.isEmpty() ? start : QStringLiteral(", oder "))
                            + (whole.size() > 1 ? QStringLiteral("die Rechnungen ") : QStringLiteral("die Rechnung "))
                            + listed(whole)
                            + (whole.size() > 1 ? QStringLiteral(" (sie enthalten") : QStringLiteral(" (sie enthält"))
                            + QStringLiteral(" nur Leistungen dieses Tages) stornieren und die Leistungen des "
                                             "Tages gemeinsam neu erfassen");
            }
        }
        if (named.open)
            text += (text.isEmpty() ? start : closedSaid ? QStringLiteral(". Bitte ") : QStringLiteral(", oder "))
                    + QStringLiteral("die offenen Leistungen dieses Tages löschen und auf dieser Rechnung erfassen, "
                                     "damit der Tag gemeinsam verrechnet wird");
        return text;
    };
    QStringList sentences;
    if (!split.isEmpty()) {
        QStringList named;
        Named all;
        for (auto it = split.cbegin(); it != split.cend(); ++it) {
            collect(all, it.key(), it.value());
            named << rowInMessage(rows.at(it.key())) + QStringLiteral(" (mit ") + listed(namesOf(elsewhere, it.value()))
                         + whereOf(elsewhere, it.value()) + QLatin1Char(')');
            refuse(it.key());
        }
        sentences << (all.open && all.invoices.isEmpty()
                          ? QStringLiteral("Diese Leistungen verrechnen sich mit offenen Leistungen desselben Tages "
                                           "(Zuschlag und Hauptleistungen, Laborzuschlag und Analysen), und der Tag "
                                           "würde geteilt und ohne seinen ganzen Anteil verrechnet: ")
                          : QStringLiteral("Diese Leistungen verrechnen sich mit Leistungen desselben Tages, die auf "
                                           "einer anderen Rechnung stehen (Zuschlag und Hauptleistungen, Laborzuschlag "
                                           "und Analysen), und würden ohne ihren Anteil verrechnet: "))
                         + named.join(QStringLiteral(", ")) + advice(all, false);
    }
    if (!withoutOwnPercent.isEmpty()) {
        QStringList named;
        Named all;
        QStringList supplements;
        for (auto it = withoutOwnPercent.cbegin(); it != withoutOwnPercent.cend(); ++it) {
            collect(all, it.key(), it.value());
            const QStringList percentNames = namesOf(elsewhere, it.value());
            for (const QString &name : percentNames) {
                if (!supplements.contains(name))
                    supplements << name;
            }
            named << rowInMessage(rows.at(it.key())) + QStringLiteral(" (Zuschlag ") + listed(percentNames)
                         + whereOf(elsewhere, it.value()) + QLatin1Char(')');
            refuse(it.key());
        }
        sentences << QStringLiteral("Diese Leistungen haben keinen eigenen Zuschlag, und der Zuschlag ihres Tages ")
                         + (all.open ? QStringLiteral("auf einer anderen Rechnung oder unter den offenen Leistungen ")
                                     : QStringLiteral("auf einer anderen Rechnung "))
                         + QStringLiteral("gilt nur für deren Leistungen: ") + named.join(QStringLiteral(", "))
                         + QStringLiteral(". Ohne Zuschlag würden sie ohne ihren Anteil verrechnet. Bitte den Zuschlag ")
                         + listed(supplements)
                         + QStringLiteral(" für sie erfassen, er wird aus ihnen berechnet und mit ihnen verrechnet")
                         + advice(all, true);
    }
    if (!unreferenced.isEmpty()) {
        QStringList named;
        for (int r : unreferenced) {
            // "00.0020 vom 02.11.2026 (ohne 00.0010)": the day, the position and the main it lacks.
            const QStringList mains = missingMains.value(r);
            named << rowInMessage(rows.at(r)) + QStringLiteral(" (ohne ")
                         + (mains.size() > 1 ? QStringList(mains.mid(0, mains.size() - 1)).join(QStringLiteral(", "))
                                                   + QStringLiteral(" oder ") + mains.last()
                                             : mains.join(QString()))
                         + QLatin1Char(')');
            refuse(r);
        }
        sentences << QStringLiteral("Diese Zuschlagsleistungen werden ohne ihre Bezugsleistung am selben Tag "
                                    "verrechnet: ")
                         + named.join(QStringLiteral(", "))
                         + QStringLiteral(". Bitte die Bezugsleistung erfassen oder den Zuschlag löschen");
    }
    if (!secondFlatRate.isEmpty()) {
        QStringList named;
        for (auto it = secondFlatRate.cbegin(); it != secondFlatRate.cend(); ++it) {
            const QStringList &row = rows.at(it.key());
            QString name = rowInMessage(row);
            if (amountOf(row.value(Quantity)) != 1.0)
                name += QStringLiteral(" (Anzahl ") + row.value(Quantity).trimmed() + QLatin1Char(')');
            if (!it.value().isEmpty())
                name += QStringLiteral(" (mit ") + listed(namesOf(elsewhere, it.value())) + QStringLiteral(" auf ")
                        + onInvoices(invoicesOf(elsewhere, it.value())) + QLatin1Char(')');
            named << name;
            refuse(it.key());
        }
        sentences << QStringLiteral("Ein Tag wird mit höchstens einer Tagespauschale verrechnet; an diesen Tagen "
                                    "stünden mehrere: ")
                         + named.join(QStringLiteral(", "))
                         + QStringLiteral(". Bitte die überzählige Tagespauschale löschen");
    }
    if (!overCap.isEmpty()) {
        QStringList named;
        for (auto it = overCap.cbegin(); it != overCap.cend(); ++it) {
            // "4707.10 vom 20.12.2024 (Anzahl 2, mit 4707.10 auf der Rechnung 1: zusammen 13,
            // höchstens 12)".
            const QStringList &row = rows.at(it.key());
            QString name = rowInMessage(row) + QStringLiteral(" (Anzahl ") + row.value(Quantity).trimmed();
            if (!it.value().isEmpty())
                name += QStringLiteral(", mit ") + listed(namesOf(elsewhere, it.value())) + whereOf(elsewhere, it.value());
            named << name + QStringLiteral(": zusammen ") + QString::number(capCounted.value(it.key()), 'g', 10)
                         + QStringLiteral(", höchstens ") + QString::number(labSurchargeCap(row.value(Number)))
                         + QLatin1Char(')');
            refuse(it.key());
        }
        sentences << QStringLiteral("Der Laborzuschlag wird je Tag und Sitzung höchstens bis zu seiner Obergrenze "
                                    "verrechnet, über alle Rechnungen und die offenen Leistungen; mit diesen "
                                    "Zuschlägen würde er überschritten: ")
                         + named.join(QStringLiteral(", "))
                         + QStringLiteral(". Bitte die Anzahl dieser Zuschläge so herabsetzen, dass der Tag die "
                                          "Obergrenze einhält");
    }
    std::sort(check.refused.begin(), check.refused.end());
    if (!sentences.isEmpty())
        check.text = sentences.join(QStringLiteral(". ")) + QStringLiteral("; die Rechnung wurde nicht erstellt.");
    return check;
}

QString secondFlatRateText(const QStringList &row, const QList<QStringList> &others)
{
    if (!isDayClinicFlatRate(row.value(Number)))
        return QString();
    const QString rule = QStringLiteral(" Ein Tag wird mit höchstens einer Tagespauschale verrechnet.");
    if (amountOf(row.value(Quantity)) > 1)
        return rowInMessage(row) + QStringLiteral(" mit der Anzahl ") + row.value(Quantity).trimmed()
               + QStringLiteral(" verrechnet den Tag mehrmals.") + rule;
    const QString day = dayOf(row);
    QStringList held;
    for (const QStringList &other : others) {
        if (dayOf(other) != day || !isDayClinicFlatRate(other.value(Number)))
            continue;
        const QString invoice = other.value(Invoice).trimmed();
        bool numbered = !invoice.isEmpty();
        for (const QChar c : invoice)
            numbered = numbered && c.isDigit();
        held << other.value(Number).trimmed() + QStringLiteral(" (")
                    + (numbered ? QStringLiteral("verrechnet mit Rechnung ") + invoice : QStringLiteral("offen"))
                    + QLatin1Char(')');
    }
    if (held.isEmpty())
        return QString();
    return rowInMessage(row)
           + (held.size() > 1 ? QStringLiteral(": an diesem Tag sind bereits die Tagespauschalen ")
                              : QStringLiteral(": an diesem Tag ist bereits die Tagespauschale "))
           + listed(held) + QStringLiteral(" erfasst.") + rule;
}

QString supplementsLeftBehindText(const QList<QStringList> &rows, const QStringList &was, const QString &law)
{
    const QString main = was.value(Number).trimmed();
    const QString day = dayOf(was);
    if (main.isEmpty() || !isTarmed(was) || !isStoredDate(day))
        return QString();
    CatalogueReading reading;
    References references(law);
    QList<int> onDay;
    for (int r = 0; r < rows.size(); ++r) {
        if (dayOf(rows.at(r)) == day)
            onDay << r;
    }
    QList<int> behind;
    for (int s : onDay) {
        const QStringList mains = references.of(rows.at(s));
        if (!mains.contains(main))
            continue;
        const bool referenced = std::any_of(onDay.begin(), onDay.end(), [&](int r) {
            return r != s && mains.contains(rows.at(r).value(Number).trimmed());
        });
        if (!referenced)
            behind << s;
    }
    if (behind.isEmpty())
        return QString();
    const QStringList names = namesOf(rows, behind);
    return listed(names) + QStringLiteral(" vom ") + dateToDisplay(day)
           + (names.size() > 1 ? QStringLiteral(" bleiben ohne ihre Bezugsleistung ")
                               : QStringLiteral(" bleibt ohne seine Bezugsleistung "))
           + main + QStringLiteral(" an jenem Tag zurück und ")
           + (names.size() > 1 ? QStringLiteral("werden") : QStringLiteral("wird"))
           + QStringLiteral(" so nicht verrechnet: bitte mitverschieben oder löschen.");
}

namespace {

// The rows the last statement read (r_nr, datum, anzahl, pos_nr, pos_text, tpal, liste,
// session, bezif, tptl), grid-shaped; *error receives the database's message when it failed.
QList<QStringList> gridRowsRead(PSQLiteDatabase &db, QString *error)
{
    QList<QStringList> rows;
    if (!db.lastError().isEmpty()) {
        if (error)
            *error = db.lastError();
        return rows;
    }
    for (const QStringList &stored : db.rows()) {
        QStringList row;
        for (int c = 0; c < Count; ++c)
            row << QString();
        row[Invoice] = stored.value(0).trimmed();
        row[Date] = dateToDisplay(stored.value(1).trimmed());
        row[Quantity] = stored.value(2).trimmed();
        row[Number] = stored.value(3).trimmed();
        row[Text] = stored.value(4);
        row[TpAl] = stored.value(5).trimmed();
        row[List] = stored.value(6).trimmed();
        row[Session] = stored.value(7).trimmed();
        row[Reference] = stored.value(8).trimmed();
        row[TpTl] = stored.value(9).trimmed();
        rows << row;
    }
    return rows;
}

} // namespace

QList<QStringList> rowsOnInvoices(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                                  const QString &except, QString *error)
{
    db.exec(QStringLiteral("SELECT r_nr,datum,anzahl,pos_nr,pos_text,tpal,liste,session,bezif,tptl "
                           "FROM r_rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND TRIM(r_nr) != ? AND ")
                + Platform::invoiceOfNumberCountsSql(QStringLiteral("r_rechpos_1_vesk.r_nr"))
                + QLatin1Char(';'),
            // An empty text, never NULL, which would compare with no number.
            {patientNr, caseNr, except.trimmed().isEmpty() ? QStringLiteral("") : except.trimmed()});
    return gridRowsRead(db, error);
}

QList<QStringList> rowsBesideInvoice(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                                     const QString &invoice, const QList<QStringList> &takenOff, QString *error)
{
    QString failed;
    QList<QStringList> rows = rowsOnInvoices(db, patientNr, caseNr, invoice, &failed);
    if (failed.isEmpty()) {
        // The open services: no invoice's number (a "V" marks one chosen for the next run). The
        // invoice's own rows, held here while it is being changed, carry its number.
        db.exec(QStringLiteral("SELECT '',datum,anzahl,pos_nr,pos_text,tpal,liste,session,bezif,tptl "
                               "FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND "
                               "(r_nr IS NULL OR TRIM(r_nr) IN ('', 'V', '0'));"),
                {patientNr, caseNr});
        rows << gridRowsRead(db, &failed);
    }
    if (!failed.isEmpty()) {
        if (error)
            *error = failed;
        return {};
    }
    for (QStringList row : takenOff) {
        while (row.size() < Count)
            row << QString();
        if (row.value(Number).trimmed().isEmpty() && row.value(Text).trimmed().isEmpty())
            continue;
        row[Invoice].clear();
        rows << row;
    }
    return rows;
}

} // namespace ServiceGroups
