// A loopback HTTP proxy standing in for the HIN client and the card service in the tests.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// Accepts proxy requests on 127.0.0.1, records the request line and header names, and answers
// per card number (the carte= of the query) with a canned body, a closed connection, an HTTP
// error or no answer at all.
class CardProxyServer : public QObject
{
    Q_OBJECT

public:
    enum Mode { Answer, CloseConnection, NotFound404, Hold };
    struct Reply {
        Mode mode = Answer;
        QByteArray body;
        QByteArray contentType = "text/xml";
    };

    static QString server() { return QStringLiteral("card.test"); }
    static QByteArray requestLine(const QString &server, const QString &cardNumber);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString proxy() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    void close() { m_server.close(); }

    void setReply(const QString &cardNumber, const Reply &reply) { m_replies.insert(cardNumber, reply); }

    QList<QByteArray> requestLines;
    QList<QByteArray> unexpectedHeaders;

private:
    void onConnection();
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, Reply> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
