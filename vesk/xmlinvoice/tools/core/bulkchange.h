// The bulk change of stored invoice data: the choice of the stored invoices by invoice or patient
// numbers (a NumberList, "1-5,7,23") under law, reason and canton conditions, the run list
// shown for confirmation ("1 bis 3, 5, 8, 9") and the change of the tiers mode of r_vesk.
#pragma once

#include "recorddeletions.h"

#include <QHash>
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

// What a selection read of its invoices, to be compared when it writes: per invoice its Tiers
// mode (vergart of r_vesk) and the patient, case, law, reason and canton it was chosen by (its rows
// of r_patienten_1_vesk that meet the conditions), with the mark of the record of deletions taken
// before the read.
struct Selection
{
    QList<int> invoices;          // ascending, distinct
    QHash<int, QString> modes;    // vergart as read
    QHash<int, QString> copies;   // the rows of the patient copy meeting the conditions, as read
    Conditions conditions;
    RecordDeletions::Stamp at;
};

// The stored invoices (r_nr of r_patienten_1_vesk) named by the invoice-number list, or whose
// patient number (nr) is in the patient-number list, that meet the conditions, with what was read
// of them (one read transaction). *ok is false when the database refused the query.
Selection selectByInvoiceNumbers(PSQLiteDatabase *db, const QString &list, const Conditions &conditions,
                                 bool *ok = nullptr);
Selection selectByPatientNumbers(PSQLiteDatabase *db, const QString &list, const Conditions &conditions,
                                 bool *ok = nullptr);

struct TiersResult
{
    bool ok = false;     // false: nothing was changed (error says why)
    QString error;
    QList<int> written;  // set to the mode (or holding it already)
    QList<int> freed;    // undone or deleted since the selection: the number may name another invoice
    QList<int> changed;  // changed elsewhere since the selection (Tiers mode, patient, law, ...)
    QStringList changes; // per changed invoice, what differs: "Nr 3: Tiers-Modus jetzt TP"
};

// Sets vergart of r_vesk to mode for the selected invoices, all in one transaction: either all
// rows it writes change or none. Compared inside that transaction with what the selection read:
// an invoice whose number was freed since, or that was changed elsewhere since (a Tiers mode
// corrected, the invoice's patient, law, reason or canton), is left as it is and named; one that
// holds the mode already by another's change is no conflict.
TiersResult setTiersMode(PSQLiteDatabase *db, const Selection &selection, const QString &mode);

} // namespace BulkChange
