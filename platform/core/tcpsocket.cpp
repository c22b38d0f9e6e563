// The TCP connection on the network library.
#include "tcpsocket.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTimer>

namespace Platform {

namespace {

struct LoadedLibrary {
    TcpStreamCreateFunction create = nullptr;
    QString error;
};

LoadedLibrary loadLibrary()
{
    LoadedLibrary loaded;
    // Beside the program; the programs of a sub-folder find it one folder up.
    const QString name = QStringLiteral("libvesk_network.so");
    const QDir here(QCoreApplication::applicationDirPath());
    QString path = here.filePath(name);
    if (!QFile::exists(path) && QFile::exists(here.filePath(QStringLiteral("../") + name)))
        path = QDir::cleanPath(here.filePath(QStringLiteral("../") + name));
    QLibrary library(path);
    if (!library.load()) {
        loaded.error = QStringLiteral("Die Netzwerkfunktionen können nicht geladen werden: ") + library.errorString();
        return loaded;
    }
    const auto interfaceNumber =
        reinterpret_cast<TcpStreamInterfaceFunction>(library.resolve(VESK_NETWORK_INTERFACE_SYMBOL));
    const auto create = reinterpret_cast<TcpStreamCreateFunction>(library.resolve(VESK_NETWORK_CREATE_SYMBOL));
    if (!interfaceNumber || interfaceNumber() != kTcpStreamInterface || !create) {
        loaded.error = QStringLiteral("Die Netzwerkfunktionen passen nicht zum Programm: ") + library.fileName();
        return loaded;
    }
    loaded.create = create;
    return loaded;
}

const LoadedLibrary &loadedLibrary()
{
    // The library stays loaded for the rest of the run.
    static const LoadedLibrary loaded = loadLibrary();
    return loaded;
}

} // namespace

TcpSocket::TcpSocket(QObject *parent)
    : QObject(parent)
{
}

TcpSocket::~TcpSocket()
{
    // The stream reports nothing once it is gone.
    m_stream.reset();
}

void TcpSocket::connectToHost(const QString &host, quint16 port)
{
    if (!m_stream) {
        const LoadedLibrary &library = loadedLibrary();
        if (library.create)
            m_stream.reset(library.create(this));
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
    return m_stream ? SocketState(m_stream->state()) : UnconnectedState;
}

int TcpSocket::error() const
{
    if (m_stream)
        return m_stream->error();
    return int(UnknownSocketError);
}

QString TcpSocket::peerAddress() const
{
    return m_stream ? m_stream->peerAddress() : QString();
}

QString TcpSocket::errorString() const
{
    return m_stream ? m_stream->errorString() : m_loadError;
}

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
