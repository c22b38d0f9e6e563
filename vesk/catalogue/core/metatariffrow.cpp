// What a priced position puts into a row of the metatariff table.
#include "metatariffrow.h"

QStringList metatariffCells(const PositionRow &row)
{
    if (row.size() < 23)
        return QStringList();
    static const int items[]
        = {PositionItem::Quantity,    PositionItem::Number,        PositionItem::Text,
           PositionItem::Reference,   PositionItem::Price,         PositionItem::TaxPointsAl,
           PositionItem::TaxPointsTl, PositionItem::TaxPointValue, PositionItem::Vat,
           PositionItem::Total,       PositionItem::List};
    QStringList cells;
    for (int item : items)
        cells.append(row.at(item));
    return cells;
}
