// The invoice writer: the PDF documents of one invoice with the ESR payment slip, stored in the
// practice database with the invoice's archive rows.
#pragma once

#include "serviceposition.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include <functional>

class PSQLiteDatabase;

// The values the main window reads at start-up that shape the documents: page offsets, the
// coding line at the foot of the pages (pmargins), the bank and ESR data (pkonto), the OCR-B
// switch, the logo switch and the medicament-EAN switch.
struct InvoiceWriterSettings
{
    double leftOffset = 15.0;  // L, mm
    double topOffset = 10.0;   // T, mm
    QString esrParticipant;    // last part of the coding lines
    QString slipType;          // its first two characters start the typed coding line
    double codingLineSize = 11.5;    // points
    double codingLineRight = 202.0;  // mm
    double codingLineTop = 278.5;    // mm from the top edge
    double codingLinePitch = 2.54;   // mm per character
    QString bankLine1, bankLine2, bankLine3;
    QString accountNumber;
    QString extraLine;
    QString customerIdentification;
    bool ocrbOn = false;
    bool logoOn = false;
    bool medicamentEanOn = false;

    // The program's own values: slipLayout, bankAccount, ocrbFontAvailable, medicamentEanOn, and
    // the logo switch as the main window sets it at start-up (logo0000.jpg present and
    // [Rechnung] Logo not switched off). The main window passes its own logo switch over that.
    static InvoiceWriterSettings fromProgram();
};

// The call of the writer: the sixteen values every caller hands over (see writeInvoicePdf).
struct InvoiceWriteRequest
{
    bool noStore = false;   // write nothing to the database
    bool reminder = false;  // document 1 and the slip page in one PDF, to be shown
    bool preview = false;   // documents 1 and 2 and the slip page in one PDF, to be shown
    QDateTime invoiceDate;
    PSQLiteDatabase *database = nullptr;
    QString language;       // "F..." French, "I..." Italian, else German
    QList<ServicePosition> positions;
    QMap<QString, QString> invoiceData;
    QStringList addresseeLines1;
    QStringList addresseeLines2;
    int lawCode = 0;        // 2 (IVG) prints NIF_IV in place of zsrLeist
    QDateTime invoiceTime;  // its seconds since 1970 go into the reference number
    // A reminder's slip: the 27-digit reference stored with the invoice (r_vesk.esr), which the
    // slip keeps whatever the settings say today; empty: made from the settings.
    QString storedReference;
    // With it, the 9-digit participant of that coding line, which the slip pays to (and prints
    // as its account) where it differs from today's setting; empty: the setting's.
    QString storedParticipant;
    // A reminder's amount due ("12.35") as every reminder of the stored invoice asks it: what
    // its own slip asked less the payments since, to 5 Rappen; empty: the positions' total less
    // the prepaid amount.
    QString reminderDue;
    // An existing invoice (remake, reminder): the entries of the options it was stored with
    // (Platform::invoiceOptionEntries), from which the document takes the terms the invoice was
    // made with (Platform::invoiceTerms); unset for a new invoice, which takes today's.
    std::optional<QMap<QString, QString>> storedOptions;
    bool watermarkOn = false;
    QStringList payerLines;
    bool watermarkOriginal = false;
    bool watermarkCopy = false;
};

// The PDFs of one invoice (normal mode), and the one PDF of a preview or reminder.
struct InvoiceDocuments
{
    QByteArray original, copy, slip, originalEsr, copyEsr;
    QByteArray viewer;       // preview and reminder mode
    QString viewerCaption;   // the caption of the viewer window
    int pages = 0;           // pages of one document
    QString esr;             // the typed coding line, as stored in r_vesk.esr
    QString codingLine01;    // the coding line with type "01"
    QString reference;       // the 27-digit reference number
    QString totalText, dueText;
};

struct InvoiceWriteResult
{
    bool ok = false;
    QString error;   // German sentence for the user when ok is false
    QString detail;  // the database's message, when a statement failed
    InvoiceDocuments documents;
};

// Draws the documents of one invoice and, in the normal mode without noStore, stores them:
// one r_pdf_vesk row (one INSERT, then the UPDATEs for kopie, ez, orig_esr and kopie_esr), the
// r_vesk row and the archive copies of the patient, therapists and payer. The statements run
// inside a savepoint on the connection handed in, so they join a transaction the caller has
// begun and are undone all together when one fails; the connection stays open. Refuses an
// invoice whose amount due is negative (no payment slip can carry it) and one without number.
// Shows nothing itself.
InvoiceWriteResult writeInvoiceDocuments(const InvoiceWriteRequest &request,
                                         const InvoiceWriterSettings &settings);

// Receives the PDF of a preview or reminder with its window caption; the window library
// installs one that shows it in a PDF viewer window. Returns the one it replaces.
using InvoiceViewerSink = std::function<void(const QByteArray &pdf, const QString &caption)>;
InvoiceViewerSink setInvoiceViewerSink(InvoiceViewerSink sink);

// The writer as the callers call it: writeInvoiceDocuments with the program's settings; a
// preview or reminder then goes to the viewer sink. Returns whether everything was drawn and
// stored; *result (when given) receives the details.
bool writeInvoicePdf(const InvoiceWriteRequest &request, InvoiceWriteResult *result = nullptr);
// The same for a request given field by field (no stored reference or participant).
bool writeInvoicePdf(bool noStore, bool reminder, bool preview, QDateTime invoiceDate,
                     PSQLiteDatabase *database, QString language,
                     QList<ServicePosition> positions, QMap<QString, QString> invoiceData,
                     QStringList addresseeLines1, QStringList addresseeLines2, int lawCode,
                     QDateTime invoiceTime, bool watermarkOn, QStringList payerLines,
                     bool watermarkOriginal, bool watermarkCopy,
                     InvoiceWriteResult *result = nullptr);
