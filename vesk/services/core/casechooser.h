// The rows of the patient-case chooser and of the invoice chooser of the service window.
#pragma once

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

enum class CaseFilter { All, InTreatment, Discharged };

// The chooser's lines (ten texts: nr, f_nr, name or gname, vorname, geb, strasse, plz, ort,
// eintritt, austritt) for the filter, ordered by name, first name and case; dates as stored.
QList<QStringList> chooserLines(PSQLiteDatabase &db, CaseFilter filter);

// An invoice can be changed unless it is cancelled, paid, or partly paid.
bool invoiceOpenForChange(const QString &storno, const QString &paidOk, const QString &paidAmount);

// The amount of an ESR coding line: the 10 digits before the check digit in front of the first
// ">", as francs with two decimals and no leading zeros ("0.50", "12.00"); "" when the text does
// not begin with the 13 digits and ">" of a coding line with amount.
QString esrCodingLineAmount(const QString &codingLine);
