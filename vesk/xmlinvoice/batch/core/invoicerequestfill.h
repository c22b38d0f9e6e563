// The fill operation of the XML 4.0 batch: one stored invoice (the archive rows of r_vesk and its
// r_* copies) turned into a filled PInvoiceReq, with the invoice's rows of the creation protocol,
// the check entries of the fields the user may correct and the notes on missing patient data.
#pragma once

#include "invoicenif.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "storedrow.h"

#include <memory>

class PInvoiceReq;
class PSQLiteDatabase;
class QFile;
class QIODevice;
class XmlBatchUi;
namespace SentRecord {
class StampReading;
}

// The invoice settings the main window holds since start-up that the filling reads.
struct XmlFillContext
{
    QString programVersion;       // "1.070.08"
    QString trustCenterSetting;   // one of trustCenterList(), or ""
    QString esrParticipant;       // 9-digit ESR participant number, may be empty
    QString bankLine1, bankLine2, bankLine3;
    bool medicamentEanOn = false;
    bool rfeCodesOn = false;

    static XmlFillContext fromProgram();
};

class InvoiceRequestFill
{
public:
    // ui and xmlCancel stay owned by the caller; xmlCancel may be null.
    InvoiceRequestFill(const XmlFillContext &context, XmlBatchUi *ui, const bool *xmlCancel);
    ~InvoiceRequestFill();

    // The filled model (the caller owns it), or null: no database, Stop pressed (xmlCancel), or
    // the participant-number question answered "Nein, abbrechen" (then *cancelled is true).
    // settings are the nine options of the batch dialog. Protocol rows are appended to
    // protocolFile (Latin-1) while writeProtocol is true; to the protocol device instead when one
    // is set.
    PInvoiceReq *fill(int invoiceNumber, const QString &documentKind, const QString &protocolFile,
                      bool writeProtocol, QMap<QString, QStringList> *checkEntries,
                      bool *cancelled, QStringList settings);

    // The invoices the run will fill, in order: their stored rows are then read for several
    // invoices with one statement per table (a window of the next invoices of the list) instead
    // of seven statements per invoice. The rows of an invoice are used for one fill only, so an
    // invoice filled again (after a correction) reads them anew.
    void setUpcomingInvoices(const QList<int> &numbers);

    // The stamp of the invoice's stored rows the last fill was made of, read in the transaction
    // that read them (SentRecord::StampReading): what its file is noted with in the journal of
    // sendings. read is false when it could not be read (error says why).
    struct Stamp
    {
        QString text;
        bool read = false;
        QString error;
    };
    const Stamp &stampOfFill() const { return m_stamp; }

    // Every column of the stored rows read instead of only those the fill uses: for the test
    // that the list of used columns misses none (the filled model must be the same).
    static void setReadEveryStoredColumn(bool on);

    // For a run that keeps its protocol open: the fill appends its rows to this open device
    // (flushed before fill returns) instead of opening and closing protocolFile per invoice.
    // Null goes back to the file. The device stays owned by the caller.
    void setProtocolDevice(QIODevice *device) { m_protocolDevice = device; }

    // Notes on missing patient data and on EAN/ZSR numbers the invoice lacks, of the last fill,
    // each ending "<br>".
    QString missingDataText() const { return m_missing; }
    // Why the last fill made no reminder ("" when it was none or was made): the invoice is paid,
    // cancelled or has nothing left due.
    QString refusalText() const { return m_refusal; }
    // The patient's family and given names, post box and street of the last fill: what the
    // protocol shows only anonymised.
    QStringList patientIdentifiers() const { return m_patientValues.mid(1, 4); }

    // Helpers shared with the tests.
    static QString dateToXml(const QString &stored);          // dd.MM.yyyy... or yyyyMMdd
    // Text for the Latin-1 HTML protocol: every character past Latin-1 as its numeric reference
    // ("Łódź" as "&#321;ód&#378;"), so that no name turns into "?".
    static QString latin1Html(const QString &text);
    // The text cut to at most `units` UTF-16 units, never through a character (an emoji).
    static QString cutAtCharacter(const QString &text, int units);
    static QString groupedReference(const QString &reference); // 27 or 16 digits
    static QString formattedParticipant(const QString &digits9);
    static QString amountDueOfCodingLine(const QString &esr);
    static QString cleanZsr(const QString &text);
    static QString diagnosisType(const QString &catalogue);

private:
    struct Maps;
    struct PositionRows;
    struct StoredRows;
    // The stored rows of the invoice: from the window read ahead, else read now (with the
    // invoices that follow it in the upcoming list).
    StoredRows takeStoredRows(PSQLiteDatabase *db, int invoiceNumber);
    void readAhead(PSQLiteDatabase *db, const QList<int> &numbers);
    // Column names of a practice table, split once per run.
    const QStringList &columnsOf(const QString &table);
    // The columns of r_rechpos_1_vesk that are read (and the invoice number), in table order.
    const QStringList &positionColumns();
    // The columns of another archive table that the fill reads, with its key column.
    const QStringList &readColumns(const QString &table, const QString &keyColumn);
    void row(const QString &label, const QString &value);
    // The row of a GLN, followed by a warning row when its check digit is wrong (the file is
    // written all the same).
    void glnRow(const QString &label, const QString &value);
    void check(const QString &key, const QString &label, const QString &value);
    void fillRoleToHeader(PInvoiceReq *m, Maps &d, const QString &documentKind);
    void fillBalance(PInvoiceReq *m, Maps &d, const QString &codingLine);
    void fillParties(PInvoiceReq *m, Maps &d);
    void fillGuarantorReferrer(PInvoiceReq *m, Maps &d);
    void fillDetail(PInvoiceReq *m, Maps &d);
    bool fillServices(PInvoiceReq *m, Maps &d);
    QString medicamentTariff(QString &code, const QString &date);
    // The practice database, connected at the first use and kept for the run.
    PSQLiteDatabase *database();
    // The invoice settings of vesk.ini that the filling reads, read at the first use.
    struct RunSettings
    {
        QString prefix;          // cleaned file prefix
        bool prefixInId = false; // "PrefixXML" = ja
        bool remarkSet = false;  // "Bemerkung" present
        QString remark;
        // Today's terms (todaysInvoiceTerms, the context's bank lines): what an invoice of an
        // older version, which keeps none, is written with.
        Platform::InvoiceTerms todaysTerms;
    };
    const RunSettings &runSettings();
    // The canton table plz_kt.txt of the program folder, read at the first use in a run (instead
    // of once per look-up), and cantonForPostalCode's answer from it.
    struct PostalTable
    {
        bool exists = false;
        bool readable = false;
        QString text;
    };
    const PostalTable &postalTable();
    QString cantonOf(const QString &postalCode);
    QString stateCodeOf(const QString &postalCode); // the canton of a 4-digit code, or ""

    XmlFillContext m_context;
    XmlBatchUi *m_ui;
    const bool *m_cancel;
    QString m_missing;
    QString m_refusal;
    // A reminder asks only what is still due: the payments count as prepaid (in Rappen).
    bool m_reminder = false;
    qint64 m_reminderPrepaid = 0, m_reminderDue = 0;
    QStringList m_settings;
    QString m_nr;
    bool m_writeProtocol = false;
    QMap<QString, QStringList> *m_check = nullptr;
    std::unique_ptr<QFile> m_protocol;
    QIODevice *m_protocolDevice = nullptr;
    QTextStream m_stream;
    QStringList m_patientValues;
    std::unique_ptr<PSQLiteDatabase> m_db;
    // The stamps' statements on m_db: reset before m_db closes or is replaced.
    std::unique_ptr<SentRecord::StampReading> m_stamps;
    Stamp m_stamp;
    std::unique_ptr<PSQLiteDatabase> m_tariffs; // tariffs/tariffs.db, opened once per run
    bool m_tariffsTried = false;
    QString m_tariffsLatest;                    // MAX(DAT_BIS) of its medicaments
    std::unique_ptr<RunSettings> m_runSettings;
    std::unique_ptr<PostalTable> m_postalTable;
    QList<int> m_upcoming;
    std::unique_ptr<QHash<int, StoredRows>> m_readAhead;
    QHash<QString, QStringList> m_columns;
    QHash<QString, QStringList> m_readColumns;
    QStringList m_positionColumns;
    // Recipient look-ups in the insurer table: key -> (rows, first value).
    QHash<QString, QPair<int, QString>> m_recipientByEan, m_recipientByName;
};
