// The patient import from the person list another practice program exports: one person per
// line, fixed field order, header line with "perId\tperAnrede\tperFamilienname\tperVorname".
// The exporting programs write UTF-8 or the 8-bit code page, with CR LF or LF: readFile() finds
// out which.
#pragma once

#include "importprogress.h"

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace PersonListImport {

// Whether line 1 holds the required names (case-sensitive, anywhere in the line).
bool headerOk(const QString &firstLine);

struct Result {
    bool formatError = false; // wrong first line: nothing written
    bool failed = false;      // the table is missing or the numbering query failed
    bool committed = false;
    bool cancelled = false; // stopped through the progress: nothing written
    int read = 0; // person lines below the header (blank lines not counted)
    int added = 0;
    int known = 0;   // already stored: left alone
    QStringList knownLines; // per known line "Zeile N: " and the stored patient
    int refused = 0; // damaged, without family and first name, no real birth date, or refused
                     // by the database
    QStringList refusedLines; // per refused line "Zeile N: " and why (N counted in the file)
    // Per added line whose payer EAN stands for several payers here: "Zeile N: ", the person, and
    // the payers; the patient is added without a payer for the user to choose one.
    QStringList payerLines;
    // Per added line that may be the same person as another line the list added (a blank birth
    // date beside a date) or as a stored patient (alike names, same birth date:
    // PatientFile::mayBeOnePerson): "Zeile N: ", the person and the other patients, for the user
    // to check.
    QStringList alikeLines;
};

// Adds every person not yet known (same birth date, first name and family or birth name) as a
// new patient with the next free number and case number 1, in one transaction. Lines end with
// CR LF, CR or LF; blank lines (blanks and tabs only) are dropped. The birth date is read as
// d.m.yyyy, dd.mm.yyyy or yyyy-mm-dd and stored as yyyyMMdd (empty stays empty); a line with any
// other date, or that TextImport::lineFault() finds damaged, is refused. progress (when given)
// hears every line and may stop the import before its commit.
Result import(PSQLiteDatabase &db, const QString &text, const ImportProgress &progress = {});

// A birth date of a file as the patient table stores it, yyyyMMdd: read as d.m.yyyy,
// dd.mm.yyyy or yyyy-mm-dd as in the person list, or already as yyyyMMdd; blanks around it do not
// count, and a blank field gives "". False when the text is no real date.
bool birthDate(const QString &text, QString *stored);

// The file decoded as TextImport::decode() reads it (damaged bytes marked for lineFault()).
QString readFile(const QString &path, bool *ok);

// " Es wurden keine Patienten hinzugefügt! ", " Es wurde ein Patient hinzugefügt! " or
// " N Patienten wurden erfolgreich hinzugefügt! ".
QString countMessage(int added);
// countMessage() of a committed import, followed by the patients left without a payer (an EAN of
// several payers), the known and the refused lines when there are (the refused ones named with
// their reason); *complete is false when lines were refused or a payer was left to choose.
QString reportText(const Result &result, bool *complete);

} // namespace PersonListImport
