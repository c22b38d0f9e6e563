// The options of the invoice dialog stored per invoice in r_opt_vesk, and the option text.
#pragma once

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace InvoiceOptionStore {

// The separator of the entries of an option text: LF "£££" LF.
QString entrySeparator();

// One entry "key TAB kind TAB value" (kind "cI" for a choice line, "T" otherwise).
QString entry(const QString &key, const QString &kind, const QString &value);

// The value of key in an option text ("" when the key has no entry or the text is in the older
// form without keys).
QString valueOf(const QString &optionText, const QString &key);

// The option text stored for the case's highest invoice number (a preview's row 0 counts as 0;
// among rows with the same number the later one wins); empty when the case has none. Values bound.
QString latestForCase(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr);

// The option text stored for the invoice of that number and case; empty when it has none.
QString forInvoice(PSQLiteDatabase *db, const QString &number, const QString &patientNr,
                   const QString &caseNr);

// Stores the text under an invoice number: updates the row of that number and case, or inserts
// one. False with the database message in *error.
bool storeForInvoice(PSQLiteDatabase *db, const QString &number, const QString &patientNr,
                     const QString &caseNr, const QString &optionText, QString *error = nullptr);

// Stores a preview's text for the case: a new row with number 0 when the case has no row,
// otherwise the case's preview row 0 is replaced (inserted when missing). Rows of invoices that
// were made are never changed, so their options stay as they were written.
bool storeForPreview(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr,
                     const QString &optionText, QString *error = nullptr);

} // namespace InvoiceOptionStore
