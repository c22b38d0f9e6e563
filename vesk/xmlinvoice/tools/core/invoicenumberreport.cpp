// The report of the invoice numbers of a service period.
#include "invoicenumberreport.h"

#include "invoicecount.h"
#include "numbers.h"
#include "psqlitedatabase.h"

#include <QHash>

namespace InvoiceNumberReport {

// Builds the text in one pass, with a trailing "-" as the only mark of an open run. For 3, 4, 5, 7
// it grows as "3", "3-", "3-" and "3-5,7". Numbers must be ascending; a repeated number counts as
// a break and is written again.
QString rangeText(const QList<int> &numbers)
{
    if (numbers.isEmpty())
        return QString();
    QString text = QString::number(numbers.first());
    for (int i = 1; i < numbers.size(); ++i) {
        const int previous = numbers.at(i - 1);
        const int n = numbers.at(i);
        if (n == previous + 1) {
            // Further members of a run add nothing, since its end is not known until the run
            // breaks or the list ends.
            if (!text.endsWith(QLatin1Char('-')))
                text += QLatin1Char('-');
        } else if (!text.endsWith(QLatin1Char('-'))) {
            text += QLatin1Char(',') + QString::number(n);
        } else {
            // The open run ends with the previous number.
            text += QString::number(previous) + QLatin1Char(',') + QString::number(n);
        }
    }
    // A run still open at the end lacks its last number: 9, 10 stands as "9-" here and becomes
    // "9-10".
    if (text.endsWith(QLatin1Char('-')))
        text += QString::number(numbers.last());
    return text;
}

bool isWholeYear(const QString &from, const QString &to)
{
    // Compares the raw text without trimming, so a stored date with blanks around it fails the
    // length test. "20230101" to "20231231" passes; "20230101" to "20241231" fails on the year.
    return from.size() == 8 && to.size() == 8 && from.left(4) == to.left(4) && from.endsWith(QLatin1String("0101"))
           && to.endsWith(QLatin1String("1231"));
}

QString shownDate(const QString &stored)
{
    return dateToDisplay(stored.trimmed());
}

Report build(PSQLiteDatabase *db, const QString &from, const QString &to, bool *ok)
{
    Report report;
    if (ok)
        *ok = true;
    // DISTINCT folds the many positions of an invoice into one row, and ORDER BY gives the
    // ascending order that rangeText relies on. The dates are compared as yyyyMMdd, where text
    // order equals calendar order.
    db->exec(QStringLiteral("SELECT DISTINCT a.r_nr,b.gesamt_betrag,%1 FROM r_rechpos_1_vesk a,r_vesk b "
                            "WHERE a.r_nr = b.nr AND a.datum <= ? AND a.datum >= ? ORDER BY a.r_nr;")
                 .arg(Platform::invoiceCancelledSql(QStringLiteral("b"))),
             {to, from});
    // Without the first result there is nothing to sort into lists, so the report goes back empty.
    if (!db->lastError().isEmpty()) {
        if (ok)
            *ok = false;
        return report;
    }
    // Kept in a local list because the second statement runs on the same database object before
    // these rows are used.
    const QList<QStringList> rows = db->rows();

    // The positions outside a whole year, read once for all invoices of the period instead of
    // once per invoice (the position table has no index).
    const bool wholeYear = isWholeYear(from, to);
    QHash<QString, QStringList> outsideDates;
    if (wholeYear && !rows.isEmpty()) {
        // The inner SELECT limits the result to invoices that also have a position within the
        // year. The bound values follow the marks: after to or before from outside, up to to and
        // from from on inside.
        db->exec(QStringLiteral("SELECT r_nr, datum FROM r_rechpos_1_vesk WHERE ( datum > ? OR datum < ? ) AND r_nr IN "
                                "(SELECT r_nr FROM r_rechpos_1_vesk WHERE datum <= ? AND datum >= ?) "
                                "ORDER BY r_nr, datum;"),
                 {to, from, to, from});
        // A failure here only clears *ok; the number lists are still built from the first
        // statement.
        if (!db->lastError().isEmpty() && ok)
            *ok = false;
        // Keyed by the untrimmed number text, which the lookup below uses in the same form.
        for (const QStringList &row : db->rows())
            outsideDates[row.value(0)] << row.value(1);
    }

    for (const QStringList &row : rows) {
        bool numberOk = false;
        const int number = row.value(0).trimmed().toInt(&numberOk);
        // Text that is not a number converts to 0 and so puts the invoice among the zero amounts.
        const double amount = row.value(1).trimmed().toDouble();
        const bool cancelled = !Platform::invoiceCounts(row.value(2));
        if (numberOk) {
            if (amount > 0 && !cancelled) {
                report.listed << number;
            } else {
                // Two separate tests, so a cancelled invoice with amount 0 appears in both lists.
                if (cancelled)
                    report.cancelled << number;
                if (amount <= 0)
                    report.zero << number;
            }
        }
        // Independent of the lists above: cancelled and zero invoices are named here too.
        if (wholeYear) {
            for (const QString &date : outsideDates.value(row.value(0))) {
                // The heading is written with the first date found, so an empty text means there
                // is nothing to report, which paragraphs relies on.
                if (report.outside.isEmpty())
                    report.outside = QStringLiteral("Folgende Rechnungen haben zusätzlich Positionen ausserhalb des Jahres ")
                                     + from.left(4) + QStringLiteral(":<br><br>");
                report.outside += QStringLiteral("Rech.Nr. <b>") + row.value(0) + QStringLiteral("</b>: Position vom ")
                                  + shownDate(date) + QStringLiteral("<br>");
            }
        }
    }
    return report;
}

QStringList paragraphs(const Report &report, const QString &from, const QString &to, bool connected)
{
    QStringList out;
    out << QStringLiteral("<br><b>Rechnungsnummern mit Leistungen im Zeitraum vom ") + shownDate(from)
               + QStringLiteral(" bis ") + shownDate(to) + QStringLiteral("</b><br>");
    // Stops before the lists, so that a missing connection is not shown as a period without
    // invoices.
    if (!connected) {
        out << QStringLiteral("<b>Keine Datenbankverbindung.</b>");
        return out;
    }
    // This paragraph appears even with no listed invoices; the ones after it are left out when
    // empty.
    out << QStringLiteral("<b>")
               + (report.listed.isEmpty() ? QStringLiteral("Keine Rechnungen mit Leistungen in diesem Zeitraum gefunden.")
                                          : rangeText(report.listed))
               + QStringLiteral("</b>");
    if (!report.outside.isEmpty())
        out << QStringLiteral("<br>") + report.outside + QStringLiteral("<br>");
    if (!report.zero.isEmpty())
        out << QStringLiteral("<b><br><br><hr>Rechnungen mit Nullbetrag oder negativem Betrag:<br><br>")
                   + rangeText(report.zero) + QStringLiteral("</b>");
    if (!report.cancelled.isEmpty())
        out << QStringLiteral("<b><br><br><hr>Stornierte Rechnungen:<br><br>") + rangeText(report.cancelled)
                   + QStringLiteral("</b>");
    return out;
}

} // namespace InvoiceNumberReport
