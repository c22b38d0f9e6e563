// Sending XML 4.0 invoice files through the MediData client: the command line built from the
// files' marker words, the reading of the client's answers and the move of every confirmed file
// into the transmitted folder.
#pragma once

#include "medidataclient.h"
#include "unreportedfilesdialog.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace SentRecord {
class Journal;
class SendingLock;
}

namespace MediData {

// The practice database file, which holds the record and the journal of sendings; "" when the
// practice has none (no SQLite file).
QString practiceDatabaseFile();

// Invoice number of a file: the last 8 characters of its base name as a number, 0 when none.
int invoiceNumberOf(const QString &path);

// The eight client items of one file from its text: trust-centre EAN, print, post, trust centre,
// production, the path (trimmed), the base name and "".
QStringList perFileItems(const QString &fileText, const QString &path);

// What a send is made of, before the client starts.
struct SendPlan {
    QStringList files;    // the valid files (trimmed paths), in the order given
    // The bytes of each file as read here, which are what the client is handed: a confirmation
    // is matched against them, not against what the file holds by then.
    QHash<QString, QByteArray> sentBytes;
    // The client reads the files itself: it is handed a copy of exactly those bytes (same file
    // name) in a folder of its own under <p>medidata/temp/, so that a file replaced meanwhile
    // cannot reach it. handedPath: copy by file; originalOf: file by copy (the client reports
    // the copy's path). The folder is removed when the send ends.
    QHash<QString, QString> handedPath;
    QHash<QString, QString> originalOf;
    QString handedFolder;
    QString handedError; // a copy could not be written: nothing may be sent (files is empty)
    // Valid files already sent: the record of sendings holds their bytes' digest, or a copy with
    // the same bytes lies in the transmitted or the archive folder under the file's base name,
    // "_" and a MediData id. They are not sent again.
    QStringList alreadySent;
    // Those of them whose copy lies in the transmitted or the archive folder: left behind by a
    // sending whose removal failed, they may be removed.
    QStringList alreadySentWithCopy;
    // Valid originals not sent whose name was sent before (record of sendings, transmitted or
    // archive folder) with other bytes: a new version, which is not sent as a second original.
    // They stay where they are, to be made again as a copy or a correction.
    QStringList resentOriginals;
    // Items that are not sent, each named to the user: files that are no longer there, files not
    // ending in ".xml" (the list of created files does not offer them either), files of the same
    // bytes as an earlier file of this send (a copy made in the folder: the first goes), and files
    // of one invoice with other bytes (two versions, an original and its copy: none goes).
    QStringList missing;
    QStringList notXml;
    QStringList doubled;
    QStringList sameInvoice;
    // Files the journal of sendings holds back (cancelled, undone, changed or paid since written,
    // no invoice to be read, handed over earlier without a report), each with the sentence that
    // says why. They stay in the created folder.
    QList<QPair<QString, QString>> held;
    // Files handed over by an earlier sending without a report that the user held back
    // ("Zurückhalten"): "name (übergeben am …)".
    QStringList unreported;
    // What became of the files the user marked as arrived ("Angekommen"), one sentence each, and
    // their paths: those files are settled and left out of what the send reads and checks.
    QStringList arrived;
    QStringList arrivedPaths;
    // The lock of the sending, held from the planning to the end of the run; a plan that could
    // not take it holds no files and lockError names the other sending.
    std::shared_ptr<SentRecord::SendingLock> lock;
    QString lockError;
    // The practice database holding the record of sendings ("" for none), and why it could not
    // be read; with an error nothing may be sent (files is empty).
    QString recordFile;
    QString recordError;
    int testFiles = 0;    // how many of them are test files
    QString senderEan;
    QStringList arguments; // the client's arguments, without the program
};

// Removes the folder of the copies handed to the client (after its end, or when it never started).
void removeHandedCopies(const SendPlan &plan);

// Asked with the files an earlier sending handed over without a report: one choice per file
// (Platform::askUnreportedFiles shows the dialog). Without a question every file stays held.
using Platform::UnreportedQuestion;

// The one way to a send: takes the lock of the sending on the program folder (nothing else happens
// when another sending holds it), opens the journal of sendings in the practice database
// (recordFile; without it nothing may go), asks about the files of an earlier sending that never
// got a report (each file as the user chose: recorded as sent and moved, released, or held; see
// settleUnreported), checks the items (a valid file ends with ".xml" and exists), refuses files sent
// before, a second file of one invoice and every file the journal holds, takes the sender EAN from
// the setting or else from the first file naming one, counts the test files, makes the copies
// handed to the client and builds its command line. programFolder ends with "/"; recordFile ""
// is the practice database of the program (practiceDatabaseFile()).
SendPlan planSend(const QString &programFolder, const QStringList &items, const QString &settingSender,
                  const QString &timeOut, const QString &recordFile = QString(),
                  const UnreportedQuestion &askUnreported = {});

// The files an earlier sending handed over without a report, settled as the user chooses for
// each: "Angekommen" through SentRecord::takeArrival (recorded as sent, settled accepted, moved
// to the transmitted folder), "Erneut senden" released, "Zurückhalten" named in
// plan.unreported and held. False (plan.recordError says why) when the journal could not take a
// choice. The one place that releases a file of the journal or marks it arrived on this road.
bool settleUnreported(const QString &programFolder, SentRecord::Journal &journal, const UnreportedQuestion &ask,
                      SendPlan &plan);

// The MediData id as part of a file name: a safe id (SentRecord::isSafeDocumentId) itself; any
// other (empty, "../x 7", letters outside ASCII) its characters outside [A-Za-z0-9._-] replaced by
// "_", a leading "." by "_", cut to 40, then "-" and the first 16 hexadecimal digits of its
// SHA-256: two ids never share a name, and the name stays in its folder. The transfer program
// names its copies the same way.
QString documentIdForName(const QString &id);

// The text of the client's output for one send, record by record.
class SendOutputParser
{
public:
    struct Outcome {
        QStringList messages;
        bool terminate = false;
        bool noConnection = false; // the client reported no connection
        // The client had reached the server (SentRecord::reportShowsConnection), in these records
        // or earlier ones: a no-connection then leaves the files without a report handed over.
        bool connected = false;
    };
    // Called for each file the client confirms, with the id and path as reported; appends its
    // messages.
    using DeliveryHandler = std::function<void(const QString &id, const QString &path, QStringList &messages)>;

    // Called for each file the client reports as not accepted (not sent, an error, sent in the
    // past), with the path as reported.
    using RefusalHandler = std::function<void(const QString &path)>;

    // Called for each file MediData has without a new acceptance: printed and posted by MediData
    // (" INVOICE_PRINT ", with or without "PARTNER_NOT_FOUND") or received before (" INVOICE_WAS_SEND_IN_THE_PAST ");
    // it counts as sent. Appends its messages.
    using SentOtherwiseHandler = std::function<void(const QString &path, QStringList &messages)>;

    explicit SendOutputParser(int fileCount = 0);
    void setDeliveryHandler(DeliveryHandler handler) { m_onDelivered = std::move(handler); }
    void setRefusalHandler(RefusalHandler handler) { m_onRefused = std::move(handler); }
    void setSentOtherwiseHandler(SentOtherwiseHandler handler) { m_onSentOtherwise = std::move(handler); }
    // The paths the client was handed: a report's path is the one of them it begins with, so a
    // path holding "END" (a prefix "ENDO", a folder "VENDOR") is read whole.
    void setHandedPaths(const QStringList &paths) { m_handed = paths; }

    Outcome handle(const QStringList &records);

    int totalSteps() const { return m_totalSteps; }
    int progress() const { return m_progress; }
    int lcdDigits() const { return m_lcdDigits; }
    QString lcdText() const { return m_lcdText; }

private:
    void setCount(int n);
    // Takes every report of a file out of the record, before and after a no-connection alike:
    // refusals to the refusal handler; prints by MediData (" INVOICE_PRINT ", with or without
    // "PARTNER_NOT_FOUND") and receipts before to the sent-otherwise handler; confirmations to
    // the delivery handler (takeDeliveries).
    void takeFileReports(QString &record, QStringList &messages);
    // Takes every confirmation out of the record and hands it to the delivery handler.
    void takeDeliveries(QString &record, QStringList &messages);
    // The path a report names from `start` on: the handed path the text begins with, else the
    // text up to the next "END". *end is where the path ends in the record.
    QString reportedPath(const QString &record, int start, int *end) const;

    DeliveryHandler m_onDelivered;
    RefusalHandler m_onRefused;
    SentOtherwiseHandler m_onSentOtherwise;
    QStringList m_handed;
    bool m_noConnection = false; // reported: the counters are no longer read
    bool m_connected = false;
    int m_totalSteps = 0;
    int m_progress = 0;
    int m_lcdDigits = 3;
    QString m_lcdText;
};

// Moving a confirmed file (into transmittedFolder when given, else the practice program's).
// The client's report decides nothing on its own: the path must be one
// of the files this run sent; the id is kept as given in the record and named safely in the
// target (documentIdForName); the bytes handed to the client (sentBytes, else the file's) are
// copied to <p>medidata/XMLinvoices/transmitted/<base>_<documentIdForName(id)>.xml, recorded by their digest in the record of sendings (recordFile, "" for none)
// and the source is removed only after the copy reads back identical and still holds those bytes.
// SentNotRemoved: the copy is there but the source could not be removed; the copy records it as
// sent (planSend skips it). ReplacedDuringSend: the file no longer holds the bytes sent; the copy
// and the record hold what was sent, the new file stays to be sent. SentNotRecorded: the record
// could not be written; the file stays beside its copy. Without room for a copy (a full disk) the
// file itself is renamed into the folder (Moved, or MovedNotRecorded without the record); the
// record also keeps a sending it cannot write in memory for the rest of the run. CopyFailed: none
// of this worked; the file is sent all the same and leaves the pending ones.
// RemovedDuringSend: confirmed, but the file was removed from the created folder while it was
// being sent (the lock of the sending keeps every other sending out, so by hand or by another
// program): what was handed over is in the transmitted folder and on record.
enum class Delivery {
    Moved,
    SentNotRemoved,
    ReplacedDuringSend,
    SentNotRecorded,
    MovedNotRecorded, // no room for a copy nor the record: the file itself moved to the sent ones
    RemovedDuringSend,
    UnknownPath,
    CopyFailed
};
// Removes a file that has been sent; a seam for the test of a removal that fails.
extern bool (*removeSentFile)(const QString &path);
Delivery deliverFile(const QString &programFolder, const QString &reportedPath, const QString &id,
                     QSet<QString> &pendingPaths, const QHash<QString, QByteArray> &sentBytes = {},
                     const QString &recordFile = QString(), const QString &transmittedFolder = QString());

// One send: the client started with a plan, its answers turned into messages, counters and moved
// files. The caller shows the messages and counters.
class SendRun : public QObject
{
    Q_OBJECT
public:
    SendRun(const QString &programFolder, const SendPlan &plan, QObject *parent = nullptr);
    ~SendRun() override;

    // Records the files as handed over in the journal of sendings and starts the client; false
    // when the plan holds no lock, the journal could not record them (startError() says why; no
    // file has gone) or the client could not be started.
    bool start();
    QString startError() const { return m_startError; }
    bool isRunning() const { return m_client.isRunning(); }
    const SendOutputParser &parser() const { return m_parser; }
    ClientRun &client() { return m_client; }

public slots:
    void cancel()
    {
        m_cancelled = true;
        m_client.kill();
    }

signals:
    void message(const QString &text);
    void countersChanged();
    // A confirmed file has been moved to the transmitted folder.
    void fileSent(const QString &target);
    void finished();

private:
    void handleRecords(const QStringList &records);
    // A file MediData has: accepted with an id, printed by MediData or received before (id empty,
    // `how` the sentence the parser gave): recorded, moved and settled in the journal.
    enum class Took { Accepted, Otherwise };
    void take(const QString &reported, const QString &id, Took how, QStringList &messages);
    // The outcome of a file of the plan in the journal of sendings.
    void settle(const QString &path, bool accepted, const QString &documentId = QString());
    // The end of the client: when it ended without closing the connection (crashed, killed),
    // the messages that the sending failed or was cancelled and which files are still to be
    // sent; then finished().
    void clientEnded();

    QString m_folder;
    SendPlan m_plan;
    int m_confirmed = 0;   // files confirmed by the client and recorded as sent
    bool m_closed = false; // the client closed the connection or reported that it had none
    bool m_cancelled = false;
    bool m_noConnection = false; // the client reported no connection
    bool m_connected = false;    // it had reached the server before: nothing is released then
    bool m_acceptedAny = false;  // MediData has at least one file of this sending
    QSet<QString> m_pending;
    QString m_startError;
    std::unique_ptr<SentRecord::Journal> m_journal; // open from the start of the client
    SendOutputParser m_parser;
    ClientRun m_client;
};

} // namespace MediData
