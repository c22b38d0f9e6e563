// Numbers, references and codes of invoices: ESR check digit, amounts rounded to the Rappen and
// to 5 Rappen, the AHV number check and the law and treatment-reason names. The date texts,
// dateToDisplay among them, live in basetext.h, which this header includes.
#pragma once

#include "basetext.h"

#include <QString>

#include <functional>

// The check digit of an ESR reference or coding-line block, by the recursive modulo-10 method.
// Only the decimal digits of the text count; "" gives 0.
int esrCheckDigit(const QString &digits);

// The text with every character other than 0 to 9 removed.
QString digitsOnly(const QString &text);

// The amount rounded to the Rappen (half up on the magnitude): the number roundToCentsText writes.
double roundToCents(double amount);

// The amount in francs with two decimals and "." as the point, rounded half up on the magnitude
// to 0.01; "-" in front when the amount is below zero, also when it rounds to zero ("-0.00").
// The rounding works on the stored double, so 1.005 gives "1.00" and 0.125 gives "0.13".
QString roundToCentsText(double amount);

// The same rounded to 5 Rappen: 12.375 gives "12.40", 12.37 gives "12.35", -2.375 gives "-2.40".
QString roundTo5CentsText(double amount);

// Checks a Swiss social-insurance (AHV) number: 13 digits beginning "756", written plain or as
// 756.dddd.dddd.dd. The number is trimmed first; an empty number gives "" and leaves *wrong as it
// was. A valid number sets *wrong false and comes back as "756.dddd.dddd.dd". Any other number
// sets *wrong true and comes back unchanged; with showMessage the user is told so through
// Messages::show (10 s, no waiting).
QString checkAhvNumber(const QString &number, bool showMessage, bool *wrong = nullptr);

// Runs the showing of checkAhvNumber's message. The window library installs a hook that lifts a
// wait cursor in force while the window is made and sets it again afterwards; without one the
// message is simply shown. Returns the hook it replaces.
using MessageCursorHook = std::function<void(const std::function<void()> &showMessage)>;
MessageCursorHook setMessageCursorHook(MessageCursorHook hook);

// Law code of a case or payer: "0" "KVG", "1" "UVG", "2" "IVG", "3" "MVG", "4" "VVG", "5" "";
// any other text unchanged.
QString lawNameFromCode(const QString &code);

// Treatment reason: "0" "Krankheit", "1" "Unfall", "2" "Mutterschaft", "3" "Vorsorge",
// "4" "Geburtsgebrechen"; any other text unchanged.
QString treatmentReasonFromCode(const QString &code);
