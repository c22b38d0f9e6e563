// Setting the clock from a loopback RFC 868 server, the clock a fake.
#include "clocksetting.h"
#include "systemclock.h"
#include "testregistry.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Answers each connection with the four bytes of the moment, or with nothing.
class ClockTimeServer : public QTcpServer
{
public:
    explicit ClockTimeServer(const QByteArray &answer) : m_answer(answer)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                if (!m_answer.isEmpty())
                    s->write(m_answer);
            }
        });
    }
    QByteArray endpoint() const { return "127.0.0.1:" + QByteArray::number(serverPort()); }

private:
    QByteArray m_answer;
};

// Refuses every setting, as a clock without the right to change it does.
class RefusingClock : public Platform::SystemClock
{
public:
    bool setLocalTime(const QDateTime &) override { return false; }
};

} // namespace

class ClockSettingTest : public QObject
{
    Q_OBJECT

    QByteArray m_servers;

private slots:
    void initTestCase() { m_servers = qgetenv("VESK_TIME_SERVERS"); }
    void cleanup()
    {
        qputenv("VESK_TIME_SERVERS", m_servers);
        Platform::SystemClock::setInstance(nullptr);
    }

    // The first server silent, the second answering: the clock gets the answer (2021-01-01
    // 12:00:00 UTC, 3818491200 seconds since 1900) with milliseconds 0.
    void setsTheClockFromTheSecondServer()
    {
        ClockTimeServer silent{QByteArray()};
        const quint32 seconds = 3818491200u;
        QByteArray answer(4, '\0');
        for (int i = 0; i < 4; ++i)
            answer[i] = char((seconds >> (24 - 8 * i)) & 0xff);
        ClockTimeServer server(answer);
        qputenv("VESK_TIME_SERVERS", silent.endpoint() + "," + server.endpoint());
        Platform::FakeSystemClock clock;
        Platform::SystemClock::setInstance(&clock);

        QCOMPARE(ClockSetting::run(),
                 QStringLiteral("Verbindung war erfolgreich: Uhrzeit eingestellt!"));
        QCOMPARE(clock.calls.size(), 1);
        QCOMPARE(clock.calls.first().toUTC(), QDateTime(QDate(2021, 1, 1), QTime(12, 0), Qt::UTC));

        QWidget *window = ClockSetting::showResult(QStringLiteral("x"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Atomzeitserver Braunschweig"));
        QPointer<QWidget> watch(window);
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 6000);
    }

    // An answer the clock does not take is reported as such, not as success.
    void refusedClockIsReported()
    {
        ClockTimeServer server(QByteArray("\xe3\x9c\x9a\x40", 4));
        qputenv("VESK_TIME_SERVERS", server.endpoint());
        RefusingClock clock;
        Platform::SystemClock::setInstance(&clock);
        QVERIFY(ClockSetting::run().contains(QStringLiteral("nicht eingestellt")));
    }

    void noAnswerLeavesTheClock()
    {
        ClockTimeServer silent{QByteArray()};
        qputenv("VESK_TIME_SERVERS", silent.endpoint());
        Platform::FakeSystemClock clock;
        Platform::SystemClock::setInstance(&clock);
        QCOMPARE(ClockSetting::run(),
                 QStringLiteral("Verbindung war nicht erfolgreich: bitte nochmals versuchen!"));
        QVERIFY(clock.calls.isEmpty());
    }
};

VESK_TEST(ClockSettingTest)
#include "tst_clocksetting.moc"
