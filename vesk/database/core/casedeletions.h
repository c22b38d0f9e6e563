// The cases this program deleted while it runs: a window that opened a case before its deletion
// must not write under the number again, because the number may since belong to another patient.
#pragma once

#include <QString>

namespace CaseDeletions {

// The number of deletions recorded so far; a window keeps it from when it opened its case.
quint64 stamp();

// Records that the case (patient number, case number) was deleted.
void record(const QString &patientNr, const QString &caseNr);

// Whether the case was deleted after the given stamp was taken.
bool deletedSince(quint64 stamp, const QString &patientNr, const QString &caseNr);

} // namespace CaseDeletions
