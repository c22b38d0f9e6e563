// Platform::TcpSocket: a TCP client connection with the part of QTcpSocket's interface the FTP and
// time clients use, on Qt Network loaded from libvesk_network.so at the first connection (see
// tcpstream.h).
#pragma once

#include "tcpstream.h"

#include <QObject>

#include <memory>

namespace Platform {

class TcpSocket : public QObject, private TcpStreamEvents
{
    Q_OBJECT
public:
    // The values of QAbstractSocket's.
    enum SocketState {
        UnconnectedState,
        HostLookupState,
        ConnectingState,
        ConnectedState,
        BoundState,
        ListeningState,
        ClosingState
    };
    enum SocketError {
        UnknownSocketError = -1,
        ConnectionRefusedError = 0,
        RemoteHostClosedError = 1,
        HostNotFoundError = 2,
        SocketTimeoutError = 5,
        NetworkError = 7
    };

    explicit TcpSocket(QObject *parent = nullptr);
    ~TcpSocket() override;

    // As QTcpSocket. When the network library cannot be loaded, errorOccurred(UnknownSocketError)
    // follows from the event loop and errorString() says why.
    void connectToHost(const QString &host, quint16 port);
    qint64 write(const QByteArray &data);
    bool flush();
    void disconnectFromHost();
    void abort();
    QByteArray readAll();
    qint64 bytesAvailable() const;
    qint64 bytesToWrite() const;
    SocketState state() const;
    // Another error than the listed ones reads as its QAbstractSocket value.
    int error() const;
    QString peerAddress() const;
    // The last error as text, also why the network library could not be loaded.
    QString errorString() const;

signals:
    void stateChanged(int state);
    void connected();
    void readyRead();
    void bytesWritten(qint64 bytes);
    void disconnected();
    void errorOccurred(int error);

private:
    void streamStateChanged(int state) override;
    void streamConnected() override;
    void streamReadyRead() override;
    void streamBytesWritten(qint64 bytes) override;
    void streamDisconnected() override;
    void streamError(int error) override;

    std::unique_ptr<TcpStream> m_stream;
    QString m_loadError;
};

} // namespace Platform
