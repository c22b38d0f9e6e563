// The journal of sendings, shared by both programs that send invoice files through a MediData
// client (the practice program's XML 4.0 send and the transfer program's 4.40 send).
//
// One sending at a time: SendingLock, a lock file in the practice's program folder, taken for the
// whole sending by both programs on every workstation sharing the folder.
// Before anything is handed over, each file's invoice is read as it is now (through
// Platform::invoiceCounts) and compared with what the file says and with what the invoice was when
// the file was written (Journal::check). Each file handed to the client is recorded before the
// client starts, under the name the program chose for the copy it hands over; each report of the
// client is matched to that record (matchReportedPath), never to text cut out of the report; a
// file handed over whose report never came (a crash, a cancel, a killed client) is named at the
// next sending (Journal::unreported).
//
// The journal lives in the practice database beside the record of sendings (table
// "versand_journal_vesk", made by the first write), so it goes into every backup with the
// invoices it speaks of. Every value is bound; the connection waits for the other program's lock.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;
class QTextCodec;
struct sqlite3;

namespace SentRecord {

class SentFiles;

// The lock of a sending: "<program folder>/versand.lock". A lock left by a program that ended
// without releasing it (same host, process gone) is taken over; one of another workstation is
// never taken over, however old. The folder may be named with or without a final "/", relative or
// through a link: the practice program's programFolder() and the transfer program's folder of its
// command line reach the same file.
// Use: make one before anything of the sending is read, keep it for the whole sending (the
// object's life), and when tryLock() fails show holderText() and send nothing.
class SendingLock
{
public:
    explicit SendingLock(const QString &programFolder);
    ~SendingLock(); // releases the lock when held
    SendingLock(const SendingLock &) = delete;
    SendingLock &operator=(const SendingLock &) = delete;

    // False when another sending holds the lock, or the lock file cannot be made; then
    // holderText() says which sending, or why.
    bool tryLock();
    bool isLocked() const;
    void unlock();
    // A German sentence for the user naming the other sending: its program, workstation and
    // process ("Auf dem Arbeitsplatz praxis2 läuft bereits ein Versand (vesk_transfer, Prozess
    // 4711). Warten Sie, bis er beendet ist."), or why the lock could not be taken. A lock a day
    // old or older also names its age and what to do: end the sending on that workstation, or,
    // when it is off, delete the lock file (its path is named).
    QString holderText() const;
    // Whether a sending holds the lock of the program folder now, asked without taking it (a
    // sending starting meanwhile is never refused for the question): a lock of another
    // workstation (never taken over), or of a process of this one that still runs. A lock left
    // by a process that is gone counts as none.
    static bool heldNow(const QString &programFolder);
    // The lock file's name in the program folder ("versand.lock"). A restore never brings one
    // back: it would be the lock of a sending of the time of the backup.
    static QString fileName();

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    QString m_holder;
};

// What an invoice file (XML 4.0 or 4.40 request, reminder included) says of its invoice.
struct FileInvoice
{
    int number = 0;        // the last eight characters of the base name, as both programs read it
    QString amount;        // the balance's amount as written ("58.55"); empty when none
    bool reminder = false; // a reminder request: by its element, its payload's type, or its name
                           // ("Reminder1_Orig_", as the 4.40 creation marks it, by its name alone)
    bool annulment = false; // the annulment of a cancelled invoice ("..._Anuller_Orig_..." or a 4.40 storno)
    bool readable = false; // the bytes are XML with a balance
};
// fileName may be a path: its name alone counts. Never trusts the bytes: a file without one
// balance amount that is a number, with a DTD, or not a request is not readable.
FileInvoice readFileInvoice(const QString &fileName, const QByteArray &bytes);

// Why a file may not be handed over.
struct Hold
{
    enum Reason {
        None,          // it may go
        NoDatabase,    // the practice database cannot be read: nothing may go
        Undone,        // no invoice of that number (undone or deleted): its services are open again
        Cancelled,     // the invoice is cancelled
        Paid,          // a reminder of an invoice paid in full since
        Changed,       // the invoice changed since the file was written (amount, positions, payments)
        Unreadable,    // the file names no invoice or no amount
        Unreported,    // handed over by an earlier sending that never reported it
        NeverSent,     // the annulment of an invoice that never went out: nothing to annul
    };
    Reason reason = None;
    QString text; // a German sentence naming the file and the invoice ("Die Rechnung Nr 123 ist storniert.")
};

// One file as handed to the client.
struct HandedFile
{
    QString handedPath; // the copy the client is handed, at a path and name the program chose
    QString path;       // the file in the folder of created files
    QByteArray bytes;   // what the copy holds
    int number = 0;     // the invoice number
    QString program;    // "vesk" or "vesk_transfer"
    QString handedAt;   // ISO date and time, filled by handOver
    QString digest;     // of what was handed over, filled by unreported()
};

class StampReader;

class Journal
{
public:
    // An existing practice database file (never created); refused like Store when DatabaseGuard
    // refuses writes (then isOpen() is false and error() says why).
    explicit Journal(const QString &databaseFile);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    QString error() const { return m_error; }

    // Called by every writer of an invoice file right after the file is written: the file's
    // path, its bytes, and the invoice number. Records the invoice's stamp as it is now, which
    // check() compares with later. False (error() says why) when it could not be recorded; the
    // file is then checked by its amount and state alone. The record is the file's: a file in the
    // program folder (the practice database's folder) by its path relative to that folder, so
    // that every workstation finds it however it reaches the folder (a drive letter, a share, a
    // mount point of its own); a file outside by its absolute path with links resolved. Files of
    // one name in other folders (the MediData road, the TrustCenter folder, the transfer
    // program's created files) each keep their own; a file written again at its path replaces
    // its record. A name without its folder is refused (a record check() could never find).
    // Records of earlier versions by an absolute path are still found (check()); those kept by
    // name only are no record of any path: such a file is checked by its amount and state alone.
    bool recordWritten(const QString &path, const QByteArray &bytes, int number);

    // The same for a writer of many files in one run, with one write to the database for all:
    // noteWritten() keeps the record, recordNoted() writes every kept record in one transaction,
    // in the order noted (a file noted twice keeps its last record). Call it before the run hands
    // anything to the user and at its end; a kept record not yet written is lost with the object.
    // False (error() says why) when a stamp could not be read (nothing is kept) or the records
    // could not be written (then none is, and *unrecorded, when given, names the files); either
    // way nothing stays kept.
    // Without stampAtRead the stamp is read at once, as recordWritten does. A writer that reads
    // an invoice some time before it writes its file (and may ask the user in between) reads the
    // stamp with StampReading in the transaction that reads the invoice's rows and passes it
    // here: a change made meanwhile, on this or another workstation, then holds the file back at
    // the sending.
    bool noteWritten(const QString &path, const QByteArray &bytes, int number);
    bool noteWritten(const QString &path, const QByteArray &bytes, int number, const QString &stampAtRead);
    // The stamp of invoice `number` as it is now (empty when there is no such invoice), for
    // noteWritten(). *ok is false when it could not be read (error() says why): then nothing can
    // be noted with it.
    QString stampNow(int number, bool *ok);
    bool recordNoted(QStringList *unrecorded = nullptr);
    bool hasNoted() const { return !m_noted.isEmpty(); }

    // The check before a file is handed over: the invoice behind it read now (through
    // Platform::invoiceCounts), its amount against the file's, its stamp against the one
    // recorded when the file was written (when one was), a reminder against the invoice's
    // payments, an annulment against the sendings of its invoice (SentRecord::findSending, with
    // the folders of sent files beside the database: an invoice never sent needs none), and the
    // file against the files handed over without a report. `path` is the file
    // in the folder of created files (its name gives the invoice; the record of its writing is
    // looked up by the path), `bytes` what would be handed over.
    // Reason None: it may go; any other: show Hold::text and leave the file where it is.
    Hold check(const QString &path, const QByteArray &bytes);

    // Records the files as handed over, all in one transaction, before the client starts.
    // False when they could not be recorded: then nothing may be handed over. Each file needs a
    // handed path of its own (not empty); handedAt is filled for all when it succeeds.
    // The decision is taken again inside that transaction, which holds the database's write lock
    // until the files are recorded: each file through check() (the invoice's state, amount and
    // stamp as they are now) and SentFiles::mayGo (Road::MediData, with the folders of
    // programFolder, the database's folder when empty: sent, handed or waiting for TrustX now).
    // A change or a cancellation saved while the sending was still checking its files, or a
    // TrustCenter file written meanwhile, so holds the sending: then nothing is recorded, each
    // such file's sentence goes into *held (when given) and error(), and nothing may be handed
    // over. Once the transaction is committed every change of those invoices is refused (they
    // are handed over, InvoiceSent::ask).
    // sentSoFar: what went out as the sending read it under its lock (SentFiles), whose waiting and
    // handed files are read again here; without it, everything is read anew.
    bool handOver(QList<HandedFile> &files, const QString &programFolder = QString(), QStringList *held = nullptr,
                  const SentFiles *sentSoFar = nullptr);
    // Called at the start of every handOver(), before its transaction: a seam for the tests of a
    // change saved while a sending checks its files. Null in the programs.
    static void (*beforeHandOver)();

    // The outcome of a handed-over file, by its handed path: accepted with MediData's id (any
    // text: it is stored bound, never used as a name here), or refused by the client. False when
    // no handed-over file of that path waits for its report (never handed, or settled before).
    bool settle(const QString &handedPath, bool accepted, const QString &documentId = QString());

    // Files handed over by an earlier sending (of either program) that never got a report. The
    // user is shown them at the start of a sending; they stay held (check() gives Unreported)
    // until release() says they were not received. bytes is filled when the file at path still
    // holds what was handed over. Ask before handOver(): after it, the files of this sending are
    // unreported until settled.
    QList<HandedFile> unreported();
    // The user says MediData has a file handed over without a report: what was handed over (its
    // name and digest as the journal holds them, without a document id) goes into the record of
    // sendings, whether the file is still there, changed or gone. A changed file then counts as a
    // new version of a sent original. False when the record cannot be written (error() says why).
    bool recordArrived(const HandedFile &file);
    // False when no handed-over file of that path waits for its report.
    bool release(const QString &handedPath);

private:
    // check() on the journal's connection; inTransaction: inside a transaction of the caller's
    // (handOver's), which then is the one reading of the database.
    Hold checkFile(const QString &path, const QByteArray &bytes, bool inTransaction);
    bool noteStamp(const QString &path, const QByteArray &bytes, int number, const QString &stamp);
    struct Noted {
        QString name;
        QString path;     // the record's key: relative to the program folder, else absolute (recordKey)
        QString resolved; // absolute, links resolved: the key of earlier versions, replaced too
        int number = 0;
        QString stamp;
        QString digest;
        QString program;
        QString at;
    };
    StampReader *stamps();
    // A noted file's path, resolved as the record keys resolve it; the folders' resolutions are
    // kept (a writer of many files writes them into one or two folders).
    QString resolvedOf(const QString &path);
    QHash<QString, QString> m_resolvedFolders;
    QString m_file;
    QString m_folder; // the program folder (the database's), links resolved: the base of the keys
    sqlite3 *m_db = nullptr;
    std::unique_ptr<StampReader> m_stamps; // the stamp's statements, prepared once
    QString m_error;
    QList<Noted> m_noted;
};

// The stamp of an invoice as it is now: a digest of every row a file of it is written from (its
// row in r_vesk, its archived positions, its payments, its copies of the patient, the payer and
// the therapists, its options); empty when there is no such invoice.
QString invoiceStamp(sqlite3 *db, int number, bool *ok = nullptr);

// Stamps (as invoiceStamp) read on a connection of the caller's, inside the read transaction in
// which the caller reads the rows a file is written from: the stamp then names exactly the state
// the file is made of (a reading on a connection of its own could see a change committed between
// the two). The statements are prepared at the first stamp and finalized when the object goes,
// which is before the connection closes.
class StampReading
{
public:
    explicit StampReading(sqlite3 *db);
    ~StampReading();
    StampReading(const StampReading &) = delete;
    StampReading &operator=(const StampReading &) = delete;
    // The stamps of the invoices, in the order of numbers, read with one statement per table
    // for all of them; *ok is false when they could not be read (then error() says why).
    QStringList stamps(const QList<int> &numbers, bool *ok);
    QString error() const;

private:
    sqlite3 *m_db;
    std::unique_ptr<StampReader> m_reader;
};

// Which of the handed paths a client report names. `reportTail` is the report from where the
// path begins (after "MDID_EXISTS_InvoiceNumber: " and the like) to the end of the record, as
// decoded with the client's codec; the path is the longest handed path the tail starts with
// after both went through that codec (a letter the codec cannot hold reads as the client wrote
// it), so "END" inside a folder or prefix name cuts nothing. *consumed (if given) is the length
// of the report text the path took. Empty when the report names none of them.
QString matchReportedPath(const QString &reportTail, const QStringList &handedPaths, QTextCodec *clientCodec,
                          int *consumed = nullptr);

// What one record of a MediData client's output (the text between two "SEMICOLON") tells of the
// connection, read the same way on both roads: the client reached MediData's server once it
// reports " CONNECTION_SUCCESSFULL " or any file effectively sent (" SENT_EFFECTIV n", n > 0).
// After that, " ERROR_NO_CONNECTION " no longer means that nothing arrived: a file handed over
// without a report may be at MediData, and stays handed over until the user says (unreported()).
// Only a sending that never connected and had nothing accepted releases its files.
bool reportShowsConnection(const QString &record);

} // namespace SentRecord
