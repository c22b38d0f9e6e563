// The invoice numbers of the series dialogs: the invoices of a period and those not yet sent.
#pragma once

#include <QDate>
#include <QList>

class PSQLiteDatabase;

namespace InvoiceSeries {

// The invoices whose time stamp (r_vesk.ref, seconds since 1970) lies from `from` 00:00:00 to
// `to` 23:59:59 local time and not cancelled, ascending; a bound on or before 01.01.1970 counts
// as 0.
QList<qint64> periodNumbers(PSQLiteDatabase *db, const QDate &from, const QDate &to);
// The invoices not marked as sent (protect NULL, "", "0" or "2") and not cancelled, ascending.
QList<qint64> notSentNumbers(PSQLiteDatabase *db);

} // namespace InvoiceSeries
