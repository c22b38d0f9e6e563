// Whether an invoice counts: the one answer for evaluations, notices, lists, the day clinic,
// the many-patient entry, reminders and sending, in both programs.
//
// An invoice counts while its row in r_vesk exists and is not cancelled (storno "1", blanks
// around it ignored). An undone or deleted invoice has no row any more: its services are open
// again and count nowhere as billed. Code that reads r_vesk or the archived positions
// (r_rechpos_1_vesk) asks here instead of testing storno itself.
#pragma once

#include <QString>

namespace Platform {

// Whether an invoice row with this storno value counts. Also takes the column that
// invoiceCancelledSql gives in a SELECT ("1" for a cancelled invoice, "0" otherwise): a reader
// that needs the state selects that column instead of storno itself.
bool invoiceCounts(const QString &storno);

// An SQL condition, true for the r_vesk row of the alias (or table name) `invoice` that counts:
// "COALESCE(TRIM(a.storno),'') != '1'". An alias that is not a plain identifier gives "0"
// (nothing counts), never text from elsewhere in the statement.
QString invoiceCountsSql(const QString &invoice);

// The opposite: true for a cancelled r_vesk row of the alias.
QString invoiceCancelledSql(const QString &invoice);

// An SQL condition, true when the invoice whose number is in the column `numberColumn` (e.g.
// "h.r_nr") exists in r_vesk and counts: for archived positions and anything else that names an
// invoice by its number. A column that is not a plain, possibly qualified, identifier gives "0".
QString invoiceOfNumberCountsSql(const QString &numberColumn);

// True when `name` is an identifier of our own schema ("a", "r_vesk", "h.r_nr"): letters, digits
// and "_", one "." at most, not starting with a digit.
bool isSqlIdentifier(const QString &name);

} // namespace Platform
