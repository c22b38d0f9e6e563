// The practice's own medicaments: rows of MEDIKAMENTE with GRUPPE 'Eigene' in a tariff database.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// One own medicament, its eight stored values in the order of the editor's columns.
struct OwnMedicament
{
    QString name;         // BEZ_D
    QString substance;    // SUBSTANZ
    QString pharmacode;   // PHARMACODE
    QString swissmedicNr; // SM_NR
    QString price;        // PREIS
    QString maker;        // HERSTELLER
    QString validFrom;    // DAT_VON, yyyyMMdd
    QString validTo;      // DAT_BIS, yyyyMMdd; "99999999" is the open end

    QStringList values() const;
    static OwnMedicament fromValues(const QStringList &values);
    bool operator==(const OwnMedicament &o) const { return values() == o.values(); }
    // Name, substance, both codes and price all empty: a row with nothing to keep.
    bool isBlank() const;
};

namespace OwnMedicaments {

// The columns as written in the statements, in the order of OwnMedicament::values().
QString columnList();
// "Bezeichnung", "Substanz", "PharmaCode", "SwissMedic-Nr", "Preis", "Hersteller", "Gültig von",
// "Gültig bis".
QStringList editorTitles();

// The own medicaments of an open tariff database, in table order. *ok is false when the
// statement failed (a database without MEDIKAMENTE).
QList<OwnMedicament> read(PSQLiteDatabase &db, bool *ok = nullptr);
// Values stripped, the Swissmedic number padded as a save pads it, rows equal to an earlier one
// and blank rows left out, commas of the maker turned into points: the rows as a tariff update
// carries them into a new database.
QList<OwnMedicament> forCarrying(const QList<OwnMedicament> &rows);
// Replaces the own medicaments of the open database by rows, in one transaction, and checks
// that exactly these rows are stored before committing. False with a German text in *error.
// With `expected`, the rows stored when the transaction begins must be those (as read() gave
// them): a save decided on what was read a moment ago then replaces nothing another program
// stored in between.
bool replaceAll(PSQLiteDatabase &db, const QList<OwnMedicament> &rows, QString *error,
                const QList<OwnMedicament> *expected = nullptr);

// "12" -> "12.00", "12,5" -> "12.50", "1..5" -> "1.50", ".00" -> "0.00".
QString normalisedPrice(const QString &price);

// The check of the editor's rows before saving (row numbers count from 1): empty when all rows
// may be saved, else the message to show. Rows whose first five values are empty are skipped.
QString checkRows(const QList<OwnMedicament> &rows);
// A row as a save stores it: stripped, the Swissmedic number as the lists store it (eight
// digits, "1234567" -> "01234567"), maker commas as points, a given price normalised, the open
// dates filled ("20000101", "99999999").
OwnMedicament storedForm(const OwnMedicament &row);
// The rows a save stores: stripped, blank and repeated rows left out, rows without name, code or
// price left out, maker commas as points, price normalised, open dates filled ("20000101",
// "99999999").
QList<OwnMedicament> forSaving(const QList<OwnMedicament> &rows);

// The backup file's first line.
QString backupHeader();
// The backup file's name for a moment: "yyyy_MM_dd_hhmmss.txt".
QString backupFileName(const QDateTime &when);
// The backup text: header, then the rows as shown (cells as given), CR LF between lines, no line
// end after the last one; 8-bit text of the local code page.
QByteArray backupText(const QList<QStringList> &shownRows);
// The rows of a backup text; empty when its first line is not the header or it has no row.
QList<QStringList> rowsOfBackup(const QByteArray &text);

// The date the federal list is read as of: today, moved into [first DAT_VON, last DAT_BIS] of
// the non-own medicaments of the open database.
QString federalKeyDate(PSQLiteDatabase &db, const QDate &today);
// The non-own medicaments valid on the key date: name, substance, pharmacode, Swissmedic number,
// price, maker.
QList<QStringList> federalMedicaments(PSQLiteDatabase &db, const QString &keyDate);

} // namespace OwnMedicaments
