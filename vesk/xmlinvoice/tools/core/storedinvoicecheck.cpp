// The check of a stored invoice.
#include "storedinvoicecheck.h"

#include "invoicecheck.h"
#include "numbers.h"
#include "positioncheck.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"

namespace StoredInvoiceCheck {

namespace {

// An empty code reads as 0 and so picks the first entry: an empty tiers code gives "TG". Text that
// is no number fails in toInt, and "6" is past the end of the six laws; both give "".
QString fromTable(const QString &code, const QStringList &table)
{
    const QString t = code.trimmed();
    bool ok = true;
    const int n = t.isEmpty() ? 0 : t.toInt(&ok);
    return ok && n >= 0 && n < table.size() ? table.at(n) : QString();
}

} // namespace

QStringList caseData(const QString &patientNumber, const QString &caseNumber, const QString &tiersCode,
                     const QString &lawCode, const QString &reasonCode, const QString &guarantorCompany,
                     const QString &guarantorName)
{
    // Either a company or a name is enough for a guarantor. Spaces are removed first, so a field
    // holding only blanks counts as empty.
    const bool guarantor = !QString(guarantorCompany).remove(QLatin1Char(' ')).isEmpty()
                           || !QString(guarantorName).remove(QLatin1Char(' ')).isEmpty();
    return {patientNumber,
            caseNumber,
            fromTable(tiersCode, {QStringLiteral("TG"), QStringLiteral("TP")}),
            fromTable(lawCode, {QStringLiteral("KVG"), QStringLiteral("UVG"), QStringLiteral("IVG"), QStringLiteral("MVG"),
                                QStringLiteral("VVG"), QStringLiteral("Andere")}),
            fromTable(reasonCode, {QStringLiteral("Krankheit"), QStringLiteral("Unfall"), QStringLiteral("Mutterschaft"),
                                   QStringLiteral("Vorsorge"), QStringLiteral("Geburtsgebrechen")}),
            guarantor ? QStringLiteral("JA") : QStringLiteral("Nein")};
}

ServicePosition positionFromRow(const QString &patientNumber, const QString &caseNumber, const QStringList &row)
{
    // The indexes follow the column order of the position SELECT in check(); the two must change
    // together. A row that is too short gives empty texts rather than failing.
    ServicePosition p;
    p.k_nr = patientNumber;
    p.k_f_nr = caseNumber;
    p.pflicht = row.value(0);
    p.datum = dateToDisplay(row.value(1).simplified());
    p.anzahl = row.value(2);
    p.pos_nr = row.value(3);
    p.liste = row.value(4);
    // Empty or non-numeric text converts to 0 and is raised to 1 here.
    p.session = qMax(1, row.value(5).trimmed().toInt());
    p.koerper = row.value(6);
    p.bezif = row.value(7);
    p.preis = row.value(8);
    // With tpal empty and a price of "12.50" the position gets "12.50".
    p.tpal = !row.value(9).isEmpty() ? row.value(9) : !row.value(8).isEmpty() ? row.value(8) : QStringLiteral("0.00");
    p.tptl = row.value(10);
    p.tpw = row.value(11);
    return p;
}

// The flags are set step by step, so an early return tells the caller how far the check came:
// connected without found means that the database opened but holds no patient row for the number.
Outcome check(const QString &number)
{
    Outcome out;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return out;
    out.connected = true;
    db.exec(QStringLiteral("SELECT geb,geschlecht,gesetz_typ,zahl_gesetz,gesetz_grund,gar_bez,gar_name,nr,f_nr "
                           "FROM r_patienten_1_vesk WHERE r_nr = ?;"),
            {number});
    if (db.rowCount() == 0) {
        db.close();
        return out;
    }
    out.found = true;
    // Only the first patient row is used. Its indexes follow the SELECT above: 0 is geb, 1
    // geschlecht, 7 nr and 8 f_nr.
    const QStringList p = db.rows().value(0);
    const QString patient = p.value(7);
    const QString caseNumber = p.value(8);
    out.caseData = caseData(patient, caseNumber, p.value(2), p.value(3), p.value(4), p.value(5), p.value(6));
    out.masterOk = validateInvoiceData(out.caseData, out.report, number, false);

    db.exec(QStringLiteral("SELECT pflicht,datum,anzahl,pos_nr,liste,session,koerper,bezif,preis,tpal,tptl,tpw "
                           "FROM r_rechpos_1_vesk WHERE r_nr = ?;"),
            {number});
    const QList<QStringList> rows = db.rows();
    db.close();
    out.positionCount = rows.size();
    // An invoice without positions skips the rule check, so its findings stay empty and
    // positionCount is 0.
    if (!rows.isEmpty()) {
        QList<ServicePosition> positions;
        for (const QStringList &row : rows)
            positions << positionFromRow(patient, caseNumber, row);
        out.findings = validatePositions(positions, QStringLiteral("D"), p.value(1), p.value(0), nullptr, nullptr, true);
    }
    return out;
}

int reportHeight(int findings, bool masterErrors)
{
    // Three findings with master-data errors give 50 * 3 + 100 + 300 = 550.
    return (findings >= 1 ? 50 * findings + 100 : 100) + (masterErrors ? 300 : 0);
}

} // namespace StoredInvoiceCheck
