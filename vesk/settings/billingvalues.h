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

// VAT rates are percent: 0 (no VAT) or a rate of the band the law has known (2.0 % to 8.1 %, with
// room for a raise). "81", "26" or "0.26" are 8.1 or 2.6 with a point forgotten or slipped.
constexpr double kVatRateMin = 2.0;
constexpr double kVatRateMax = 10.0;

// True for the file lines of tax-point values (0, 1, 7, 8, 9); the others are VAT rates.
bool isTaxPointLine(int fileLine);
// The one bound check of every writer of rwerte: why the text cannot be the value of that file
// line, in German naming the text ("" when it can): a tax-point value as readTaxPointValue takes
// it (kTaxPointValueMin to kTaxPointValueMax francs), a VAT rate 0 or a number from kVatRateMin
// to kVatRateMax percent.
QString valueRefusal(int fileLine, const QString &text);

// The refusal of a save while rwerte exists and cannot be read, naming the file (German).
QString unreadableFileRefusal();

// The outcome of saveChanges().
struct Save {
    bool written = false;
    int changedElsewhere = -1; // file line of a value changed both here and in rwerte meanwhile
    int refusedLine = -1;      // file line of a value out of bounds (valueRefusal: refusal)
    QString refusal;
    QString error;             // why rwerte was not read or written, naming it (German)
    QStringList storedNow;     // the values rwerte held at the save (file order)
};
// The one save of the billing values: the values the user changed (file line -> normalised
// value) go over rwerte as it is now, every other line keeps what the file holds now (the hidden
// TARMED lines included). `loaded` are the values the window showed when it opened. A changed
// value that valueRefusal refuses is stored nowhere (refusedLine). The file is read, merged and
// replaced under the settings files' lock of the folder (IniLine::SaveLock), so a save of another
// process in between is never lost. A file that exists and cannot be read is never written over
// (error). When a line the user changed was also changed in the file since, nothing is written
// and changedElsewhere names it. On success billingValues takes the written values; on a
// refusal for a change elsewhere the values stored now.
Save saveChanges(const QStringList &loaded, const QMap<int, QString> &changed);

} // namespace BillingValues

namespace ValidatorSwitch {

// [Validatoren] VESK: off for "aus" or "off" in any case and for "0"; on for anything else.
bool isOn(const QString &value);
// The stored value; "EIN" when the key or vesk.ini is missing.
QString read();
// Writes "EIN" or "AUS", creating vesk.ini when missing, when the user's choice differs from the
// state the dialog showed (another workstation's switch made meanwhile is not undone by a choice of
// the same state). False when it cannot be written.
bool write(bool on, bool shownOn);

} // namespace ValidatorSwitch
