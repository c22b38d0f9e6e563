// The cases deleted while a window was open on them: the record of deletions of the case table
// (patient number, case number), for the windows that hold a case.
#pragma once

#include "recorddeletions.h"

namespace CaseDeletions {

using Stamp = RecordDeletions::Stamp;

inline Stamp stamp()
{
    return RecordDeletions::stamp();
}

// Tells this program that the case was deleted (after the commit).
inline void record(const QString &patientNr, const QString &caseNr)
{
    RecordDeletions::record(RecordDeletions::caseTable(), {patientNr, caseNr});
}

// Records the deletion in db, inside the transaction that deletes the case.
inline bool recordIn(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr)
{
    return RecordDeletions::recordIn(db, RecordDeletions::caseTable(), {patientNr, caseNr});
}

inline bool deletedSince(const Stamp &stamp, const QString &patientNr, const QString &caseNr)
{
    return RecordDeletions::deletedSince(stamp, RecordDeletions::caseTable(), {patientNr, caseNr});
}

} // namespace CaseDeletions
