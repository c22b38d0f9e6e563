// The totals shown over the positions of a metatariff.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The cleared totals: "Total", AL, TL, TP, SFr. and Material, each 0.00.
QString clearedTotalHtml();

// The grand total and the sums per list ("TarM" Tarmed, "Medi", "Lab" Labor, "MiGe", "Phy",
// "Talt" Eigene) of (list code, total) pairs, two decimals each. A total that is no number
// counts 0; a row of another list counts in the grand total only. Without rows only the grand
// total 0.00 is shown.
QString metatariffTotalHtml(const QList<QPair<QString, QString>> &listAndTotal);
