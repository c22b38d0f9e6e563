// The index CODE_LISTS of tariffs.db: to which catalogue a position code belongs.
#pragma once

#include <QString>

class PSQLiteDatabase;

// Rebuilds CODE_LISTS in tariffs from the catalogues in tariffs and the TARMED texts in tarmed,
// in the order migel, labor, physio, medi by Swissmedic number, medi by pharmacode, tarmed
// (German rows only). A code found in two sources gets two rows. False with the failing
// statement's error in *error, also when a source cannot be read (the caller rolls back).
bool buildCodeLists(PSQLiteDatabase &tariffs, PSQLiteDatabase &tarmed, QString *error = nullptr);
