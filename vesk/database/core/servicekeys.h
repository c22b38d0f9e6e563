// The key of an open service row: i of rechpos_1_vesk, unique within its case (patient number,
// case number), so that a change addressed by it reaches that row and no other. The schema holds
// it by a unique index; the upgrade mends older files before the index is made.
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace ServiceKeys {

// The name of the unique index on (k_nr, k_f_nr, i) of rechpos_1_vesk.
QString indexName();

// The key for the next new row of the case: above every key its open rows hold now, so never
// one a live row has. -1 when the table could not be read (db->lastError() says why).
qint64 next(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr);

// Gives each row of rechpos_1_vesk whose key is missing, not a whole number above 0 or already
// held by an earlier row (by rowid) of its case a new key above those of its case; no row is
// removed and no other column changes. To be called inside the caller's transaction; false on a
// database error. *mended (when given) receives how many rows got a new key.
bool mend(PSQLiteDatabase &db, int *mended = nullptr);

} // namespace ServiceKeys
