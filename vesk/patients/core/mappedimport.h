// The expert imports of payers and patients: a TAB-separated file of any origin whose columns the
// user assigns to database columns. The assignment is remembered by column name, so a change of
// the table's columns never sends data into another column.
#pragma once

#include "importprogress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PSQLiteDatabase;

namespace MappedImport {

enum class Target { Payers, Patients };

struct Texts {
    QString table;
    QStringList keys;          // "nr" or "nr", "f_nr": the first file columns
    QString fileCaption;
    QString mappingCaption;
    QString mappingFile;       // below the program folder
    QString busy;
    QString progressCaption;
    QString success;
    QString help;
};
Texts texts(Target target);

// The file: its column names and its records, each padded with empty fields to the number of
// names. Lines end with CR LF, CR or LF; blank lines (blanks and tabs only) are dropped and
// counted. A line with more fields than names, or that TextImport::lineFault() finds damaged, is
// no record: it is refused with its number and reason.
struct File {
    QStringList header;
    QList<QStringList> records;
    QList<int> lines;         // per record its line number in the file, from 1
    QStringList refusedLines; // per refused line "Zeile N: " and why
    int blank = 0;
};
// False (with the German message in *error) when line 1 has fewer than three fields or is
// damaged. The text is decoded already (PatientFile::readFile or TextImport::decode).
bool parse(const QString &text, File *file, QString *error);

// The database columns a choice line offers: the table's columns without the key columns.
QStringList offeredColumns(Target target);
// The number of mapping lines: the smaller of the file's and the table's column counts.
int mappingLineCount(Target target, const File &file);

// The stored choice of every mapping line (column name, "" for none), the key lines first. Names
// the table no longer offers and any other text read as "".
QStringList readMapping(const QString &path, Target target, int lines);
// One line per mapping line: the key names, then the chosen column names ("" for none). Written
// atomically; false when it cannot be written.
[[nodiscard]] bool writeMapping(const QString &path, const QStringList &choices,
                                QString *error = nullptr);

// The columns to write and the file column (from 0) of each: the keys from the first file
// columns, then every chosen column in file order; a column chosen twice counts once, for the
// first file column that chose it. Names not offered by the table are ignored.
struct Mapping {
    QStringList columns;
    QList<int> fileColumns;
};
Mapping mapping(Target target, const QStringList &choices);

// Records whose key field(s) are no whole number: (record index, key column index) pairs.
QList<QPair<int, int>> badKeys(Target target, const QList<QStringList> &records);

enum class Mode { All = 1, NewOnly = 2, Marked = 3 };

struct Result {
    bool committed = false;
    bool cancelled = false; // stopped through the progress: nothing written
    bool tableMissing = false;
    int read = 0; // records handed to the transfer
    int inserted = 0;
    int updated = 0;
    int skipped = 0; // key stored already and not to be updated (NewOnly, or nothing mapped)
    int refused = 0; // key that is no whole number
    int failed = 0;  // refused by the database
    // Per patient record whose number belongs here to another person: "Datensatz N: " and who.
    QStringList clashLines;
    QStringList refusedLines; // the file's refused lines (File::refusedLines), for the report
    QStringList skippedLines; // "Datensatz N: " and the key stored already, one per skipped record
    // Per patient record whose birth date is no date (PersonListImport::birthDate): "Datensatz N: "
    // and the date.
    QStringList dateLines;
    // Per patient record whose case is another stored case of the patient, or another case than
    // ours of its number (added under the next free one): "Datensatz N: " and both numbers.
    QStringList caseLines;
    // Per payer record under a new number equal in content to a stored payer: "Datensatz N: "
    // and the stored number; not added.
    QStringList alikeLines;
    // Per patient record whose case names a payer that is another one than ours of its number
    // and is not found here under another (Platform::PayerReference): "Datensatz N: " and both;
    // not taken.
    QStringList payerLines;
    // Per patient record taken with our payer of another number than the file's, or without a
    // payer (the file gives its number alone): "Datensatz N: " and both.
    QStringList payerNotes;
    // Per patient added that may be the same person as another the file added or a stored one
    // (PatientFile::mayBeOnePerson): "Datensatz N: ", the person and the other numbers.
    QStringList alikePersonLines;
    // Per patient record added under another number than the file's (ImportNumbers: the file's
    // number keeps only services, invoices or a history here): "Datensatz N: " and both numbers.
    QStringList numberLines;
};
// Inserts the records whose key is not stored and, unless mode is NewOnly, updates the mapped
// columns of those that are. A patient record's case is the stored case of its number only when
// their case values agree (law, reason, insurer, the insurer's case number, event date, begin of
// treatment, diagnosis; a value only one side gives tells nothing): a stored case of the patient
// that agrees is taken instead, else the record is added under the patient's next free case
// number; both are named in caseLines. A payer record is decided by Platform::PayerIdentity (its
// EAN where both sides give one, else all mapped content): another payer under a stored number,
// or a stored EAN under another number and name, is refused and named in clashLines; a payer
// under a new number that a stored payer is by name and address (a field blank on either side
// agreeing; the same EAN where both give one) is not added (alikeLines). Payer records are
// decided in the order of their numbers, so that a file naming one payer twice stores and lists
// the same in any order of its lines; a number given to records of different content takes none
// of them (clashLines). The lines are named in the order of the file.
// Records with a key that is no whole number are refused; a patient
// record whose number belongs here to another person (PatientFile::numberClash) is refused and
// named in clashLines; so is a record under a new number whose person is stored under another
// (PatientFile::storedUnderOtherNumber), where a patient this run added counts only for the same
// record, so that the outcome is the same in any order of the records. A patient's birth date is read and stored as PersonListImport::birthDate
// gives it before it is compared; a record whose date is no date is refused (dateLines). One
// transaction; values bound. A case's payer number is decided by Platform::PayerReference
// (payerLines, payerNotes). progress, when given, hears the number of records handled so far
// before each record and once after the commit; returning false before a record stops the
// transfer, which then writes nothing (cancelled).
Result transfer(PSQLiteDatabase &db, Target target, const Mapping &mapping,
                const QList<QStringList> &records, Mode mode,
                const ImportProgress &progress = {});

// The message after a committed transfer: the target's success text when every line of the file
// was written (or left alone by choice), else the counts and the refused lines; *complete tells
// which.
QString reportText(Target target, const Result &result, bool *complete);

} // namespace MappedImport
