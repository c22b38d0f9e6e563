// The totals shown over the positions of a metatariff.
#include "metatotals.h"

#include <QMap>

// Builds one-row HTML tables of totals, either all zero or summed from pairs of list code and
// amount text, and keeps no state between calls.
QString clearedTotalHtml()
{
    const QString z = QStringLiteral("0.00");
    return QStringLiteral("<table><tr><td><b>Total</b></td><td><b>AL</b>: ") + z
           + QStringLiteral("</td><td><b>TL</b>: ") + z + QStringLiteral("</td><td><b>TP</b>: ") + z
           + QStringLiteral("</td><td><b>SFr.</b>: ") + z + QStringLiteral("</td><td><b>Material</b>: ")
           + z + QStringLiteral("</td></tr></table>");
}

QString metatariffTotalHtml(const QList<QPair<QString, QString>> &listAndTotal)
{
    if (listAndTotal.isEmpty())
        return QStringLiteral("<table><tr><td><b>Gesamttotal</b>: 0.00</td></tr></table>");
    double total = 0;
    QMap<QString, double> sums;
    for (const auto &row : listAndTotal) {
        bool ok = false;
        double amount = row.second.trimmed().toDouble(&ok);
        if (!ok)
            amount = 0;
        total += amount;
        // The map starts an unseen code at 0. Rows TarM 10.50, Medi "abc" and TarM 2 give TarM
        // 12.50, Medi 0.00 and a grand total of 12.50.
        sums[row.first] += amount;
    }
    auto text = [](double v) { return QString::number(v, 'f', 2); };
    // value() returns 0 for a code without rows, so its cell shows 0.00. Codes are matched
    // case-sensitively.
    return QStringLiteral("<table><tr><td><b>Gesamttotal</b>: ") + text(total)
           + QStringLiteral("</td><td><b>Tarmed</b>: ") + text(sums.value(QStringLiteral("TarM")))
           + QStringLiteral("</td><td><b>Medi</b>: ") + text(sums.value(QStringLiteral("Medi")))
           + QStringLiteral("</td><td><b>Labor</b>: ") + text(sums.value(QStringLiteral("Lab")))
           + QStringLiteral("</td><td><b>MiGe</b>: ") + text(sums.value(QStringLiteral("MiGe")))
           + QStringLiteral("</td><td><b>Phy</b>: ") + text(sums.value(QStringLiteral("Phy")))
           + QStringLiteral("</td><td><b>Eigene</b>: ") + text(sums.value(QStringLiteral("Talt")))
           + QStringLiteral("</td></tr></table>");
}
