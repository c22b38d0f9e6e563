// The update of a tax-point list: the law and canton choices, the query of the outside tax-point
// component TarmedTPV, the result lines shared by the component and the list file tpwList.txt,
// and the keeping of an older list file. No windows.
#pragma once

#include "taxpointtable.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace TaxPointUpdate {

// "KVG", "UVG", "IVG", "MVG", "VVG".
QStringList lawChoices();
// "Schweiz", "AG" ... "ZH", "Liechtenstein", "Deutschland", "Italien", "Frankreich".
QStringList cantonChoices();
// The canton as the component and the list file name it: "Schweiz" -> "CantonUndefined",
// "Deutschland" -> "Germany", "Italien" -> "Italy", "Frankreich" -> "France", others unchanged.
QString cantonMember(const QString &choice);

// The class id of TarmedTPV.
QString tarmedTpvClassId();

// Asks the component for the values of law and canton. An empty answer means that *result holds
// the result lines (law TAB canton TAB value TAB second number TAB from TAB to, each ended by a
// line feed); any other answer is the message to show. The answer contains "nicht installiert"
// when the component is missing.
QString queryTarmedTpv(const QString &law, const QString &canton, QString *result);

// The rows of the lines of law and canton in text (the component's result or the whole list
// file): value, from, to (empty when not a date) and an empty number. Lines with an empty value
// or an invalid first day are left out; *found is false when no row remains, and then the table
// must stay as it is.
QList<TaxPointRow> parseResults(const QString &text, const QString &law, const QString &canton, bool *found);

// The list file in the program folder and the name an older copy is kept under.
QString listFileName();
QString keptListName(const QDateTime &when);
// Before a download: removes the earlier copies "tpwList_old_*" of folder and copies an existing
// tpwList.txt to keptListName(now); the list itself stays in use until the new one replaces it.
// Returns the path of the kept copy (empty when there was no list); false when it could not be
// copied.
bool keepOldList(const QString &folder, QString *keptPath);
// After a failed download: drops the kept copy while the list is in place, or puts the copy back
// as tpwList.txt when no list is there.
void restoreOldList(const QString &folder, const QString &keptPath);

} // namespace TaxPointUpdate
