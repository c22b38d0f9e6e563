// The tax-point value tables tpw_*_vesk of the practice database: loading them for the editor,
// saving an edited list and deleting one row. Works on an open database the caller owns.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// One row as the editor shows it: the value, the dates as dd.MM.yyyy (empty for an open end) and
// the stored row number.
struct TaxPointRow
{
    QString value;
    QString from;
    QString to;
    QString nr;

    bool operator==(const TaxPointRow &o) const
    {
        return value == o.value && from == o.from && to == o.to && nr == o.nr;
    }
};

namespace TaxPointTable {

// "KVG", "UVG", "IVG", "MVG", "VVG", "Physiotherapie", "Labor".
QStringList lawKeys();
// The items of the law choice: "KVG (Tarmed)" ... "VVG (Tarmed)", "Physiotherapie", "Labor".
QStringList lawChoices();
// The key of a choice text: the text, or its first three characters before " (Tarmed)".
QString lawKey(const QString &choice);
// "tpw_" + key in lower case + "_vesk"; empty for a key that is none of lawKeys().
QString tableName(const QString &law);

// A shown date as stored: dd.MM.yyyy of a real day as yyyyMMdd (dateToStored), empty as
// "99999999" (open end); any other text gives an empty text, never a stored date.
QString storedDate(const QString &shown);
// A stored date as shown: a stored day as dd.MM.yyyy, "0", "00000000" and "99999999" empty, any
// other text as it is.
QString shownDate(const QString &stored);

// The stored rows of the law's table ordered by nr; none for a missing or empty table. Writes
// nothing. False with error set when the table cannot be read.
bool load(PSQLiteDatabase *db, const QString &law, QList<TaxPointRow> *rows, QString *error);

// The row a list the practice does not keep is priced with: the list's default
// (defaultTaxPointValue) from 01.01.2003 without end and without a number. The editor shows it
// in place of an empty list; it is stored only when the user saves the list. An empty value
// (error saying why in German) when the list has no default: VVG and Physiotherapie, or rwerte
// unreadable.
TaxPointRow unkeptRow(const QString &law, QString *error = nullptr);

// What check() finds in the rows of a list before they are stored.
struct Check
{
    // Why the rows cannot be stored, in German, naming the row (1 = first shown row) and the
    // column; empty when they can.
    QString refusal;
    // An open period (no "Datum bis") while a later row of the list starts: stored as it is, the
    // two would overlap. The caller may close it the day before that start (closeOn, dd.MM.yyyy)
    // after asking; question is the German question naming both rows.
    struct OpenPeriod
    {
        int row = -1;      // index of the open row
        int nextRow = -1;  // index of the row that starts later
        QString closeOn;   // dd.MM.yyyy, the day before the later start
        QString question;
    };
    QList<OpenPeriod> openPeriods;

    bool storable() const { return refusal.isEmpty() && openPeriods.isEmpty(); }
};

// Checks the rows of a list as shown: each row that holds anything needs a tax-point value that
// readTaxPointValue takes (above 0, below 10) and "Datum von"; the dates are dd.MM.yyyy of real
// days ("Datum bis" may stay empty: open end), and "Datum bis" does not lie before "Datum von".
// The periods of the list may not overlap, no two may start on the same day, and no day may lie
// between two periods (pricing has no value for it: the days are named); an open period
// followed by a later start is not refused but listed in openPeriods, unless the list's last
// period ends: closing the open one would then leave the days after that end without a value,
// and the list is refused by name. A list whose periods were all closed by the user may end, and
// one may start after 2003: pricing names the days outside. Rows that are empty in every column
// are passed over. Short dates are completed by the window before it checks.
Check check(const QList<TaxPointRow> &rows);

struct SaveResult
{
    bool ok = false;  // at least one row written and no error
    int written = 0;  // rows written (0 after a rollback)
    QString error;    // the database's error text when a statement failed
    bool noValues = false; // refused: no row has a value, the stored rows stay as they were
    // refused: the stored rows are no longer those expected; nothing was written
    bool changedUnderneath = false;
    // refused: the rows do not pass check() (its refusal, or the first open period's question);
    // nothing was written
    QString refusal;
};

// Replaces the law's stored rows by the rows with a non-empty value, numbered by their position
// (i + 1), in one transaction: when any statement fails nothing changes. Rows without any value
// are refused before anything is written (noValues), so the stored values are never lost; so
// are rows that check() does not pass (refusal). Values are stored as taxPointValueToStore
// gives them, dates as yyyyMMdd, an open end as "99999999".
// With expected (the rows as the caller loaded or saved them last) the stored rows are compared
// inside the transaction; when they differ nothing is written (changedUnderneath). A removed row
// is removed by saving the list without it.
SaveResult save(PSQLiteDatabase *db, const QString &law, const QList<TaxPointRow> &rows,
                const QList<TaxPointRow> *expected = nullptr);

} // namespace TaxPointTable
