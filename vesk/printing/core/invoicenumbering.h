// Choosing the number of a new invoice from the numbers stored in r_pdf_vesk.
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace InvoiceNumbering {

struct Result
{
    QString number; // decimal text without leading zeros; empty when refused
    QString error;  // German sentence when the setting cannot give a number
};

// The number of the next invoice by the [Rechnung] Nummer setting startSetting:
// - empty or "auto": the highest stored number + 1 (1 for an empty table); only a freed highest
//   number is taken again;
// - a decimal number N of at least 1: the smallest number >= N that no stored invoice uses.
// "0" or any other text is refused with a message: it would give invoice number 0, which the
// rest of the program treats as "not billed". So is a number of more than eight digits, which the
// ESR reference cannot carry (Esr::invoiceNumberFitsReference), whether set or counted up to.
// A failing statement counts as an empty table.
Result next(PSQLiteDatabase *db, const QString &startSetting);

} // namespace InvoiceNumbering
