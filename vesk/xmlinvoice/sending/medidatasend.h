// Sending XML 4.0 invoice files through the MediData client: the command line built from the
// files' marker words, the reading of the client's answers and the move of every confirmed file
// into the transmitted folder.
#pragma once

#include "medidataclient.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace MediData {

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

// Checks the items (a valid file ends with ".xml" and exists), takes the sender EAN from the
// setting or else from the first file naming one, counts the test files and builds the client's
// command line. programFolder ends with "/".
SendPlan planSend(const QString &programFolder, const QStringList &items, const QString &settingSender,
                  const QString &timeOut, const QString &recordFile = QString());

// The text of the client's output for one send, record by record.
class SendOutputParser
{
public:
    struct Outcome {
        QStringList messages;
        bool terminate = false;
    };
    // Called for each file the client confirms, with the id and path as reported; appends its
    // messages.
    using DeliveryHandler = std::function<void(const QString &id, const QString &path, QStringList &messages)>;

    explicit SendOutputParser(int fileCount = 0);
    void setDeliveryHandler(DeliveryHandler handler) { m_onDelivered = std::move(handler); }

    Outcome handle(const QStringList &records);

    int totalSteps() const { return m_totalSteps; }
    int progress() const { return m_progress; }
    int lcdDigits() const { return m_lcdDigits; }
    QString lcdText() const { return m_lcdText; }

private:
    void setCount(int n);
    // Takes every confirmation out of the record and hands it to the delivery handler.
    void takeDeliveries(QString &record, QStringList &messages);

    DeliveryHandler m_onDelivered;
    int m_totalSteps = 0;
    int m_progress = 0;
    int m_lcdDigits = 3;
    QString m_lcdText;
};

// Moving a confirmed file. The client's report decides nothing on its own: the path must be one
// of the files this run sent and the id must be letters and digits; the bytes handed to the
// client (sentBytes, else the file's) are copied to <p>medidata/XMLinvoices/transmitted/
// <base>_<id>.xml, recorded by their digest in the record of sendings (recordFile, "" for none)
// and the source is removed only after the copy reads back identical and still holds those bytes.
// SentNotRemoved: the copy is there but the source could not be removed; the copy records it as
// sent (planSend skips it). ReplacedDuringSend: the file no longer holds the bytes sent; the copy
// and the record hold what was sent, the new file stays to be sent. SentNotRecorded: the record
// could not be written; the file stays beside its copy. Without room for a copy (a full disk) the
// file itself is renamed into the folder (Moved, or MovedNotRecorded without the record); the
// record also keeps a sending it cannot write in memory for the rest of the run. CopyFailed: none
// of this worked; the file is sent all the same and leaves the pending ones.
// TakenByAnotherSend: confirmed, but the file had left the created folder meanwhile (another send,
// on this or another workstation, sent it at the same time).
enum class Delivery {
    Moved,
    SentNotRemoved,
    ReplacedDuringSend,
    SentNotRecorded,
    MovedNotRecorded, // no room for a copy nor the record: the file itself moved to the sent ones
    TakenByAnotherSend,
    UnknownPath,
    BadId,
    CopyFailed
};
// Removes a file that has been sent; a seam for the test of a removal that fails.
extern bool (*removeSentFile)(const QString &path);
Delivery deliverFile(const QString &programFolder, const QString &reportedPath, const QString &id,
                     QSet<QString> &pendingPaths, const QHash<QString, QByteArray> &sentBytes = {},
                     const QString &recordFile = QString());

// One send: the client started with a plan, its answers turned into messages, counters and moved
// files. The caller shows the messages and counters.
class SendRun : public QObject
{
    Q_OBJECT
public:
    SendRun(const QString &programFolder, const SendPlan &plan, QObject *parent = nullptr);
    ~SendRun() override;

    bool start();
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
    // The end of the client: when it ended without closing the connection (crashed, killed),
    // the messages that the sending failed or was cancelled and which files are still to be
    // sent; then finished().
    void clientEnded();

    QString m_folder;
    SendPlan m_plan;
    int m_confirmed = 0;   // files confirmed by the client and recorded as sent
    bool m_closed = false; // the client closed the connection or reported that it had none
    bool m_cancelled = false;
    QSet<QString> m_pending;
    SendOutputParser m_parser;
    ClientRun m_client;
};

} // namespace MediData
