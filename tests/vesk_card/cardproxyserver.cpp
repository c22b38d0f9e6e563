// A loopback HTTP proxy standing in for the HIN client and the card service in the tests.
#include "cardproxyserver.h"

#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

// Plays the HTTP proxy towards a client and records what it was asked. listen() hooks up
// onConnection(), which gives each accepted socket a read handler; onReadyRead() gathers bytes per
// socket until the request head is whole, logs it, then picks the reply by card number. A reply
// must therefore be set before its request arrives. requestLine() builds a line in the form in
// which the log keeps it.
QByteArray CardProxyServer::requestLine(const QString &server, const QString &cardNumber)
{
    return "GET http://" + server.toLatin1()
           + "/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale?type=XML&langue=1&carte="
           + cardNumber.toLatin1() + "&ReturnType=STPLUS HTTP/1.1";
}

bool CardProxyServer::listen()
{
    // A second listen() after close() must not connect twice, or onConnection() would run twice
    // for one signal.
    connect(&m_server, &QTcpServer::newConnection, this, &CardProxyServer::onConnection, Qt::UniqueConnection);
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void CardProxyServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void CardProxyServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A head may arrive in several pieces; until its blank line is there, the bytes wait in
    // m_buffers for the next readyRead.
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    buffer.clear();
    const QByteArray line = lines.value(0).trimmed();
    requestLines.append(line);

    // What the toolkit adds on its own; the lookup adds no header of its own.
    static const QList<QByteArray> known{"host", "connection", "proxy-connection", "accept-encoding",
                                         "accept-language", "user-agent"};
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray name = lines.at(i).left(lines.at(i).indexOf(':')).trimmed().toLower();
        if (!name.isEmpty() && !known.contains(name))
            unexpectedHeaders.append(name);
    }

    const QUrl url(QString::fromLatin1(line.split(' ').value(1)));
    const QString card = QUrlQuery(url).queryItemValue(QStringLiteral("carte"));
    // A card number without a set reply gives a default Reply: 200 OK with an empty text/xml body.
    const Reply reply = m_replies.value(card);
    switch (reply.mode) {
    case Hold:
        // The socket stays open and silent, so the client is left waiting.
        return;
    case CloseConnection:
        socket->abort();
        return;
    case NotFound404:
    case Answer: {
        const QByteArray status = reply.mode == Answer ? "200 OK" : "404 Not Found";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: "
                      + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body);
        // Unlike abort(), this closes only after the pending answer has been written.
        socket->disconnectFromHost();
        return;
    }
    }
}

#include "moc_cardproxyserver.cpp"
