// Making one invoice in the practice database: all or nothing.
#pragma once

#include "invoicewriter.h"
#include "recordstamp.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PSQLiteDatabase;

// What a remake loads of the invoice it makes anew: the invoice's own copies of its patient case,
// therapists and payer (with the corrections made to them since) and the Tiers mode and copy flag
// of its row. The remake keeps them; only InvoiceCopyStore reads and compares them.
struct InvoiceCopies
{
    RecordStamp patient, therapists, payer, invoice;

    bool isValid() const
    {
        return patient.isValid() && therapists.isValid() && payer.isValid() && invoice.isValid();
    }
    // "TP" or "TG" as the invoice row holds it; empty when there is none.
    QString tiers() const { return invoice.value(QStringLiteral("vergart")); }
    // The copy flag of the invoice row ("1": the first document is a copy).
    bool firstIsCopy() const { return invoice.value(QStringLiteral("kopie")) == QLatin1String("1"); }
};

class InvoiceCopyStore : public RecordStore
{
public:
    // The copies of invoice number as stored now; invalid (with *error) when they cannot be read.
    static InvoiceCopies read(PSQLiteDatabase &db, const QString &number, QString *error = nullptr);
    // Inside the remake's transaction: "" while the copies are still as loaded, else the refusal
    // naming what was corrected meanwhile. *ok false on a database error.
    static QString changedSince(PSQLiteDatabase &db, const InvoiceCopies &loaded, const QString &number, bool *ok);
    // Every column read() keeps and changedSince and the remake's notice of kept differences
    // may name.
    static QStringList namedColumns();
};

// The German name of a column of an invoice's copies or row, as the remake's notices name it.
QString invoiceCopyColumnLabel(const QString &column);

struct InvoiceMakeRequest
{
    PSQLiteDatabase *db = nullptr;  // open; the caller keeps it
    QString patientNr, caseNr, number;
    bool changeMode = false;        // the invoice replaces the stored invoice of the same number
    QString optionText;             // stored in r_opt_vesk under the number
    InvoiceWriteRequest write;      // positions, record, addresses, flags (noStore/preview false)
    InvoiceWriterSettings settings;
    // Every grid row of the service window (34 data-column texts); the rows whose "R-Nr" cell is
    // neither empty nor "V" are the billed ones.
    QList<QStringList> gridRows;
    bool dayClinic = false;
    // The case's open rows as the service window last read or stored them (storedCaseRows).
    // Outside change mode the invoice is made only while the database still holds exactly these
    // rows: the grid replaces them, so a row it never saw would be lost and a row billed since
    // would be billed twice. Unset: no such check (the caller read the grid in this transaction).
    std::optional<QStringList> loadedRows;
    // In change mode: the invoice's archived positions as the window read them when it began to
    // change the invoice (storedInvoiceRows). The invoice is made anew only while the archive
    // still holds exactly these rows: another window that made it anew meanwhile would otherwise
    // be undone, its added services neither billed nor open. Unset: no such check.
    std::optional<QStringList> loadedInvoiceRows;
    // In change mode: rows of the invoice that the user took off it. They are not billed and
    // become open services of the case again, without the invoice's number.
    QList<QStringList> takenOffRows;
    // In change mode: the invoice's copies as the window read them for the options dialog. The
    // remake keeps them and is refused when they were corrected meanwhile. Unset: read in the
    // remake's transaction.
    std::optional<InvoiceCopies> loadedCopies;
    // In change mode: the addressees chosen in the dialog ("Patient", "Versicherung", "Vormund",
    // "Kein"), whose address blocks are drawn from the invoice's copies. Empty: as in write.
    QString addressee1, addressee2, payer;
    bool postBoxOn = true;
    // What belongs to the invoice's rows besides (which invoice's service each row pasted from an
    // invoice's services is), written last in the same transaction: "" when written, else why
    // not, and nothing is made.
    std::function<QString(PSQLiteDatabase &)> alsoWrite;
};

struct InvoiceMakeResult
{
    bool ok = false;
    QString error;   // German sentence for the user
    QString detail;  // the database's message
    InvoiceDocuments documents;
    QList<QStringList> remainingRows; // the grid rows that were not billed, in grid order
    // Nothing was made since the case's open rows are no longer loadedRows: the window is to
    // load the case anew (error says so).
    bool changedElsewhere = false;
    QStringList storedRows; // after an invoice: the case's open rows as storedCaseRows reads them
    // After a remake: what the kept copies hold otherwise than the master data now, one text per
    // difference ("Patient: Geburtsdatum"); empty when they agree.
    QStringList keptDifferences;
};

// Refused without a change when no grid row is billed (or the writer has no position).
// In one transaction: outside change mode the case's open rows are first compared with
// loadedRows (when set) and the invoice is refused when they differ; in change mode the invoice
// is refused when it is no longer stored or its archived positions are no longer
// loadedInvoiceRows (when set) or its copies are no longer loadedCopies, else its archive rows
// are removed (its copies of patient, therapists and payer are kept and stored again with the
// invoice made anew, its document drawn from them); the options are
// stored; the writer draws and stores the documents and archive copies; the billed rows go into
// r_rechpos_1_vesk (running key after the case's highest); the case's open positions become the
// rows that were not billed (outside change mode they replace the case's open positions; in
// change mode the positions stored for the old invoice leave the open positions and the unbilled
// rows and the rows taken off the invoice are added). Any failure rolls everything back, so the database and the old invoice stay as
// they were and the grid's rows are not lost. A remade invoice keeps the law it was made under
// (its archived case's zahl_gesetz): its law code, its law's name and its archived case say so,
// whatever the case's law is now. Shows nothing.
InvoiceMakeResult makeInvoice(const InvoiceMakeRequest &request);

// What a remake prints of the copies invoice req.number keeps: the address blocks for req's
// addressees (when addressee1 is set), every key the copy of the case decides (caseRecordKeys),
// the therapists' and the payer's keys and the invoice's law. makeInvoice draws every remade
// document with it; the preview of a remake shows the same. Reads on req.db; shows nothing. An
// invoice without copies (an older version) keeps write as it is.
void drawRemakeFromCopies(const InvoiceMakeRequest &req, InvoiceWriteRequest *write);

// The archived positions of a stored invoice, one text per row (every column), sorted: what a
// window in change mode compares to find out whether the invoice was changed elsewhere.
QStringList storedInvoiceRows(PSQLiteDatabase &db, const QString &number);

// Whether a grid row is billed by the run (its "R-Nr" cell neither empty nor "V").
bool isBilledRow(const QStringList &row);
