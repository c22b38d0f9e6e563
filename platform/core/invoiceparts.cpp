// The parts of one invoice, added up once from its positions.
#include "invoiceparts.h"

#include "scalefactor.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// Sums stay on the Rappen after each step: a long invoice must not drift by the binary error of
// its additions.
void add(double &sum, double amount)
{
    sum = roundedToRappen(sum + amount);
}

} // namespace

// Judged from vatLines, not from the positions: a position at a rate other than 0 whose total and
// VAT are both 0 opened no line there, so it doesn't count.
bool InvoiceParts::carriesVat() const
{
    return std::any_of(vatLines.begin(), vatLines.end(),
                       [](const VatLine &line) { return line.rate != 0.0; });
}

double InvoiceParts::vatLinesTotal() const
{
    double sum = 0;
    for (const VatLine &line : vatLines)
        add(sum, line.amount);
    return sum;
}

QVector<InvoiceParts::VatLine> InvoiceParts::writtenVatLines() const
{
    return vatLines.isEmpty() ? QVector<VatLine>{VatLine()} : vatLines;
}

QString pointsText(double points)
{
    const QString text = QString::number(roundedToRappen(points), 'f', 2);
    // A small negative sum can round to negative zero, which keeps its sign in the text.
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

// The order counts, and texts must match exactly, even in blanks that invoiceParts trims away. A
// further number read by invoiceParts must be compared here too, or lists with different parts
// would pass as alike.
bool samePricedPositions(const QVector<InvoicePosition> &a, const QVector<InvoicePosition> &b)
{
    const auto same = [](const InvoicePosition &p, const InvoicePosition &q) {
        const PositionNumbers &x = p.numbers, &y = q.numbers;
        return p.pflicht == q.pflicht && x.liste == y.liste && x.anzahl == y.anzahl
               && x.preis == y.preis && x.tpal == y.tpal && x.tptl == y.tptl && x.tpw == y.tpw
               && x.tpwTl == y.tpwTl && x.isAl == y.isAl && x.isTl == y.isTl && x.total == y.total
               && x.mwst == y.mwst;
    };
    // The sizes must be compared first: std::equal reads as many elements of b as a has.
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), same);
}

InvoiceParts invoiceParts(const QVector<InvoicePosition> &positions)
{
    InvoiceParts s;
    double running = 0;
    for (const InvoicePosition &p : positions) {
        const PositionNumbers &n = p.numbers;
        const bool obligatory = isObligatoryService(p.pflicht);
        const PositionAmount a = positionBills(n) ? positionAmount(n) : PositionAmount();
        // The three lists are filled before the continue below, so index i in each belongs to
        // position i even when that position bills nothing.
        s.amounts.append(a);
        s.obligatory.append(obligatory);
        add(running, a.total);
        s.running.append(running);
        if (!positionBills(n))
            continue;
        const QString liste = n.liste.trimmed();
        if (liste == QLatin1String("TarM")) {
            add(s.tarmed, a.total);
            add(s.tarmedAl, a.al);
            add(s.tarmedTl, a.tl);
            add(s.tarmedVat, a.vat);
            // A credit counts a negative quantity of non-negative points.
            const double count
                = std::fabs(decimalNumber(n.anzahl)) * (a.total < 0 ? -1.0 : 1.0);
            // Both stored signs are dropped and a.total alone gives the sign: at scale factor 1,
            // quantity -2 with 10 points adds -20 when the total is negative.
            s.pointsAl += scaleFactor(n.isAl) * std::fabs(decimalNumber(n.tpal)) * count;
            s.pointsTl += scaleFactor(n.isTl) * std::fabs(decimalNumber(n.tptl)) * count;
        } else if (liste == QLatin1String("Medi")) {
            add(s.drug, a.total);
        } else if (liste == QLatin1String("Lab")) {
            add(s.lab, a.total);
        } else if (liste == QLatin1String("MiGe")) {
            add(s.migel, a.total);
        } else if (liste == QLatin1String("Phy")) {
            add(s.physio, a.total);
        } else {
            // Any other list name ends up here, so no billed position is missing from the parts by
            // kind.
            add(s.other, a.total);
        }
        add(obligatory ? s.obligations : s.nonObligations, a.total);
        add(s.vat, a.vat);
        add(s.total, a.total);
        if (a.total != 0.0 || a.vat != 0.0) {
            auto line = std::find_if(s.vatLines.begin(), s.vatLines.end(),
                                     [&a](const InvoiceParts::VatLine &l) { return l.rate == a.rate; });
            if (line == s.vatLines.end())
                s.vatLines.append({a.rate, a.total, a.vat});
            else {
                add(line->amount, a.total);
                add(line->vat, a.vat);
            }
        }
    }
    s.pointsAl = roundedToRappen(s.pointsAl);
    s.pointsTl = roundedToRappen(s.pointsTl);
    std::sort(s.vatLines.begin(), s.vatLines.end(),
              [](const InvoiceParts::VatLine &x, const InvoiceParts::VatLine &y) {
                  // Rate 0 goes first, the others fall: 2.6, 0, 8.1 become 0, 8.1, 2.6.
                  return (x.rate == 0.0) != (y.rate == 0.0) ? x.rate == 0.0 : x.rate > y.rate;
              });
    return s;
}

} // namespace Platform
