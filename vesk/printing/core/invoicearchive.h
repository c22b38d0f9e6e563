// Storage of an invoice's documents and archive rows in the practice database.
#pragma once

#include "invoiceamounts.h"
#include "invoicewriter.h"
#include "invoicenif.h"

#include <QMap>
#include <QPair>
#include <QString>

class PSQLiteDatabase;

// Writes, in this order: the r_pdf_vesk row (INSERT with the original, UPDATEs for the copy and
// the slip), the r_vesk row, the archive copies of the patient, the therapists (each with its NIF
// in mwst_nr) and the payer,
// then the UPDATEs with the two coding-line documents. Every value is bound. All statements run
// in one savepoint: on the first failure the savepoint is rolled back, so nothing of the invoice
// stays, and false comes back with the database's message in *detail. Refuses (false, nothing
// written) an invoice number that r_pdf_vesk already holds.
class InvoiceArchive
{
public:
    explicit InvoiceArchive(PSQLiteDatabase *db);

    // The language the invoice is written in ("D", "F" or "I"; empty keeps the patient's): kept
    // as the language of the archived patient row, so that every reminder of the invoice speaks
    // it, whatever language the catalogue lists show meanwhile.
    void setLanguage(const QString &letter) { m_language = letter; }
    // The language text stored for a letter: "français", "italiano", else "deutsch".
    static QString languageText(const QString &letter);
    // The letter of a stored language text ("D" for an empty or unknown one).
    static QString languageLetter(const QString &text);

    // The delegated therapists set on the invoice's services (their th_nr): each is kept as a copy
    // of its own with the role Platform::delegatedTherapistRole() after the roles of the invoice
    // (unless it holds one of them already), so that the XML files name him as the invoice was
    // made, whatever his master data say later.
    void setDelegatedTherapists(const QList<ServicePosition> &positions);

    // The terms the documents printed (InvoiceComposer::terms), stored among the invoice's options.
    void setTerms(const Platform::InvoiceTerms &terms) { m_terms = terms; }

    bool store(const QMap<QString, QString> &data, const InvoiceDocuments &documents,
               const InvoiceAmounts &amounts, QString *error, QString *detail);

    // The NIF the stored invoice was made with: its copy of the case's NIF, else the NIF its copy
    // of the provider keeps (Platform::invoiceNif). An invoice archived without one (an older
    // version) takes today's NIF of the provider its copy names, else of the therapist
    // otherNr (the workstation's provider), and says so (archived false).
    static Platform::InvoiceNif archivedNif(PSQLiteDatabase *db, const QString &number,
                                            const QString &otherNr = QString());

    // The entries of the options stored for invoice number (Platform::invoiceOptionEntries):
    // what every later document of it takes its terms from. Empty when there are none; *ok false
    // on a database error.
    static QMap<QString, QString> storedOptions(PSQLiteDatabase *db, const QString &number, bool *ok = nullptr);

private:
    bool run(const QString &sql, const QVariantList &params);
    bool storePdf(const char *lengthColumn, const char *pdfColumn, const QByteArray &pdf,
                  const QString &number);
    bool storeInvoiceRow(const QMap<QString, QString> &data, const InvoiceDocuments &documents,
                         const InvoiceAmounts &amounts);
    bool archivePatient(const QMap<QString, QString> &data);
    bool archiveLanguage(const QString &number);
    bool archiveTherapists(const QMap<QString, QString> &data);
    bool archivePayer(const QMap<QString, QString> &data);
    // The terms the documents printed (setTerms) as entries of the invoice's options stored
    // before it, where every later document of it reads them (Platform::invoiceTerms).
    bool archiveTerms(const QMap<QString, QString> &data);
    bool copyRow(const QString &sourceColumns, const QString &sourceTable, const QString &where,
                 const QVariantList &whereParams, const QString &targetTable, const QString &number,
                 bool *found, int dropColumn = -1, int roleColumn = -1,
                 const QString &role = QString(),
                 const QPair<QString, QString> &rename = QPair<QString, QString>());

    PSQLiteDatabase *m_db;
    QStringList m_delegated;
    QString m_language;
    Platform::InvoiceTerms m_terms;
    QString m_failedSql;
    QString m_error;
};
