// Global location numbers.
#include "gln.h"

namespace Platform {

namespace {

// Tests the ASCII range, since gs1CheckDigit() and checkGln() subtract '0' from each character. An
// empty text passes, so both test the length first.
bool allDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

int gs1CheckDigit(const QString &twelveDigits)
{
    if (twelveDigits.size() != 12 || !allDigits(twelveDigits))
        return -1;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelveDigits.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    // The outer remainder turns 10 into 0. For 760100000000 the sum is 7 + 6*3 + 1*3 = 28, which
    // gives 10 - 8 = 2.
    return (10 - sum % 10) % 10;
}

GlnCheck checkGln(const QString &gln)
{
    if (gln.size() != 13 || !allDigits(gln))
        return GlnCheck::NotThirteenDigits;
    // Both operands are digits here, so the -1 of gs1CheckDigit() cannot occur.
    return gs1CheckDigit(gln.left(12)) == gln.at(12).unicode() - '0' ? GlnCheck::Valid
                                                                       : GlnCheck::WrongCheckDigit;
}

QString glnCheckDigitWarning(const QString &gln, const QString &where)
{
    if (checkGln(gln) != GlnCheck::WrongCheckDigit)
        return QString();
    return QStringLiteral("GLN ") + gln + QStringLiteral(" (") + where
           + QStringLiteral("): Prüfziffer falsch");
}

} // namespace Platform
