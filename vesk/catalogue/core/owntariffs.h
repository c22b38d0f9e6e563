// The practice's own tariff positions in tarife_vesk: reading one entry and saving a new or
// changed entry, without windows.
#pragma once

#include <QString>
#include <functional>

class PSQLiteDatabase;

struct OwnTariff
{
    QString nr;
    QString text;
    QString tp;
    QString sfr;

    bool operator==(const OwnTariff &o) const
    {
        return nr == o.nr && text == o.text && tp == o.tp && sfr == o.sfr;
    }
};

namespace OwnTariffs {

// A "TP" or "Preis(SFr.)" entry as stored: empty stays empty, a number gets two decimals
// ("5" -> "5.00", "12,5" -> "12.50"), any other text "0.00".
QString priceText(const QString &typed);

// The entry stored under nr (looked up without surrounding blanks). False when there is none or
// the statement failed (then error is set).
bool find(PSQLiteDatabase *db, const QString &nr, OwnTariff *entry, QString *error = nullptr);

// ChangedUnderneath: the entry under the stored number is no longer the one loaded (changed by
// another window, an import or a workstation); Gone: it was deleted meanwhile.
enum class Outcome { Saved, MissingNumber, Cancelled, Failed, ChangedUnderneath, Gone };

struct SaveResult
{
    Outcome outcome = Outcome::Failed;
    QString
        storedNumber; // the number the window now stands for (line 0 without blanks after a save)
    QString error;
};

// Numbers are stored without surrounding blanks and compared without them, also with rows that
// older versions stored with blanks.
// Saves the entry of a window whose stored number is storedNumber (empty for a new entry that was
// never saved). The prices are normalised by priceText. When the typed number belongs to another
// entry, confirmOverwrite decides: true replaces that entry (the one under the stored number
// stays), false writes nothing (Cancelled). Otherwise the entry under the stored number is
// replaced, or the entry is added when none is stored. All in one transaction: when a statement
// fails, nothing changes. With loaded (the entry under storedNumber as the window read or saved
// it, as find gives it) the stored entry is compared inside the transaction first: changed or
// deleted meanwhile, nothing is written (ChangedUnderneath, Gone).
SaveResult save(PSQLiteDatabase *db, const QString &storedNumber, const OwnTariff &entry,
                const std::function<bool()> &confirmOverwrite, const OwnTariff *loaded = nullptr);

} // namespace OwnTariffs
