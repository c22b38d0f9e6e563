// The record of the invoice files sent through MediData. Every file a MediData client confirms is
// recorded with the digest of the bytes handed to it, its name and MediData's id, in the table
// "versand_xml_vesk" of the practice database. The practice database is the one file both the
// practice program (XML 4.0 sending and batch) and the transfer program (XML 4.40 sending, which
// gets the file on its command line) open, and it goes into every backup with the invoices it
// belongs to, so the record stays whatever happens to the copies in the folders of sent files
// (archived, moved, deleted). Before sending, both programs refuse a file whose bytes were sent
// before; the XML 4.0 batch takes the names sent before as sent invoices (SentFiles).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace SentRecord {

// SHA-256 of the bytes, lower-case hexadecimal.
QString digestOf(const QByteArray &bytes);
// The digest of a file's bytes; empty when it cannot be read.
QString digestOfFile(const QString &path);

// Whether a sent name (a path or a name: the folders of sent files hold "<base>_<MediData id>.xml",
// the record the name as it was sent) is the file fileName: the names compared whole and
// case-sensitive but for the practice prefix before the kind of document ("Invoice_Orig_",
// "Reminder1_Copy_", "Anuller_Orig_", "Corr001_Orig_"), so that a prefix changed since does not
// hide a sending, and a test transmission ("TEST_...") is never the sending of the production file.
bool isSentName(const QString &sentName, const QString &fileName);

// Whether id, as MediData confirmed a sending, may become part of the sent file's name: 1 to 64
// ASCII letters, digits, "-", "_" and ".", not starting with "." (so never "/", "\\" or ".." alone).
// The rule of both programs that send.
bool isSafeDocumentId(const QString &id);
// The id as it goes into the sent file's name: a safe id as it is, any other (or an empty one) as
// its safe characters (others "_", at most 40, no leading ".") + "-" + 16 hex digits of its SHA-256,
// so that two ids never share a name. The rule of both programs that send.
QString documentIdForName(const QString &id);

// The invoice number a file's base name (without folder and extension) ends with: the ASCII digits
// at its end, eight or more, an invoice number of nine digits whole; 0 when it ends in none. The
// one reading of both sending programs and the journal.
int invoiceNumberOfBaseName(const QString &baseName);

// Whether sending fileName would hand an original a second time: it names an original
// ("..._Orig_...", no test transmission) and one of sentNames (names or paths, as isSentName
// reads them: SentFiles::names of its invoice) is its sending. Its bytes were not sent (else it
// is simply sent before): it is a new version written under the name of a file sent, which the
// insurer must not get as another original; it is to be made again as a copy or a correction.
bool isResentOriginal(const QString &fileName, const QStringList &sentNames);

// The folders of sent files of both roads under the program folder (with or without a final
// "/"): where the practice program's XML 4.0 send and the transfer program's 4.40 send put each
// accepted file ("<base>_<MediData id>.xml"), and the archives the user moves them to. The one
// list of them. With them every folder the TrustCenter window shows as sent
// (trustCenterFolders().sent).
QStringList sentFolders(const QString &programFolder);

// The TrustCenter's folders, as its window finds them: `input`, where the practice program hands
// files to TrustX, which sends whatever lies there when it is started (the default folder
// "<program folder>xml", the folder chosen in the batch dialog, [XML-Dateien] Pfad of vesk.ini,
// and TrustX's own input folder when TrustX is installed); `sent`, where what TrustX sent lies
// (the "output" beside and below each chosen folder, TrustX's own "output" and "archive"). Each
// folder once, without a final "/".
struct TrustCenterFolders
{
    QStringList input;
    QStringList sent;
};
TrustCenterFolders trustCenterFolders(const QString &programFolder);

// The first file waiting in the TrustCenter's input folders (trustCenterFolders().input: handed
// to TrustX and not yet sent) that is a file of invoice `number` of databaseFile (ownCopiesOnly);
// empty when none. Such a file goes out at TrustX's next start: its invoice must not be undone or
// changed, nor written for another road, while it waits.
QString trustCenterWaitingFile(const QString &databaseFile, const QString &programFolder, qint64 number);

// The digits every file name of invoice `number` holds: eight with leading zeros, a number of nine
// digits whole.
QString invoiceDigitsOf(qint64 number);

// The invoice number a file is named for (sentInvoiceNumber), a test transmission's ("TEST_...")
// too: the number by which ownCopiesOnly and SentFiles sort the files.
int invoiceNumberNamed(const QString &fileName);

// Of files (paths), those named for invoice `number` (invoiceNumberNamed) that may hold this
// database's invoice: all but those that plainly hold another database's invoice of that number
// (sentCopyOf gives OtherDatabase; an unreadable file counts as ours). Number 0 keeps the files
// named for no invoice as they are; without a databaseFile nothing can be told apart and all files
// of the number are kept. The one question "whose invoice does this file hold" that every reading
// of the folders of sent files and of the TrustCenter's input folders passes through: the folders
// belong to the program folder, which several databases use in turn.
QStringList ownCopiesOnly(const QStringList &files, const QString &databaseFile, qint64 number);

// Whether one of copies (as SentFiles::copies gives them) is a copy of fileName (isSentName)
// holding exactly bytes: the file as it was sent, on either road.
bool isAmongSentCopies(const QStringList &copies, const QString &fileName, const QByteArray &bytes);

// The roads a file of an invoice goes out by: through a MediData client (the practice program's
// XML 4.0 send and the transfer program's 4.40 send, and the folders their files are written into)
// or through the TrustCenter (a file written into one of its input folders, which TrustX sends at
// its next start).
enum class Road { MediData, TrustCenter };

// What the one question "may this file of an invoice go now" answers (SentFiles::mayGo).
struct GoAhead
{
    enum Reason {
        Goes,     // it may go, or be written for its road
        NoRecord, // what was sent cannot be read: nothing may go
        Sent,     // the original of its invoice went out under its name, by either road
        Handed,   // the same document of its invoice was handed to a MediData client whose report never came
        Waiting,  // a file of its invoice waits in a TrustCenter input folder for TrustX
    };
    Reason reason = Goes;
    QString file; // the file that stops it (a name, or a path of a waiting file)
    QString text; // a German sentence naming the invoice, that file and what to do
    bool goes() const { return reason == Goes; }
};

// Which document of its invoice a file is, by its name, as both programs name files: a test
// transmission apart ("T"/"P"), then an invoice (original, copy or correction alike: "I"), a
// reminder of its level ("R1".."R3") or an annulment ("A"); the practice prefix plays no part.
QString documentKindOfName(const QString &name);

// What went out and what waits, as one database sees it: the record of sendings in databaseFile,
// the files in the folders of sent files of programFolder (sentFolders: both roads, the archives
// and the TrustCenter's) and those in the TrustCenter's input folders. The folders are listed once,
// when first asked, and given out per invoice through ownCopiesOnly only, so that a file of another
// database's invoice of the same number is neither taken as sent nor sent, moved or counted. The
// one reading of those folders for every question whether a file or an invoice went out or waits;
// a new folder goes into sentFolders or trustCenterFolders, and every road sees it.
class SentFiles
{
public:
    // Without a databaseFile (a database that keeps no record) the folders alone, unsorted by
    // database. The record is read at once: read() is false when it cannot be (error() says why),
    // and then nobody can tell what was sent.
    SentFiles(const QString &databaseFile, const QString &programFolder);

    bool read() const { return m_read; }
    QString error() const { return m_error; }

    // The copies of invoice `number` in the folders of sent files, each with its folder.
    QStringList copies(qint64 number) const;
    // The names of everything of invoice `number` sent: the names the record holds (all of them:
    // the record is this database's own), then copies(number).
    QStringList names(qint64 number) const;
    // The files of invoice `number` waiting in the TrustCenter's input folders.
    QStringList waiting(qint64 number) const;
    // Every file waiting there that may hold an invoice of this database (and those named for
    // none), in the order of the folders.
    QStringList waiting() const;
    // Whether sending fileName would hand an original a second time: isResentOriginal against
    // names() of its invoice, the record's names looked up in an index made when first asked, so
    // that a sending that asks it of each of its files compares none with every name sent.
    bool isResentOriginal(const QString &fileName) const;

    // The one question every road asks before a file of an invoice is written for it, sent by it,
    // or handed to its client or to TrustX: may the file at `path` (its name gives the invoice and
    // the document; it need not exist yet) go now by `road`. It may not when
    // - the record cannot be read (NoRecord);
    // - the same document of its invoice was handed to a MediData client by a sending whose report
    //   never came (the journal of sendings, as read when this object is first asked: Handed);
    // - it is an original whose name went out before, by either road (isResentOriginal: Sent);
    // - a file of its invoice waits in a TrustCenter input folder (Waiting): for the MediData
    //   road any such file, since TrustX sends it at its next start; for the TrustCenter road any
    //   such file of the same document (documentKindOfName) but the one at `path` itself (written
    //   again, it takes its own place), so that one file per document of an invoice waits,
    //   whatever its prefix.
    // A test transmission ("TEST_...") never reaches an insurer and always may go as far as this
    // question goes. The sends ask the journal's check besides (the invoice's state, amount and
    // stamp), and the hand-over asks both again inside the transaction that records it
    // (Journal::handOver).
    GoAhead mayGo(const QString &path, Road road) const;

    // This reading, with what may change while a sending holds its lock read anew when next
    // asked: the files waiting for TrustX and the files handed over without a report. What went
    // out (the record, the folders of sent files) only the sending holding the lock changes
    // meanwhile, so its hand-over asks again without listing a year of sent files once more.
    SentFiles withWaitingReadAgain() const;

private:
    QString m_database;
    QString m_programFolder;
    bool m_read = true;
    QString m_error;
    QStringList m_recordNames;
    // The files handed to a MediData client whose report never came (name, invoice number), read
    // when mayGo is first asked.
    mutable bool m_handedRead = false;
    mutable QList<QPair<QString, int>> m_handed;
    // The folders' listings, made when first asked and read through ownCopiesOnly alone; the
    // copies by the invoice number each is named for, so that a question about one invoice
    // reads its own copies, not every name of the folders.
    mutable bool m_copiesListed = false;
    mutable QHash<qint64, QStringList> m_copiesByNumber;
    mutable bool m_waitingListed = false;
    mutable QStringList m_listedWaiting;
    // The record's names as isSentName compares them (isResentOriginal), made when first asked.
    mutable bool m_recordIndexed = false;
    mutable QSet<QString> m_recordWhole;
    mutable QSet<QString> m_recordBases;
};

// The TrustCenter's default folder under the program folder (without a final "/"): the practice
// program hands its files to it there, and the TrustCenter puts them into "output" once sent.
QString trustCenterFolder(const QString &programFolder);

// The invoice number of a file among the sent ones (a path or a name): the number its base name
// ends with (invoiceNumberOfBaseName), or, for a copy in a folder of sent files, the number before
// MediData's id ("Invoice_Orig_00000002_4711.xml", "..._000000002_12345678.xml" give 2); 0 when
// it names none. A test transmission ("TEST_...") never reached an insurer: 0.
int sentInvoiceNumber(const QString &fileName);

// Whether invoice `number` went out: a file of it (sentInvoiceNumber) is in the record of sendings
// of databaseFile, or lies in one of the folders of sent files of programFolder and is a copy of
// this database's invoice (sentCopyOf). The one question the practice program asks before an
// invoice's number is given again, and the journal before the annulment of an invoice goes.
// The folders belong to the program folder, which several databases may use in turn (a test or
// training database, a second practice's, one made anew): a copy there that plainly holds
// another database's invoice of the same number does not tell that this one went out; when it is
// the only file of the number, otherDatabase names it.
struct SentTrace {
    bool read = false; // false: the record could not be read, so nobody can tell (error says why)
    bool sent = false;
    QString fileName;  // the file that tells it went out
    QString otherDatabase; // not sent: a copy of the number that holds another database's invoice
    QString error;
};
SentTrace findSending(const QString &databaseFile, const QString &programFolder, qint64 number);

// What a copy in a folder of sent files holds, for invoice `number` of databaseFile.
enum class SentCopy {
    Ours,          // it names this invoice: its number, and its date and time stamp or its patient
    Unreadable,    // the file, or the database's invoice, could not be read: it counts as ours
    OtherDatabase, // the same number, but another date and time stamp and another patient
};
// The invoice of the copy (XML 4.0 or 4.40: an invoice, a reminder, an annulment) against the
// invoice as this database archived it (r_vesk, r_patienten_1_vesk). Only a copy that differs in
// both its invoice date and time stamp and its patient (family name or birth date) is another
// database's: a changed amount, a corrected patient or a remake keeps it this invoice's copy.
SentCopy sentCopyOf(const QString &copyPath, const QString &databaseFile, qint64 number);

// Whose invoice a file holds (an XML 4.0 or 4.40 invoice, reminder or annulment, created or sent,
// or a response naming an invoice), against the invoice databaseFile keeps now under the number
// the file's content names: its time stamp (or date), and its patient and amount where the file
// carries them (a response names its invoice by number, date and time stamp alone). The one
// question every road asks before it takes anything of the database's invoice for a file: its
// payments and state for a reminder, its stored documents to show or print. The number alone
// names whatever invoice holds it now: after an undo the next invoice made gets it, and a program
// folder several databases use in turn holds another practice's files of the same number.
// Stricter than sentCopyOf, which asks only whether a copy may be this database's sending: here
// the file must be this very invoice, as it is now.
struct FileOwner
{
    enum Kind {
        ThisInvoice,  // the database's invoice of that number: its time stamp (or date), patient and amount
        NoDatabase,   // the practice database cannot be read: nobody can tell
        Unreadable,   // the file names no number, or neither a time stamp nor a patient to tell it by
        NoInvoice,    // the database keeps no invoice of that number (undone or deleted)
        OtherInvoice, // the number names another invoice now (another time stamp, or another patient)
        Changed,      // this invoice, but its amount is not the file's any more
    };
    Kind kind = Unreadable;
    qint64 number = 0; // the number the file's content names (0: none)
    QString stamp;     // the database invoice's time stamp (r_vesk.ref) the file was compared with
    QString text;      // for every kind but ThisInvoice a German sentence naming the file and why
};
FileOwner whoseInvoice(const QString &path, const QString &databaseFile);

// Whether the amount a file carries (FileInvoice::amount) is the stored invoice's, as the writers
// put it: the total, the total rounded to 5 Rappen, or the prepaid amount and what the slip's
// coding line asks. A reminder's fees are apart (amount_reminder) and not in it.
bool fileAmountAgrees(const QString &fileAmount, const QString &total, const QString &prepaid,
                      const QString &codingLine);

// The German note naming trace.otherDatabase for a notice about invoice `number`; empty when
// there is none.
QString otherDatabaseNote(const SentTrace &trace, qint64 number);

struct Sending {
    QString digest;     // of the bytes handed to the client
    QString fileName;   // the file's name as it was sent, without folder
    QString documentId; // MediData's id of the document
};

// One connection to the record in an existing database file (never created). Opening writes
// nothing; the table is made by the first add(). A database DatabaseGuard refuses to write to
// (warned about at start, a journal of another state beside it, empty or damaged) is only read:
// add() keeps the sending in memory and error() says why.
// Every value is bound; the connection waits up to 10 s for the other program's write lock.
class Store
{
public:
    // With readOnly the file is only read (a lookup of what was sent): add() fails. A database
    // without the table holds no sending.
    explicit Store(const QString &databaseFile, bool readOnly = false);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // False when the file cannot be opened; error() says why.
    bool isOpen() const { return m_db != nullptr; }
    QString error() const { return m_error; }

    // Whether bytes of that digest were sent before. *ok (when given) is false when the record
    // could not be read: the caller then cannot tell and must not send.
    bool contains(const QString &digest, bool *ok = nullptr);
    // The names of all files recorded as sent; with `containing`, those holding that text.
    QStringList fileNames(bool *ok = nullptr, const QString &containing = QString());
    // The files the journal of sendings holds as handed to a MediData client without a report
    // yet (their names and invoice numbers); none when there is no journal.
    QList<QPair<QString, int>> handedFiles(bool *ok = nullptr);
    // Records one sending; false when it could not be written. A sending that cannot be written
    // (a full disk, a lock) is kept in memory for this database file: contains() and fileNames()
    // name it for the rest of the program's run, and the next connection that can write stores it.
    bool add(const Sending &sending);

private:
    bool insert(const Sending &sending);
    void storeUnrecorded();

    QString m_file;
    sqlite3 *m_db = nullptr;
    QString m_error;
    bool m_noTable = false; // a database without the table: made by the first add()
    bool m_readOnly = false; // asked for, or refused by DatabaseGuard
    QString m_refusal;       // the guard's reason
};

// Places the bytes a client accepted from source at target (in the folder of sent files): a copy
// written and read back, or, when there is no room for one (a full disk), source itself renamed
// there, which needs no room, provided it still holds exactly those bytes. False when neither
// worked: the caller must then warn that the file was sent and must not be sent again.
// *renamed (if given) tells that source was moved.
// A kept copy is never written over: where target holds exactly these bytes the acceptance is kept
// already; where it holds others (an earlier acceptance of the same name: every acceptance
// without an id is named "<base>_-e3b0c44298fc1c14.xml") the copy takes the first free name of
// "<base>-2.xml", "<base>-3.xml" ..., made exclusively (a rename that fails on a name taken
// meanwhile). *placedAt (if given) is the path the copy has.
[[nodiscard]] bool placeSentFile(const QString &source, const QByteArray &bytes, const QString &target,
                                 bool *renamed = nullptr, QString *placedAt = nullptr);

} // namespace SentRecord
