// The patient text file: every row of patienten_1_vesk as a TAB-separated line under a header of
// the column names; written by the export, read by the add-import.
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace PatientFile {

// The header line: the column names of patienten_1_vesk in schema order, joined by TAB.
QString header();

// The whole file text: the header and one line per row ordered by nr, every value trimmed, NULL
// as an empty field, every line ending in LF. Tabs, carriage returns and line feeds inside a
// value become blanks, so that a value never breaks its line. A failing query gives the header
// alone.
QString exportText(PSQLiteDatabase &db);

// Writes exportText() atomically in the 8-bit code page; false when the file cannot be written.
bool exportToFile(PSQLiteDatabase &db, const QString &path);

struct ImportResult {
    bool formatError = false; // the first line is not the header: nothing was written
    bool tableMissing = false;
    bool committed = false;
    int added = 0;
    int skipped = 0;  // number pair already stored
    int rejected = 0; // lines the database refused (for example more fields than columns)
};

// Adds every line whose pair of patient and case number is not stored yet, all in one
// transaction. Lines are split at LF, empty lines dropped; a line with fewer fields than columns
// gets empty values for the missing ones.
ImportResult addImport(PSQLiteDatabase &db, const QString &text);

// The file read in the 8-bit code page.
QString readFile(const QString &path, bool *ok);

} // namespace PatientFile
