// The report of the invoice numbers of a service period: invoices with a positive amount as
// compact ranges, those of zero or negative amount and the cancelled ones apart, and, for a whole
// calendar year, the invoices that also have positions outside it. Reads only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace InvoiceNumberReport {

// Ascending numbers as ranges without blanks: 3, 4, 5, 7, 9, 10 -> "3-5,7,9-10".
QString rangeText(const QList<int> &numbers);

// Both dates yyyyMMdd of one year, from 1 January to 31 December.
bool isWholeYear(const QString &from, const QString &to);

struct Report
{
    QList<int> listed;    // amount > 0 and not cancelled
    QList<int> zero;      // amount <= 0
    QList<int> cancelled; // storno "1"
    QString outside;      // HTML naming the positions outside a whole year
};

// The lists for the period from..to (yyyyMMdd, inclusive). *ok is false when a query failed (the
// report is then what the statements before it gave).
Report build(PSQLiteDatabase *db, const QString &from, const QString &to, bool *ok = nullptr);

// The paragraphs the report window shows, in order (the heading first). connected false gives
// the heading and "Keine Datenbankverbindung.".
QStringList paragraphs(const Report &report, const QString &from, const QString &to, bool connected);

// "yyyyMMdd" as "dd.MM.yyyy".
QString shownDate(const QString &stored);

} // namespace InvoiceNumberReport
