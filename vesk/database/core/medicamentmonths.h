// The months of the official medicament lists in the MEDIKAMENTE table of tariffs.db.
#pragma once

#include <QString>

// The condition (SQL, no values) that keeps the rows of the official monthly lists: the
// practice's own medicaments ("Eigene") and the homeopathic remedies (group "70.") are often
// valid for ever and say nothing of the lists' months.
QString officialMedicamentRows();

// SELECT of one value: the last day (yyyyMMdd) of the newest month of the official lists, empty
// when the table holds none. A service dated after it is priced by that month.
QString newestOfficialMedicamentMonthSql();
