// Reading and writing the open service positions of one patient case (rechpos_1_vesk).
#pragma once

#include "casedeletions.h"
#include "serviceposition.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PSQLiteDatabase;
struct PricingContext;

// What the service window shows of a case (patienten_1_vesk).
struct CaseHeader
{
    QString firstName;
    QString displayName; // name, or gname when name is empty
    QString payerNr;     // zahl_nr
    QString law;         // "KVG", "UVG", "IVG", "MVG"
    QString language;    // "deutsch", "français" or "italiano"
    bool found = false;
};

// Reads the case's names, payer, law and language; a case without a row gives empty names, the
// law "KVG" and "deutsch".
CaseHeader readCaseHeader(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr);
// The service window's caption of the case: "Leistungserfassung: Anna Muster (Nr 1, Fall 1,
// Gesetz: KVG)", or "Leistungserfassung" without a patient.
QString serviceCaption(const CaseHeader &header, const QString &patientNr, const QString &caseNr);

// "D", "F" or "I": the letter the catalogues, texts and invoices of a case use, from its stored
// sprache or from its language as readCaseHeader gives it (anything but French or Italian is
// German). The one rule of every path that prices or writes in the case's language.
QString caseLanguageLetter(const QString &language);

// The language combo text for a stored sprache: its first letter, upper-cased, "F" français,
// "I" italiano, anything else deutsch.
QString languageOfCode(const QString &sprache);

// Makes rechpos_1_vesk and r_rechpos_1_vesk when they are missing, with the record of their
// deletions (servicedeletions.h); an existing table is left as it is (the start-up upgrades bring
// its columns up to date). False when a create failed.
bool ensureServiceTables(PSQLiteDatabase &db);

// The case's stored positions in ServicePosition order: the open ones, or with table
// "r_rechpos_1_vesk" the billed ones (the name is one of our own two tables, never user input).
QList<ServicePosition> loadCasePositions(PSQLiteDatabase &db, const QString &patientNr,
                                         const QString &caseNr,
                                         const QString &table = QStringLiteral("rechpos_1_vesk"));

// The outcome of saving a case.
struct CaseSaveResult
{
    bool ok = false;
    QString error;           // German sentence for the user when !ok
    QString detail;          // the database's error text
    QList<int> insertedRows; // grid rows written, in order; row r is stored with i = r + 1
    // Set when the stored rows were no longer those expected: nothing was written.
    bool changedUnderneath = false;
    // Set when the case was deleted after the writer loaded it (its number may be another
    // patient's by now): nothing was written.
    bool caseDeleted = false;
    QStringList storedRows; // after a save: the case's rows as storedCaseRows reads them
};

// The case's stored open rows (rechpos_1_vesk), one text of all columns per row, sorted: what
// a window loaded, to tell at its next write whether rows were added or changed underneath it.
QStringList storedCaseRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr);

// Whether a save stores the grid row (34 texts): one with a text, a position number or a total.
// A row without any of them (a date given to a new line, a count typed before its position) is
// no service yet and stays typing.
bool storableRow(const QStringList &cells);

// To be called by every writer of a case's open rows inside its own write transaction, before it
// writes: true when the case was not deleted since loadedAt (the mark taken when the writer took
// the case; none: not asked) and its rows are still expectedRows (what the writer loaded or wrote
// last). Otherwise *result says why (caseDeleted, changedUnderneath when the rows differ, the
// database's error when they could not be read) and the writer writes nothing.
bool caseRowsAsExpected(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                        const QStringList &expectedRows, const CaseDeletions::Stamp *loadedAt,
                        CaseSaveResult *result);

// Replaces all open positions of the case by the grid rows (34 texts each, data columns 0 to
// 33), in one transaction: either every row is written or the case keeps its old rows. An empty
// row (text, number and total blank) is left out; a row with a number or an amount is kept. Dates dd.MM.yyyy are stored yyyyMMdd, other texts as they are;
// a text is kept whole: outside day-clinic mode its first 250 characters are pos_text and the
// rest pos_text2, in day-clinic mode (pos_text2 a column of its own) pos_text holds it all. With expectedRows (storedCaseRows of what the caller loaded or saved last) the save
// deletes only what it knows: when the stored rows differ, nothing is written and changedUnderneath
// is set.
// alsoWrite, when given, writes what belongs to the save (the record of an imported file) in
// the same transaction; its false undoes the whole save. With loadedAt a case deleted since is
// refused (caseDeleted).
CaseSaveResult saveCasePositions(const QString &databaseFile, const QString &patientNr,
                                 const QString &caseNr, const QList<QStringList> &gridRows,
                                 bool dayClinic, const QStringList *expectedRows = nullptr,
                                 const std::function<bool(PSQLiteDatabase &)> &alsoWrite = {},
                                 const CaseDeletions::Stamp *loadedAt = nullptr);

// Writes the rows that opening the case priced (grid rows stored without a total, now priced, each
// with its stored running key in ServiceColumn::RunningNr) over their stored rows, and nothing
// else: every other row keeps its stored texts, VAT rate, marks and key. One transaction, only
// while the case's rows are still expectedRows (else changedUnderneath, nothing written); a
// priced row that is no longer stored without a total writes nothing either; nor does a case
// deleted since loadedAt.
CaseSaveResult storePricedRows(const QString &databaseFile, const QString &patientNr,
                               const QString &caseNr, const QList<QStringList> &pricedRows,
                               bool dayClinic, const QStringList &expectedRows,
                               const CaseDeletions::Stamp &loadedAt);

// The reporting reminders due for the case: for each rule pair (count rule, positions) of
// reportingList whose count of open and invoiced positions with one of the numbers lies in a
// range of the rule, one sentence. Positions and counts are read with bound values.
QStringList reportingMessages(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                              const QStringList &reportingList);

// ---- The law of a stored case ----
// A case's open TARMED services are priced under the law the case has (patienten_1_vesk
// zahl_gesetz). Every write that may give a stored case another law keeps one rule, whoever
// writes: the case form wherever it was opened (the patient list, the service window, the
// generator, the many-patient entry), an import. A writer that can ask asks first
// (caseLawChangeQuestion: "Neu berechnen" or "Abbrechen"), and every writer writes the case's row
// through writeCaseRow, which gives the open TARMED services of a case whose law changed up to be
// priced again under the new law, in the same transaction as the row.

// Before a write gives the stored case patientNr/caseNr the law lawCode (a zahl_gesetz code or a
// law name, read by lawOfCode): the question to ask, in *question; "" when the case is not
// stored, keeps its law, or has no open TARMED service with an amount. The question names those
// services as rowInMessage does ("00.0010 vom 20.12.2023"), says what the save does with them and
// that "Abbrechen" saves nothing; the writer asks it with the answers "Neu berechnen" and
// "Abbrechen". False when the case or its services could not be read (db's lastError): the
// writer then writes nothing.
bool caseLawChangeQuestion(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                           const QString &lawCode, QString *question);

// Writes the stored case's row by write (the caller's statement on db; true when it succeeded)
// and keeps the law rule with it, all or nothing, inside the caller's transaction (a savepoint
// of its own): when the case's stored law afterwards is another law than before, its open
// TARMED services lose their totals, so that the one rule of billing a stored row (billedRows)
// prices each at its date under the new law on every path: the service window when it shows the
// case, its run and the generator. One the new law's catalogue cannot price is refused by name in
// the run. Invoiced services are not touched, nor is anything when the case was not stored
// before. False when write or the rule failed; then nothing of it stays written, and *error holds
// the database's message of the step that failed.
bool writeCaseRow(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                  const std::function<bool()> &write, QString *error = nullptr);

// Inserts the grid rows (34 texts each) into table (rechpos_1_vesk or r_rechpos_1_vesk, which
// share their columns) for the case, on the caller's open connection and inside the caller's
// transaction: the row at list index n gets the running key firstKey + n, empty rows are left
// out as by saveCasePositions unless keepRowsWithoutText (billed rows: every one of them is on
// the invoice and goes into the archive). Deletes nothing. False with the database message in
// *error at the first failing insert.
bool insertCasePositions(PSQLiteDatabase &db, const QString &table, const QString &patientNr,
                         const QString &caseNr, const QList<QStringList> &gridRows, bool dayClinic,
                         int firstKey, QString *error, bool keepRowsWithoutText = false);

// The case's stored services as the service window lists them (in its order, each as it bills),
// with their rowids and stored forms. A supplement stored without a total (older entries) is
// priced from the main services of its date among all of them, wherever they stand.
struct CaseRows
{
    QList<qlonglong> rowids;
    QList<QStringList> stored;
    QList<QStringList> billed;
};
// Reads them on the caller's connection; false when the statement failed (db's lastError).
bool loadCaseRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                  const PricingContext &context, CaseRows *out);
// The same under the case's law and language as its stored row gives them now, with the
// practice's reduction: the context they bill in goes to *context. False when a statement failed
// (db's lastError).
bool loadCaseRowsUnderItsLaw(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                             PricingContext *context, CaseRows *out);
