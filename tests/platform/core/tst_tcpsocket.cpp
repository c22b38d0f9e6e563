// Platform::TcpSocket on the network library, against a server on 127.0.0.1.
#include "tcpsocket.h"
#include "testregistry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

class TestTcpSocket : public QObject
{
    Q_OBJECT

private slots:
    // Both directions and the peer's address; the server's close is reported. A handler that
    // deletes the socket inside its own report is safe, and nothing is reported after that.
    void talksAndMayBeDeletedInItsReport()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QPointer<QTcpSocket> peer;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            peer = server.nextPendingConnection();
            peer->write("hallo");
        });

        auto *socket = new Platform::TcpSocket;
        QSignalSpy connected(socket, &Platform::TcpSocket::connected);
        QByteArray received;
        int reportsAfterDelete = 0;
        bool deleted = false;
        connect(socket, &Platform::TcpSocket::readyRead, this, [&] {
            if (deleted) {
                ++reportsAfterDelete;
                return;
            }
            received += socket->readAll();
            if (received == "hallo") {
                QCOMPARE(socket->peerAddress(), QStringLiteral("127.0.0.1"));
                QCOMPARE(socket->state(), Platform::TcpSocket::ConnectedState);
                socket->write("antwort");
                QVERIFY(socket->flush());
                QTRY_COMPARE(peer ? peer->bytesAvailable() : 0, qint64(7));
                deleted = true;
                delete socket;
            }
        });
        socket->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
        QTRY_VERIFY(deleted);
        QCOMPARE(connected.count(), 1);
        QCOMPARE(peer->readAll(), QByteArray("antwort"));
        // The connection ended with the object.
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        QTest::qWait(50);
        QCOMPARE(reportsAfterDelete, 0);
    }

    // A refused connection is reported with QTcpSocket's number and a text.
    void refusedIsReported()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();

        Platform::TcpSocket refused;
        QSignalSpy refusedError(&refused, &Platform::TcpSocket::errorOccurred);
        refused.connectToHost(QStringLiteral("127.0.0.1"), port);
        QTRY_COMPARE(refusedError.count(), 1);
        QCOMPARE(refusedError.at(0).at(0).toInt(), int(Platform::TcpSocket::ConnectionRefusedError));
        QCOMPARE(refused.error(), int(Platform::TcpSocket::ConnectionRefusedError));
        QVERIFY(!refused.errorString().isEmpty());
        QCOMPARE(refused.state(), Platform::TcpSocket::UnconnectedState);
    }
};

VESK_TEST(TestTcpSocket)
#include "tst_tcpsocket.moc"
