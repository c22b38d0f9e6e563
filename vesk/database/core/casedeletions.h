// The cases deleted while a window was open on them: a window that opened a case before its
// deletion must not write under the number again, because the number may since belong to another
// patient. This program's deletions are known at once; every deletion (of any workstation on the
// practice database) is also recorded in the database with the deletion itself.
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace CaseDeletions {

// What a window keeps from when it opened its case.
struct Stamp
{
    quint64 inMemory = 0; // deletions of this program so far
    qint64 stored = -1;   // the last recorded deletion in the database; -1: not readable then
};

// The stamp now; reads the practice database of the connection settings without a message.
Stamp stamp();

// Records that the case (patient number, case number) was deleted by this program.
void record(const QString &patientNr, const QString &caseNr);

// Records the deletion in db (table faelle_geloescht_vesk, made when missing), to be called in
// the transaction that deletes the case; false on a database error.
bool recordIn(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr);

// Whether the case was deleted after the stamp was taken: by this program, or as recorded in the
// practice database.
bool deletedSince(const Stamp &stamp, const QString &patientNr, const QString &caseNr);

} // namespace CaseDeletions
