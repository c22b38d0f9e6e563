// The invoices of a case open for change and the grid rows of an invoice's positions.
#include "invoicechange.h"

#include "casechooser.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "serviceposition.h"
#include "servicegrid.h"

#include <algorithm>

// Covers the steps of replacing an issued invoice: the captions for normal and change mode, the
// choice of invoices, the grid rows and the clearing of open services. changeableInvoiceLines
// picks from r_vesk, invoiceRowsForChange turns the chosen invoice's rows in r_rechpos_1_vesk into
// grid rows, and deleteInvoicedOpenRows works on rechpos_1_vesk, the table of open services.
// Nothing is kept between calls; the caller passes the database and the mode each time.
QString changeButtonText(bool changeMode)
{
    return changeMode ? QStringLiteral("Zurück") : QStringLiteral("Rech. ändern");
}

QString invoiceButtonText(bool changeMode)
{
    return changeMode ? QStringLiteral("Rech. neu stellen") : QStringLiteral("Rech. stellen");
}

QString changeCaptionSuffix(const QString &invoiceNr)
{
    return QStringLiteral(" Rechnung-Nr. ") + invoiceNr;
}

QString captionWithoutChange(const QString &caption)
{
    // " Rechnung-Nr. 12" is cut together with everything after it; a caption without " Rechnung"
    // comes back unchanged.
    const int at = caption.indexOf(QLatin1String(" Rechnung"));
    return at >= 0 ? caption.left(at) : caption;
}

QList<QStringList> changeableInvoiceLines(PSQLiteDatabase &db, const QString &patientNr,
                                          const QString &caseNr)
{
    QList<QStringList> lines;
    db.exec(QStringLiteral("SELECT nr,datum_uhr,esr FROM r_vesk "
                           "WHERE pat_nr = ? AND pat_fallnr = ? ORDER BY nr;"),
            {patientNr, caseNr});
    // Copied before the loop, because closedInvoiceReason works on the same db object.
    const QList<QStringList> invoices = db.rows();
    for (const QStringList &r : invoices) {
        // Only an open invoice is offered: making a paid, reminded or cancelled one anew would
        // drop its payment, its reminder level or its cancellation with the old invoice row.
        bool read = false;
        // An empty reason alone is not enough: when read stays false the state of the invoice is
        // unknown, and it is left out.
        if (closedInvoiceReason(db, r.value(0), &read).isEmpty() && read)
            lines.append({r.value(0), r.value(1).left(10), esrCodingLineAmount(r.value(2))});
    }
    return lines;
}

QList<QStringList> invoiceRowsForChange(PSQLiteDatabase &db, const QString &invoiceNr,
                                        const PricingContext &context)
{
    const QString table = QStringLiteral("r_rechpos_1_vesk");
    // setFromList receives bare values without names, so the columns are selected explicitly in
    // the order of tableColumnList.
    db.exec(QStringLiteral("SELECT ") + tableColumnList(table) + QStringLiteral(" FROM ") + table
                + QStringLiteral(" WHERE r_nr = ?;"),
            {invoiceNr});
    QList<ServicePosition> positions;
    for (const QStringList &r : db.rows()) {
        ServicePosition p;
        p.setFromList(r);
        positions.append(p);
    }
    // Stable, so positions of the same date keep the order in which the query returned them.
    std::stable_sort(positions.begin(), positions.end(), [](const ServicePosition &a, const ServicePosition &b) {
        return a.dateNumber() < b.dateNumber();
    });
    QList<QStringList> stored;
    for (const ServicePosition &p : positions)
        stored.append(storedGridRow(p));
    return billedRows(stored, context);
}

bool deleteInvoicedOpenRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr)
{
    db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND r_nr IS NOT NULL "
                           "AND r_nr NOT IN ('', 'V', '0');"),
            {patientNr, caseNr});
    // Deleting no row at all also counts as success.
    return db.lastError().isEmpty();
}
