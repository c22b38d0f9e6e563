// The check of an invoice's data before the invoice is made (or of a stored invoice).
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Examines what an invoice of one patient case is built from: the addressees of the invoice
// settings, the biller, provider and payee, the invoice titles, the trust centre, the payment-slip
// account data, the next invoice number and the patient, guardian, insurer, law and canton data.
// Appends an HTML report to `report` (never clears it): red "FEHLER" and orange "Warnung" lines
// and, unless brief, headings and informational lines.
//
// caseData: patient number, case number, "TP" (tiers payant) or other (tiers garant), law ("KVG",
// "UVG", "IVG", "MVG", "VVG", "Andere"), treatment reason ("Krankheit", "Unfall", ...), and "JA"
// when the case records a guardian as addressee. invoiceNumber empty checks the live tables, a
// number checks that stored invoice in the archive tables.
//
// Returns true when this check found no error. Only the check's own findings count: text the
// caller had in `report`, or a patient whose name happens to be "Fehler", does not make it fail.
// Reloads the program-wide invoice layout values (pmargins, rtitle, pkonto) as a side effect.
// Never writes to the database; the only message it may show is the failed-connection notice.
bool validateInvoiceData(const QStringList &caseData, QString &report,
                         const QString &invoiceNumber, bool brief);
// The same, with the day that counts as today for the patient's age.
bool validateInvoiceData(const QStringList &caseData, QString &report,
                         const QString &invoiceNumber, bool brief, const QDate &today);

