// The card lookup program as the practice program runs it: its standard output byte for byte.
#include "cardfixtures.h"
#include "cardproxyserver.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {

// The outcome of one program run. A run that crashed or was stopped by the time guard has finished
// false, and its exit code then says nothing, so the tests check finished before they compare
// anything else.
struct CardRun {
    bool finished = false;
    int exitCode = -1;
    bool marked = false; // the output began with the UTF-8 byte-order mark (not kept in out)
    // Standard output with its "\r\n" line ends untouched, so comparisons also cover the line
    // ends.
    QByteArray out;
};

// Runs the program while this thread's event loop keeps serving the proxy.
CardRun runCard(const QStringList &arguments, const QString &proxy, const QString &server,
                const QString &program = QStringLiteral(VESK_CARD_PROGRAM),
                const QString &timeoutMs = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child inherits this process's environment, so values set on the machine are taken out
    // first. An empty proxy or server argument therefore means that the variable is absent, not
    // that it is set to an empty text; endpointsFromPlatformIni() depends on this difference.
    env.remove(QStringLiteral("VESK_CARD_PROXY"));
    env.remove(QStringLiteral("VESK_CARD_SERVER"));
    if (!proxy.isEmpty())
        env.insert(QStringLiteral("VESK_CARD_PROXY"), proxy);
    if (!server.isEmpty())
        env.insert(QStringLiteral("VESK_CARD_SERVER"), server);
    // Caps the display time of messages at 30 ms. Without it a network error message, which asks
    // for 30000 ms, could keep the program open until the time guard below ends the run.
    env.insert(QStringLiteral("VESK_CARD_MESSAGE_MS"), QStringLiteral("30"));
    // Only stalledServiceTimesOut() passes a time; the other runs use the program's own limit,
    // whatever the machine's environment holds.
    env.remove(QStringLiteral("VESK_CARD_TIMEOUT_MS"));
    if (!timeoutMs.isEmpty())
        env.insert(QStringLiteral("VESK_CARD_TIMEOUT_MS"), timeoutMs);
    // The offscreen platform lets the program open its message windows on a machine without a
    // display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);

    // QProcess::waitForFinished() would block this thread, and the proxy, which answers from the
    // same thread, could not serve the request the program is waiting for. A local event loop
    // serves both.
    QEventLoop loop;
    QObject::connect(&p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    // A program that fails to start emits errorOccurred() but not finished(), so without this
    // connection the loop would end only by the time guard.
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // Guard of 30 s against a program that hangs. The loop is the timer's context object, so a
    // timer still pending when runCard() returns is dropped with the loop.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    p.start(program, arguments);
    loop.exec();

    CardRun run;
    // Both conditions are needed: after the time guard the process is still running, and after a
    // crash it is not running but its exit status is CrashExit.
    run.finished = p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        // Waiting after kill() lets the process really end before its output is read and before p
        // is destroyed, as QProcess must not be destroyed while its process runs.
        p.kill();
        p.waitForFinished();
    }
    run.exitCode = p.exitCode();
    run.out = p.readAllStandardOutput();
    // The mark is reported apart from the text, so the expected outputs can be written without it,
    // while found() and rejectedNumber() still check that it was there and withoutArgument() that
    // it was not.
    run.marked = run.out.startsWith("\xef\xbb\xbf");
    if (run.marked)
        run.out.remove(0, 3);
    return run;
}

} // namespace

// Tests that reach the card service first store a reply for their card number in the proxy, then
// start the real program with runCard() and compare its output with text built by CardFixtures.
// What the proxy recorded shows which requests were sent. The exit code is 0 for rejected numbers
// and network errors too, so success can be told only from the output.
class CardProgramTest : public QObject
{
    Q_OBJECT

private:
    // One proxy serves all tests, and its requestLines carry over from one test to the next. A
    // test that compares them has to clear them before its run.
    CardProxyServer m_proxy;

private slots:
    // When this check fails, Qt Test runs none of the test functions, so no program is started
    // against a proxy that does not listen.
    void initTestCase() { QVERIFY(m_proxy.listen()); }

    void found()
    {
        const QString number = QStringLiteral("80756000000000000001");
        m_proxy.setReply(number, {CardProxyServer::Answer, CardFixtures::foundAnswer()});
        m_proxy.requestLines.clear();

        const CardRun run = runCard({number}, m_proxy.proxy(), CardProxyServer::server());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.marked);
        // The order is part of the contract: first the diagnostics of the request, then the data
        // lines, with nothing before, between or after them.
        QCOMPARE(run.out, CardFixtures::diagnostics(CardProxyServer::server(), number, CardFixtures::foundAnswer())
                              + CardFixtures::foundData());
        // Comparing the whole list also proves that exactly one request was sent, without a
        // repetition.
        QCOMPARE(m_proxy.requestLines, QList<QByteArray>{CardProxyServer::requestLine(CardProxyServer::server(), number)});
        QCOMPARE(m_proxy.unexpectedHeaders, QList<QByteArray>{});
    }

    // Answers without data: the output holds the diagnostics only, and the program ends.
    void answersWithoutData_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("60") << CardFixtures::statusAnswer("60");
        QTest::newRow("67") << CardFixtures::statusAnswer("67");
        QTest::newRow("67 gesperrt") << CardFixtures::statusAnswer("67", "<text>Karte gesperrt</text>");
        QTest::newRow("error and not found") << QByteArray("<html><h1>Error</h1>Page not found</html>");
        // Status 60 comes with the words of an error page here; the output still has to be the
        // diagnostics alone.
        QTest::newRow("60 with error and not found") << CardFixtures::statusAnswer("60", "error: not found");
        QTest::newRow("no status") << QByteArray("<covercard/>");
        QTest::newRow("empty") << QByteArray();
        // The length 19 is given because the constructor would otherwise stop at the zero byte: 8
        // signature bytes, the zero byte and the 10 characters of statut="0". The status 0 behind
        // the zero byte must not make this a found answer.
        QTest::newRow("binary, status after a zero byte") << QByteArray("\x89PNG\r\n\x1a\n\0statut=\"0\"", 19);
    }

    void answersWithoutData()
    {
        QFETCH(QByteArray, body);
        const QString number = QStringLiteral("80756000000000000002");
        m_proxy.setReply(number, {CardProxyServer::Answer, body});
        const CardRun run = runCard({number}, m_proxy.proxy(), CardProxyServer::server());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, CardFixtures::diagnostics(CardProxyServer::server(), number, body));
    }

    void answerWithMissingElements()
    {
        const QString number = QStringLiteral("80756000000000000003");
        // Status 0 counts as found although the elements are missing and the client tag is never
        // closed. The program then writes all twelve labels in their fixed order with empty
        // values; Client Geschlecht is empty too, despite the sex attribute.
        const QByteArray body = CardFixtures::statusAnswer("0", "<client sex=\"2\">");
        m_proxy.setReply(number, {CardProxyServer::Answer, body});
        const CardRun run = runCard({number}, m_proxy.proxy(), CardProxyServer::server());
        QVERIFY(run.finished);
        QByteArray data;
        for (const char *key : {"Ofac ID", "Versicherer Name", "Client Name", "Client Vorname", "Client Geburtsdatum",
                                "Client Strasse", "Client PLZ", "Client Ort", "Client Staat", "Client Vers.Nr",
                                "Client Geschlecht", "Client AHV"})
            data += CardFixtures::dataLine(key, QByteArray());
        QCOMPARE(run.out, CardFixtures::diagnostics(CardProxyServer::server(), number, body) + data);
    }

    // The number sent is the normalised one.
    void numberIsNormalised_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("sent");
        // Without its outer blanks the argument has 23 digits; dropping the leading 991 leaves the
        // 20 digits that start at 80756.
        QTest::newRow("blanks and digits before 80756") << " 99180756000000000000004 " << "80756000000000000004";
        // Only the first 20 of the 25 digits are kept, so the trailing 12345 is cut off.
        QTest::newRow("25 digits") << "8075600000000000000412345" << "80756000000000000004";
    }

    void numberIsNormalised()
    {
        QFETCH(QString, argument);
        QFETCH(QString, sent);
        // The reply is stored under the normalised number, as that is the number the request
        // should carry.
        m_proxy.setReply(sent, {CardProxyServer::Answer, CardFixtures::statusAnswer("60")});
        m_proxy.requestLines.clear();
        const CardRun run = runCard({argument}, m_proxy.proxy(), CardProxyServer::server());
        QVERIFY(run.finished);
        QCOMPARE(m_proxy.requestLines, QList<QByteArray>{CardProxyServer::requestLine(CardProxyServer::server(), sent)});
    }

    void rejectedNumber_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("8 digits") << "80756123" << QByteArray("Nummer ist falsch:  \"80756123\" \r\n");
        QTest::newRow("wrong prefix") << "12345678901234567890"
                                      << QByteArray("Nummer ist falsch:  \"12345678901234567890\" \r\n");
        QTest::newRow("blank inside") << "80756 00000000000001"
                                      << QByteArray("Nummer ist falsch:  \"80756 00000000000001\" \r\n");
        // The program repeats at most 20 characters of a rejected text, so 100000 letters come
        // back as 20.
        QTest::newRow("over-long text") << QString(100000, QLatin1Char('Z'))
                                        << "Nummer ist falsch:  \"" + QByteArray(20, 'Z') + "\" \r\n";
    }

    void rejectedNumber()
    {
        QFETCH(QString, argument);
        QFETCH(QByteArray, out);
        m_proxy.requestLines.clear();
        const CardRun run = runCard({argument}, m_proxy.proxy(), CardProxyServer::server());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.marked);
        QCOMPARE(run.out, out);
        // A rejected number must be stopped before the network: the proxy has seen no request at
        // all.
        QVERIFY(m_proxy.requestLines.isEmpty());
    }

    void networkErrors_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("connection closed") << int(CardProxyServer::CloseConnection);
        QTest::newRow("http 404") << int(CardProxyServer::NotFound404);
        // -1 is no CardProxyServer mode; networkErrors() takes a negative value as the sign to use
        // a proxy that is not there.
        QTest::newRow("proxy not listening") << -1;
    }

    void networkErrors()
    {
        QFETCH(int, mode);
        const QString number = QStringLiteral("80756000000000000005");
        QString proxy = m_proxy.proxy();
        CardProxyServer closed;
        if (mode < 0) {
            // Listening and closing again yields a port that was free a moment ago and that nobody
            // serves now, so the connection is refused.
            QVERIFY(closed.listen());
            proxy = closed.proxy();
            closed.close();
        } else {
            // The body holds the words that count as a "not found" page in a normal answer. With
            // status 404 the network error has to win, and the checks below leave no room for a
            // line from the body.
            m_proxy.setReply(number, {CardProxyServer::Mode(mode), QByteArray("<html>error: not found</html>")});
        }
        const CardRun run = runCard({number}, proxy, CardProxyServer::server());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last line end
        // The number after replyFinished is the network error code; 0 would mean a successful
        // reply.
        QVERIFY2(lines.at(0).startsWith("replyFinished ") && !lines.at(0).startsWith("replyFinished 0 "), lines.at(0));
        QVERIFY(lines.at(0).endsWith("&ReturnType=STPLUS\") \r"));
        // The two quotes, the blank and the "\r" make 4 bytes, so a size above 4 means that the
        // error text between the quotes is not empty.
        QVERIFY2(lines.at(1).startsWith("\"") && lines.at(1).endsWith("\" \r") && lines.at(1).size() > 4, lines.at(1));
        // Data lines are the ones with a TAB, so a failed request must not write any.
        QVERIFY(!run.out.contains('\t'));
    }

    // An answer in UTF-8 that says so gives the same data lines as the Latin-1 answer.
    void answerDeclaredUtf8_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // The fixture is Latin-1. In the first row its XML declaration still names ISO-8859-1
        // while the content type says UTF-8, so the content type has to win; the second row names
        // no charset in the content type and leaves the choice to the declaration.
        const QByteArray utf8 = QString::fromLatin1(CardFixtures::foundAnswer()).toUtf8();
        QTest::newRow("by the content type") << utf8 << QByteArray("text/xml; charset=UTF-8");
        QTest::newRow("by the XML declaration")
            << QByteArray(utf8).replace("encoding=\"ISO-8859-1\"", "encoding=\"UTF-8\"") << QByteArray("text/xml");
    }
    void answerDeclaredUtf8()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        const QString number = QStringLiteral("80756000000000000006");
        m_proxy.setReply(number, {CardProxyServer::Answer, body, contentType});
        const CardRun run = runCard({number}, m_proxy.proxy(), CardProxyServer::server());
        QVERIFY(run.finished);
        // Only the end is compared, as the diagnostics before it are not under test here. The
        // check after it looks for double decoding: "ü" is C3 BC in UTF-8, and reading these bytes
        // as Latin-1 and writing them as UTF-8 again gives C3 83 C2 BC.
        QVERIFY2(run.out.endsWith(CardFixtures::foundData()), run.out.constData());
        // Read once as UTF-8: no letter decoded twice ("MÃ¼ller").
        QVERIFY(!run.out.contains("\xc3\x83"));
    }

    // A found answer cut short gives no data lines: they would be empty values of a person.
    void cutAnswerIsNotFound()
    {
        const QString number = QStringLiteral("80756000000000000007");
        const QByteArray whole = CardFixtures::foundAnswer();
        // The tag has 11 characters, so adding 13 keeps two bytes of the name and cuts the answer
        // in the middle of a value.
        const QByteArray cut = whole.left(whole.indexOf("<last-name>") + 13);
        m_proxy.setReply(number, {CardProxyServer::Answer, cut});
        const CardRun run = runCard({number}, m_proxy.proxy(), CardProxyServer::server());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, CardFixtures::diagnostics(CardProxyServer::server(), number, cut));
        QVERIFY(!run.out.contains("Client Name"));
    }

    // A card service that takes the request and never answers: the program gives up after its
    // time, says so and ends.
    void stalledServiceTimesOut()
    {
        const QString number = QStringLiteral("80756000000000000008");
        m_proxy.setReply(number, {CardProxyServer::Hold, QByteArray()});
        // The limit is 500 ms, but the message expected below gives it as 1 s: the time is shown
        // in whole seconds and never as 0.
        const CardRun run = runCard({number}, m_proxy.proxy(), CardProxyServer::server(),
                                    QStringLiteral(VESK_CARD_PROGRAM), QStringLiteral("500"));
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        // The literal is split after \xbc because a hex escape takes every hex digit that follows,
        // and the "be" of the next word would become part of it.
        QVERIFY2(run.out.contains("\"Keine Antwort des Kartendienstes (Zeit\xc3\xbc" "berschreitung nach 1 s).\""),
                 run.out.constData());
        QVERIFY(!run.out.contains('\t'));
    }

    void withoutArgument()
    {
        const CardRun run = runCard({}, m_proxy.proxy(), CardProxyServer::server());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        // Without a number the program writes nothing, not even the byte-order mark.
        QCOMPARE(run.out, QByteArray());
        QVERIFY(!run.marked);
    }

    // Proxy and server from platform.ini beside the program when no variable is set.
    void endpointsFromPlatformIni()
    {
        TestSupport::TempProgramFolder folder;
        const QString program = folder.file(QStringLiteral("vesk_card"));
        // The program runs as a copy in a temporary folder, so a platform.ini can lie beside it
        // without touching the folder of the built program.
        QVERIFY(QFile::copy(QStringLiteral(VESK_CARD_PROGRAM), program));
        // The copy has to be executable for its owner, or the process could not be started.
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
        // The [Card] group stands behind another group, so the values must be found by their group
        // and not by their place in the file.
        QVERIFY(folder.write(QStringLiteral("platform.ini"),
                             "[Desktop]\nOpenCommand = nothing\n\n[Card]\nProxy = " + m_proxy.proxy().toLatin1()
                                 + "\nServer = ini.test:8080\n"));
        const QString number = QStringLiteral("80756000000000000006");
        m_proxy.setReply(number, {CardProxyServer::Answer, CardFixtures::foundAnswer()});
        m_proxy.requestLines.clear();

        const CardRun run = runCard({number}, QString(), QString(), program);
        QVERIFY(run.finished);
        // This one line proves both values: the request arrived at this proxy, and it names the
        // server from the ini file.
        QCOMPARE(m_proxy.requestLines, QList<QByteArray>{CardProxyServer::requestLine(QStringLiteral("ini.test:8080"), number)});
        QVERIFY(run.out.endsWith(CardFixtures::foundData()));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the generated .moc file has to be included
// after it; without it the meta-object code would be missing at link time.
VESK_TEST(CardProgramTest)
#include "tst_cardprogram.moc"
