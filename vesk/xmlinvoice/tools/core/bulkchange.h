// The bulk change of stored invoice data: the choice of the stored invoices by invoice or patient
// numbers (a NumberList, "1-5,7,23") under law, reason and canton conditions, the run list
// shown for confirmation ("1 bis 3, 5, 8, 9") and the change of the tiers mode of r_vesk.
#pragma once

#include "recorddeletions.h"

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace BulkChange {

// Ascending numbers as "1 bis 3, 5, 8, 9": runs of three or more as "first bis last", a run of
// two as both numbers.
QString runList(QList<int> numbers);

// The codes of the dialog's choices; "" for "Bei allen …" (no condition).
QString lawCode(const QString &choice);    // "KVG" -> "0" … "VVG" -> "4"
QString reasonCode(const QString &choice); // "Krankheit" -> "0" … "Geburtsgebrechen" -> "4"
// "TG", "TP", or "" for "Unverändert lassen".
QString tiersValue(const QString &choice);

struct Conditions
{
    QString law;    // zahl_gesetz code or ""
    QString reason; // gesetz_grund code or ""
    QString canton; // gesetz_kanton or ""
};

// The stored invoices (r_nr of r_patienten_1_vesk) named by the invoice-number list, or whose
// patient number (nr) is in the patient-number list, that meet the conditions; ascending and
// distinct. *ok is false when the database refused the query.
QList<int> selectByInvoiceNumbers(PSQLiteDatabase *db, const QString &list, const Conditions &conditions,
                                  bool *ok = nullptr);
QList<int> selectByPatientNumbers(PSQLiteDatabase *db, const QString &list, const Conditions &conditions,
                                  bool *ok = nullptr);

// Sets vergart of r_vesk to mode for every invoice, all in one transaction: either all rows
// change or none. `selectedAt` is the stamp taken before the invoices were selected: a number
// undone or deleted since may already name another invoice, so it is left as it is and listed in
// *freed (checked inside the transaction). False with the database's error text in *error.
bool setTiersMode(PSQLiteDatabase *db, const QList<int> &invoices, const QString &mode,
                  const RecordDeletions::Stamp &selectedAt, QList<int> *freed, QString *error);

} // namespace BulkChange
