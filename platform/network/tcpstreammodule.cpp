// The network library: Platform::TcpStream on QTcpSocket.
#include "tcpstream.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// TcpSocket's numbers are QAbstractSocket's.
static_assert(QAbstractSocket::UnconnectedState == 0 && QAbstractSocket::HostLookupState == 1
                  && QAbstractSocket::ConnectingState == 2 && QAbstractSocket::ConnectedState == 3
                  && QAbstractSocket::ClosingState == 6,
              "socket states");
// Error codes also leave this library as plain ints, so a Qt with other numbers stops the build
// here instead of letting one error pass for another.
static_assert(QAbstractSocket::UnknownSocketError == -1 && QAbstractSocket::ConnectionRefusedError == 0
                  && QAbstractSocket::RemoteHostClosedError == 1 && QAbstractSocket::HostNotFoundError == 2
                  && QAbstractSocket::SocketTimeoutError == 5 && QAbstractSocket::NetworkError == 7,
              "socket errors");

// Adapter that reports the signals of one QTcpSocket to a TcpStreamEvents receiver and passes
// calls straight on to the socket. It holds nothing but the socket; buffering and connection state
// stay in Qt.
class QtTcpStream final : public Platform::TcpStream
{
public:
    // The lambdas capture events, not this, so they need nothing of the stream object itself.
    // events is not owned and must outlive the stream. The socket has no parent: only the
    // destructor disposes of it.
    explicit QtTcpStream(Platform::TcpStreamEvents *events)
        : m_socket(new QTcpSocket)
    {
        // Each report is the last thing its handler does: the receiver may delete this stream.
        QObject::connect(m_socket, &QTcpSocket::stateChanged, m_socket,
                         [events](QAbstractSocket::SocketState s) { events->streamStateChanged(int(s)); });
        QObject::connect(m_socket, &QTcpSocket::connected, m_socket, [events] { events->streamConnected(); });
        QObject::connect(m_socket, &QTcpSocket::readyRead, m_socket, [events] { events->streamReadyRead(); });
        QObject::connect(m_socket, &QTcpSocket::bytesWritten, m_socket,
                         [events](qint64 bytes) { events->streamBytesWritten(bytes); });
        QObject::connect(m_socket, &QTcpSocket::disconnected, m_socket, [events] { events->streamDisconnected(); });
        QObject::connect(m_socket, &QTcpSocket::errorOccurred, m_socket,
                         [events](QAbstractSocket::SocketError e) { events->streamError(int(e)); });
    }

    ~QtTcpStream() override
    {
        // No more reports, the connection ends now (as when a socket is deleted); the socket may
        // be inside one of its own signals, so the object itself goes later.
        m_socket->disconnect();
        // Comes after disconnect(), so the state change caused by abort() is no longer reported to
        // events.
        m_socket->abort();
        m_socket->deleteLater();
    }

    void connectToHost(const QString &host, quint16 port) override { m_socket->connectToHost(host, port); }
    // Qt buffers the data and returns the number of bytes taken, or -1 on an error;
    // streamBytesWritten() tells when they have moved on.
    qint64 write(const QByteArray &data) override { return m_socket->write(data); }
    bool flush() override { return m_socket->flush(); }
    // Closes once the waiting bytes are written, whereas abort() discards them.
    void disconnectFromHost() override { m_socket->disconnectFromHost(); }
    void abort() override { m_socket->abort(); }
    QByteArray readAll() override { return m_socket->readAll(); }
    qint64 bytesAvailable() const override { return m_socket->bytesAvailable(); }
    qint64 bytesToWrite() const override { return m_socket->bytesToWrite(); }
    int state() const override { return int(m_socket->state()); }
    int error() const override { return int(m_socket->error()); }
    QString errorString() const override { return m_socket->errorString(); }
    QString peerAddress() const override
    {
        // Null as long as there is no connection, which callers see as an empty string.
        const QHostAddress address = m_socket->peerAddress();
        return address.isNull() ? QString() : address.toString();
    }

private:
    QTcpSocket *m_socket;
};

} // namespace

// C linkage keeps the exported name unmangled, so it can be looked up at run time. The number
// identifies the TcpStream interface this library was built against.
extern "C" Q_DECL_EXPORT int vesk_network_interface()
{
    return Platform::kTcpStreamInterface;
}

// The caller owns the returned stream and ends the connection by deleting it. Without a receiver
// there is no stream, since the handlers call events unchecked.
extern "C" Q_DECL_EXPORT Platform::TcpStream *vesk_network_create(Platform::TcpStreamEvents *events)
{
    return events ? new QtTcpStream(events) : nullptr;
}
