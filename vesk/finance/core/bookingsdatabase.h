// The bookkeeping database finance/konten001.db: the table buchungen rebuilt from the booked lines
// of the bookkeeping list, and the account sheets read from it with the names of the account plan.
#pragma once

#include "bookkeepingrow.h"
#include "runreport.h"

#include <QMap>

class PSQLiteDatabase;

namespace Bookkeeping {

// The statement that creates the table, as older files have it.
QString bookingsTableSql();

// The account plan finance/kontoplan002.txt: lines of TAB-separated fields whose fields 0 to 2
// are empty give account number (field 3) and name (field 4); other lines are headings. A later
// line of the same number wins. A missing file gives an empty plan.
QMap<QString, QString> readAccountPlan(const QString &path);

// One row of buchungen, as it is stored.
struct Booking
{
    int nr = 0;          // list row + 1
    QString datum;       // yyyyMMdd
    QString text;        // at most 239 characters
    QString gutschrift;  // "" or the amount with two decimals
    QString lastschrift; // "" or the amount with two decimals
    QString soll, haben;
};

// The bookings of the list's rows (cells in the list's column order, the date as shown or as
// yyyyMMdd): every row with a debit or credit account. An advice amount ("12.50 -", "12.50 +")
// takes the place of the debit, respectively credit amount. Amounts are read with parseAmount;
// a row whose amount is no number, whose advice amount has no sign, that has no amount at all or
// whose date is no date makes the whole list refused: false, and error names the row in German.
// What is not booked as it stands goes into *report, named by row: a row with an amount and no
// account (skipped), a text longer than the table's 239 characters (clipped).
bool bookingsFromRows(const Rows &rows, QList<Booking> *bookings, QString *error,
                      Platform::RunReport *report = nullptr);

// Replaces the table's content by the bookings in one transaction: on any failure the table
// stays as it was and error holds the database's message.
bool writeBookings(PSQLiteDatabase *db, const QList<Booking> &bookings, QString *error);

// The report columns "Zeile Auszug", "Datum", "Text", "Konto", "Soll", "Haben".
QStringList accountSheetTitles();

// One sheet per account of buchungen (every account that is a debit or credit account of a
// booking): a heading row, the bookings by date with the counter account and the amount under
// "Soll" and/or "Haben", and when there were bookings a total row and two empty rows. Amounts
// and sums with two decimals; the plan gives the names. False and error on a failing read.
bool accountSheets(PSQLiteDatabase *db, const QMap<QString, QString> &plan, Rows *rows,
                   QString *error);

} // namespace Bookkeeping
