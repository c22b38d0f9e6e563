// Undoing the last invoices (their positions become open services again) and deleting the last
// invoice, without windows.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PSQLiteDatabase;

namespace InvoiceUndo {

// Why invoice `number` may not be undone or deleted (cancelled, paid, part-paid, reminded, a
// payment read in for it, or sent: InvoiceSent), as a German notice naming it; empty when it is
// open and never went out. *note (when given) names a sent file of the same number that belongs
// to another database and so does not close it (InvoiceSent::otherDatabaseNote).
QString closedInvoiceMessage(PSQLiteDatabase *db, qint64 number, QString *note = nullptr);

// The number of the last invoice (highest r_pdf_vesk.nr); empty when there is none (also "0").
QString lastInvoice(PSQLiteDatabase *db);

struct Entry
{
    QList<qint64> numbers; // ascending, each once, only invoices that r_vesk holds
    QString message;       // German notice when the entry cannot be undone (dialog shown again)
    QStringList notes;     // sent files of the same numbers that belong to another database
};

// Checks the dialog's entry (one number or "a-b", blanks anywhere) against the database: the
// numbers of the range that r_vesk holds; the last invoice L must be among them. A range is
// bounded by L, since no invoice lies above it. An invoice that is paid, part-paid, reminded or
// cancelled refuses the whole entry with a notice naming it.
Entry checkEntry(PSQLiteDatabase *db, const QString &text, const QString &last);

// The question before the undo.
QString question(const QList<qint64> &numbers);

struct Result
{
    bool ok = false;
    QStringList cases;     // "patient_case" per undone invoice that has an archived patient row
    QList<qint64> undone;  // the invoices undone
    QList<qint64> kept;    // invoices whose positions could not be restored (left whole)
    QString error;         // German sentence when nothing was changed
    QString detail;
};

// In one transaction: for each number in ascending order the archived positions are copied back
// into rechpos_1_vesk (without r_nr) and the archive rows removed, its number freed
// (freeInvoiceNumber; the caller announces each of undone after the commit). An invoice whose positions
// cannot be copied back is left whole and the others go on; when the transaction cannot be
// committed nothing is changed. When one of the invoices is paid, reminded or cancelled, or the
// numbers are no longer the stored invoices up to the last one (an invoice made, deleted or undone
// meanwhile by another window or workstation), nothing is changed and error names it; all checked
// under the write lock of the transaction that undoes. The percentage supplements of every date a
// row comes back to are priced with the day's main services; when the case's law changed since the invoice was made,
// its TARMED rows come back without their totals and are priced under the case's law, at their
// date, when they are billed. progress(i, number) after each undone invoice.
Result undo(PSQLiteDatabase *db, const QList<qint64> &numbers,
            const std::function<void(int, qint64)> &progress = {});

// Removes the archive rows of the last invoice in one transaction, without giving its positions
// back, its number freed (freeInvoiceNumber; the caller announces it after the commit). False with
// the database message, or the notice that the invoice is paid, reminded or cancelled or no longer
// the last invoice (checked in the same transaction), in *error.
bool deleteInvoice(PSQLiteDatabase *db, const QString &number, QString *error = nullptr);

} // namespace InvoiceUndo
