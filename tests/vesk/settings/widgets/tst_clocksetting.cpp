// Setting the clock from a loopback RFC 868 server, the clock a fake.
#include "clocksetting.h"
#include "systemclock.h"
#include "testregistry.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

QByteArray clockAnswerBytes(quint32 secondsSince1900)
{
    QByteArray answer(4, '\0');
    for (int i = 0; i < 4; ++i)
        answer[i] = char((secondsSince1900 >> (24 - 8 * i)) & 0xff);
    return answer;
}

// Answers each connection with the four bytes of the moment, or with nothing; hangs up after
// the answer when told to.
class ClockTimeServer : public QTcpServer
{
public:
    explicit ClockTimeServer(const QByteArray &answer, bool hangUp = false) : m_answer(answer)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this, hangUp] {
            while (QTcpSocket *s = nextPendingConnection()) {
                if (!m_answer.isEmpty())
                    s->write(m_answer);
                if (hangUp)
                    s->disconnectFromHost();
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

    // The first server silent, the second answering: the clock gets the answer (two hours
    // ahead of this computer's clock) with milliseconds 0.
    void setsTheClockFromTheSecondServer()
    {
        ClockTimeServer silent{QByteArray()};
        const QDateTime moment
            = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 7200, Qt::UTC);
        ClockTimeServer server(clockAnswerBytes(quint32(moment.toSecsSinceEpoch() + 2208988800)));
        qputenv("VESK_TIME_SERVERS", silent.endpoint() + "," + server.endpoint());
        Platform::FakeSystemClock clock;
        Platform::SystemClock::setInstance(&clock);

        QCOMPARE(ClockSetting::run(),
                 QStringLiteral("Verbindung war erfolgreich: Uhrzeit eingestellt!"));
        QCOMPARE(clock.calls.size(), 1);
        QCOMPARE(clock.calls.first().toUTC(), moment);

        QWidget *window = ClockSetting::showResult(QStringLiteral("x"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Atomzeitserver Braunschweig"));
        QPointer<QWidget> watch(window);
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 6000);
    }

    // Answers that cannot be the time (a server sending zeros reads as 2036, one counting from
    // 1970 gives 1970, a stale one 1980 or five years back) leave the clock alone and say so;
    // three bytes are no answer.
    void impossibleAnswersLeaveTheClock_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        const QString impossible = QStringLiteral("unmögliche Zeit");
        QTest::newRow("zeros, 2036") << QByteArray(4, '\0') << impossible;
        QTest::newRow("1970") << clockAnswerBytes(2208988800u) << impossible;
        QTest::newRow("1980") << clockAnswerBytes(2208988800u + 315532800u) << impossible;
        QTest::newRow("five years back") << clockAnswerBytes(
            quint32(QDateTime::currentSecsSinceEpoch() + 2208988800 - 5 * 31557600))
                                         << impossible;
        QTest::newRow("three bytes")
            << QByteArray("\xe3\x9c\x9a", 3) << QStringLiteral("nicht erfolgreich");
    }

    void impossibleAnswersLeaveTheClock()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        ClockTimeServer server(answer, true);
        qputenv("VESK_TIME_SERVERS", server.endpoint());
        Platform::FakeSystemClock clock;
        Platform::SystemClock::setInstance(&clock);
        const QString shown = ClockSetting::run();
        QVERIFY2(shown.contains(text), qPrintable(shown));
        QVERIFY(clock.calls.isEmpty());
    }

    // An answer the clock does not take is reported as such, not as success.
    void refusedClockIsReported()
    {
        ClockTimeServer server(
            clockAnswerBytes(quint32(QDateTime::currentSecsSinceEpoch() + 2208988800)));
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
