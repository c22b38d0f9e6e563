// The billing values file rwerte and the validator switch of vesk.ini.
#pragma once

#include <QString>
#include <QMap>
#include <QStringList>

namespace BillingValues {

// The dialog's ten lines in their order, as line numbers of rwerte (0-based): own tax-point
// value, TARMED KVG, UVG, IVG, MVG, then the five VAT rates.
const int kDialogToFile[10] = {0, 1, 7, 8, 9, 2, 3, 4, 5, 6};

// Each text as a number with three decimals ("7.6" -> "7.600", "," as the decimal mark too).
// False, with *badIndex the position of the first text that is empty, no number or negative,
// and out unchanged.
bool normalise(const QStringList &texts, QStringList *out, int *badIndex = nullptr);

// The outcome of saveChanges().
struct Save {
    bool written = false;
    int changedElsewhere = -1; // file line of a value changed both here and in rwerte meanwhile
    QStringList storedNow;     // the values rwerte held at the save (file order)
};
// The one save of the billing values: the values the user changed (file line -> normalised
// value) go over rwerte as it is now, every other line keeps what the file holds now (the hidden
// TARMED lines included). `loaded` are the values the window showed when it opened. When a line
// the user changed was also changed in the file since, nothing is written and changedElsewhere
// names it. On success billingValues takes the written values; on a refusal the values stored now.
Save saveChanges(const QStringList &loaded, const QMap<int, QString> &changed);

} // namespace BillingValues

namespace ValidatorSwitch {

// [Validatoren] VESK: off for "aus" or "off" in any case and for "0"; on for anything else.
bool isOn(const QString &value);
// The stored value; "EIN" when the key or vesk.ini is missing.
QString read();
// Writes "EIN" or "AUS", creating vesk.ini when missing. False when it cannot be written.
bool write(bool on);

} // namespace ValidatorSwitch
