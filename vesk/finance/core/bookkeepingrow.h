// The row of the bookkeeping list: 13 text cells in a fixed column order.
#pragma once

#include <QDate>
#include <QList>
#include <QStringList>

namespace Bookkeeping {

// Data columns of the bookkeeping list, in their order.
enum Column {
    Datum = 0,
    Text,
    BetragAvis,
    Gutschrift,
    Lastschrift,
    Saldo,
    Identifier,
    KontoSoll,
    KontoHaben,
    Bemerkung,
    Gebuehr,
    EinzBearb,
    Dateiname,
    ColumnCount
};

using Row = QStringList;
using Rows = QList<QStringList>;

// "Datum", "Text", ... "Dateiname": the 13 titles of the list.
QStringList columnTitles();

// "yyyyMMdd" as "dd.MM.yyyy", built from its characters (an empty text gives "..").
QString dateFromYmd(const QString &ymd);

// The date as "dd.MM.yyyy" ("" for an invalid date), without QLocale: imports format thousands.
QString dottedDate(const QDate &date);

// A "dd.MM.yyyy" cell as "yyyyMMdd"; other texts come back as they are, trimmed.
QString ymdFromDate(const QString &date);

// An amount as the bank or the user wrote it ("1'234.50", "1 234,50", "  .50") as a number:
// blanks and the thousands separator "'" are left out, "," counts as the decimal point. False
// (and 0) for a text that is no number; an empty text is 0 and true.
bool parseAmount(const QString &text, double *value);

// The amount with two decimals and a decimal point, no thousands separator.
QString amountText(double value);

// The text with white space removed at both ends and every blank removed (accounts, amounts).
QString withoutBlanks(const QString &text);

// The row filled up with empty cells to the 13 columns (longer rows are kept as they are).
Row padded(Row row, int columns = ColumnCount);

} // namespace Bookkeeping
