/*
 * Checks a typed list of invoice numbers and turns it into single numbers. expand does not test
 * the syntax itself, and a piece that is no number reads as 0, so matchesSyntax belongs before it.
 */
#include "invoicenumbers.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace InvoiceNumbers {

bool matchesSyntax(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\d+(\\s*-\\s*\\d+)?(\\s*\\,\\s*\\d+(\\s*-\\s*\\d+)?)*$"));
    return re.match(text).hasMatch();
}

Expansion expand(const QString &text, const QList<qint64> &stored)
{
    // The last entry is the highest only because the list is ascending. With nothing stored it is
    // 0, which refuses every range reaching above 0.
    const qint64 highest = stored.isEmpty() ? 0 : stored.last();
    Expansion out;
    QString compact = text;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    QSet<qint64> seen;
    // Keeps the first appearance: "5,4-6" with 4, 5 and 6 stored gives 5, 4, 6.
    auto take = [&](qint64 n) {
        if (!seen.contains(n)) {
            seen.insert(n);
            out.numbers << n;
        }
    };
    const QStringList pieces = compact.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        if (!piece.contains(QLatin1Char('-'))) {
            take(piece.toLongLong());
            continue;
        }
        qint64 from = piece.section(QLatin1Char('-'), 0, 0).toLongLong();
        qint64 to = piece.section(QLatin1Char('-'), -1).toLongLong();
        if (to < from)
            std::swap(from, to);
        if (to > highest) {
            // Numbers taken from earlier pieces go too, so a refusal carries only its message.
            out.numbers.clear();
            out.error = QStringLiteral("Der Bereich ") + QString::number(from) + QLatin1Char('-')
                        + QString::number(to)
                        + QStringLiteral(" geht über die höchste vorhandene Rechnungsnummer (")
                        + QString::number(highest) + QStringLiteral(") hinaus.");
            return out;
        }
        // With 3, 7 and 9 stored, the range 4-8 starts at 7 and ends before 9.
        for (auto it = std::lower_bound(stored.cbegin(), stored.cend(), from);
             it != stored.cend() && *it <= to; ++it)
            take(*it);
    }
    return out;
}

} // namespace InvoiceNumbers
