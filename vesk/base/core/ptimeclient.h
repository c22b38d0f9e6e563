// Asking a time server for the current time (RFC 868, the Time protocol) and setting the clock.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>

namespace Platform {
class TcpSocket;
}

// One question to one time server over TCP. Connects at once; the first four bytes received are
// the seconds since 1900-01-01 00:00 UTC, turned into local date and time; then it closes.
// Until an answer came, dateTime() is 1900-01-01 00:00:00.
class PTimeClient : public QObject
{
    Q_OBJECT

public:
    PTimeClient(const QString &server, quint16 port, QObject *parent = nullptr);
    ~PTimeClient() override;

    QDateTime dateTime() const;
    bool hasAnswer() const;
    // True once nothing more will come: answered, refused, or closed by the server.
    bool isFinished() const;

    // 1900-01-01 00:00:00, the value meaning "no answer".
    static QDateTime noAnswer();
    // The moment four RFC 868 bytes stand for, as local date and time.
    static QDateTime fromTimeProtocol(const QByteArray &fourBytes);

signals:
    void finished();

private:
    void onReadyRead();
    void onGone();

    Platform::TcpSocket *m_socket;
    QByteArray m_received;
    QDateTime m_dateTime;
    bool m_finished = false;
};

// Waiting time per server for queryTimeServer, in milliseconds.
void setTimeServerTimeout(int ms);

// Asks the servers of [Time] Servers (VESK_TIME_SERVERS, "host:port,host:port") one after the
// other, each for at most the waiting time, letting events run meanwhile. The time received as
// local date and time, or PTimeClient::noAnswer() when no server answered.
QDateTime queryTimeServer();

// Sets the computer's local time to the value's date, hours, minutes and seconds (milliseconds
// 0), unless it is the no-answer value. True when the clock was set.
bool setSystemClock(const QDateTime &dateTime);
