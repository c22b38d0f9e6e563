// The MiGeL list of the catalogue browser, built from the rows of the MIGEL table.
#pragma once

#include <QList>
#include <QStringList>

// Rows of "SELECT DEPTH,CODE_TITEL_0,CODE_TITEL_1,CODE,NAME,QUANTITY,UNIT,TP,..." as tree rows:
// depth, number (CODE, else the title code of the row's level), name, quantity, unit, price.
QList<QStringList> migelTreeRows(const QList<QStringList> &rows);
