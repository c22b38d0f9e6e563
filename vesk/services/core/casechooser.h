// The rows of the patient-case chooser and of the invoice chooser of the service window.
#pragma once

#include "invoicesent.h"

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

enum class CaseFilter { All, InTreatment, Discharged };

// The chooser's lines (ten texts: nr, f_nr, name or gname, vorname, geb, strasse, plz, ort,
// eintritt, austritt) for the filter, ordered by name, first name and case; dates as stored.
QList<QStringList> chooserLines(PSQLiteDatabase &db, CaseFilter filter);

// Whether invoice `number` may still be changed, remade, undone or deleted: the one answer the
// invoice chooser of "Rech. ändern" and "Alte Rechnung neu erstellen", the remake and the undo
// ask. Closed by its state: "storniert", "bezahlt", "teilweise bezahlt" (a booked amount other
// than zero), "gemahnt" (a reminder level other than 0), or "bezahlt" for a payment read in for
// it. Closed by its sending when its state is open: it went out or was handed to the client
// without a report (InvoiceSent::ask): made anew under its number, the invoice MediData has and
// the one stored would differ; it is cancelled instead.
struct InvoiceClosure
{
    bool stateRead = false; // false: its row or its payments could not be read
    QString reason;         // its state when that closes it; empty otherwise
    InvoiceSent::Answer sending; // asked only when its state is open

    // Open to a change: everything read, nothing closes it.
    bool open() const { return stateRead && reason.isEmpty() && sending.read && !sending.sent; }
    // The German notice refusing `action` ("neu erstellt", "rückgängig gemacht oder gelöscht")
    // for its sending ("Stornieren Sie sie."), or because the sendings could not be read; empty
    // when its sending does not close it (its state is the caller's to word).
    QString sendingRefusal(qint64 number, const QString &action) const;
};
InvoiceClosure invoiceClosure(PSQLiteDatabase &db, const QString &number);

// The same as one reason: the state's, or "versandt" when its sending closes it; empty when it
// is open. `read` is false (and the result empty) when its state or its sendings could not be
// read.
QString closedInvoiceReason(PSQLiteDatabase &db, const QString &number, bool *read);

// The amount of an ESR coding line: the 10 digits before the check digit in front of the first
// ">", as francs with two decimals and no leading zeros ("0.50", "12.00"); "" when the text does
// not begin with the 13 digits and ">" of a coding line with amount.
QString esrCodingLineAmount(const QString &codingLine);
