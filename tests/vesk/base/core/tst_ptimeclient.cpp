// Time-server client and clock setting against time servers on the loopback interface.
#include "ptimeclient.h"

#include "systemclock.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <ctime>
#include <memory>

namespace {

// Accepts connections; answers each with the given bytes, or stays silent when there are none.
class TimeServer : public QTcpServer
{
public:
    // The port is ready as soon as the constructor returns, so a test can read serverPort() or
    // endpoint() straight away. Answers go out only while the event loop runs, since newConnection
    // is handled there.
    explicit TimeServer(const QByteArray &answer) : m_answer(answer)
    {
        // Port 0 lets the system pick a free port, so several servers can run side by side in one
        // test.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this]() {
            // One signal may stand for several waiting connections, so the queue is emptied. The
            // sockets stay children of the server and go with it.
            while (QTcpSocket *s = nextPendingConnection()) {
                if (!m_answer.isEmpty())
                    s->write(m_answer);
            }
        });
    }
    QString endpoint() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }

private:
    QByteArray m_answer;
};

// A loopback port nobody listens on.
QString refusedEndpoint()
{
    // Listening first gets a port number that is free; closing frees it again, so a connection to
    // it is refused at once instead of left waiting.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

} // namespace

class TestPTimeClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "UTC");
        // The C library takes over a changed TZ reliably only through tzset().
        tzset();
        m_oldServers = qgetenv("VESK_TIME_SERVERS");
    }

    void cleanupTestCase()
    {
        qputenv("TZ", m_oldTz);
        tzset();
        // qgetenv() gives a null array for an unset variable and an empty one for a variable set
        // to nothing; isNull() keeps the two apart.
        if (m_oldServers.isNull())
            qunsetenv("VESK_TIME_SERVERS");
        else
            qputenv("VESK_TIME_SERVERS", m_oldServers);
        setTimeServerTimeout(6000);
    }

    void answerIsDecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QDateTime>("expected");
        const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        // The bytes are a big-endian count of seconds since 1900: 0xE93C7F00 is 3913056000, less
        // the 2208988800 seconds up to 1970 gives 1704067200, the start of 2024 in UTC.
        QTest::newRow("2024 new year") << QByteArray::fromHex("E93C7F00") << utc(2024, 1, 1, 0, 0, 0);
        QTest::newRow("only the first four bytes count")
            << QByteArray::fromHex("E93C7F00FFFFFFFF0102") << utc(2024, 1, 1, 0, 0, 0);
        // The count restarts in 2036; the subtraction wraps with it, as the protocol has it.
        QTest::newRow("zero wraps into 2036") << QByteArray::fromHex("00000000") << utc(2036, 2, 7, 6, 28, 16);
    }

    void answerIsDecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QDateTime, expected);
        TimeServer server(bytes);
        PTimeClient client(QStringLiteral("127.0.0.1"), server.serverPort());
        // The test has not yet let the event loop run, so no answer can have been taken in.
        QCOMPARE(client.dateTime(), PTimeClient::noAnswer());
        QTRY_VERIFY_WITH_TIMEOUT(client.isFinished(), 5000);
        QVERIFY(client.hasAnswer());
        QCOMPARE(client.dateTime().toUTC(), expected);
        // Stored as local date and time: with TZ=UTC the fields are the UTC ones.
        QCOMPARE(client.dateTime(), QDateTime(expected.date(), expected.time(), Qt::LocalTime));
    }

    void answerInPiecesIsAssembled()
    {
        // A plain server instead of TimeServer, because the test itself must decide when each half
        // of the answer is sent.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        PTimeClient client(QStringLiteral("127.0.0.1"), server.serverPort());
        QVERIFY(server.waitForNewConnection(5000));
        // The socket is also a child of the server. Declared later, the pointer is destroyed first
        // and the socket leaves its parent, so it is not deleted twice.
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        peer->write(QByteArray::fromHex("E93C"));
        peer->flush();
        // The wait runs the event loop so that the first two bytes can reach the client; without
        // it the checks below would pass without testing a partial answer.
        QTest::qWait(100);
        QVERIFY(!client.hasAnswer());
        QCOMPARE(client.dateTime(), PTimeClient::noAnswer());
        peer->write(QByteArray::fromHex("7F00"));
        QTRY_VERIFY_WITH_TIMEOUT(client.hasAnswer(), 5000);
        QCOMPARE(client.dateTime().toUTC(), QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    }

    // The first server accepts but never answers: after the waiting time the second is asked.
    // Events keep running meanwhile.
    void silentFirstServerFallsBackToSecond()
    {
        // The braces matter: with round ones this line would declare a function.
        TimeServer silent{QByteArray()};
        TimeServer answering(QByteArray::fromHex("E93C7F00"));
        qputenv("VESK_TIME_SERVERS", (silent.endpoint() + QLatin1Char(',') + answering.endpoint()).toLatin1());
        setTimeServerTimeout(300);

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks]() { ++ticks; });
        ticker.start(50);
        // Must be set up before the query, and the test fails if no such message comes.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("nicht geantwortet")));
        QElapsedTimer elapsed;
        elapsed.start();
        const QDateTime result = queryTimeServer();
        const qint64 took = elapsed.elapsed();

        QCOMPARE(result.toUTC(), QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
        // Slightly below the 300 ms set above, as a timer may fire a little early.
        QVERIFY2(took >= 290, qPrintable(QString::number(took)));
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        // About six ticks fit into 300 ms; three leave room for a slow machine, yet a wait that
        // blocks events would not reach them.
        QVERIFY(ticks >= 3);
    }

    void noServerAnswersGivesNoAnswer()
    {
        qputenv("VESK_TIME_SERVERS", (refusedEndpoint() + QLatin1Char(',') + refusedEndpoint()).toLatin1());
        setTimeServerTimeout(300);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("nicht geantwortet")));
        QCOMPARE(queryTimeServer(), PTimeClient::noAnswer());
    }

    void setSystemClockPassesOnlyRealTimes()
    {
        Platform::FakeSystemClock fake;
        Platform::SystemClock::setInstance(&fake);
        setSystemClock(PTimeClient::noAnswer());
        QVERIFY(fake.calls.isEmpty());

        setSystemClock(QDateTime(QDate(2024, 3, 5), QTime(14, 15, 16, 789), Qt::LocalTime));
        // Taken back before the comparisons, since a failing QCOMPARE returns at once and would
        // leave a pointer to the local fake behind.
        Platform::SystemClock::setInstance(nullptr);
        QCOMPARE(fake.calls.size(), 1);
        // The clock is set to whole seconds: the 789 ms are dropped, not rounded up to 14:15:17.
        QCOMPARE(fake.calls.at(0), QDateTime(QDate(2024, 3, 5), QTime(14, 15, 16, 0), Qt::LocalTime));
    }

private:
    QByteArray m_oldTz;
    QByteArray m_oldServers;
};

VESK_TEST(TestPTimeClient)
#include "tst_ptimeclient.moc"
