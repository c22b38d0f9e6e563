/*
 * Links invoices with patients and cases through queries on the caller's database connection; each
 * query is run with exec and its result then fetched with rows from that same connection. A mode
 * string decides which patients patientRows lists, and the same string given to noPatientsText
 * yields the matching sentence for an empty list. From a patient and case, invoicesOfCase leads to
 * the invoice numbers, while findInvoice goes the other way, from a number back to patient, case
 * and leaving date. Without a connection the queries give empty results.
 */
#include "invoicelookup.h"

#include "psqlitedatabase.h"

namespace InvoiceLookup {

namespace {

// The FROM part added between these two pieces must give r_patienten_1_vesk the alias a. An empty
// or NULL name falls through to gname.
const char kSelect[] = "SELECT a.nr,a.f_nr,CASE WHEN a.name!='' THEN a.name ELSE a.gname END AS ng,"
                       "a.vorname,a.geb ";
const char kGroupOrder[] = "GROUP BY a.nr, a.f_nr ORDER BY a.name,a.vorname,a.f_nr;";

// Numbers of the first column in reverse row order, without "" and "0".
QStringList numbersReversed(const QList<QStringList> &rows)
{
    QStringList out;
    // The queries behind this have no ORDER BY, so the row order is turned round, not sorted by
    // number: rows 3, 0, 7 give 7, 3.
    for (int i = rows.size() - 1; i >= 0; --i) {
        const QString n = rows.at(i).value(0).trimmed();
        if (!n.isEmpty() && n != QLatin1String("0"))
            out << n;
    }
    return out;
}

} // namespace

QString allMode() { return QStringLiteral("all"); }
QString treatMode() { return QStringLiteral("treat"); }
QString outMode() { return QStringLiteral("out"); }
QString soloMode(const QString &number) { return QStringLiteral("solo") + number; }

QString soloNumber(const QString &mode)
{
    return mode.startsWith(QLatin1String("solo")) ? mode.mid(4) : QString();
}

QList<QStringList> patientRows(PSQLiteDatabase *db, const QString &mode)
{
    if (!db)
        return {};
    // Has the same five columns as kSelect, but no grouping: each row stored for the invoice is
    // returned.
    if (mode.startsWith(QLatin1String("solo"))) {
        db->exec(QStringLiteral("SELECT nr,f_nr,CASE WHEN name!='' THEN name ELSE gname END AS ng,"
                                "vorname,geb FROM r_patienten_1_vesk WHERE r_nr = ?;"),
                 {soloNumber(mode)});
        return db->rows();
    }
    QString sql = QLatin1String(kSelect);
    // An open case has '' or NULL in austritt; the test != '' for those who left drops NULL too.
    // Any other mode falls to the last branch.
    if (mode == treatMode())
        sql += QStringLiteral("FROM r_patienten_1_vesk a, patienten_1_vesk b "
                              "WHERE a.nr == b.nr AND a.f_nr == b.f_nr "
                              "AND (b.austritt = '' OR b.austritt IS NULL) ");
    else if (mode == outMode())
        sql += QStringLiteral("FROM r_patienten_1_vesk a, patienten_1_vesk b "
                              "WHERE a.nr == b.nr AND a.f_nr == b.f_nr AND b.austritt != '' ");
    else
        sql += QStringLiteral("FROM r_patienten_1_vesk a, r_vesk r WHERE a.r_nr == r.nr ");
    sql += QLatin1String(kGroupOrder);
    db->exec(sql);
    return db->rows();
}

QString noPatientsText(const QString &mode)
{
    if (mode == treatMode())
        return QStringLiteral(" Keine behandelten Patienten mit Rechnungen vorhanden! ");
    if (mode == outMode())
        return QStringLiteral(" Keine ausgetretenen Patienten mit Rechnungen vorhanden! ");
    if (mode.startsWith(QLatin1String("solo")))
        return QStringLiteral(" Kein Patient mit Rechnung Nr ") + soloNumber(mode)
               + QStringLiteral(" vorhanden! ");
    return QStringLiteral(" Keine Patienten mit Rechnungen vorhanden! ");
}

QStringList invoicesOfCase(PSQLiteDatabase *db, const QString &patient, const QString &caseNr)
{
    if (!db)
        return {};
    db->exec(QStringLiteral("SELECT nr FROM r_vesk WHERE pat_nr = ? AND pat_fallnr = ?;"),
             {patient, caseNr});
    return numbersReversed(db->rows());
}

QStringList allInvoiceNumbers(PSQLiteDatabase *db)
{
    if (!db)
        return {};
    db->exec(QStringLiteral("SELECT nr FROM r_vesk;"));
    return numbersReversed(db->rows());
}

Invoice findInvoice(PSQLiteDatabase *db, const QString &number)
{
    Invoice inv;
    if (!db)
        return inv;
    // Tried in turn until one yields both patient and case; a later row overwrites a half-filled
    // earlier one.
    static const char *const steps[] = {
        "SELECT pat_nr,pat_fallnr FROM r_vesk WHERE nr = ?;",
        "SELECT nr,f_nr FROM r_patienten_1_vesk WHERE r_nr = ?;",
        "SELECT k_nr,k_f_nr FROM r_rechpos_1_vesk WHERE r_nr = ?;",
    };
    // Tells about the last query run only, so an incomplete row followed by queries without rows
    // counts as not found.
    bool lastFound = false;
    for (const char *sql : steps) {
        lastFound = db->exec(QLatin1String(sql), {number}) > 0;
        if (lastFound) {
            const QStringList row = db->rows().value(0);
            inv.patient = row.value(0);
            inv.caseNr = row.value(1);
            if (!inv.patient.isEmpty() && !inv.caseNr.isEmpty())
                break;
        }
    }
    if (!lastFound
        || db->exec(QStringLiteral("SELECT nr FROM r_pdf_vesk WHERE nr = ?;"), {number}) < 1) {
        inv.patient.clear();
        inv.caseNr.clear();
        return inv;
    }
    // Can be true with patient or case still empty; the leaving date is then not looked up.
    inv.found = true;
    if (inv.patient.isEmpty() || inv.caseNr.isEmpty())
        return inv;
    if (db->exec(QStringLiteral("SELECT austritt FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                 {inv.patient, inv.caseNr})
        > 0)
        inv.leavingDate = db->rows().value(0).value(0);
    return inv;
}

} // namespace InvoiceLookup
