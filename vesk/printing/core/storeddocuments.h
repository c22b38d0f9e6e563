// The five stored documents of an invoice (r_pdf_vesk): their kinds, names, job titles and file
// names, reading them back, and the printing state of an invoice (r_vesk.protect).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QList>
#include <QString>

#include <functional>

class PSQLiteDatabase;

namespace StoredDocuments {

// Kind codes as the search-and-print window's document selector orders them.
enum Kind {
    OriginalEsr = 0, // original with payment slip
    CopyEsr = 1,     // copy / receipt with payment slip
    Slip = 2,        // the payment slip alone, always one page
    Original = 3,    // original without payment slip
    Copy = 4         // copy / receipt without payment slip
};

bool isKind(int kind);
// The length and data columns of r_pdf_vesk; null for a code outside 0..4.
const char *lengthColumn(int kind);
const char *dataColumn(int kind);
// ", Original mit ESR, " ... as in job titles and progress labels (without the page text).
QString kindText(int kind);
// "A_original_esr", "B_kopie_esr", "C_ez", "A_original", "B_kopie".
QString fileNamePart(int kind);

// "1 Seite" when the count is 1 or less (also empty or no number), else count + " Seiten".
QString pageText(const QString &pages);
// The page count of a kind: "1" for the payment slip, else the stored count.
QString pagesOfKind(int kind, const QString &storedPages);
// "Rechnung Nr. " + number + kindText + page text ("…, Einzahlungsschein, 1 Seite" for the slip).
QString jobTitle(const QString &number, int kind, const QString &storedPages);
// "R" + number padded with zeros to 6 digits + "_" + file part + "_" + pages + "S.pdf".
QString fileName(const QString &number, int kind, const QString &storedPages);

// One item of a print button or preset ("Orig+", "kopie", "EZ"): its kind, or -1 when it names
// none. "+" is looked for in the item as written, the names in lower case.
int kindOfItem(const QString &item);
// The kinds of a button caption ("Orig+ / Kopie+ / EZ", items split at " / ") or of a preset
// ("Orig,Orig,Kopie", split at ","), in order, repeats kept, unknown items dropped.
QList<int> kindsOfCaption(const QString &caption);
QList<int> kindsOfPreset(const QString &preset);
// The kinds of the series dialog's document choice: a fixed entry ("Ganze Rechnung mit EZ" ...)
// with the reference choice ("Mit Ref.nummer" picks the variants with payment slip), or a preset.
QList<int> kindsOfChoice(const QString &documentChoice, const QString &referenceChoice);

struct Document
{
    bool found = false;   // the invoice has a r_pdf_vesk row
    bool valid = false;   // found, data not empty and decoded
    QByteArray pdf;
    QString pages;        // r_pdf_vesk.seiten as stored
};

// Reads one kind of an invoice: the stored length, the data (decoded from SQLite's binary text
// form, cut to the stored length) and seiten. The number is bound, never put into the SQL text.
Document load(PSQLiteDatabase *db, const QString &number, int kind);

// One stored document handed on by forEachDocument. data points into a buffer that is reused for
// the next document: it is valid only during the call.
struct StreamedDocument
{
    int position = 0;  // index of the invoice in the numbers asked for
    QString number;
    int kind = 0;
    QString pages;     // r_pdf_vesk.seiten as stored
    const char *data = nullptr;
    int size = 0;      // the decoded bytes, cut to the stored length
    bool corrupt = false; // the stored text is no text the encoding can have written
};
// Receives each document; returning false stops the reading.
using DocumentSink = std::function<bool(const StreamedDocument &)>;

// The documents of the invoices one at a time: for each number in the given order (numbers
// without a r_pdf_vesk row skipped) its documents in the order of kinds, repeats kept, kinds
// without stored data skipped. Only one document is held in memory at a time. False when the
// database could not be read (documents handed on before stay handed on). Numbers bound.
bool forEachDocument(PSQLiteDatabase *db, const QStringList &numbers, const QList<int> &kinds,
                     const DocumentSink &sink);

// After a job that printed: protect "", NULL or "0" becomes "1", "2" becomes "3"; other values
// stay. Both statements in one transaction. False with the database message in *error.
bool markPrinted(PSQLiteDatabase *db, const QString &number, QString *error = nullptr);

// The highest invoice number stored in r_pdf_vesk, 0 when there is none.
qint64 highestStoredNumber(PSQLiteDatabase *db);

// Every invoice number stored in r_pdf_vesk, ascending, each once. False in *ok (when given) when
// the database could not be read.
QList<qint64> storedNumbers(PSQLiteDatabase *db, bool *ok = nullptr);

} // namespace StoredDocuments
