// The billing values file rwerte and the validator switch of vesk.ini.
#pragma once

#include <QString>
#include <QStringList>

namespace BillingValues {

// The dialog's ten lines in their order, as line numbers of rwerte (0-based): own tax-point
// value, TARMED KVG, UVG, IVG, MVG, then the five VAT rates.
const int kDialogToFile[10] = {0, 1, 7, 8, 9, 2, 3, 4, 5, 6};

// Each text as a number with three decimals ("7.6" -> "7.600", "," as the decimal mark too).
// False, with *badIndex the position of the first text that is empty, no number or negative,
// and out unchanged.
bool normalise(const QStringList &texts, QStringList *out, int *badIndex = nullptr);
// The ten values (file order) joined by line feeds into rwerte, replacing the file as a whole;
// on success billingValues takes them. False (file and billingValues unchanged) when the file
// cannot be written.
bool write(const QStringList &values);

} // namespace BillingValues

namespace ValidatorSwitch {

// [Validatoren] VESK: off for "aus" or "off" in any case and for "0"; on for anything else.
bool isOn(const QString &value);
// The stored value; "EIN" when the key or vesk.ini is missing.
QString read();
// Writes "EIN" or "AUS", creating vesk.ini when missing. False when it cannot be written.
bool write(bool on);

} // namespace ValidatorSwitch
