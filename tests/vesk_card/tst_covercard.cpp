// The lookup in-process against the loopback proxy: messages, their times, the end of the lookup.
#include "cardfixtures.h"
#include "cardproxyserver.h"
#include "covercard.h"
#include "p4message.h"

#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A number that passes every input check: 20 digits that begin with 80756. In messages_data() it
// makes the outcome depend on the reply alone.
const QString kNumber = QStringLiteral("80756000000000000001");
}

// The tests drive a Covercard object in this process: a line sink collects what it would print,
// the done() signal marks the end of a lookup, and waitingMessage() and lastMessage() give access
// to its windows. This shows what the output of the program cannot, such as message texts and
// requested display times. The endpoints come from environment variables that initTestCase() sets
// for all tests.
class CovercardTest : public QObject
{
    Q_OBJECT

private:
    CardProxyServer m_proxy;

private slots:
    void initTestCase()
    {
        // The lookup opens and closes message windows. Closing the last one would otherwise ask
        // the application to quit and could end the event loops in which the tests wait.
        qApp->setQuitOnLastWindowClosed(false);
        QVERIFY(m_proxy.listen());
        // The variables can be set only after listen(), as the proxy's address includes the port
        // it got.
        qputenv("VESK_CARD_PROXY", m_proxy.proxy().toLatin1());
        qputenv("VESK_CARD_SERVER", CardProxyServer::server().toLatin1());
        // Messages close after at most 20 ms. lastMessageTime() still has to report the time asked
        // for, such as 8000, so the cap does not hide a wrong value.
        qputenv("VESK_CARD_MESSAGE_MS", "20");
    }

    void cleanupTestCase()
    {
        // The variables belong to the whole process and would otherwise reach code that runs after
        // these tests.
        qunsetenv("VESK_CARD_PROXY");
        qunsetenv("VESK_CARD_SERVER");
        qunsetenv("VESK_CARD_MESSAGE_MS");
    }

    // An empty message means: no message, the lookup ends at once.
    void messages_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("dataLines");

        const int answer = CardProxyServer::Answer;
        const QString head = QStringLiteral("FEHLER: <br><br>");
        // The time shows where a message comes from: 5000 ms for a number rejected before the
        // request, 8000 ms for an answer of the service and 30000 ms for a network error.
        QTest::newRow("8 digits") << "80756123" << answer << QByteArray() << head + "Die Nummer enthält nicht 20 Zeichen."
                                  << 5000 << 0;
        QTest::newRow("wrong prefix") << "12345678901234567890" << answer << QByteArray()
                                      << head + "Die Nummer beginnt nicht mit 80756." << 5000 << 0;
        QTest::newRow("blank inside") << "80756 00000000000001" << answer << QByteArray()
                                      << head + "Die Nummer enthält ungültige Zeichen. Es dürfen nur Zahlen sein." << 5000 << 0;
        QTest::newRow("60") << kNumber << answer << CardFixtures::statusAnswer("60") << head + "Versicherter unbekannt." << 8000 << 0;
        // The status decides before the text: the words of an error page do not change the message
        // of status 60.
        QTest::newRow("60 with error and not found") << kNumber << answer
                                                     << CardFixtures::statusAnswer("60", "Error: not found")
                                                     << head + "Versicherter unbekannt." << 8000 << 0;
        QTest::newRow("67") << kNumber << answer << CardFixtures::statusAnswer("67")
                            << head + "Anwendungsproblem. Ev. Lesefehler." << 8000 << 0;
        // The word "gesperrt" in the answer turns the general message of status 67 into the one
        // for a blocked card.
        QTest::newRow("67 gesperrt") << kNumber << answer << CardFixtures::statusAnswer("67", "Karte gesperrt")
                                     << head + "Karte gesperrt -  NEUE KARTE ANFORDERN !" << 8000 << 0;
        // Without a status the words "error" and "not found" are looked for, whatever their case
        // and even with other text between them.
        QTest::newRow("error not found") << kNumber << answer << QByteArray("<html>Error 17: resource NOT FOUND</html>")
                                         << head + "Server meldet: nicht gefunden. URL falsch?" << 8000 << 0;
        // A found card gives twelve data lines and no message; the time of 0 is not compared, as
        // there is no message to ask.
        QTest::newRow("found") << kNumber << answer << CardFixtures::foundAnswer() << QString() << 0 << 12;
        // Outside text in the answer never becomes a line the practice program reads as a datum.
        QTest::newRow("found, answer holding a TAB line")
            << kNumber << answer << CardFixtures::foundAnswer() + "\nBemerkung\tvon aussen\n" << QString()
            << 0 << 12;
        // An answer beyond what a card's data takes is given up, not kept whatever its size.
        QTest::newRow("answer too large")
            << kNumber << answer << CardFixtures::foundAnswer() + QByteArray(600 * 1024, ' ')
            << head + "Die Antwort des Kartendienstes ist grösser als 512 KB; sie wird nicht gelesen."
            << 8000 << 0;
        QTest::newRow("no status") << kNumber << answer << QByteArray("\x01\x02\xff garbage") << QString() << 0 << 0;
        QTest::newRow("empty answer") << kNumber << answer << QByteArray() << QString() << 0 << 0;
        // The text of a network error comes partly from the network layer, so "<network>" tells
        // messages() to check only the fixed start and end.
        QTest::newRow("connection closed") << kNumber << int(CardProxyServer::CloseConnection) << QByteArray()
                                           << "<network>" << 30000 << 0;
        QTest::newRow("http 404") << kNumber << int(CardProxyServer::NotFound404)
                                  << QByteArray("<html>error: not found</html>") << "<network>" << 30000 << 0;
    }

    void messages()
    {
        QFETCH(QString, input);
        QFETCH(int, mode);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(int, time);
        QFETCH(int, dataLines);

        // Rows with a rejected number store a reply as well; it is simply not asked for.
        m_proxy.setReply(kNumber, {CardProxyServer::Mode(mode), body});
        QStringList lines;
        Covercard card;
        card.setLineSink([&lines](const QString &line) { lines.append(line); });
        // The spy is set up before lookup() so that no signal is missed. wait() needs a signal
        // that arrives after it was called, so even a rejected number has to report its end from
        // the event loop and not from within lookup().
        QSignalSpy done(&card, &Covercard::done);
        card.lookup(input);
        QVERIFY(done.wait(10000));
        // However the lookup ends, the waiting message must be gone by then.
        QVERIFY(!card.waitingMessage()->isVisible());

        if (message.isEmpty()) {
            // lastMessage() is null when the lookup had nothing to say.
            QVERIFY(!card.lastMessage());
        } else {
            QVERIFY(card.lastMessage());
            if (message == QLatin1String("<network>")) {
                QVERIFY(card.lastMessage()->text().startsWith(QStringLiteral("FEHLER: <br><br>")));
                QVERIFY(card.lastMessage()->text().endsWith(
                    QStringLiteral("<br><br>Ist der HIN Client gestartet ?<br>Sind Sie angemeldet bei HIN ?")));
            } else {
                QCOMPARE(card.lastMessage()->text(), message);
            }
            QCOMPARE(card.lastMessageTime(), time);
            QCOMPARE(card.lastMessage()->windowTitle(), QStringLiteral("Meldung"));
            // The message offers no button, as it closes by its time.
            QVERIFY(card.lastMessage()->button(0)->isHidden());
        }
        int data = 0;
        // Lines with a TAB are data and all others are diagnostics. The row whose answer carries
        // its own TAB line must therefore still count twelve.
        for (const QString &line : qAsConst(lines))
            data += line.contains(QLatin1Char('\t')) ? 1 : 0;
        QCOMPARE(data, dataLines);
    }

    void waitingMessageShownDuringRequest()
    {
        // No other test here uses this number, so the count of its request line below can come
        // only from this lookup.
        const QString number = QStringLiteral("80756000000000000099");
        m_proxy.setReply(number, {CardProxyServer::Hold, QByteArray()});
        QStringList lines;
        Covercard card;
        card.setLineSink([&lines](const QString &line) { lines.append(line); });
        QSignalSpy done(&card, &Covercard::done);
        card.lookup(number);
        P4::Message *waiting = card.waitingMessage();
        // The message has to be up when lookup() returns, before the event loop has run.
        QVERIFY(waiting->isVisible());
        QCOMPARE(waiting->text(), QStringLiteral("Die Daten werden tranferiert.<br><br>Bitte warten ..."));
        // Waiting until the proxy has the request makes sure that the lookup is given up while a
        // reply is pending, and not before anything was sent.
        QTRY_COMPARE(m_proxy.requestLines.count(CardProxyServer::requestLine(CardProxyServer::server(), number)), 1);

        // Closing the waiting message gives up the lookup.
        QTest::keyClick(waiting, Qt::Key_Escape);
        // done() has to be emitted while the key is handled, so there is no waiting here.
        QCOMPARE(done.count(), 1);
        // Gives the abandoned reply time to report its end; the sink must stay empty even then.
        QTest::qWait(50);
        QVERIFY(lines.isEmpty());
    }

    // TLS errors cannot occur on the plain HTTP request, so the slot is called as the network
    // layer would: it ends the lookup, and a complete answer afterwards writes no data line.
    void tlsErrorsEndTheLookup()
    {
        const QString number = QStringLiteral("80756000000000000077");
        m_proxy.setReply(number, {CardProxyServer::Answer, CardFixtures::foundAnswer()});
        // A separate manager fetches a real, complete reply. Both slots can then be called by
        // hand, in an order the test controls.
        QNetworkAccessManager manager;
        // The request goes to the proxy, which takes the host name as text, so card.test never has
        // to be resolved.
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_proxy.port()));
        QNetworkReply *reply = manager.get(QNetworkRequest(
            QUrl(QStringLiteral("http://card.test/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale"
                                "?type=XML&langue=1&carte=")
                 + number + QStringLiteral("&ReturnType=STPLUS"))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The reply must be complete before it is handed over; otherwise the missing data lines
        // below could be explained by a missing body.
        QVERIFY(finished.wait(10000));

        QStringList lines;
        Covercard card;
        card.setLineSink([&lines](const QString &line) { lines.append(line); });
        QSignalSpy done(&card, &Covercard::done);
        card.sslErrors(reply, {QSslError(QSslError::SelfSignedCertificate)});
        // The slot ends the lookup by itself: one done() and one diagnostic line, without waiting
        // for the reply to finish.
        QCOMPARE(done.count(), 1);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("replyFinished SSL 0 QUrl(\"http://card.test/")));
        QVERIFY(lines.at(0).endsWith(QStringLiteral(" <br><br> ")));
        QVERIFY(!lines.at(0).contains(QLatin1Char('\t')));

        // The same reply holds a found card, which would normally give data lines. Unchanged
        // counts prove that an ended lookup ignores it and does not signal its end twice.
        card.replyFinished(reply);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(done.count(), 1);
    }
};

VESK_TEST(CovercardTest)
#include "tst_covercard.moc"
