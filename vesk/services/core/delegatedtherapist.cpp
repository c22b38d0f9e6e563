// Rows taking part in a change of the delegated therapist, and its write.
#include "delegatedtherapist.h"

#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "sqltransaction.h"

using namespace ServiceColumn;

// Walks the grid rather than the marks, so the result comes in grid order, a row marked twice
// counts once and a mark beyond the last row has no effect.
QList<int> delegatedCandidates(const QList<QStringList> &rows, const QList<int> &marked)
{
    QList<int> result;
    for (int r = 0; r < rows.size(); ++r) {
        if (marked.contains(r) && !rows.at(r).value(Date).isEmpty() && !rows.at(r).value(Total).isEmpty())
            result.append(r);
    }
    return result;
}

CaseSaveResult writeDelegatedTherapists(const QString &databaseFile, const QString &patientNr,
                                        const QString &caseNr,
                                        const QList<DelegatedUpdate> &updates,
                                        const QStringList &expectedRows,
                                        const CaseDeletions::Stamp &loadedAt)
{
    CaseSaveResult result;
    const QString failed = QStringLiteral("Der Therapeut konnte nicht gespeichert werden!");
    PSQLiteDatabase db(databaseFile);
    if (!db.open()) {
        result.error = failed;
        result.detail = db.lastError();
        return result;
    }
    {
        // The inner block ends the transaction's life before db.close() runs, so the transaction
        // never outlives the connection it works on.
        SqlTransaction transaction(&db);
        bool ok = transaction.isActive();
        if (ok && !caseRowsAsExpected(db, patientNr, caseNr, expectedRows, &loadedAt, &result)) {
            // The transaction rolls back before the connection goes.
            return result;
        }
        // Stops at the first failed statement, which keeps that statement's message in lastError()
        // for the result; without a commit, the updates already run are undone too.
        for (const DelegatedUpdate &u : updates) {
            if (!ok)
                break;
            db.exec(QStringLiteral("UPDATE rechpos_1_vesk SET th_nr = ? WHERE i = ? AND k_nr = ? AND k_f_nr = ?;"),
                    {u.therapist, u.rowKey, patientNr, caseNr});
            ok = db.lastError().isEmpty();
        }
        // Read before the commit, still inside the transaction, so storedRows holds what this
        // write left and no other workstation's later change. A failed read also prevents the
        // commit.
        QStringList after;
        if (ok) {
            after = storedCaseRows(db, patientNr, caseNr);
            ok = db.lastError().isEmpty();
        }
        if (ok)
            ok = transaction.commit();
        // Reached with ok false also when the transaction never became active: the loop, the read
        // and the commit were all skipped.
        if (!ok) {
            result.error = failed;
            result.detail = db.lastError();
            return result;
        }
        result.ok = true;
        result.storedRows = after;
    }
    db.close();
    return result;
}

QString noMarkedRowText()
{
    return QStringLiteral("Sie haben keine Position markiert!");
}
