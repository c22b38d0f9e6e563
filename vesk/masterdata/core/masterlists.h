// The insurer and therapist lists of the master data: their rows, the insurer list types and the
// checks that refuse deleting an insurer or a therapist still in use.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace MasterLists {

// The law name of a stored law code (zahler_2_vesk.gesetz): 0 "KVG", 1 "UVG", 2 "IVG", 3 "MVG",
// 4 "VVG", 5 "Andere"; a text that is no number reads as 0. A number outside 0 to 5 is shown as
// stored, so that nothing is hidden behind a wrong name.
QString lawName(const QString &code);

enum class InsurerListType { Own, Standard, MediData, All, Favourites };

// The four entries of the list-type box, in order.
QStringList insurerListTypeNames();
// The type of a list-type text: its lower-case form is tested for "eigene", "standard",
// "medidata", "alle" and "favorit" in this order, a later hit replacing an earlier one; a text
// without any of them lists all rows.
InsurerListType insurerListType(const QString &text);
// The rows of the insurer list of a type, ordered by name: nr, ean, law name, firma_bez,
// firma_abt, postf, strasse, plz, ort, tel, fax. Favourites are the insurers that pay for at
// least one patient, each once.
QList<QStringList> insurerRows(PSQLiteDatabase &db, InsurerListType type);

// The therapist list ordered by number: nr, ean, zsr, name, vorname, postf, strasse, plz, ort,
// tel, fax.
QList<QStringList> therapistRows(PSQLiteDatabase &db);

// The insurers of the MediData partner database (its zahler_2_vesk), ordered by name: nr, ean,
// ean_r, law name, firma_bez, firma_abt, postf, strasse, plz, ort, tel, fax. The number is the
// one the partner has in the practice (found by its EAN, as the take-over finds it), empty for a
// partner the practice has not taken over; without a practice database it is empty too, since
// the partner file's own number is only its line and no case knows it.
QList<QStringList> medidataRows(PSQLiteDatabase &db, PSQLiteDatabase *practice);

// The number as an integer column stores it: a text that reads as a number (leading zeros, a
// sign, blanks around it, "1.0") becomes that number's text as the column gives it back, any
// other text stays as it is. "01", " 1" and "1.0" name the therapist or insurer 1.
QString numberKey(const QString &nr);

// Whether a row with this number is stored in the table (zahler_2_vesk or therapeuten_1_vesk).
bool numberExists(PSQLiteDatabase &db, const QString &table, const QString &nr);

// What stands in the way of deleting a master-data row.
enum class Use {
    Missing, // no row with the number
    Free,    // may be deleted
    Patient, // a patient refers to it
    Service, // an open service position refers to it (therapists)
    Role     // the therapist holds a role of [Therapeut] in vesk.ini
};

// An insurer is in use while a patient names it as payer (patienten_1_vesk.zahl_nr).
Use insurerUse(PSQLiteDatabase &db, const QString &nr);
// A therapist is in use while an open service position names it (th_nr, and chef_nr where the
// table has it), while a patient names it (therapeut_E and therapeut_A where the table has
// them), or while its number is one of roleNumbers (compared as numbers). Tested in this order.
Use therapistUse(PSQLiteDatabase &db, const QString &nr, const QStringList &roleNumbers);

// The refusal shown for a use other than Free and Missing.
QString insurerRefusal(Use use);
QString therapistRefusal(Use use);

// The insurer or therapist a list row stood for, as the user saw it: number, EAN and the name
// the deletion question shows (the insurer's name; the therapist's first and last name).
struct ListedRecord {
    bool therapist = false;
    QString nr;
    QString ean;
    QString name;
};
// From a row of insurerRows() or therapistRows().
ListedRecord listedRecord(bool therapist, const QStringList &listRow);
// The record as stored now under the number; an empty nr when none is.
ListedRecord storedRecord(PSQLiteDatabase &db, bool therapist, const QString &nr);

struct Deletion {
    bool deleted = false;
    bool stale = false; // the listed record is gone or another one holds its number now
    QString refusal;    // the German reason when nothing was deleted; empty after a failed write
};
// What stands in the way of deleting the listed record, without writing: the checks of
// deleteListed(). Nothing when it may be deleted.
Deletion deletionRefusal(PSQLiteDatabase &db, const ListedRecord &listed,
                         const QStringList &roleNumbers);
// The one deletion of an insurer or therapist. In one write transaction: the record stored under
// the listed number must still be the one listed (same name, compared by case folding, and no
// other EAN) and unused (insurerUse / therapistUse), then the row is deleted and the deletion
// recorded (RecordDeletions). Otherwise nothing changes and the refusal names the record stored
// now. The caller tells this program's windows after it.
Deletion deleteListed(PSQLiteDatabase &db, const ListedRecord &listed,
                      const QStringList &roleNumbers);

} // namespace MasterLists
