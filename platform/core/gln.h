// Global location numbers (GLN, also called EAN of a party): thirteen digits, the last the GS1
// check digit of the first twelve.
#pragma once

#include <QString>

namespace Platform {

enum class GlnCheck {
    Valid,
    NotThirteenDigits, // empty, shorter, longer, or holding anything but digits
    WrongCheckDigit,   // thirteen digits whose last is not the check digit of the others
};

// The GS1 check digit of twelve digits: weighted 1, 3, 1, 3, ... from the left, ten minus the
// last digit of the sum, 0 for 10. -1 unless the text is twelve digits.
int gs1CheckDigit(const QString &twelveDigits);

// What a GLN is, as written (no blanks removed): every program checks a GLN through this.
GlnCheck checkGln(const QString &gln);
inline bool isThirteenDigits(const QString &gln)
{
    return checkGln(gln) != GlnCheck::NotThirteenDigits;
}

// The warning for a GLN of thirteen digits whose check digit is wrong, naming where it stands:
// "GLN 7601000000001 (EAN Sender): Prüfziffer falsch". Empty for any other GLN.
QString glnCheckDigitWarning(const QString &gln, const QString &where);

} // namespace Platform
