// The reads of the invoice search-and-print window: which patients and cases have stored
// invoices, the invoices of one case, and the patient and case of an invoice number. Only reads;
// every value is bound.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace InvoiceLookup {

// List modes: every patient and case with an invoice, those still in treatment (no leaving
// date), those who left, and "solo" + number (the patients stored with that one invoice).
QString allMode();
QString treatMode();
QString outMode();
QString soloMode(const QString &number);
// The invoice number of a "solo" mode; empty for any other mode.
QString soloNumber(const QString &mode);

// The list rows of a mode: patient number, case number, name (the alternative name when the name
// is empty), first name, birth date; one row per patient and case, ordered by name, first name
// and case. A mode that is none of the four lists like "all".
QList<QStringList> patientRows(PSQLiteDatabase *db, const QString &mode);
// The notice when a mode finds no patient (" Keine ... vorhanden! ").
QString noPatientsText(const QString &mode);

// The invoice numbers of one patient case (r_vesk), last stored first, without "" and "0".
QStringList invoicesOfCase(PSQLiteDatabase *db, const QString &patient, const QString &caseNr);
// Every invoice number of r_vesk, last stored first, without "" and "0".
QStringList allInvoiceNumbers(PSQLiteDatabase *db);

struct Invoice
{
    bool found = false; // an archive row names its case and its documents are stored
    QString patient;
    QString caseNr;
    QString leavingDate; // austritt of the case in patienten_1_vesk, "" when none
};

// Traces an invoice number to its patient and case: r_vesk first, then the patient stored with
// the invoice, then its billed positions; each next step only while the patient or the case is
// still unknown. Found only when r_pdf_vesk holds the invoice too. A found invoice may still
// have an empty patient or case (rows stored without them).
Invoice findInvoice(PSQLiteDatabase *db, const QString &number);

} // namespace InvoiceLookup
