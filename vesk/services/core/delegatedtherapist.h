// The delegated therapist of service rows: which marked rows take part, and writing the change
// of the stored rows of a case.
#pragma once

#include "casestore.h"

#include <QList>
#include <QString>
#include <QStringList>

// The marked rows (indexes into rows, 34 texts each) whose date and total are both set.
QList<int> delegatedCandidates(const QList<QStringList> &rows, const QList<int> &marked);

// The rows among candidates whose stored row gets the change: list code set, saved as it is
// (save mark "1" before the change) and a stored row key other than 0.
// The change itself: for each of them th_nr = the row's therapist cell, by row key, patient and
// case, in one transaction, only while the case's open rows are still expectedRows (else
// changedUnderneath, nothing written) and the case was not deleted since loadedAt (else
// caseDeleted). Not ok (nothing written) when the database cannot be
// opened or a statement fails; detail then holds the database's text. storedRows: the case's rows
// after the write.
struct DelegatedUpdate
{
    QString rowKey;
    QString therapist;
};
CaseSaveResult writeDelegatedTherapists(const QString &databaseFile, const QString &patientNr,
                                        const QString &caseNr,
                                        const QList<DelegatedUpdate> &updates,
                                        const QStringList &expectedRows,
                                        const CaseDeletions::Stamp &loadedAt);

// The text shown when no marked row takes part.
QString noMarkedRowText();
