// The check digit of an ESR coding line, reference or participant number.
#pragma once

#include <QString>

namespace Platform {

// Modulo 10, recursive, over the digits of the text (anything else is skipped).
int esrCheckDigit(const QString &digits);

} // namespace Platform
