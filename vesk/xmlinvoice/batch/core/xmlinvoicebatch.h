// The XML 4.0 batch: for each chosen stored invoice the fill operation, the file name, the write
// with the schema's writer, the test for data the writer left out, the schema validation, the
// creation protocol in xml_log and the offer to correct the stored invoice.
#pragma once

#include "invoicerequestfill.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class PXSDReader;
namespace SentRecord {
class Journal;
class SentFiles;
}
class QFile;
class XmlBatchUi;

struct XmlBatchRequest
{
    QList<int> invoiceNumbers;  // processed in this order
    QString targetFolder;       // joined with a file name by "/"
    bool withImage = false;     // carried along, no effect on the files
    QString documentKind;       // "Original", "Kopie vom Original", "1. Mahnung" ... or ""
    QStringList settings;       // the nine options of the dialog
    QString markerWords;        // written into each file's generator comment
};

class XmlInvoiceBatch
{
public:
    enum class End { Finished, SchemaError, Cancelled, Stopped, Validator };

    // xmlCancel (may be null) is the Stop flag the progress window sets; the batch clears it
    // when the run ends through it.
    XmlInvoiceBatch(XmlBatchUi *ui, const XmlFillContext &context, bool *xmlCancel);
    ~XmlInvoiceBatch();

    End run(const XmlBatchRequest &request);

    // What went out and what waits, as the practice database sees it (SentRecord::SentFiles): the
    // record of sendings and the files of every folder of sent files, of both roads, and the files
    // waiting in the TrustCenter's input folders, which go out at TrustX's next start, so no other
    // folder gets a file of their invoices. A database other than SQLite keeps no record: the
    // folders alone. read() is false (and error() says why) when the record cannot be read.
    static SentRecord::SentFiles sentFiles();

    // The protocol of the last run, and the files it wrote: those fit to be sent in the target
    // folder, the others (incomplete, or refused by the schema) in its sub-folder "fehlerhaft",
    // which sending does not take files from.
    QString protocolFile() const { return m_protocolPath; }
    QStringList writtenFiles() const { return m_written; }

    // The schema reader that lives as long as the program: the schema is read once per run of it.
    static PXSDReader &schemaReader();
    static QString schemaFileName();   // MDInvoiceRequest_400.xsd
    static QString requestNamespace(); // the target namespace of that schema

    // A protocol path under programFolder() + "xml_log/" for the start time, unique: a second
    // run in the same second gets "_2", "_3" ... before "_log.html".
    static QString newProtocolPath(const QDateTime &start);

private:
    struct RunState;
    struct Prepared;
    struct Written;
    enum class Step { Next, Validating, Ended };

    // One invoice in three steps, so that the write and the schema validation of one file run on
    // a thread of their own while the next invoice is filled and walked. prepare builds
    // everything of the invoice (its protocol rows, the model dump, the document's body) without
    // showing or writing any of it; commit writes it, in the order and with the questions of a
    // run that does one invoice after the other, and hands the file to that thread; settle takes
    // the thread's answer and asks what is left to ask about the invoice.
    // ahead: prepared while the invoice before still has its questions to come.
    std::unique_ptr<Prepared> prepare(RunState &run, int index, const QString &suffix, bool ahead);
    Step commit(RunState &run, Prepared &p, std::unique_ptr<Written> *written, End *end);
    Step settle(RunState &run, Written &w, End *end, bool *redo);
    End stopByButton();
    // The words at the end of a run into a folder of the user's (the TrustCenter road): where the
    // files are, and how many invoices were refused; that none was made when every one was.
    QString finishedText(const XmlBatchRequest &request) const;
    // Right after a file of an invoice is written (ready to send or put aside; an original, a
    // copy, a correction, a reminder, on either road): recorded in the journal of sendings with
    // the invoice's stamp taken right before its data was read (prepare); the records of the run
    // are written to the database together (recordNoted) before the run shows the user anything
    // and at its end; a protocol warning when they cannot be.
    void noteWritten(const Written &w, const QString &path, const QByteArray &bytes);
    // The journal of the practice database, opened by the first call of a run; null when the
    // practice database is no SQLite file.
    SentRecord::Journal *journal();
    void recordNoted();
    void warnUnrecorded(const QString &names, const QString &error);
    // The error row of an invoice whose file was not written, or written with missing patient
    // data (then asideRow follows it), and the error window with the protocol as far as it is
    // written.
    void reportWriteError(int number, const QString &missing, const QString &messages,
                          const QString &asideRow = QString());
    // The protocol row of a file put aside, with the reasons: missing patient data, data left
    // unwritten, the schema's complaints.
    static QString putAsideRow(const QString &path, const QString &missing, bool unwritten,
                               const QString &errors);
    static QString progressTextOf(int number);
    // Asks "Fehler in Rechnung Nr n" with the question and "Ja" / "Nein, weiter", the protocol
    // flushed and the wait cursor lifted first; 0 for "Ja".
    int askAboutInvoice(const QString &n, const QString &question);

    // Opens the run's protocol file anew (it stays open for the whole run).
    bool openProtocol();
    void write(const QString &text);
    void write(const QByteArray &latin1);
    // Written out where somebody else may read the protocol while the run keeps it open.
    void flushProtocol();
    // Closes the protocol; nothing more of the run is written to it.
    void closeProtocol();

    XmlBatchUi *m_ui;
    XmlFillContext m_context;
    bool *m_cancel;
    bool m_ownCancel = false;
    QString m_protocolPath;
    QFile *m_protocol = nullptr;
    bool m_protocolOpen = false;
    QStringList m_written;
    QSet<int> m_ready; // the invoices of the run whose file is fit to be sent
    std::unique_ptr<SentRecord::Journal> m_journal; // records each file written
};
