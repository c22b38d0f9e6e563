/*
 * Gives the FTP client tests two servers to talk to and the wait that drives a client through its
 * queue. The first server is a Python script run as a child process; it lets the system choose a
 * port and prints it, and start() reads it from there. The second answers from the test's own
 * thread: control lines are gathered in a buffer, cut at CR LF and handled one by one, while
 * listings and files go over connections taken from a second listening socket. It therefore needs
 * a running event loop, which runToDone() provides for client and server alike.
 */
#include "ftptestservers.h"

#include "ftpclient.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>

namespace {

// The account comes through the environment, not the command line.
const char kServerScript[] = R"PY(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
auth = DummyAuthorizer()
auth.add_user(os.environ["FTP_TEST_USER"], os.environ["FTP_TEST_PASSWORD"], sys.argv[1], perm="elradfmw")
class Handler(FTPHandler):
    authorizer = auth
    auth_failed_timeout = 0.1
if len(sys.argv) > 2 and sys.argv[2] == "nomlsd":
    Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k != "MLSD"}
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT", server.address[1], flush=True)
server.serve_forever()
)PY";

} // namespace

// Ends the child before m_process is destroyed; QProcess would otherwise kill a running child
// itself and print a warning.
PyFtpServer::~PyFtpServer()
{
    stop();
}

// Returns true once the port is known. After a failure output() holds what the script printed, and
// a child that merely took too long keeps running until stop().
bool PyFtpServer::start(const QString &root, const QString &user, const QString &password,
                        bool withoutMlsd)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FTP_TEST_USER"), user);
    env.insert(QStringLiteral("FTP_TEST_PASSWORD"), password);
    env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    // The environment applies to the next start, so it has to be set before m_process.start().
    m_process.setProcessEnvironment(env);
    // With -c Python puts "-c" into sys.argv[0], so the folder is sys.argv[1] and the optional
    // "nomlsd" sys.argv[2].
    QStringList args{QStringLiteral("-c"), QString::fromLatin1(kServerScript), root};
    if (withoutMlsd)
        args << QStringLiteral("nomlsd");
    // Debian's interpreter: the pyftpdlib package is installed for it.
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(10000))
        return false;
    static const QRegularExpression re(QStringLiteral("PORT (\\d+)"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
        // A false result alone may just mean half a second of silence while Python loads; waiting
        // ends early only if the process is gone too.
        if (!m_process.waitForReadyRead(500) && m_process.state() != QProcess::Running)
            break;
        // Output is appended, not replaced, so a PORT line that arrives in parts is still
        // recognised.
        m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        const QRegularExpressionMatch m = re.match(m_output);
        if (m.hasMatch()) {
            m_port = quint16(m.captured(1).toUInt());
            return true;
        }
    }
    // Standard error is added on failure, so that a Python traceback shows up in the message of
    // the test.
    m_output += QString::fromLocal8Bit(m_process.readAllStandardError());
    return false;
}

// May be called repeatedly or without a start. A child that does not react to SIGTERM within 5 s
// is killed.
void PyFtpServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

FakeFtpServer::FakeFtpServer(Mode mode)
    : m_mode(mode)
{
    // Port 0 lets the system pick free ports, so several servers can run side by side. The data
    // socket gets no newConnection handler, because takeData() fetches its connections when a
    // command needs them.
    m_control.listen(QHostAddress::LocalHost, 0);
    m_data.listen(QHostAddress::LocalHost, 0);
    connect(&m_control, &QTcpServer::newConnection, this, &FakeFtpServer::onNewConnection);
}

// The latest connection becomes the client. The buffer is emptied so that half a line from an
// earlier client is not put before the first command of the new one.
void FakeFtpServer::onNewConnection()
{
    while (QTcpSocket *s = m_control.nextPendingConnection()) {
        s->setParent(this);
        m_client = s;
        m_buffer.clear();
        connect(s, &QTcpSocket::readyRead, this, &FakeFtpServer::onReadyRead);
        if (m_mode == EndlessGreeting)
            s->write("220 " + QByteArray(4 * 1024 * 1024, 'x'));
        else if (m_mode != NeverGreet)
            reply("220 fake server ready");
    }
}

void FakeFtpServer::onReadyRead()
{
    auto *s = qobject_cast<QTcpSocket *>(sender());
    if (s != m_client)
        return;
    m_buffer += s->readAll();
    int nl;
    // handle() may clear m_client on QUIT or when the mode hangs up, so the loop checks it again
    // before each line. An incomplete line stays in the buffer for the next call.
    while (m_client == s && (nl = m_buffer.indexOf("\r\n")) >= 0) {
        const QByteArray line = m_buffer.left(nl);
        m_buffer.remove(0, nl + 2);
        handle(line);
    }
}

void FakeFtpServer::reply(const QByteArray &text)
{
    if (m_client)
        m_client->write(text + "\r\n");
}

QTcpSocket *FakeFtpServer::takeData()
{
    // The client connects before it sends the transfer command, so the connection is there.
    if (!m_data.hasPendingConnections())
        m_data.waitForNewConnection(5000);
    QTcpSocket *s = m_data.nextPendingConnection();
    if (s)
        s->setParent(this);
    return s;
}

// The command word is recorded before it is answered, so received also lists commands that are
// refused. Arguments are ignored.
void FakeFtpServer::handle(const QByteArray &line)
{
    const QByteArray word = line.split(' ').first().toUpper();
    received << QString::fromLatin1(word);
    if (word == "USER") {
        reply("331 password please");
    } else if (word == "PASS") {
        reply("230 logged in");
    } else if (word == "TYPE") {
        reply("200 type set");
        // The hang-up comes with TYPE, not with PASS. Clearing m_client makes the loop in
        // onReadyRead() stop and later replies go nowhere.
        if (m_mode == DropAfterLogin) {
            m_client->flush();
            m_client->disconnectFromHost();
            m_client = nullptr;
        }
    } else if (word == "PASV") {
        // A data connection left over from a command we refused is of no further use.
        while (m_data.hasPendingConnections())
            delete m_data.nextPendingConnection();
        // The reply carries the port as two bytes: 50000 would be sent as 195,80, since 195 * 256
        // + 80 = 50000.
        const quint16 p = m_data.serverPort();
        // A host that is not ours: the client must keep to the control connection's peer.
        reply("227 Entering Passive Mode (10,255,1,2," + QByteArray::number(p / 256) + ','
              + QByteArray::number(p % 256) + ")");
    } else if (word == "SIZE") {
        reply("213 " + QByteArray::number(retrData.size()));
    } else if (word == "LIST") {
        reply("150 here it comes");
        QTcpSocket *d = takeData();
        for (const QByteArray &l : qAsConst(listLines))
            d->write(l + "\r\n");
        // The socket closes after its pending bytes are written, and that close marks the end of
        // the listing for the client.
        d->disconnectFromHost();
        reply("226 done");
    } else if (word == "RETR") {
        reply("150 here it comes");
        m_dataConn = takeData();
        // A stalled transfer sends at most 1000 bytes, leaves the data connection open and gives
        // no 226. The client has to end it by itself.
        if (stallRetr) {
            m_dataConn->write(retrData.left(1000));
        } else {
            m_dataConn->write(retrData);
            m_dataConn->disconnectFromHost();
            reply("226 done");
        }
    } else if (word == "ABOR") {
        // A data connection still held is cut and answered with 426 for the transfer, followed by
        // the 226 for the abort itself.
        if (m_dataConn) {
            m_dataConn->abort();
            m_dataConn = nullptr;
            reply("426 transfer aborted");
        }
        reply("226 abort done");
    } else if (word == "CWD") {
        reply("250 ok");
    } else if (word == "QUIT") {
        reply("221 bye");
        m_client->disconnectFromHost();
        m_client = nullptr;
    } else {
        // EPSV and MLSD end up here as well, which leaves PASV and LIST as the ways that work.
        reply("500 unknown command");
    }
}

// Returns 0 for success, 1 for an error and -1 after ms milliseconds without done(). The spy
// starts here, so a done() sent before this call is missed: queue the commands and call this
// without running the event loop in between.
int runToDone(Platform::FtpClient &ftp, int ms)
{
    QSignalSpy done(&ftp, &Platform::FtpClient::done);
    if (!done.wait(ms))
        return -1;
    return done.at(0).at(0).toBool() ? 1 : 0;
}

#include "moc_ftptestservers.cpp"
