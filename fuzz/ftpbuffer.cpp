// The FTP client's reading of what a server sends: a scripted server on the loopback address
// answers the login and the passive mode as a server does, then sends the fuzzer's bytes as its
// reply to the listing command and as the listing itself, in pieces. Whatever comes, the client
// ends its commands once the server has closed, and no entry it reports holds a line break.
#include "fuzztarget.h"

#include "ftpclient.h"
#include "ftpentry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
namespace ftpbuffer {

struct Script
{
    bool mlsd = false; // the server knows MLSD
    int piece = 1;     // bytes written at once
    QByteArray reply;  // the reply to the listing command (then "226")
    QByteArray listing;
};

// Writes bytes in pieces, letting the client read between them.
void writeInPieces(QTcpSocket *socket, const QByteArray &bytes, int piece)
{
    for (int at = 0; at < bytes.size() && socket->state() == QAbstractSocket::ConnectedState;
         at += piece) {
        socket->write(bytes.mid(at, piece));
        socket->flush();
        QCoreApplication::processEvents();
    }
}

void serve(QTcpSocket *control, QTcpServer &data, const Script &script, const QElapsedTimer &clock)
{
    QByteArray buffer;
    control->write("220 bereit\r\n");
    // A client that says nothing for half a second waits for something the script never sends.
    QElapsedTimer quiet;
    quiet.start();
    while (control->state() == QAbstractSocket::ConnectedState && clock.elapsed() < 3000
           && quiet.elapsed() < 500) {
        control->waitForReadyRead(10);
        QCoreApplication::processEvents();
        buffer += control->readAll();
        int nl;
        while ((nl = buffer.indexOf("\r\n")) >= 0) {
            quiet.restart();
            const QByteArray line = buffer.left(nl);
            buffer.remove(0, nl + 2);
            const QByteArray word = line.split(' ').first().toUpper();
            // A data connection of a command refused before is of no further use.
            if (word == "EPSV" || word == "PASV") {
                while (data.hasPendingConnections())
                    delete data.nextPendingConnection();
            }
            if (word == "USER") {
                control->write("331 Passwort\r\n");
            } else if (word == "PASS") {
                control->write("230 angemeldet\r\n");
            } else if (word == "TYPE" || word == "OPTS") {
                control->write("200 ok\r\n");
            } else if (word == "EPSV") {
                control->write("229 Extended Passive Mode (|||"
                               + QByteArray::number(data.serverPort()) + "|)\r\n");
            } else if (word == "PASV") {
                const quint16 p = data.serverPort();
                control->write("227 Passive Mode (127,0,0,1," + QByteArray::number(p / 256) + ','
                               + QByteArray::number(p % 256) + ")\r\n");
            } else if ((word == "MLSD" && script.mlsd) || word == "LIST" || word == "NLST") {
                if (!data.hasPendingConnections())
                    data.waitForNewConnection(1000);
                QTcpSocket *d = data.nextPendingConnection();
                writeInPieces(control, script.reply, script.piece);
                if (d) {
                    writeInPieces(d, script.listing, script.piece);
                    d->disconnectFromHost();
                    if (d->state() != QAbstractSocket::UnconnectedState)
                        d->waitForDisconnected(200);
                    delete d;
                }
                control->write("226 fertig\r\n");
            } else if (word == "QUIT") {
                control->write("221 tschuess\r\n");
                control->flush();
                control->disconnectFromHost();
                return;
            } else {
                control->write("500 unbekannt\r\n");
            }
            control->flush();
        }
    }
    control->abort();
}

void run(const QByteArray &data)
{
    // First byte: MLSD known (bit 0) and the piece size; then the reply, a zero byte, the listing.
    Script script;
    const uchar head = data.isEmpty() ? 0 : uchar(data.at(0));
    script.mlsd = head & 1;
    script.piece = 1 + ((head >> 1) % 64) * 37;
    const QByteArray rest = data.mid(1);
    const int split = rest.indexOf('\0');
    script.reply = split < 0 ? rest : rest.left(split);
    script.listing = split < 0 ? QByteArray() : rest.mid(split + 1);

    static QTcpServer controlServer;
    static QTcpServer dataServer;
    if (!controlServer.isListening())
        Fuzz::check(controlServer.listen(QHostAddress::LocalHost), "loopback control server");
    if (!dataServer.isListening())
        Fuzz::check(dataServer.listen(QHostAddress::LocalHost), "loopback data server");
    while (dataServer.hasPendingConnections())
        delete dataServer.nextPendingConnection();

    Platform::FtpClient client;
    bool done = false;
    bool entryWithBreak = false;
    QObject::connect(&client, &Platform::FtpClient::done, [&done] { done = true; });
    QObject::connect(&client, &Platform::FtpClient::listInfo,
                     [&entryWithBreak](const Platform::FtpEntry &entry) {
                         entryWithBreak = entryWithBreak || entry.name.contains(QLatin1Char('\n'))
                                          || entry.name.contains(QLatin1Char('\r'));
                     });
    client.connectToHost(QStringLiteral("127.0.0.1"), controlServer.serverPort());
    client.login(QStringLiteral("praxis"), QStringLiteral("geheim"));
    client.list();
    client.close();

    QElapsedTimer clock;
    clock.start();
    while (!controlServer.hasPendingConnections() && clock.elapsed() < 2000) {
        QCoreApplication::processEvents();
        controlServer.waitForNewConnection(10);
    }
    QTcpSocket *control = controlServer.nextPendingConnection();
    Fuzz::check(control != nullptr, "the client connects (libvesk_network.so beside the fuzzer?)");
    serve(control, dataServer, script, clock);
    if (control->state() != QAbstractSocket::UnconnectedState)
        control->abort();
    QElapsedTimer after;
    after.start();
    while (!done && after.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    delete control;
    if (!done)
        client.abort();
    Fuzz::check(done, "the client ends its commands once the server has closed");
    Fuzz::check(!entryWithBreak, "no entry holds a line break");
}

QList<QByteArray> seeds()
{
    const QByteArray mlsdListing
        = "type=file;size=1234;modify=20241201101500; Invoice_Orig_00000042.xml\r\n"
          "type=dir;modify=20241130080000; archiv\r\n";
    const QByteArray unixListing
        = "-rw-r--r--   1 praxis praxis     1234 Dec  1 10:15 Invoice_Orig_00000042.xml\r\n"
          "drwxr-xr-x   2 praxis praxis     4096 Nov 30 08:00 archiv\r\n";
    return {
        QByteArray("\x01") + "150 Liste folgt\r\n" + '\0' + mlsdListing,
        QByteArray("\x00", 1) + "150 Liste folgt\r\n" + '\0' + unixListing,
        QByteArray("\x7f") + "150-Liste\r\n weiter\r\n150 folgt\r\n" + '\0' + unixListing,
        QByteArray("\x03") + "150 Liste folgt\r\n" + '\0'
            + QByteArray("type=file;size=1; ").append(QByteArray(5000, 'x')),
        QByteArray("\x02") + QByteArray(3000, '1'),
    };
}

} // namespace ftpbuffer
} // namespace

VESK_FUZZ_NETWORK_TARGET(ftpbuffer, ftpbuffer::run, ftpbuffer::seeds)
