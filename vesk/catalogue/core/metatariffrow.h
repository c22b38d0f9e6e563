// What a priced position puts into a row of the metatariff table.
#pragma once

#include "positionrow.h"

// The eleven cells of a metatariff table row, by data column: "Anz." (item 4), "Pos.-Nr" (5),
// "Text" (6), "Bezug" (22), "Preis " (7), "TP(AL)" (8), "TP(TL)" (9), "TPW " (10), "MwSt " (18),
// "Total SFr." (12), "Liste" (13), copied whatever their content. A row of fewer than 23 items
// gives an empty list, and the table row is then left as it is.
QStringList metatariffCells(const PositionRow &row);
