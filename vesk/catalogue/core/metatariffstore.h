// The metatariffs of the practice database: bundle rows in metatitel_vesk and their positions in
// metatarife_2_vesk. Works on an open database the caller owns; every change that belongs
// together runs in one transaction, so a failing statement leaves the stored rows as they were.
// Bundle and position numbers are written without surrounding blanks and compared without them,
// so rows written with blanks by older versions are still found.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace MetatariffStore {

// 1 when a bundle with this number is stored, 0 when not, -1 when the table cannot be read.
int titleExists(PSQLiteDatabase *db, const QString &nr);

// Adds one bundle row (number, name). Creates both tables when the bundle table is missing. False
// when a statement failed or a bundle of the number is stored (also one made meanwhile at another
// workstation: checked in the write transaction; *numberTaken then says so); nothing changed then.
bool saveTitle(PSQLiteDatabase *db, const QString &nr, const QString &name, bool *numberTaken = nullptr);

// How a change of a bundle row ended.
enum class TitleChange {
    Done,
    ChangedMeanwhile, // the bundle is no longer stored as listed (renamed, deleted or made anew)
    NumberTaken,      // the new number names another bundle
    Failed            // a statement failed; nothing changed
};

// Gives the bundle oldNr the number newNr and the name newName and moves its positions along,
// all or nothing, only while the bundle is still stored as the window listed it (number oldNr,
// name listedName; compared without surrounding blanks, in the write transaction): a bundle
// renamed, deleted or made anew meanwhile by another window or workstation is never changed.
// *storedName (when given) then holds its name now, empty when no bundle oldNr is stored.
TitleChange renameTitle(PSQLiteDatabase *db, const QString &oldNr, const QString &listedName, const QString &newNr,
                        const QString &newName, QString *storedName = nullptr);

// Deletes the bundle and its positions, all or nothing, with the same check as renameTitle.
TitleChange deleteTitle(PSQLiteDatabase *db, const QString &nr, const QString &listedName,
                        QString *storedName = nullptr);

// The stored positions of a bundle in stored order, each as the eleven cells of the positions
// table: anz, nr, text, bezif, preis, tpal, tptl, tpw_al, mwst, total, liste. False on error.
bool positions(PSQLiteDatabase *db, const QString &nr, QList<QStringList> *rows);

// Replaces the stored positions of the bundle by rows (eleven cells each, as above; the TPW cell
// is written to tpw_al and tpw_tl). Nothing is written for an empty list. False when a statement
// failed: the old positions stay.
// The bundle row must still be stored (checked in the same transaction): positions are never
// written under a bundle deleted meanwhile; *bundleGone (when given) then says so.
// With loaded (the positions as the window read them, as positions() gives them) the positions
// are replaced only while they are still stored so, checked in the same transaction: a position
// added, changed or removed meanwhile by another window or workstation is not overwritten.
// *changedMeanwhile (when given) then says so, and nothing is written.
bool savePositions(PSQLiteDatabase *db, const QString &nr, const QList<QStringList> &rows,
                   const QList<QStringList> *loaded = nullptr, bool *changedMeanwhile = nullptr,
                   bool *bundleGone = nullptr);

// Deletes the position at index of loaded (the positions as the window read them) with the same
// checks as savePositions: only while the bundle is stored and its positions are still stored as
// loaded, all in one transaction. *changedMeanwhile or *bundleGone say why nothing was deleted.
bool deleteLoadedPosition(PSQLiteDatabase *db, const QString &nr, int index, const QList<QStringList> &loaded,
                          bool *changedMeanwhile = nullptr, bool *bundleGone = nullptr);

} // namespace MetatariffStore
