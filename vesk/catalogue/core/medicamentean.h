// The EAN-13 code of Swiss medicaments from their Swissmedic number.
#pragma once

#include <QString>

// The 13-digit EAN of a medicament code: white space at the ends and blanks inside removed;
// 8 characters (a Swissmedic number) get "7680" in front; 12 characters get the EAN-13 check
// digit (GS1: weights 1, 3, 1, 3 ... from the left). Any other length, a 13-digit code
// included, gives "".
QString completeMedicamentEan(const QString &code);
