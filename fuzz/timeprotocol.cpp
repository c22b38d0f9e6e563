// The answer of a time server (RFC 868): the bytes the server sends, in the pieces it sends them,
// read by the real client over a loopback connection, and the four bytes taken apart directly.
#include "fuzztarget.h"

#include "ptimeclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
namespace timeprotocol {

void run(const QByteArray &data)
{
    const QDateTime direct = PTimeClient::fromTimeProtocol(data);
    Fuzz::check(direct.isValid(), "any four bytes are a moment");
    if (data.size() < 4)
        Fuzz::check(direct == PTimeClient::noAnswer(), "fewer than four bytes are no answer");

    // The first byte of the input sets the piece size, the rest is what the server sends. The
    // server takes any free loopback port, so fuzzers running side by side never meet.
    static QTcpServer server;
    if (!server.isListening())
        Fuzz::check(server.listen(QHostAddress::LocalHost), "loopback server");
    const int piece = data.isEmpty() ? 1 : (static_cast<unsigned char>(data.at(0)) % 5) + 1;
    const QByteArray answer = data.mid(1, 64);

    PTimeClient client(QStringLiteral("127.0.0.1"), server.serverPort());
    QElapsedTimer clock;
    clock.start();
    while (!server.hasPendingConnections() && clock.elapsed() < 2000)
        server.waitForNewConnection(50);
    QTcpSocket *peer = server.nextPendingConnection();
    Fuzz::check(peer != nullptr, "the client connects (libvesk_network.so beside the fuzzer?)");
    for (int at = 0; at < answer.size(); at += piece) {
        peer->write(answer.mid(at, piece));
        peer->flush();
        QCoreApplication::processEvents();
    }
    peer->disconnectFromHost();
    while (!client.isFinished() && clock.elapsed() < 2000) {
        peer->waitForBytesWritten(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    Fuzz::check(client.isFinished(), "the client finishes when the server closes");
    Fuzz::check(client.hasAnswer() == (answer.size() >= 4), "four bytes are an answer");
    if (answer.size() >= 4)
        Fuzz::check(client.dateTime() == PTimeClient::fromTimeProtocol(answer.left(4)),
                    "the client reads the first four bytes");
    delete peer;
}

QList<QByteArray> seeds()
{
    return {
        QByteArray("\x04\xec\x9a\x3b\x80", 5),         // 2026, in one piece
        QByteArray("\x00\xec\x9a\x3b\x80", 5),         // byte by byte
        QByteArray("\x02\x00\x00\x00\x00", 5),         // 1900
        QByteArray("\x03\xff\xff\xff\xff\x01\x02", 7), // the last second before the wrap
        QByteArray("\x01\x7c\x25", 3),                 // too short
    };
}

} // namespace timeprotocol
} // namespace

VESK_FUZZ_NETWORK_TARGET(timeprotocol, timeprotocol::run, timeprotocol::seeds)
