/*
 * Runs FTP commands one after another from a queue, without blocking, driven by socket signals and
 * one watchdog timer. The public calls put a Cmd in m_pending and return its id; startNext() takes
 * it up from the event loop, startCommand() sends its first line, and each reply then moves m_step
 * on through handleReply() and handleStepReply(). Listings, downloads and uploads also open a
 * passive data connection, and end when both the final reply and the data side are done. Every
 * command ends in finishCommand(), directly or through fail(). A caller connects first, then logs
 * in; the file and folder commands are refused before that.
 */
#include "ftpclient.h"

#include "ftplistparser.h"
#include "platformconfig.h"
#include "tcpsocket.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>

namespace Platform {

// Taken lines are skipped by moving m_from, and the bytes before it are cut off here once they
// make up at least half of the buffer. With 100 bytes held, 50 taken ones are removed but 49 stay.
// This keeps many short lines from moving the whole buffer each time.
void FtpLineBuffer::append(const QByteArray &bytes)
{
    if (m_from > 0 && m_from >= m_bytes.size() / 2) {
        m_bytes.remove(0, m_from);
        m_from = 0;
    }
    m_bytes += bytes;
}

// The line comes without its '\n' but keeps a '\r' before it, which the callers chop. From
// "ab\r\ncd" the first call yields "ab\r" and sets m_from to 4; the second finds no '\n', returns
// false and leaves "cd" waiting for more bytes.
bool FtpLineBuffer::takeLine(QByteArray *line)
{
    const int nl = m_bytes.indexOf('\n', m_from);
    if (nl < 0)
        return false;
    *line = m_bytes.mid(m_from, nl - m_from);
    m_from = nl + 1;
    return true;
}

// Hands out an unfinished last line, for input that ends without a line break, and leaves the
// buffer empty.
QByteArray FtpLineBuffer::takeRest()
{
    const QByteArray rest = m_bytes.mid(m_from);
    clear();
    return rest;
}

void FtpLineBuffer::clear()
{
    m_bytes.clear();
    m_from = 0;
}

Q_LOGGING_CATEGORY(lcFtp, "vesk.ftp", QtWarningMsg)

namespace {

constexpr int kDefaultTimeoutMs = 30000;
constexpr qint64 kUploadChunk = 64 * 1024;
// A reply line or a line of a listing longer than this, a multi-line reply of more lines and a
// listing larger than kMaxListing come from no real server: they are refused instead of being
// collected until memory runs out.
constexpr int kMaxLine = 64 * 1024;
constexpr int kMaxReplyLines = 10000;
constexpr qint64 kMaxListing = 64 * 1024 * 1024;
// The upload is topped up while less than this waits in the socket. As a whole chunk is added at a
// time, the backlog can reach just under 256 + 64 KB, so a large file is not read into memory at
// once.
constexpr qint64 kUploadBacklog = 256 * 1024;

QString quoted(const QString &name)
{
    return QStringLiteral("«") + name + QStringLiteral("»");
}

} // namespace

// One queued command with its arguments. It belongs to m_pending, then to m_current, and during
// the commandFinished signal to m_finishing; finishCommand() deletes it after that.
struct FtpClient::Cmd {
    explicit Cmd(Command commandType, const QString &argument = QString())
        : type(commandType)
        , arg(argument)
    {
    }

    int id = 0;
    Command type = None;
    QString arg;      // host, user, folder or file name
    QString password; // login only; wiped once sent
    quint16 port = 0;
    // Belongs to the caller unless ownBuffer is set. QPointer turns null when the caller deletes
    // the device, so writeUploadChunk() checks it before each round. A Get started with null
    // collects its bytes in m_readBuffer instead.
    QPointer<QIODevice> device;
    QBuffer *ownBuffer = nullptr; // put(QByteArray)
    ~Cmd()
    {
        password.fill(QLatin1Char(' '));
        delete ownBuffer;
    }
};

FtpClient::FtpClient(QObject *parent)
    : QObject(parent)
    , m_watchdog(new QTimer(this))
{
    qRegisterMetaType<Platform::FtpEntry>();
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, this, &FtpClient::onTimeout);
}

// The sockets are disconnected from this object before they are aborted, so that no signal raised
// by abort() reaches a slot of an object that is being destroyed.
FtpClient::~FtpClient()
{
    qDeleteAll(m_pending);
    delete m_current;
    if (m_data) {
        m_data->disconnect(this);
        m_data->abort();
        delete m_data;
    }
    if (m_control) {
        m_control->disconnect(this);
        m_control->abort();
        delete m_control;
    }
}

// ---- queue --------------------------------------------------------------------------------------

int FtpClient::enqueue(Cmd *cmd)
{
    // Nothing is sent from within this call: the start goes through the event loop, so the caller
    // has the id before commandStarted can name it. While a command runs, finishCommand() takes
    // care of the next one.
    cmd->id = m_nextId++;
    m_pending.append(cmd);
    if (!m_current)
        scheduleNext();
    return cmd->id;
}

int FtpClient::connectToHost(const QString &host, quint16 port)
{
    auto *c = new Cmd(ConnectToHost, host);
    c->port = port;
    return enqueue(c);
}

int FtpClient::login(const QString &user, const QString &password)
{
    auto *c = new Cmd(Login, user.isEmpty() ? QStringLiteral("anonymous") : user);
    c->password = user.isEmpty() && password.isEmpty() ? QStringLiteral("anonymous@") : password;
    return enqueue(c);
}

int FtpClient::list(const QString &dir)
{
    return enqueue(new Cmd(List, dir));
}

int FtpClient::cd(const QString &dir)
{
    return enqueue(new Cmd(Cd, dir));
}

int FtpClient::get(const QString &file, QIODevice *dev)
{
    auto *c = new Cmd(Get, file);
    c->device = dev;
    return enqueue(c);
}

int FtpClient::put(QIODevice *dev, const QString &file)
{
    auto *c = new Cmd(Put, file);
    c->device = dev;
    return enqueue(c);
}

int FtpClient::put(const QByteArray &data, const QString &file)
{
    auto *c = new Cmd(Put, file);
    // The buffer gives the upload code a device like any other. It has no parent and is deleted
    // with the Cmd, which is why currentDevice() does not hand it out.
    c->ownBuffer = new QBuffer;
    c->ownBuffer->setData(data);
    c->ownBuffer->open(QIODevice::ReadOnly);
    c->device = c->ownBuffer;
    return enqueue(c);
}

int FtpClient::modificationTime(const QString &file)
{
    return enqueue(new Cmd(ModificationTime, file));
}

int FtpClient::close()
{
    return enqueue(new Cmd(Close));
}

void FtpClient::clearPendingCommands()
{
    qDeleteAll(m_pending);
    m_pending.clear();
}

void FtpClient::abort()
{
    // The waiting commands are deleted without a commandFinished signal of their own; only the
    // running one reports its end. A connect in progress loses its socket, a Close counts as done,
    // and the other commands fail while the control connection stays.
    clearPendingCommands();
    if (!m_current)
        return;
    const QString text = QStringLiteral("Der Vorgang wurde abgebrochen.");
    switch (m_current->type) {
    case ConnectToHost:
        failConnect(UnknownError, text);
        return;
    case Close:
        teardown();
        finishCommand(false);
        return;
    default:
        break;
    }
    // A transfer whose command has gone out: break it off. The server then owes the transfer's
    // final reply and the one to ABOR; fail() swallows both before the next command goes out.
    if (m_step == StepTransfer && !m_finalOk && m_control) {
        closeData();
        // With the RETR still unanswered, m_outstanding goes from 1 to 2 here, and fail() copies
        // that 2 into m_drain.
        sendCommand("ABOR");
    }
    fail(UnknownError, text);
}

void FtpClient::scheduleNext()
{
    // Several calls before the event loop runs lead to one start. The flag is reset before
    // startNext(), so that a command which ends at once can schedule its successor.
    if (m_nextScheduled)
        return;
    m_nextScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            m_nextScheduled = false;
            startNext();
        },
        Qt::QueuedConnection);
}

void FtpClient::startNext()
{
    // Also waits for m_drain: a command sent while replies to a failed one are still owed would
    // take those replies for its own. handleReply() schedules the start again when the last of
    // them is in.
    if (m_current || m_drain > 0 || m_pending.isEmpty())
        return;
    m_current = m_pending.takeFirst();
    // m_generation changes at each start and each end of a command. Code that emits a signal notes
    // it before and compares it after: a slot may call abort(), which deletes the command, and a
    // different number means that m_current and any copy of it must not be used any more.
    const int gen = ++m_generation;
    emit commandStarted(m_current->id);
    if (gen != m_generation || !m_current)
        return;
    startCommand();
}

bool FtpClient::checkName(const QString &name, bool secret)
{
    // A line break would end the command early and let the rest run as a command of its own.
    if (name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n'))
        || name.contains(QChar(0))) {
        // The password is not repeated in the message. fail() deletes the command, so the caller
        // must return at once on false without touching it.
        fail(UnknownError, secret ? QStringLiteral("Das Passwort enthält ungültige Zeichen.")
                                  : QStringLiteral("Ungültiger Name für den FTP-Server: ")
                                      + quoted(name.simplified()));
        return false;
    }
    return true;
}

void FtpClient::startCommand()
{
    Cmd *c = m_current;
    const bool needsLogin = c->type == List || c->type == Cd || c->type == Get || c->type == Put
        || c->type == ModificationTime;
    if (needsLogin && m_state != LoggedIn) {
        fail(NotConnected, m_state == Unconnected
                               ? QStringLiteral("Keine Verbindung zum FTP-Server.")
                               : QStringLiteral("Nicht am FTP-Server angemeldet."));
        return;
    }
    if (!checkName(c->arg, false) || !checkName(c->password, true))
        return;

    switch (c->type) {
    case None:
        finishCommand(false);
        return;
    case ConnectToHost: {
        if (m_state != Unconnected) {
            fail(UnknownError, QStringLiteral("Es besteht bereits eine Verbindung zum FTP-Server."));
            return;
        }
        // Read anew for each connection; zero or a negative value falls back to 30 seconds.
        m_timeoutMs = settingInt(QStringLiteral("Ftp"), QStringLiteral("TimeoutMs"),
                                 "VESK_FTP_TIMEOUT_MS", kDefaultTimeoutMs);
        if (m_timeoutMs <= 0)
            m_timeoutMs = kDefaultTimeoutMs;
        m_host = c->arg;
        // What the server does not support is learned once per connection and forgotten here,
        // since the next host may support it.
        m_noEpsv = false;
        m_noMlsd = false;
        m_controlBuffer.clear();
        m_multiLineCode = 0;
        m_outstanding = 1; // the greeting
        m_drain = 0;
        m_step = StepGreeting;
        m_control = new TcpSocket(this);
        connect(m_control, &TcpSocket::readyRead, this, &FtpClient::onControlReadyRead);
        connect(m_control, &TcpSocket::errorOccurred, this, &FtpClient::onControlError);
        connect(m_control, &TcpSocket::disconnected, this, &FtpClient::onControlDisconnected);
        connect(m_control, &TcpSocket::stateChanged, this, &FtpClient::onSocketStateChanged);
        // Nothing has been sent yet that would start the watchdog, so the name lookup and the
        // connecting get their time limit here.
        kick();
        qCDebug(lcFtp) << "connecting to" << m_host << c->port;
        m_control->connectToHost(m_host, c->port);
        return;
    }
    case Login:
        if (m_state != Connected && m_state != LoggedIn) {
            fail(NotConnected, QStringLiteral("Keine Verbindung zum FTP-Server."));
            return;
        }
        m_step = StepUser;
        sendCommand("USER " + c->arg.toUtf8());
        return;
    case List:
        m_useMlsd = !m_noMlsd;
        startPassive();
        return;
    case Get:
        // A null device is allowed and selects the buffered mode read through read() and
        // readAll(). An unusable one is refused before anything goes to the server, so no reply is
        // left to wait for.
        if (c->device && !(c->device->isOpen() && c->device->isWritable())) {
            fail(UnknownError, QStringLiteral("Die Zieldatei für ") + quoted(c->arg)
                                   + QStringLiteral(" ist nicht zum Schreiben geöffnet."));
            return;
        }
        m_total = 0;
        m_step = StepSize;
        sendCommand("SIZE " + c->arg.toUtf8());
        return;
    case Put:
        if (!c->device || !(c->device->isOpen() && c->device->isReadable())) {
            fail(UnknownError, QStringLiteral("Die Quelle für ") + quoted(c->arg)
                                   + QStringLiteral(" ist nicht zum Lesen geöffnet."));
            return;
        }
        // What is left from the current position, not the whole size: a 1000 byte file at position
        // 200 gives 800. A sequential device cannot tell its length, and 0 stands for unknown.
        m_total = c->device->isSequential() ? 0 : c->device->size() - c->device->pos();
        startPassive();
        return;
    case Cd:
        m_step = StepCwd;
        sendCommand("CWD " + c->arg.toUtf8());
        return;
    case ModificationTime:
        m_step = StepMdtm;
        sendCommand("MDTM " + c->arg.toUtf8());
        return;
    case Close:
        if (m_state == Unconnected) {
            finishCommand(false);
            return;
        }
        // Set before QUIT goes out: in this state finishCommand() and handleReply() leave the
        // watchdog running, so a server that does not answer is dropped by onTimeout().
        setState(Closing);
        closeData();
        m_step = StepQuit;
        sendCommand("QUIT");
        return;
    }
}

void FtpClient::finishCommand(bool failed)
{
    Cmd *c = m_current;
    if (!c)
        return;
    // Cleared before the signal, so that a slot which queues a new command finds the client idle
    // and gets it scheduled.
    m_current = nullptr;
    m_step = StepIdle;
    ++m_generation;
    if (failed) {
        // A failure cancels everything queued behind it, because those commands were usually meant
        // to build on it. Commands queued from the commandFinished slot come after this and are
        // kept.
        m_errorSinceDone = true;
        clearPendingCommands();
    }
    // The timer goes on while replies are still owed or the connection is closing, since nothing
    // else would end a wait for a silent server.
    if (m_drain == 0 && m_state != Closing)
        m_watchdog->stop();

    // Keeps currentCommand(), currentId() and currentDevice() answering for this command while the
    // slots of commandFinished run.
    m_finishing = c;
    emit commandFinished(c->id, failed);
    m_finishing = nullptr;
    delete c;

    // A slot that ran its own event loop may already have started the next command; done() then
    // waits for that one.
    if (m_current)
        return;
    if (m_pending.isEmpty()) {
        // done() tells whether any command failed since the last done(). The flag is reset before
        // the signal so that commands queued from the slot start with a clean record.
        const bool err = m_errorSinceDone;
        m_errorSinceDone = false;
        emit done(err);
    } else {
        scheduleNext();
    }
}

void FtpClient::fail(Error error, const QString &text)
{
    m_error = error;
    m_errorString = text;
    qCDebug(lcFtp) << "command failed:" << text;
    closeData();
    // Replies still owed to the failed command must not be taken for the next command's.
    if (m_control && m_outstanding > 0) {
        // A RETR refused with 550 has had its final reply, so m_outstanding is already 0 and
        // nothing is drained. If a download fails because its device cannot be written, the RETR
        // still owes one reply and m_drain becomes 1. This has to be set before finishCommand(),
        // which stops the watchdog when nothing is owed.
        m_drain = m_outstanding;
        kick();
    }
    finishCommand(true);
}

void FtpClient::failAndDrop(Error error, const QString &text)
{
    // The command is reported first and the connection dropped after it. A command queued by a
    // slot in between starts from the event loop, after teardown() has run.
    fail(error, text);
    teardown();
}

void FtpClient::failConnect(Error error, const QString &text)
{
    // The other order than failAndDrop(): the state is Unconnected before commandFinished goes
    // out, and m_outstanding is 0, so fail() finds no replies to wait for.
    teardown();
    fail(error, text);
}

void FtpClient::teardown()
{
    closeData();
    if (m_control) {
        TcpSocket *socket = m_control;
        // Cleared before the socket is touched: the read loop in onControlReadyRead() compares
        // m_control with its own socket and stops when they differ.
        m_control = nullptr;
        socket->disconnect(this);
        // A polite QUIT makes sense only while the other side still listens. m_peerGone is set
        // once an error or a disconnect was reported, and the socket is then simply aborted.
        if (!m_peerGone && socket->state() == TcpSocket::ConnectedState) {
            socket->write("QUIT\r\n");
            socket->flush();
            socket->disconnectFromHost();
        } else {
            socket->abort();
        }
        // Not deleted directly, because this often runs inside a slot called by that very socket.
        socket->deleteLater();
    }
    m_peerGone = false;
    m_controlBuffer.clear();
    m_multiLineCode = 0;
    m_outstanding = 0;
    m_drain = 0;
    if (!m_current)
        m_watchdog->stop();
    setState(Unconnected);
    // Commands may have been queued while replies were being drained. Those replies will not come
    // any more, so handleReply() cannot start the queue and it has to be done here.
    if (!m_current && !m_pending.isEmpty())
        scheduleNext();
}

void FtpClient::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(int(state));
}

// ---- control connection -------------------------------------------------------------------------

void FtpClient::sendCommand(const QByteArray &line)
{
    if (!m_control)
        return;
    if (lcFtp().isDebugEnabled())
        qCDebug(lcFtp).noquote() << ">" << (line.startsWith("PASS ") ? QStringLiteral("PASS ****")
                                                                      : QString::fromUtf8(line));
    m_control->write(line + "\r\n");
    // Each command sent owes one final reply. handleReply() counts it down again, and fail() uses
    // what is left to know how many replies to swallow.
    ++m_outstanding;
    kick();
}

void FtpClient::kick()
{
    // Every sign of life restarts the single-shot timer, so it limits silence and not the length
    // of a transfer: a download of an hour is fine as long as bytes keep coming.
    m_watchdog->start(m_timeoutMs);
}

void FtpClient::onSocketStateChanged(int socketState)
{
    switch (TcpSocket::SocketState(socketState)) {
    case TcpSocket::HostLookupState:
        setState(HostLookup);
        break;
    case TcpSocket::ConnectingState:
        setState(Connecting);
        break;
    // An open TCP connection does not yet make the client Connected; that state waits for the 2xx
    // greeting in handleStepReply().
    case TcpSocket::ConnectedState:
        kick(); // now the greeting has its own time
        break;
    default:
        break;
    }
}

void FtpClient::onControlReadyRead()
{
    TcpSocket *socket = m_control;
    if (!socket)
        return;
    m_controlBuffer.append(socket->readAll());
    QByteArray raw;
    // A reply can end in teardown(), which clears m_control. The remaining lines then belong to a
    // dead connection and are left alone.
    while (m_control == socket && m_controlBuffer.takeLine(&raw)) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        const bool hasCode = line.size() >= 3 && line.at(0).isDigit() && line.at(1).isDigit()
            && line.at(2).isDigit();
        const int code = hasCode ? line.leftRef(3).toInt() : 0;
        // A bare "220" without text counts as a complete reply, as if a blank followed the code.
        const QChar sep = line.size() > 3 ? line.at(3) : QLatin1Char(' ');
        // Given "211-Features", " MDTM" and "211 End", the first line sets m_multiLineCode to 211,
        // the second is only counted, and the third passes on 211 with "End". A line such as "220
        // x" in between has another code and does not end the reply.
        if (m_multiLineCode) {
            // A multi-line reply ends with its own code followed by a blank.
            if (code == m_multiLineCode && sep == QLatin1Char(' ')) {
                m_multiLineCode = 0;
                handleReply(code, line.mid(4));
            } else if (++m_multiLineCount > kMaxReplyLines) {
                refuseEndlessReply();
                return;
            }
            continue;
        }
        if (!hasCode)
            continue;
        if (sep == QLatin1Char('-')) {
            m_multiLineCode = code;
            m_multiLineCount = 0;
            continue;
        }
        handleReply(code, line.mid(4));
    }
    // All complete lines are taken by now, so what is still pending is one line without its end.
    if (m_control == socket && m_controlBuffer.pendingSize() > kMaxLine)
        refuseEndlessReply();
}

void FtpClient::refuseEndlessReply()
{
    m_controlBuffer.clear();
    m_multiLineCode = 0;
    const QString text = QStringLiteral("Der Server sendet eine Antwort ohne Ende; die Verbindung "
                                        "wurde getrennt.");
    if (m_current)
        failAndDrop(UnknownError, text);
    else
        teardown();
}

bool FtpClient::readLastReplies()
{
    if (!m_control)
        return false;
    // Set before reading, because the replies read here may themselves lead to teardown(), which
    // must not write to a closed connection. The result is false when that happened and the caller
    // has nothing left to do.
    m_peerGone = true;
    if (m_control->bytesAvailable() > 0)
        onControlReadyRead();
    return m_control;
}

void FtpClient::onControlError()
{
    // A last reply may have come with the close.
    if (!readLastReplies())
        return;
    // Copied first, since the calls below give up the socket that holds them.
    const int err = m_control->error();
    const QString detail = m_control->errorString();
    if (!m_current) {
        teardown();
        return;
    }
    // The connection was meant to end, so losing it while closing is a success.
    if (m_current->type == Close) {
        teardown();
        finishCommand(false);
        return;
    }
    if (m_current->type == ConnectToHost) {
        if (err == TcpSocket::HostNotFoundError)
            failConnect(HostNotFound, QStringLiteral("Der FTP-Server ") + quoted(m_host)
                                          + QStringLiteral(" wurde nicht gefunden."));
        else if (err == TcpSocket::ConnectionRefusedError)
            failConnect(ConnectionRefused, QStringLiteral("Der FTP-Server ") + quoted(m_host)
                                               + QStringLiteral(" hat die Verbindung abgelehnt."));
        else
            failConnect(UnknownError, QStringLiteral("Die Verbindung zum FTP-Server ") + quoted(m_host)
                                          + QStringLiteral(" ist fehlgeschlagen: ") + detail);
        return;
    }
    if (err == TcpSocket::RemoteHostClosedError)
        failAndDrop(UnknownError, QStringLiteral("Der FTP-Server hat die Verbindung unerwartet beendet."));
    else
        failAndDrop(UnknownError, QStringLiteral("Die Verbindung zum FTP-Server ist unterbrochen: ") + detail);
}

void FtpClient::onControlDisconnected()
{
    // Replies that came with the close (the 221 to QUIT, a 421) are still to be read.
    if (!readLastReplies())
        return;
    if (m_current && m_current->type != Close && m_current->type != ConnectToHost) {
        failAndDrop(UnknownError, QStringLiteral("Der FTP-Server hat die Verbindung unerwartet beendet."));
        return;
    }
    if (m_current && m_current->type == ConnectToHost) {
        failConnect(UnknownError, QStringLiteral("Der FTP-Server ") + quoted(m_host)
                                      + QStringLiteral(" hat die Verbindung ohne Begrüssung beendet."));
        return;
    }
    // What remains is an idle client or a Close; neither is reported as an error.
    teardown();
    if (m_current && m_current->type == Close)
        finishCommand(false);
}

void FtpClient::onTimeout()
{
    // Without a command the timer was running for owed replies. teardown() gives up on them and
    // starts what has been queued meanwhile.
    if (!m_current) {
        teardown();
        return;
    }
    // Rounded up to whole seconds: 30000 ms gives 30, 1500 ms gives 2, and a value under a second
    // does not show as 0.
    const QString seconds = QString::number((m_timeoutMs + 999) / 1000);
    switch (m_current->type) {
    case ConnectToHost:
        failConnect(Timeout, QStringLiteral("Der FTP-Server ") + quoted(m_host)
                                 + QStringLiteral(" antwortet nicht (keine Antwort innerhalb von ")
                                 + seconds + QStringLiteral(" s)."));
        return;
    case Close:
        teardown();
        finishCommand(false);
        return;
    default:
        failAndDrop(Timeout, QStringLiteral("Der FTP-Server antwortet nicht mehr (keine Antwort innerhalb von ")
                                 + seconds + QStringLiteral(" s)."));
        return;
    }
}

QString FtpClient::replyDetail(int code, const QString &text) const
{
    return QStringLiteral(" (Server: ") + QString::number(code) + QLatin1Char(' ') + text.trimmed()
        + QLatin1Char(')');
}

void FtpClient::handleReply(int code, const QString &text)
{
    qCDebug(lcFtp).noquote() << "<" << code << text;
    kick();
    // Codes below 200 are preliminary and leave the count as it is: for a RETR, 150 keeps
    // m_outstanding at 1 and the 226 brings it to 0.
    if (code >= 200 && m_outstanding > 0)
        --m_outstanding;
    // These replies belong to a command that has already failed. They are counted and dropped, and
    // the last one lets the queue go on.
    if (m_drain > 0) {
        if (code >= 200 && --m_drain == 0) {
            if (!m_current && m_state != Closing)
                m_watchdog->stop();
            scheduleNext();
        }
        return;
    }
    if (code == 421) { // service closing: nothing more will come
        if (m_current && m_current->type == ConnectToHost)
            failConnect(UnknownError, QStringLiteral("Der FTP-Server ist nicht bereit.") + replyDetail(code, text));
        else if (m_current && m_current->type != Close)
            failAndDrop(UnknownError, QStringLiteral("Der FTP-Server hat die Verbindung beendet.")
                                          + replyDetail(code, text));
        else {
            teardown();
            if (m_current)
                finishCommand(false);
        }
        return;
    }
    if (m_current)
        handleStepReply(code, text);
}

void FtpClient::handleStepReply(int code, const QString &text)
{
    Cmd *c = m_current;
    const int kind = code / 100;
    switch (m_step) {
    case StepIdle:
    case StepDataConnect:
        return;
    case StepGreeting:
        // A 1xx greeting announces a delay; the real one is still to come.
        if (kind == 1)
            return;
        if (kind == 2) {
            m_step = StepIdle;
            setState(Connected);
            finishCommand(false);
        } else {
            failConnect(UnknownError, QStringLiteral("Der FTP-Server ") + quoted(m_host)
                                          + QStringLiteral(" nimmt keine Verbindung an.")
                                          + replyDetail(code, text));
        }
        return;
    case StepUser:
        if (code == 331) {
            m_step = StepPass;
            QByteArray line = "PASS " + c->password.toUtf8();
            c->password.fill(QLatin1Char(' '));
            c->password.clear();
            sendCommand(line);
            line.fill(' ');
            return;
        }
        [[fallthrough]]; // logged in without a password, or refused
    case StepPass:
        if (code == 230 || code == 202) {
            m_step = StepType;
            // Binary mode is part of the login, and LoggedIn is set only after the server has
            // accepted it. The size check in checkTransferComplete() relies on it, because text
            // mode may change the number of bytes.
            sendCommand("TYPE I");
        } else {
            failAndDrop(UnknownError, QStringLiteral("Die Anmeldung am FTP-Server wurde abgelehnt.")
                                          + replyDetail(code, text));
        }
        return;
    case StepType:
        if (kind == 2) {
            m_step = StepIdle;
            setState(LoggedIn);
            finishCommand(false);
        } else {
            failAndDrop(UnknownError, QStringLiteral("Der FTP-Server erlaubt keine Binärübertragung.")
                                          + replyDetail(code, text));
        }
        return;
    // "213 1048576" gives a total of 1048576; any other code or an unreadable number gives 0.
    // Besides the progress, this value decides in checkTransferComplete() whether a download is
    // complete, and 0 switches that check off.
    case StepSize:
        // Only for the progress total; a server without SIZE still delivers the file.
        m_total = code == 213 ? text.trimmed().toLongLong() : 0;
        startPassive();
        return;
    case StepPassive: {
        uint port = 0;
        // The first character in the brackets is the delimiter and must repeat: "(|||50321|)"
        // gives port 50321. No match leaves the port at 0, which ends in the error below.
        if (code == 229) {
            static const QRegularExpression re(QStringLiteral("\\((.)\\1\\1(\\d+)\\1\\)"));
            const QRegularExpressionMatch m = re.match(text);
            port = m.hasMatch() ? m.captured(2).toUInt() : 0;
        } else if (code == 227) {
            static const QRegularExpression re(
                QStringLiteral("(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
            const QRegularExpressionMatch m = re.match(text);
            // The last two numbers are the high and low byte of the port: "10,0,0,5,195,80" gives
            // 195 * 256 + 80 = 50000. The first four are not used.
            port = m.hasMatch() ? m.captured(5).toUInt() * 256 + m.captured(6).toUInt() : 0;
        } else if (kind == 5 && !m_noEpsv) {
            // The refusal is remembered for the connection, so later transfers begin with PASV. It
            // also keeps a refused PASV from being tried again: that one falls through to the
            // error.
            m_noEpsv = true;
            sendCommand("PASV");
            return;
        }
        if (port > 0 && port < 65536) {
            openDataConnection(quint16(port));
            return;
        }
        fail(UnknownError, QStringLiteral("Der FTP-Server bietet keine passive Datenverbindung an.")
                               + replyDetail(code, text));
        return;
    }
    case StepTransfer:
        if (kind == 1) {
            // An upload begins only after this go-ahead, so a refused STOR has read nothing from
            // the source device.
            m_transferAccepted = true;
            if (c->type == Put)
                writeUploadChunk();
            return;
        }
        if (kind == 2) {
            // The final reply can overtake the last bytes on the data connection, so it is noted
            // here and checkTransferComplete() decides whether both sides are done.
            m_finalOk = true;
            checkTransferComplete();
            return;
        }
        if (c->type == List && m_useMlsd && (code == 500 || code == 502)) {
            // The server does not know MLSD. The data connection was opened for that command, so
            // LIST needs a new one and the passive step is repeated. Other errors, such as 550 for
            // a missing folder, are reported instead.
            m_noMlsd = true;
            m_useMlsd = false;
            closeData();
            startPassive();
            return;
        }
        if (c->type == List)
            fail(UnknownError, QStringLiteral("Der Ordner ") + quoted(c->arg.isEmpty() ? QStringLiteral(".") : c->arg)
                                   + QStringLiteral(" konnte auf dem FTP-Server nicht gelesen werden.")
                                   + replyDetail(code, text));
        else if (c->type == Get)
            fail(UnknownError, QStringLiteral("Die Datei ") + quoted(c->arg)
                                   + QStringLiteral(" konnte nicht heruntergeladen werden.")
                                   + replyDetail(code, text));
        else
            fail(UnknownError, QStringLiteral("Die Datei ") + quoted(c->arg)
                                   + QStringLiteral(" konnte nicht hochgeladen werden.")
                                   + replyDetail(code, text));
        return;
    case StepCwd:
        if (kind == 2)
            finishCommand(false);
        else
            fail(UnknownError, QStringLiteral("In den Ordner ") + quoted(c->arg)
                                   + QStringLiteral(" kann auf dem FTP-Server nicht gewechselt werden.")
                                   + replyDetail(code, text));
        return;
    case StepMdtm: {
        const QDateTime time = code == 213 ? FtpListParser::parseTimeVal(text) : QDateTime();
        if (!time.isValid()) {
            fail(UnknownError, QStringLiteral("Die Änderungszeit der Datei ") + quoted(c->arg)
                                   + QStringLiteral(" ist auf dem FTP-Server nicht erhältlich.")
                                   + replyDetail(code, text));
            return;
        }
        const int gen = m_generation;
        emit modificationTimeReceived(c->arg, time);
        if (gen == m_generation)
            finishCommand(false);
        return;
    }
    case StepQuit:
        if (kind == 1)
            return;
        teardown();
        finishCommand(false);
        return;
    }
}

// ---- data connection ----------------------------------------------------------------------------

void FtpClient::startPassive()
{
    // Clears the marks of the previous transfer; it also runs a second time when MLSD gives way to
    // LIST. m_total is not touched, because for Get and Put it has been set just before.
    m_step = StepPassive;
    m_finalOk = false;
    m_dataClosed = false;
    m_transferAccepted = false;
    m_uploadDone = false;
    m_transferred = 0;
    m_listBuffer.clear();
    m_listBytes = 0;
    sendCommand(m_noEpsv ? QByteArray("PASV") : QByteArray("EPSV"));
}

void FtpClient::openDataConnection(quint16 port)
{
    closeData();
    // The transfer command goes out from onDataConnected(), once this connection stands. A data
    // port that cannot be reached thus fails before the server has been asked for anything.
    m_step = StepDataConnect;
    m_dataClosed = false;
    m_data = new TcpSocket(this);
    connect(m_data, &TcpSocket::connected, this, &FtpClient::onDataConnected);
    connect(m_data, &TcpSocket::readyRead, this, &FtpClient::onDataReadyRead);
    connect(m_data, &TcpSocket::bytesWritten, this, &FtpClient::onDataBytesWritten);
    connect(m_data, &TcpSocket::disconnected, this, &FtpClient::onDataClosed);
    connect(m_data, &TcpSocket::errorOccurred, this, &FtpClient::onDataError);
    kick();
    // The address in a PASV reply is not trusted: data goes to the host we are talking to, never
    // to a third machine the reply names (and a server behind NAT often names a wrong one).
    m_data->connectToHost(m_control->peerAddress(), port);
}

void FtpClient::onDataConnected()
{
    if (m_step != StepDataConnect || !m_current)
        return;
    kick();
    sendTransferCommand();
}

void FtpClient::sendTransferCommand()
{
    Cmd *c = m_current;
    m_step = StepTransfer;
    const QByteArray arg = c->arg.toUtf8();
    switch (c->type) {
    case List: {
        QByteArray line = m_useMlsd ? QByteArray("MLSD") : QByteArray("LIST");
        if (!arg.isEmpty())
            line += ' ' + arg;
        sendCommand(line);
        break;
    }
    case Get:
        sendCommand("RETR " + arg);
        break;
    case Put:
        sendCommand("STOR " + arg);
        break;
    default:
        break;
    }
}

void FtpClient::onDataReadyRead()
{
    // Data is taken even before the 1xx reply has been read, since the two connections are not
    // delivered in a fixed order.
    if (!m_data || !m_current)
        return;
    const QByteArray bytes = m_data->readAll();
    if (bytes.isEmpty())
        return;
    kick();
    consumeData(bytes);
}

// Returns false when the command has ended on the way, by an error or by a slot; the caller must
// then stop without using m_current.
bool FtpClient::consumeData(const QByteArray &bytes)
{
    Cmd *c = m_current;
    if (!c || bytes.isEmpty())
        return c != nullptr;
    const int gen = m_generation;
    switch (c->type) {
    case List:
        m_listBytes += bytes.size();
        if (m_listBytes > kMaxListing) {
            fail(UnknownError, QStringLiteral("Die Verzeichnisliste des Servers ist grösser als "
                                              "64 MB; sie wird nicht gelesen."));
            return false;
        }
        m_listBuffer.append(bytes);
        return flushListLines(false);
    case Get:
        m_transferred += bytes.size();
        if (c->device) {
            // A short write, for example on a full disk, ends the download instead of leaving a
            // gap in the file.
            if (c->device->write(bytes) != bytes.size()) {
                fail(UnknownError, QStringLiteral("Die Datei ") + quoted(c->arg)
                                       + QStringLiteral(" konnte nicht gespeichert werden: ")
                                       + c->device->errorString());
                return false;
            }
        } else {
            // Only read() and readAll() empty this buffer, so the receiver of readyRead() has to
            // fetch the bytes or they pile up.
            m_readBuffer += bytes;
            emit readyRead();
            if (gen != m_generation)
                return false;
        }
        emit dataTransferProgress(m_transferred, m_total);
        return gen == m_generation;
    default:
        return true; // the server sends nothing on an upload's data connection
    }
}

bool FtpClient::flushListLines(bool atEnd)
{
    const int gen = m_generation;
    for (;;) {
        QByteArray raw;
        if (!m_listBuffer.takeLine(&raw)) {
            if (atEnd && m_listBuffer.pendingSize() > 0) {
                // The last line may lack its line break. takeRest() empties the buffer, so the
                // next round finds nothing and returns true.
                raw = m_listBuffer.takeRest();
            } else if (m_listBuffer.pendingSize() > kMaxLine) {
                // Each new piece is searched from the start of the line: a line without end
                // would cost more with every piece.
                m_listBuffer.clear();
                fail(UnknownError, QStringLiteral("Eine Zeile der Verzeichnisliste des Servers "
                                                  "ist länger als 64 KB; die Liste wird nicht "
                                                  "gelesen."));
                return false;
            } else {
                return true;
            }
        }
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        FtpEntry entry;
        const bool ok = m_useMlsd ? FtpListParser::parseMlsdLine(line, &entry)
                                  : FtpListParser::parseListLine(line, &entry);
        // A line the parser does not accept is skipped and does not fail the listing.
        if (!ok)
            continue;
        emit listInfo(entry);
        if (gen != m_generation)
            return false;
    }
}

void FtpClient::onDataBytesWritten()
{
    if (!m_data || !m_current || m_current->type != Put)
        return;
    kick();
    const int gen = m_generation;
    // m_transferred counts what was handed to the socket, so what still waits there is taken off:
    // 256 KB handed over with 192 KB waiting reports 64 KB.
    emit dataTransferProgress(m_transferred - m_data->bytesToWrite(), m_total);
    if (gen == m_generation)
        writeUploadChunk();
}

void FtpClient::writeUploadChunk()
{
    Cmd *c = m_current;
    // Called on the go-ahead and again each time bytes have left the socket, hence the checks that
    // the upload is accepted and not yet finished.
    if (!m_data || !c || c->type != Put || m_uploadDone || !m_transferAccepted)
        return;
    if (!c->device) {
        fail(UnknownError, QStringLiteral("Die Quelle für ") + quoted(c->arg)
                               + QStringLiteral(" ist nicht mehr vorhanden."));
        return;
    }
    while (m_data->bytesToWrite() < kUploadBacklog) {
        const QByteArray chunk = c->device->read(kUploadChunk);
        if (chunk.isEmpty()) {
            if (!c->device->atEnd() && c->device->isSequential())
                break; // more will come with the device's next readyRead
            // On this connection the end of the file is shown by closing it. For an empty source
            // the first read already leads here, and a file of 0 bytes is stored.
            m_uploadDone = true;
            m_data->disconnectFromHost(); // after the last byte has gone out
            break;
        }
        m_data->write(chunk);
        m_transferred += chunk.size();
    }
}

void FtpClient::onDataClosed()
{
    if (!m_data || !m_current)
        return;
    // Bytes can still wait in the socket when it closes. They must be consumed before m_dataClosed
    // is set, or the end of the file or listing would be missing.
    if (m_current->type != Put && m_data->bytesAvailable() > 0) {
        if (!consumeData(m_data->readAll()))
            return;
    }
    m_dataClosed = true;
    kick();
    if (m_current && m_current->type == List && !flushListLines(true))
        return;
    checkTransferComplete();
}

void FtpClient::onDataError()
{
    if (!m_data || !m_current)
        return;
    if (m_data->error() == TcpSocket::RemoteHostClosedError)
        return; // the end of a download or listing; disconnected() follows
    const QString detail = m_data->errorString();
    if (m_step == StepDataConnect)
        fail(UnknownError, QStringLiteral("Die Datenverbindung zum FTP-Server konnte nicht aufgebaut werden: ") + detail);
    else
        fail(UnknownError, QStringLiteral("Die Datenverbindung zum FTP-Server wurde unterbrochen: ") + detail);
}

void FtpClient::checkTransferComplete()
{
    Cmd *c = m_current;
    // Called from both sides, by the final reply and by the closing data connection; whichever
    // comes last completes the command.
    if (!c || m_step != StepTransfer || !m_finalOk)
        return;
    if (c->type == Put) {
        if (!m_uploadDone)
            return; // a 226 before we sent everything: wait for the data side
        closeData();
        emit dataTransferProgress(m_transferred, m_total);
        finishCommand(false);
        return;
    }
    if (!m_dataClosed)
        return;
    closeData();
    // If SIZE gave 1000 and 900 bytes arrived, the download fails even though the server reported
    // success. With a total of 0 there is nothing to compare.
    if (c->type == Get && m_total > 0 && m_transferred != m_total) {
        fail(UnknownError, QStringLiteral("Die Datei ") + quoted(c->arg)
                               + QStringLiteral(" wurde unvollständig übertragen (")
                               + QString::number(m_transferred) + QStringLiteral(" von ")
                               + QString::number(m_total) + QStringLiteral(" Bytes)."));
        return;
    }
    finishCommand(false);
}

void FtpClient::closeData()
{
    if (!m_data)
        return;
    TcpSocket *socket = m_data;
    // Cleared first, so the data slots return at once and a second call does nothing; fail() may
    // therefore call this after the transfer code already has. deleteLater() is needed because the
    // call can come from a slot of this socket.
    m_data = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// ---- state and buffer ---------------------------------------------------------------------------

FtpClient::State FtpClient::state() const { return m_state; }
FtpClient::Error FtpClient::error() const { return m_error; }
QString FtpClient::errorString() const { return m_errorString; }

FtpClient::Command FtpClient::currentCommand() const
{
    const Cmd *c = m_current ? m_current : m_finishing;
    return c ? c->type : None;
}

int FtpClient::currentId() const
{
    const Cmd *c = m_current ? m_current : m_finishing;
    return c ? c->id : 0;
}

QIODevice *FtpClient::currentDevice() const
{
    const Cmd *c = m_current ? m_current : m_finishing;
    // A buffer made by put(QByteArray) is reported as null, because it is deleted together with
    // its command.
    return c && !c->ownBuffer ? c->device.data() : nullptr;
}

bool FtpClient::hasPendingCommands() const { return !m_pending.isEmpty(); }
qint64 FtpClient::bytesAvailable() const { return m_readBuffer.size(); }

qint64 FtpClient::read(char *data, qint64 maxlen)
{
    // Gives at most what is buffered; an empty buffer or a maxlen of 0 or less returns 0 and
    // leaves data untouched.
    const qint64 n = qMin<qint64>(maxlen, m_readBuffer.size());
    if (n <= 0)
        return 0;
    memcpy(data, m_readBuffer.constData(), size_t(n));
    m_readBuffer.remove(0, int(n));
    return n;
}

QByteArray FtpClient::readAll()
{
    QByteArray all;
    // The swap hands over the bytes without copying them and leaves the buffer empty for the next
    // readyRead().
    all.swap(m_readBuffer);
    return all;
}

} // namespace Platform

#include "moc_ftpclient.cpp"
