#include "esrcheckdigit.h"

namespace Platform {

int esrCheckDigit(const QString &digits)
{
    static const int table[10] = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
    int carry = 0;
    for (const QChar c : digits) {
        // Callers pass digits only; anything else is skipped rather than indexing out of the table.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        carry = table[(carry + (c.unicode() - '0')) % 10];
    }
    return (10 - carry) % 10;
}

} // namespace Platform
