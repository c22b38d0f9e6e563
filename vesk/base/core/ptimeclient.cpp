/*
 * Asks a list of time servers for the time over TCP, one after the other, and can set the
 * computer's clock from a value. queryTimeServer makes a client per server and runs a local event
 * loop until that client finishes or its waiting time is over. The client gathers bytes in
 * onReadyRead, and onGone ends the question when the connection closes or fails. Both ways set the
 * finished flag before the signal, so the waiting loop sees it as soon as it wakes.
 */
#include "ptimeclient.h"

#include "platformconfig.h"
#include "systemclock.h"
#include "tcpsocket.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

namespace {

int g_timeoutMs = 6000;

// Two public servers that still speak RFC 868 on TCP: one by address, one by name, so the second
// still works when the first address has moved.
const char kDefaultServers[] = "132.163.97.1:37,time.nist.gov:37";

// Longest single run of the event loop before queryTimeServer looks at the client and the elapsed
// time again.
constexpr int kSliceMs = 400;
constexpr quint32 kSecondsFrom1900To1970 = 2208988800u;

} // namespace

PTimeClient::PTimeClient(const QString &server, quint16 port, QObject *parent)
    : QObject(parent)
    , m_socket(new Platform::TcpSocket(this))
    , m_dateTime(noAnswer())
{
    // Connected before connectToHost, so that no early signal is missed.
    connect(m_socket, &Platform::TcpSocket::readyRead, this, &PTimeClient::onReadyRead);
    connect(m_socket, &Platform::TcpSocket::disconnected, this, &PTimeClient::onGone);
    connect(m_socket, &Platform::TcpSocket::errorOccurred, this, &PTimeClient::onGone);
    m_socket->connectToHost(server, port);
}

PTimeClient::~PTimeClient()
{
    // Cut off first, so that a signal raised by abort() can't reach a half-destroyed client.
    m_socket->disconnect(this);
    m_socket->abort();
}

QDateTime PTimeClient::noAnswer()
{
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0), Qt::LocalTime);
}

QDateTime PTimeClient::fromTimeProtocol(const QByteArray &fourBytes)
{
    if (fourBytes.size() < 4)
        return noAnswer();
    const auto *b = reinterpret_cast<const uchar *>(fourBytes.constData());
    // The highest byte comes first: 83 AA 7E 80 gives 2208988800, which is 1970-01-01 00:00 UTC
    // after the subtraction.
    const quint32 since1900 = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8)
        | quint32(b[3]);
    // Unsigned arithmetic: the count wraps in 2036 and the subtraction wraps with it.
    const quint32 since1970 = since1900 - kSecondsFrom1900To1970;
    return QDateTime::fromSecsSinceEpoch(qint64(since1970), Qt::LocalTime);
}

QDateTime PTimeClient::dateTime() const
{
    return m_dateTime;
}

bool PTimeClient::hasAnswer() const
{
    // Goes by the bytes, not by the finished flag: a server that closes after three bytes leaves a
    // finished client without an answer.
    return m_received.size() >= 4;
}

bool PTimeClient::isFinished() const
{
    return m_finished;
}

void PTimeClient::onReadyRead()
{
    if (hasAnswer()) {
        m_socket->readAll();
        return;
    }
    // The four bytes may come in more than one piece; anything after them is ignored.
    m_received += m_socket->readAll();
    if (!hasAnswer())
        return;
    m_dateTime = fromTimeProtocol(m_received.left(4));
    // Without this, abort() could lead into onGone while the finished flag is still unset, and
    // finished() would be emitted twice.
    m_socket->disconnect(this);
    m_socket->abort();
    m_finished = true;
    emit finished();
}

void PTimeClient::onGone()
{
    if (m_finished)
        return;
    // An answer may still lie unread when the server closes. onReadyRead may then finish the
    // question itself, hence the second test of the flag.
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
    if (m_finished)
        return;
    m_socket->disconnect(this);
    m_finished = true;
    emit finished();
}

void setTimeServerTimeout(int ms)
{
    g_timeoutMs = ms;
}

QDateTime queryTimeServer()
{
    const QString configured = Platform::setting(QStringLiteral("Time"), QStringLiteral("Servers"),
                                                 "VESK_TIME_SERVERS",
                                                 QString::fromLatin1(kDefaultServers));
    const QStringList servers = configured.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < servers.size(); ++i) {
        const QString entry = servers.at(i).trimmed();
        // "host:port"; a bare host uses the Time protocol's port 37.
        QString host = entry;
        quint16 port = 37;
        const int colon = entry.lastIndexOf(QLatin1Char(':'));
        // Only a single colon splits off a port, so "::1" stays whole as the host and keeps port
        // 37.
        if (colon > 0 && entry.count(QLatin1Char(':')) == 1) {
            host = entry.left(colon);
            // Text that is no number gives 0, and the entry is skipped below.
            port = quint16(entry.mid(colon + 1).toUInt());
        }
        if (host.isEmpty() || port == 0)
            continue;

        PTimeClient client(host, port);
        QEventLoop loop;
        QTimer slice;
        slice.setSingleShot(true);
        QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&client, &PTimeClient::finished, &loop, &QEventLoop::quit);
        QElapsedTimer elapsed;
        elapsed.start();
        while (!client.isFinished() && elapsed.elapsed() < g_timeoutMs) {
            // The last slice is cut to the time left: after 5900 of 6000 ms it lasts 100.
            slice.start(int(qMin<qint64>(kSliceMs, g_timeoutMs - elapsed.elapsed())));
            loop.exec();
        }
        if (client.hasAnswer())
            return client.dateTime();
        if (i + 1 < servers.size())
            qDebug().noquote() << "Zeitserver" << entry << "hat nicht geantwortet, versuche"
                               << servers.at(i + 1).trimmed();
    }
    return PTimeClient::noAnswer();
}

bool setSystemClock(const QDateTime &dateTime)
{
    if (!dateTime.isValid()
        || (dateTime.date() == QDate(1900, 1, 1) && dateTime.time() == QTime(0, 0, 0)))
        return false;
    const QTime t = dateTime.time();
    // The fields are taken over without conversion, so the value must already be in local time.
    return Platform::SystemClock::instance().setLocalTime(
        QDateTime(dateTime.date(), QTime(t.hour(), t.minute(), t.second(), 0), Qt::LocalTime));
}

#include "moc_ptimeclient.cpp"
