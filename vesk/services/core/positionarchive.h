// Moving the invoiced positions of a case into the archive r_rechpos_1_vesk, undoing an invoice
// whose positions could not be archived, and dropping the invoiced rows from the open positions.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// The outcome of archiving.
struct ArchiveResult
{
    bool ok = false;
    QList<int> archivedRows; // grid rows now in the archive
    QString failedInvoiceNr; // the invoice whose rows could not be archived (then !ok)
    QString detail;          // the database's message
};

// Whether a row's invoice cell (data column 0) marks it as invoiced: neither empty nor "V".
bool isInvoicedMark(const QString &mark);

// In one transaction: every invoiced grid row r (34 texts) goes into r_rechpos_1_vesk with the
// number highest + r + 1 (highest: the case's largest archived number; skipped rows use up
// theirs), the archived copies are counted per invoice, and the open positions of the case are
// replaced by the rows left. Either all of it happens or nothing does. db is open.
ArchiveResult archiveInvoicedRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                                  const QList<QStringList> &gridRows, bool dayClinic);

// Deletes the records of an invoice (r_opt_vesk, r_pdf_vesk, r_vesk, r_patienten_1_vesk,
// r_therapeuten_1_vesk, r_zahler_1_vesk, r_rechpos_1_vesk) in one transaction. False with the
// database message when a delete failed; then nothing is deleted.
bool undoInvoice(PSQLiteDatabase &db, const QString &invoiceNr, QString *detail);

// One entry of log_file_errors.txt (CR LF line ends, beginning with one) for a position that
// could not be archived.
QString archiveLogEntry(const QString &stamp, const QString &invoiceNr, const QString &what,
                        const QString &detail);
// Appends text to the error log in folder; false when it cannot be opened.
bool appendErrorLog(const QString &folder, const QString &text);
