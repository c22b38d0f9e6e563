// The MiGeL list of the catalogue browser.
#include "migellist.h"

// Reduces each MIGEL row to six tree columns, taking the number from CODE, then CODE_TITEL_1, then
// CODE_TITEL_0; missing columns become empty strings.
QList<QStringList> migelTreeRows(const QList<QStringList> &rows)
{
    QList<QStringList> tree;
    tree.reserve(rows.size());
    for (const QStringList &r : rows) {
        QString number = r.value(3);
        if (number.isEmpty())
            number = r.value(2).isEmpty() ? r.value(1) : r.value(2);
        tree.append({r.value(0), number, r.value(4), r.value(5), r.value(6), r.value(7)});
    }
    return tree;
}
