// Removing the stored rows of one invoice from the seven archive tables.
#pragma once

#include "recorddeletions.h"

#include <QHash>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// Why an invoice's archive rows are removed.
enum class ArchiveRemoval {
    // The invoice is made anew under its own number, for the same case (a remake): it keeps the
    // number, and a remake of one that went out is sent as its correction.
    Remake,
    // Its number is freed (undone or deleted) and goes to the next invoice: refused when the
    // invoice went out (InvoiceSent), since the next patient's invoice would go out as a
    // correction of it.
    FreeNumber,
};

// Deletes the rows of invoice number from r_opt_vesk, r_pdf_vesk, r_vesk (by nr) and
// r_patienten_1_vesk, r_therapeuten_1_vesk, r_zahler_1_vesk, r_rechpos_1_vesk (by r_nr), in this
// order, number bound: the one place that removes an invoice's row. It asks first whether the
// invoice went out (InvoiceSent::refusal); for FreeNumber such an invoice is refused with that
// notice in *error. Runs inside the caller's transaction; stops at the first failing statement
// and returns false with the database message in *error, so that the caller rolls back.
bool removeInvoiceArchive(PSQLiteDatabase *db, const QString &number, ArchiveRemoval why,
                          QString *error = nullptr);

// Removes the archive rows of an invoice whose number is freed (undone or deleted, so that the
// next invoice may take it) as removeInvoiceArchive does, keeps its coding line (with the
// reference its slips carry) in the record of freed numbers, and records the deletion of its
// patient, therapist and payer rows: a form still open on them, here or at another workstation,
// never writes into the invoice that takes the number next. Inside the caller's transaction.
bool freeInvoiceNumber(PSQLiteDatabase *db, const QString &number, QString *error = nullptr);

// Tells this program's windows that the invoice's number was freed; after the commit.
void announceFreedInvoiceNumber(const QString &number);

// Whether the invoice's number was freed (undone or deleted) after the stamp was taken: a window
// that read the invoice before must not book on the number or remind it any more, since the
// number may since name the next invoice. Read on db inside the caller's write transaction
// (*ok false when the record of deletions could not be read), or on the practice database of the
// connection settings.
bool invoiceNumberFreedSince(const RecordDeletions::Stamp &stamp, PSQLiteDatabase *db,
                             const QString &number, bool *ok);
bool invoiceNumberFreedSince(const RecordDeletions::Stamp &stamp, const QString &number);

// When each invoice number was last freed (undone or deleted), in seconds since 1970, read from
// the practice database of the connection settings; numbers never freed are missing.
QHash<QString, qint64> invoiceNumbersFreedAt();

// The coding lines (r_vesk.esr) of every invoice whose number was freed, by number, in the order
// they were freed, read on db; *ok false when the record could not be read. A payment with the
// reference of one of them was for the freed invoice, never for the invoice holding the number now.
QHash<QString, QStringList> freedInvoiceCodingLines(PSQLiteDatabase *db, bool *ok);
