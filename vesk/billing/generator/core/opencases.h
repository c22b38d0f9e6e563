// The open-services list of the invoice generator: one row per patient case with services that
// are recorded but not invoiced yet, and the numbers the window created.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PSQLiteDatabase;

// The sixteen data columns of a case row. Dates (geb, Von, Bis) are kept as yyyyMMdd.
namespace CaseColumn {
enum : int {
    Nr = 0,
    CaseNr,
    Name,
    FirstName,
    Born,
    From,
    To,
    Total,
    Tiers,       // "TG" / "TP"
    Law,         // "KVG" ... "Andere"
    Reason,      // "Krankheit" ...
    Guardian,    // "JA" / "Nein"
    Kind,        // "Zwischenrechnung" / "Schlussrechnung"
    Payer,       // "firm (nr)"
    Remark,
    Therapist,
    Count
};
}

namespace OpenCases {

QStringList columnTitles();
QStringList tiersItems();
QStringList lawItems();
QStringList reasonItems();
QStringList guardianItems(); // "Nein", "JA"
QStringList kindItems();     // "Zwischenrechnung", "Schlussrechnung"

// The text at the code's position (a code read as an integer, empty reads 0); empty outside.
QString codeText(const QStringList &items, const QString &code);

// The query of the open services of every patient still in the practice, one result row per
// service, ordered by name, first name, patient and case. withPositions adds liste, anzahl,
// pos_nr and bezif (the long form used to fill the list).
QString openServicesQuery(bool withPositions);

// "name vorname, ean, zsr" per therapist (zsr without blanks and dots), in table order.
QStringList therapistTexts(PSQLiteDatabase *db);

// The total of a service whose stored total is empty: (liste, datum, anzahl, pos_nr, bezif, law).
using TotalLookup = std::function<QString(const QString &, const QString &, const QString &,
                                          const QString &, const QString &, const QString &)>;
// The price lookup of the catalogues (item 12 of the priced position).
QString catalogueTotal(const QString &list, const QString &date, const QString &quantity,
                       const QString &number, const QString &reference, const QString &law);

// Groups consecutive service rows of one patient case (fields of the query) into case rows.
// Services whose date has fewer than 8 characters count for no case. With a lookup (the fill),
// an empty total is priced and the running total carries over as the list has always shown it;
// without (after undoing invoices) an empty total counts 0 and every case starts at 0.00.
QList<QStringList> groupCaseRows(const QList<QStringList> &serviceRows, const QStringList &therapists,
                                 const TotalLookup &lookup);

// The total a case row (its cells, by CaseColumn) shows: what the run bills for the row's period,
// its services as GeneratorInvoice::readServices gives them, counted only where the run bills
// them (a service that does not bill, or a supplement without its main service, adds nothing;
// the run names it). "" when the period holds no open service.
QString billedTotal(PSQLiteDatabase *db, const QStringList &caseCells);

// Whether any patient still in the practice has open services (short form).
bool hasOpenServices(PSQLiteDatabase *db, QString *error = nullptr);

// Every case row, sorted by name. With a lookup each case's total is what the run bills (its
// services as GeneratorInvoice::readServices gives them). False with the database message when a
// statement failed.
bool load(PSQLiteDatabase *db, QList<QStringList> *rows, QStringList *therapists,
          const TotalLookup &lookup = &catalogueTotal, QString *error = nullptr);

// The case rows of the keys "patient_case" (each case once, in key order), each with the total
// the run bills; cases without open services give no row.
QList<QStringList> casesOfKeys(PSQLiteDatabase *db, const QStringList &keys);

// The created numbers ("3,4-5, 9") as the print dialog takes them: every number once, only those
// exists() confirms, ascending, runs written "a-b": "3-5,9,11-12". A part that is no number
// reads 0.
QString normalisedNumbers(const QString &text, const std::function<bool(qint64)> &exists);
// Numbers as runs: {3,4,5,9} gives "3-5,9".
QString numbersAsRuns(QList<qint64> numbers);

} // namespace OpenCases
