// The patient import from the person list another practice program exports: one person per
// line, fixed field order, UTF-8, header line with "perId\tperAnrede\tperFamilienname\tperVorname".
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace PersonListImport {

// Whether line 1 holds the required names (case-sensitive, anywhere in the line).
bool headerOk(const QString &firstLine);

struct Result {
    bool formatError = false; // wrong first line: nothing written
    bool failed = false;      // the table is missing or the numbering query failed
    bool committed = false;
    int added = 0;
};

// Adds every person not yet known (same birth date, first name and family or birth name) as a
// new patient with the next free number and case number 1, in one transaction.
Result import(PSQLiteDatabase &db, const QString &text);

// " Es wurden keine Patienten hinzugefügt! ", " Es wurde ein Patient hinzugefügt! " or
// " N Patienten wurden erfolgreich hinzugefügt! ".
QString countMessage(int added);

} // namespace PersonListImport
