// Changing one property of many positions of the service grid at once (session, body side,
// non-mandatory mark) and deleting stored positions; the rows' writes into rechpos_1_vesk.
#pragma once

#include "casestore.h"

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace GroupChange {

enum class Field { Session, Body, Npl };

// One row to write: its grid row, its stored number i and the new value.
struct Update
{
    int row = -1;
    QString i;
    QString value;
};

// The session limit offered: the highest session among the rows (34 texts) of the reference
// date, or of all rows when mixed, plus 1.
int sessionLimit(const QList<QStringList> &rows, const QList<int> &selected);

// The body side's code of a dialog text and back: "Links" L, "Rechts" R, "None" n, else "".
QString bodyCode(const QString &text);
QString bodyText(const QString &code);
QStringList bodyTexts();

// Whether a row is written by a group change: save mark empty, list code set, number not 0.
bool writable(const QStringList &row);

// Writes the updates in one transaction, only while the case's open rows are still expectedRows
// (what the window loaded or wrote last; else changedUnderneath, nothing written) and the case
// was not deleted since loadedAt (else caseDeleted). insertedRows
// holds the grid rows written (all or none), storedRows the case's rows after the write. db open.
CaseSaveResult write(PSQLiteDatabase &db, Field field, const QString &patientNr,
                     const QString &caseNr, const QList<Update> &updates,
                     const QStringList &expectedRows, const CaseDeletions::Stamp &loadedAt);

// The number of stored rows that match the grid row's key (i, case, date, count, number, list,
// session, reference).
int storedMatches(PSQLiteDatabase &db, const QStringList &row, const QString &patientNr, const QString &caseNr);
// Deletes the stored row of that key in one transaction, only while the case's open rows are
// still expectedRows (else changedUnderneath, nothing deleted) and the case was not deleted since
// loadedAt (else caseDeleted); ok when the statement worked, storedRows the case's rows after it.
CaseSaveResult deleteStored(PSQLiteDatabase &db, const QStringList &row, const QString &patientNr,
                            const QString &caseNr, const QStringList &expectedRows,
                            const CaseDeletions::Stamp &loadedAt);

} // namespace GroupChange
