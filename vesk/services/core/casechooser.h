// The rows of the patient-case chooser and of the invoice chooser of the service window.
#pragma once

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

enum class CaseFilter { All, InTreatment, Discharged };

// The chooser's lines (ten texts: nr, f_nr, name or gname, vorname, geb, strasse, plz, ort,
// eintritt, austritt) for the filter, ordered by name, first name and case; dates as stored.
QList<QStringList> chooserLines(PSQLiteDatabase &db, CaseFilter filter);

// Why invoice `number` is closed to an undo, a deletion or a change: "storniert", "bezahlt",
// "teilweise bezahlt" (a booked amount other than zero), "gemahnt" (a reminder level other than
// 0), or "bezahlt" for a payment read in for it; empty when it is open. `read` is false (and the
// result empty) when its state could not be read.
QString closedInvoiceReason(PSQLiteDatabase &db, const QString &number, bool *read);

// The amount of an ESR coding line: the 10 digits before the check digit in front of the first
// ">", as francs with two decimals and no leading zeros ("0.50", "12.00"); "" when the text does
// not begin with the 13 digits and ">" of a coding line with amount.
QString esrCodingLineAmount(const QString &codingLine);
