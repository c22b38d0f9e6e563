// The patient text file: every row of patienten_1_vesk as a TAB-separated line under a header of
// the column names; written by the export, read by the add-import of this or another practice.
// Written in UTF-8 without byte-order mark (its only reader is the add-import, which finds the
// encoding itself, so files of older versions in the 8-bit code page still read correctly).
#pragma once

#include "importprogress.h"
#include "personidentity.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class PSQLiteDatabase;

namespace PatientFile {

// The header line: the column names of patienten_1_vesk in schema order, joined by TAB.
QString header();

// Whether a person is stored here is decided by Platform::PersonIdentity alone (names folded by
// Unicode, birth dates read as dates, insurance numbers where given); the three functions below
// read the stored rows for it, bound, and are the only ones every patient import asks.
using Person = Platform::PersonIdentity::Person;
using Blanks = Platform::PersonIdentity::Blanks;

// Where the patient number nr belongs here to another person than the one named: no case of the
// number may be that person (PersonIdentity::mayBeStoredPerson). The German "die Patienten-Nr …
// gehört hier zu …, in der Datei zu …"; empty for the same person, an unknown number or a
// database error (then in *error).
// With `Blanks::Differ` a blank cell tells no match: a blank (empty, not null) name, first name or
// birth date differs from a stored one; a null one (a column the file does not have) is not
// compared.
QString numberClash(PSQLiteDatabase &db, const QString &nr, const Person &given,
                    QString *error = nullptr, Blanks blanks = Blanks::Agree);

// A patient stored here whom a record names (PersonIdentity::isStoredPerson), under any number
// but exceptNr ("" excepts none): the stored rows are read by the record's birth date (every
// form a stored date may have, and rows without one) and by its AHV number, the names compared in
// C++. False when there is none or on a database error (then set in *error); *nr and *stored (when
// given) name the first such case by number, one agreeing in every field before one found by the
// AHV number alone. A row whose number is in takenInRun (stored by the same import) names only
// the same record (PersonIdentity::findPerson).
bool findStored(PSQLiteDatabase &db, const Person &given, const QString &exceptNr, QString *nr,
                Person *stored = nullptr, QString *error = nullptr,
                const QSet<QString> &takenInRun = QSet<QString>());

// The statement findStored reads the candidate rows with, and its bound *values.
QString findStoredSql(const Person &given, const QString &exceptNr, QVariantList *values);

// The person of a record stored here under another number than nr (findStored): a German text
// naming the stored number, and what the record says otherwise when the AHV number found him; ""
// when there is none (or on a database error, then set in *error). takenInRun as for findStored.
QString storedUnderOtherNumber(PSQLiteDatabase &db, const QString &nr, const Person &given,
                               QString *error = nullptr,
                               const QSet<QString> &takenInRun = QSet<QString>());

// The columns that make a case of a file the case it is: its law and its payer (the payer's EAN,
// else its name). The other case columns are what a practice corrects or completes.
QStringList caseIdentityColumns();

// Which stored case of patient nr a case of a file is, by its identity (caseIdentityColumns():
// the values the file gives, by column; a value only one side gives tells nothing, law compared
// as its code reads, the payer by EAN where both give one, else by name folded by Unicode). Of the
// stored cases of that identity not in `taken` (cases an earlier line of the same file was taken
// into or added as), the one under the file's own case number fileCaseNr, else the lowest: so the
// n-th case of one law and payer in a file is the n-th here. Returns 1 with *caseNr set when a
// stored case is the file's case; 0 with *caseNr the file's number where no case uses it, else
// the patient's next free case number, when the patient has cases and none is; 0 with *caseNr
// empty when the patient has no case here or the file gives neither law nor payer; -1 on a
// database error. The one rule of every import that takes cases of a file (add-import, expert
// import).
int matchingCase(PSQLiteDatabase &db, const QString &nr, const QString &fileCaseNr,
                 const QHash<QString, QString> &identity, const QSet<QString> &taken,
                 QString *caseNr);

// A patient an import added in its run: where the file names him ("Zeile N: ", "Datensatz N: "),
// his number here and the person the file gives.
struct AddedPerson
{
    QString at;
    QString nr;
    Person person;
};
// Per added patient that may be the same person as another one the run added (a record without
// the birth date another gives, alike names of one birth date: PersonIdentity::mayBeOnePerson),
// compared each with each so that the lines are the same in any order, and per added patient
// whose names are alike those of a patient stored before the run with the same birth date
// (PersonIdentity::alike: "MÜLLER ANNA" beside "Müller Anna Maria", a married name beside the
// maiden one): at, the person and the other numbers, for the user to check; nobody is merged.
// The one question of every import that adds persons. Empty when none may be; on a database
// error the stored ones are not compared and *error names it.
QStringList mayBeOnePerson(PSQLiteDatabase &db, const QVector<AddedPerson> &added,
                           QString *error = nullptr);

// The whole file text: the header and one line per row ordered by nr, every value trimmed, NULL
// as an empty field, every line ending in LF. Tabs, carriage returns and line feeds inside a
// value become blanks, so that a value never breaks its line. A failing query is no empty list:
// it gives a null text and *error (if given) names the database's reason.
QString exportText(PSQLiteDatabase &db, QString *error = nullptr);

// Writes exportText() atomically in UTF-8; false when the patients cannot be read or the file
// cannot be written (*error names the reason, the old file stays).
[[nodiscard]] bool exportToFile(PSQLiteDatabase &db, const QString &path, QString *error = nullptr);

struct ImportResult {
    bool formatError = false; // the first line is not the header: nothing was written
    bool tableMissing = false;
    bool committed = false;
    bool cancelled = false; // stopped through the progress: nothing written
    int read = 0;  // data lines below the header
    int blank = 0; // blank lines dropped (not counted in read)
    int added = 0;
    int skipped = 0;  // case already stored (by its identity, else by its number pair)
    // Per skipped line "Zeile N: " and the stored case it is already.
    QStringList skippedLines;
    int rejected
        = 0; // lines refused: damaged, more fields than columns, no numbers, or by the database
    int clashes = 0; // of them: the patient number belongs to another person here
    QStringList refusedLines; // per refused line "Zeile N: " and why (N counted in the file)
    // Per line added with our payer of another number, or without a payer, than the file's
    // payer number (Platform::PayerReference): "Zeile N: " and both.
    QStringList payerLines;
    // Per line whose case is another stored case of the patient, or another case than ours of
    // its number (added under the next free one): "Zeile N: " and both numbers.
    QStringList caseLines;
    // Per added patient that may be the same person as another the file added or a stored one
    // (mayBeOnePerson).
    QStringList alikeLines;
    // Per line added under another patient number than the file's (ImportNumbers: the file's
    // number keeps only services, invoices or a history here): "Zeile N: " and both numbers.
    QStringList numberLines;
};

// Adds every line whose case is not stored yet, all in one transaction. A line's case under a
// patient stored here is decided by matchingCase(): a stored case of its law and payer is that
// case (left alone, and named where its number differs), another case is added under the file's
// case number where it is free, else the patient's next free one, named (caseLines). Lines end with CR LF, CR or LF; blank lines (blanks and tabs only) are dropped; a
// line with fewer fields than columns gets empty values for the missing ones. A line that
// TextImport::lineFault() finds damaged, with more fields than columns, or whose patient or case
// number is no number (RecordNumbers::isRecordNumber), is refused; so is a line whose patient
// number belongs to another person here (name, first name or birth date differ), so that no
// case of another practice's patient is added under ours. A case's payer number (zahl_nr) is the
// file's installation's: Platform::PayerReference decides it by the payer the line describes. A
// line whose payer is another one than ours of that number and is not found here under another
// number is refused, named; one found under another number is added with that number, and one
// named by its number alone is added without a payer, both named (payerLines).
// progress (when given) hears every line and may stop the import before its commit.
ImportResult addImport(PSQLiteDatabase &db, const QString &text, const ImportProgress &progress = {});

// The message after a committed add-import and whether it is a plain success (every line read
// was added or already stored); refused lines are named with their reason.
QString reportText(const ImportResult &result, bool *complete);

// The file decoded as TextImport::decode() reads it (damaged bytes marked for lineFault()).
QString readFile(const QString &path, bool *ok);

} // namespace PatientFile
