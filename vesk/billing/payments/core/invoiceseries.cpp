// Selecting the invoices of a series.
#include "invoiceseries.h"

#include "invoicecount.h"

#include "psqlitedatabase.h"

#include <QDateTime>

namespace InvoiceSeries {

namespace {

// Runs a query whose first column is an invoice number and collects the numbers in the query's
// order. Both public functions use it, and both add the shared condition that leaves out cancelled
// invoices.
QList<qint64> invoiceSeriesNumbers(PSQLiteDatabase *db, const QString &sql,
                                   const QVariantList &params)
{
    QList<qint64> numbers;
    db->forEachRow(sql, params, [&numbers](const PSQLiteDatabase::Row &r) {
        numbers << r.value(0).toLongLong();
    });
    return numbers;
}

} // namespace

QList<qint64> periodNumbers(PSQLiteDatabase *db, const QDate &from, const QDate &to)
{
    const QDate epoch(1970, 1, 1);
    // The bounds are whole seconds of local time; 0 stands in for dates up to the epoch.
    const qint64 lower = from > epoch ? QDateTime(from, QTime(0, 0)).toSecsSinceEpoch() : 0;
    const qint64 upper = to > epoch ? QDateTime(to, QTime(23, 59, 59, 999)).toSecsSinceEpoch() : 0;
    return invoiceSeriesNumbers(
        db,
        QStringLiteral("SELECT DISTINCT CAST(nr AS INTEGER) AS n FROM r_vesk WHERE "
                       "CAST(ref AS INTEGER) >= ? AND CAST(ref AS INTEGER) <= ? AND ")
            + Platform::invoiceCountsSql(QStringLiteral("r_vesk"))
            + QStringLiteral(" ORDER BY n;"),
        {lower, upper});
}

QList<qint64> notSentNumbers(PSQLiteDatabase *db)
{
    // DISTINCT applies after the cast, so a number held by several rows comes once, and 99 sorts
    // before 100.
    return invoiceSeriesNumbers(
        db,
        QStringLiteral("SELECT DISTINCT CAST(nr AS INTEGER) AS n FROM r_vesk WHERE (protect IS "
                       "NULL OR protect IN ('', '0', '2')) AND ")
            + Platform::invoiceCountsSql(QStringLiteral("r_vesk"))
            + QStringLiteral(" ORDER BY n;"),
        {});
}

} // namespace InvoiceSeries
