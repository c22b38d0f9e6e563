// The medicament table MEDIKAMENTE of tariffs/tariffs.db: built from the monthly lists of the
// folder medi_list through the preparation database medi_list/medi.db, then sorted, with the
// homeopathic remedies carried over through a text file.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class PSQLiteDatabase;

// The twelve fields of the preparation table a list column can feed, in table order.
enum MedicamentTarget {
    MediHersteller,
    MediPharmacode,
    MediSmNr,
    MediEDatum,
    MediBez,
    MediPreis,
    MediLimitation,
    MediLimitP,
    MediGruppe,
    MediSubstanz,
    MediGener,
    MediSelbst,
    MedicamentTargetCount
};

// For each target the index of the rightmost header column that feeds it, -1 for none.
QVector<int> medicamentTargetColumns(const QStringList &header);
// A price with "." as decimal point and at least two decimals ("12" -> "12.00"), without
// thousands separators ("1'234.5" -> "1234.50").
QString medicamentPrice(const QString &value);
// A group code in its dotted form with trailing zero levels cut ("010203" -> "01.02.03.").
QString medicamentGroup(const QString &code);
// A Swissmedic number (five digits of the authorisation, three of the pack) as it is stored:
// a list that writes it without its leading zeros ("12345") gives the same number
// ("00012345"). Anything but 1 to 7 digits, and a number of zeros only (none), stays as it is.
QString normalisedSwissmedicNumber(const QString &number);
// The twelve values of one list line, cleaned and converted, in target order.
QStringList medicamentLineValues(const QVector<int> &targets, const QString &line);

// Step 1: every "*.txt" of listFolder (base name "yyyyMM") into a new preparation database at
// prepPath, built under a temporary name in one transaction; the old file stays on failure (also
// when a list's name is no month, or when no list holds a medicament).
bool buildMedicamentPreparation(const QString &listFolder, const QString &prepPath,
                                QString *error = nullptr,
                                const std::function<void(const QString &)> &progress = {});

// Step 2: MEDIKAMENTE of tariffsPath rebuilt from the preparation database, one row per name,
// price, pharmacode and Swissmedic number with its validity, and the update stamp written, all
// in one transaction: a failure leaves the old table, and so does a preparation database
// without medicaments. *rows gets the number of rows written.
bool buildMedicamentTable(const QString &prepPath, const QString &tariffsPath, const QString &stamp,
                          QString *error = nullptr, int *rows = nullptr);

// The sort key of a name (a text of 400 characters followed by the row number, padded to
// the width of rowCount).
QString medicamentSortKey(const QString &name, int row, int rowCount);
// Rewrites MEDIKAMENTE in sort-key order with SORT_ID 0, 1, ... in one transaction; refused for
// fewer than 5000 rows (the list is not complete then). False with a German reason.
bool sortMedicaments(PSQLiteDatabase &db, QString *error = nullptr, int *rows = nullptr);

// The homeopathic remedies (GRUPPE beginning "70") as a transfer text: a header of the sixteen
// column names each followed by TAB, then one line of trimmed values per remedy. Refused (false,
// German reason) when a value holds a TAB or a line break, or a character the 8-bit code page (Windows-1252) lacks: the
// file would not give the remedies back as they are.
bool homeopathyTransferText(PSQLiteDatabase &db, QString *text, QString *error = nullptr);
// Replaces the remedies by those of a transfer text, in one transaction. A line without exactly
// sixteen values refuses the whole import. *rows gets the number imported.
bool importHomeopathy(PSQLiteDatabase &db, const QString &text, QString *error = nullptr,
                      int *rows = nullptr);
