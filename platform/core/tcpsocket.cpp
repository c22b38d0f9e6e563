// The TCP connection on the network library.
#include "tcpsocket.h"

#include "programlibrary.h"

#include <QDebug>
#include <QTimer>

namespace Platform {

namespace {

// The static keeps the result of the first load for the whole process, a failure included: later
// sockets get the same entry or error without another attempt.
const ProgramLibraryEntry &networkLibrary()
{
    static const ProgramLibraryEntry library = loadProgramLibrary(
        QStringLiteral("libvesk_network.so"), VESK_NETWORK_INTERFACE_SYMBOL, kTcpStreamInterface,
        VESK_NETWORK_CREATE_SYMBOL, QStringLiteral("Die Netzwerkfunktionen können nicht geladen werden: "),
        QStringLiteral("Die Netzwerkfunktionen passen nicht zum Programm: "));
    return library;
}

} // namespace

TcpSocket::TcpSocket(QObject *parent)
    : QObject(parent)
{
}

// Members are destroyed in reverse order of declaration, so without the reset m_loadError would go
// before the stream, which holds a pointer to this object for its reports.
TcpSocket::~TcpSocket()
{
    // The stream reports nothing once it is gone.
    m_stream.reset();
}

void TcpSocket::connectToHost(const QString &host, quint16 port)
{
    // The stream is made once and serves later connections too. After a failure it stays null, so
    // the next call tries to create it again.
    if (!m_stream) {
        const ProgramLibraryEntry &library = networkLibrary();
        if (const auto create = reinterpret_cast<TcpStreamCreateFunction>(library.entry))
            m_stream.reset(create(this));
        // Covers both a library without a usable entry and a create function that returned null;
        // in the second case library.error can be empty, hence the general text.
        if (!m_stream) {
            m_loadError = library.error.isEmpty() ? QStringLiteral("Die Netzwerkverbindung kann nicht angelegt werden.")
                                                  : library.error;
            qWarning().noquote() << m_loadError;
            // Reported from the event loop, as a connection that fails.
            QTimer::singleShot(0, this, [this] { emit errorOccurred(UnknownSocketError); });
            return;
        }
    }
    m_stream->connectToHost(host, port);
}

qint64 TcpSocket::write(const QByteArray &data)
{
    return m_stream ? m_stream->write(data) : -1;
}

bool TcpSocket::flush()
{
    return m_stream && m_stream->flush();
}

void TcpSocket::disconnectFromHost()
{
    if (m_stream)
        m_stream->disconnectFromHost();
}

void TcpSocket::abort()
{
    if (m_stream)
        m_stream->abort();
}

QByteArray TcpSocket::readAll()
{
    return m_stream ? m_stream->readAll() : QByteArray();
}

qint64 TcpSocket::bytesAvailable() const
{
    return m_stream ? m_stream->bytesAvailable() : 0;
}

qint64 TcpSocket::bytesToWrite() const
{
    return m_stream ? m_stream->bytesToWrite() : 0;
}

TcpSocket::SocketState TcpSocket::state() const
{
    // The plain cast relies on the stream numbering its states as SocketState does.
    return m_stream ? SocketState(m_stream->state()) : UnconnectedState;
}

int TcpSocket::error() const
{
    if (m_stream)
        return m_stream->error();
    // Also the answer before the first connection, so this value alone does not prove a failure.
    return int(UnknownSocketError);
}

QString TcpSocket::peerAddress() const
{
    return m_stream ? m_stream->peerAddress() : QString();
}

QString TcpSocket::errorString() const
{
    // Empty until creating a stream has failed; once a stream exists, its own text is given
    // instead.
    return m_stream ? m_stream->errorString() : m_loadError;
}

// This and the overrides below are called by the stream and pass its reports on as signals, with
// the values unchanged.
void TcpSocket::streamStateChanged(int state)
{
    emit stateChanged(state);
}

void TcpSocket::streamConnected()
{
    emit connected();
}

void TcpSocket::streamReadyRead()
{
    emit readyRead();
}

void TcpSocket::streamBytesWritten(qint64 bytes)
{
    emit bytesWritten(bytes);
}

void TcpSocket::streamDisconnected()
{
    emit disconnected();
}

void TcpSocket::streamError(int error)
{
    emit errorOccurred(error);
}

} // namespace Platform

#include "moc_tcpsocket.cpp"
