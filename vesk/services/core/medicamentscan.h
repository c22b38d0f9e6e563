// Medicament codes typed or scanned into the field " EANorSM:" of the service window.
#pragma once

#include <QString>

// The code of the field's text (stripped, blanks removed) when it is complete: 13 characters
// beginning "7680" (an EAN) or 8 not beginning "7680" (a Swissmedic number); else "".
QString completeScannedCode(const QString &text);

// For a complete 13-character code whose check digit (EAN-13) is wrong or which holds other
// characters than digits, the German message refusing it; "" for any other code.
QString scannedCodeError(const QString &code);

// The Swissmedic number of the medicament the complete code names, valid at the date (yyyyMMdd;
// empty: today, kept within the dates the list covers), from tariffs/tariffs.db; "" when the
// database is missing or no medicament is valid then.
QString scannedSwissmedicNumber(const QString &code, const QString &date);
