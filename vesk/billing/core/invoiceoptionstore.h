// The options of the invoice dialog stored per invoice in r_opt_vesk, and the option text.
#pragma once

#include <QMap>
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

// The option text of an invoice made without the dialog (the generator), from its data record
// (rechnungArt, verguetungArt, bemerkZeileZwei, kopie_1, kopie_2, betriebNrName, fallDatum,
// erbringOrt): what the dialog of its remake starts from, so that an unedited remake prints what
// it printed. Choice lines by the index the dialog lists the value at; lines the record does not
// decide (titles, insured and case number) at the first item, which is the invoice's own value.
QString fromRecord(const QMap<QString, QString> &data);

// The option text a remake of an invoice without stored options (made by an older version)
// starts from: its kind, Tiers mode and copy flag from its row, no remark; never the options of
// another invoice. Empty when the row cannot be read.
QString fromInvoiceRow(PSQLiteDatabase *db, const QString &number);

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
