// A TCP connection through Qt Network. Qt Network (with its Kerberos libraries) lives in a library
// of its own, libvesk_network.so beside the program, which is loaded at the first connection
// instead of at every start. Platform::TcpSocket (tcpsocket.h) is what the program uses; this is
// the interface between it and the library.
#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// What a stream reports, on the thread that made it, from its event loop. The values of state and
// error are those of TcpSocket::SocketState and TcpSocket::SocketError.
class TcpStreamEvents
{
public:
    virtual void streamStateChanged(int state) = 0;
    virtual void streamConnected() = 0;
    virtual void streamReadyRead() = 0;
    virtual void streamBytesWritten(qint64 bytes) = 0;
    virtual void streamDisconnected() = 0;
    virtual void streamError(int error) = 0;

protected:
    ~TcpStreamEvents() = default;
};

// One connection. Deleting it reports nothing more; the connection ends.
class TcpStream
{
public:
    virtual ~TcpStream() = default;
    virtual void connectToHost(const QString &host, quint16 port) = 0;
    virtual qint64 write(const QByteArray &data) = 0;
    virtual bool flush() = 0;
    virtual void disconnectFromHost() = 0;
    virtual void abort() = 0;
    virtual QByteArray readAll() = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 bytesToWrite() const = 0;
    virtual int state() const = 0;
    virtual int error() const = 0;
    virtual QString errorString() const = 0;
    // The address of the other end as text ("" when not connected).
    virtual QString peerAddress() const = 0;
};

// The entry points of the library: its interface number must equal kTcpStreamInterface.
constexpr int kTcpStreamInterface = 1;
using TcpStreamCreateFunction = TcpStream *(*)(TcpStreamEvents *events);
#define VESK_NETWORK_INTERFACE_SYMBOL "vesk_network_interface"
#define VESK_NETWORK_CREATE_SYMBOL "vesk_network_create"

} // namespace Platform
