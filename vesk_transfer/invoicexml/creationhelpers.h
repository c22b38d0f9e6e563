// Small helpers of the 4.40 creation and its dialog: ESR check digit, amounts as text, AHV
// numbers, therapist settings, canton codes and the choice lists of the dialog.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Z5 {

// The recursive modulo-10 check digit of ESR lines (digits only; "" gives 0).
int esrCheckDigit(const QByteArray &digits);
// Rounded to 5 Rappen / to cents, two decimals, "-" in front of a negative amount.
QString roundTo5CentsText(double amount);
QString roundToCentsText(double amount);
double roundToCents(double amount);
// The dotted forms ddd.dd.ddd.ddd and ddd.dddd.dddd.dd; *changed false when already dotted.
QString normaliseAhvNumber(const QString &number, bool *changed = nullptr);
// A key of section "Therapeut" of the settings file; the default when missing or blank.
QString therapistSetting(const QString &key, const QString &defaultValue, const QString &settingsFile);
// A canton's name or code as its two-letter code; an unknown name comes back unchanged.
QString cantonCode(const QString &name);

QStringList swissCantonCodes();
QStringList cantonCodes();     // the 26 codes and "LI"
QStringList trustCenterList();
// The canton of a postal code from "plz_kt.txt" (relative to the current folder, or the given
// folder); empty when unknown.
QString cantonForPostalCode(const QString &postalCode, const QString &folder = QString());
// The trust centre's EAN for its name (the last matching word wins); empty when none matches.
QString trustCenterEan(const QString &name);
// The lines of a small settings file of the program folder (local 8-bit text, split at "\n");
// empty when the file is missing or cannot be read.
QStringList readTextLines(const QString &path);

} // namespace Z5
