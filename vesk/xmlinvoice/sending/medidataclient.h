// One run of the MediData client (send or list of sent invoices): the process, its output read as
// records and logged, and its end. Each run owns its own process, so two runs going on at the
// same time never take each other's output or end for each other.
#pragma once

#include "externalprogram.h"
#include "mediportoutput.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QProcess;

namespace MediData {

// The two server addresses and the request schema location given to the client.
QString firstServer();
QString secondServer();
QString requestSchemaLocation();
// Sender EAN of the test practice; files from it are never held back as test files.
QString testSender();
QString supportAddress();

// The time a client asked to end gets before it is killed.
constexpr int kClientKillDelayMs = 5000;
// Asks a running client to end and kills it when it still runs kClientKillDelayMs later;
// nothing is killed once `context` is gone.
void terminateThenKill(QProcess *process, QObject *context);

// "--------------" + date "yyyy-MMM-dd-hh:mm:ss.zzz" + "--------------\n" + text.
QString logBlock(const QString &text);
// A text ending in neither ".", "!" nor "?" gets a ".".
QString sentenceEnd(const QString &text);

// The shared tokens of both client variants in one record. Messages go to `messages`; the
// return value is true when the rest of the output is not to be handled (no connection).
// `terminate` is set when the client is to be ended.
bool handleSharedTokens(QString &record, QStringList &messages, bool &terminate);

// The value of `token` in `record` up to the next "END" after it; the token, the value and the
// "END" (plus `extra` characters after its start, at least 3) are cut out of the record. A null
// string when the token is missing.
QString takeValue(QString &record, const QString &token, int cutAfterEnd = 3);

class ClientRun : public QObject
{
    Q_OBJECT
public:
    enum LogEncoding { Latin1Log, Utf8Log };

    ClientRun(const QString &logFile, LogEncoding encoding, QObject *parent = nullptr);
    ~ClientRun() override;

    // Sets up and starts the client; false when it could not be started.
    bool start(Platform::ExternalProgram::Variant variant, const QString &systemPath,
               const QStringList &arguments, const QString &workingFolder);
    bool isRunning() const;
    QProcess *process() const { return m_process; }

public slots:
    // Asks the client to end and kills it 5000 ms later when it is still running.
    void terminateClient();
    // Ends the client at once (the cancel button).
    void kill();
    // Ends the client at once and waits for its end: its last output is read and handed on as
    // records, and ended() is emitted, before this returns.
    void killAndFinish();

signals:
    // Whole records of the output, in order.
    void records(const QStringList &records);
    // The client has ended (also after a crash or a kill); emitted once.
    void ended();

private:
    void readOutput();
    void processEnded();

    QString m_logFile;
    LogEncoding m_encoding;
    QPointer<QProcess> m_process;
    Platform::MediPortOutput m_output;
    bool m_ended = false;
};

} // namespace MediData
