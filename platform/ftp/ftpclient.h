// FTP client over Platform::TcpSocket with the command-queue shape the update windows are
// written against.
#pragma once

#include "ftpentry.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QIODevice;
class QTimer;

namespace Platform {

class TcpSocket;

// Bytes of a connection taken line by line: a line is read at an offset and the bytes before it
// are dropped only once they are the larger part, so a reply or listing of many lines costs in
// proportion to its size.
class FtpLineBuffer
{
public:
    void append(const QByteArray &bytes);
    // The next line without its line feed, or false when no whole line is there yet.
    bool takeLine(QByteArray *line);
    // The rest, the bytes of an unfinished line; the buffer is empty afterwards.
    QByteArray takeRest();
    int pendingSize() const { return m_bytes.size() - m_from; }
    void clear();

private:
    QByteArray m_bytes;
    int m_from = 0;
};

// Talks to one FTP server at a time, on the thread it lives in, driven by the event loop.
//
// Every public command is queued and returns an id; the commands run one after the other, each
// announced by commandStarted(id) and ended by commandFinished(id, error). When the queue runs
// empty, done(error) follows. An error ends the failing command and drops the commands queued
// behind it (no signals for those).
//
// Transfers are always binary and passive (EPSV, then PASV when the server lacks it). Listings use
// MLSD and fall back to LIST. Every server reply, the set-up of each data connection and every
// stretch of a transfer without progress is bounded by [Ftp] TimeoutMs (VESK_FTP_TIMEOUT_MS,
// default 30000 ms); on expiry the running command fails with Timeout and the connection is
// closed, so a silent server never holds a caller for ever.
//
// Order of signals on a failure: while connectToHost() runs, the connection is gone first
// (stateChanged(Unconnected)), then commandFinished(id, true) and done(true). A failure after the
// greeting that ends the connection (refused login, timeout, the server hanging up) reports
// commandFinished(id, true) and done(true) first and then closes: stateChanged(Unconnected).
// Refusals that leave the connection usable (no such file or folder) keep it open.
//
// currentCommand(), currentId() and currentDevice() still name a command during its
// commandFinished(). An Unconnected client accepts a new connectToHost(). The password is never written to any
// debug line; the protocol trace (logging category "vesk.ftp", off by default) masks it.
// Delete the client with deleteLater() when inside one of its signals.
class FtpClient : public QObject
{
    Q_OBJECT

public:
    enum State { Unconnected, HostLookup, Connecting, Connected, LoggedIn, Closing };
    Q_ENUM(State)
    enum Error { NoError, UnknownError, HostNotFound, ConnectionRefused, NotConnected, Timeout };
    Q_ENUM(Error)
    enum Command { None, ConnectToHost, Login, Close, List, Cd, Get, Put, ModificationTime };
    Q_ENUM(Command)

    explicit FtpClient(QObject *parent = nullptr);
    ~FtpClient() override;

    int connectToHost(const QString &host, quint16 port = 21);
    // Without a user the login is anonymous.
    int login(const QString &user = QString(), const QString &password = QString());
    // Lists a folder (the current one when empty): one listInfo() per entry.
    int list(const QString &dir = QString());
    int cd(const QString &dir);
    // Downloads a file into dev (open for writing), or, without a device, into the client's
    // buffer: readyRead(), bytesAvailable(), readAll().
    int get(const QString &file, QIODevice *dev = nullptr);
    // Uploads what dev (open for reading) holds from its current position to its end.
    int put(QIODevice *dev, const QString &file);
    int put(const QByteArray &data, const QString &file);
    // The server's modification time of a file (MDTM): modificationTimeReceived(file, time UTC).
    int modificationTime(const QString &file);
    int close();

    // Drops the queued commands and ends the running one at once: commandFinished(id, true) and
    // done(true) are emitted from within abort(). A running transfer is broken off with ABOR and
    // the connection stays usable; its late replies are swallowed before the next command.
    void abort();
    void clearPendingCommands();

    State state() const;
    Error error() const;
    QString errorString() const; // German, with the server's reply where there was one
    Command currentCommand() const;
    int currentId() const;
    QIODevice *currentDevice() const;
    bool hasPendingCommands() const;

    qint64 bytesAvailable() const;
    qint64 read(char *data, qint64 maxlen);
    QByteArray readAll();

signals:
    void stateChanged(int state);
    void commandStarted(int id);
    void commandFinished(int id, bool error);
    void done(bool error);
    void listInfo(const Platform::FtpEntry &entry);
    void readyRead();
    // total is 0 when the size is not known.
    void dataTransferProgress(qint64 done, qint64 total);
    void modificationTimeReceived(const QString &file, const QDateTime &time);

private:
    struct Cmd;
    enum Step {
        StepIdle, StepGreeting, StepUser, StepPass, StepType, StepSize, StepPassive,
        StepDataConnect, StepTransfer, StepCwd, StepMdtm, StepQuit
    };

    int enqueue(Cmd *cmd);
    void scheduleNext();
    void startNext();
    void startCommand();
    void finishCommand(bool failed);
    void fail(Error error, const QString &text);
    void failAndDrop(Error error, const QString &text);
    void failConnect(Error error, const QString &text);
    void teardown();
    // A reply without end (a line past its limit, a multi-line reply of endless lines).
    void refuseEndlessReply();
    void setState(State state);

    void sendCommand(const QByteArray &line);
    void kick();
    void onControlReadyRead();
    // The peer has gone: reads the replies that came with the close; false when there is no
    // control connection (any more) afterwards.
    bool readLastReplies();
    void onControlError();
    void onControlDisconnected();
    void onSocketStateChanged(int socketState);
    void onTimeout();
    void handleReply(int code, const QString &text);
    void handleStepReply(int code, const QString &text);

    void startPassive();
    void openDataConnection(quint16 port);
    void sendTransferCommand();
    void onDataConnected();
    void onDataReadyRead();
    void onDataBytesWritten();
    void onDataClosed();
    void onDataError();
    void writeUploadChunk();
    void checkTransferComplete();
    void closeData();
    bool consumeData(const QByteArray &bytes);
    bool flushListLines(bool atEnd);
    bool checkName(const QString &name, bool secret);
    QString replyDetail(int code, const QString &text) const;

    QList<Cmd *> m_pending;
    Cmd *m_current = nullptr;
    Cmd *m_finishing = nullptr; // still visible to currentCommand() during commandFinished()
    int m_nextId = 1;
    bool m_nextScheduled = false;
    bool m_errorSinceDone = false;
    int m_generation = 0;

    State m_state = Unconnected;
    Error m_error = NoError;
    QString m_errorString;

    TcpSocket *m_control = nullptr;
    FtpLineBuffer m_controlBuffer;
    int m_multiLineCode = 0;
    int m_multiLineCount = 0; // lines of the multi-line reply so far
    int m_outstanding = 0; // final replies the server still owes
    int m_drain = 0;       // of those, how many belong to an aborted command
    Step m_step = StepIdle;
    QTimer *m_watchdog = nullptr;
    int m_timeoutMs = 30000;
    QString m_host;
    bool m_peerGone = false; // the server closed: no polite QUIT on teardown

    bool m_noEpsv = false;
    bool m_noMlsd = false;
    bool m_useMlsd = false;
    TcpSocket *m_data = nullptr;
    bool m_dataClosed = false;
    bool m_finalOk = false;
    bool m_transferAccepted = false;
    bool m_uploadDone = false;
    qint64 m_transferred = 0;
    qint64 m_total = 0;
    FtpLineBuffer m_listBuffer;
    qint64 m_listBytes = 0; // of the listing so far
    QByteArray m_readBuffer;
};

} // namespace Platform
