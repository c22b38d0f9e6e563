// FTP client against a scripted loopback server: silence, hang-ups, old listing formats, aborts.
#include "ftpclient.h"

#include "ftptestservers.h"
#include "testregistry.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

using Platform::FtpClient;
using Platform::FtpEntry;

namespace {

// Queues both commands and returns at once; nothing is answered until a test calls runToDone(), so
// more commands can be added behind the login first.
void login(FtpClient &ftp, quint16 port)
{
    ftp.connectToHost(QStringLiteral("127.0.0.1"), port);
    ftp.login(QStringLiteral("user"), QStringLiteral("secret"));
}

} // namespace

class TestFtpClientFaults : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function. Ten seconds keeps a slow machine from running
    // into the limit; the two tests about time limits overwrite the value with 300 and 1000.
    void init() { qputenv("VESK_FTP_TIMEOUT_MS", "10000"); }
    void cleanup() { qunsetenv("VESK_FTP_TIMEOUT_MS"); }

    void silentServerTimesOut()
    {
        qputenv("VESK_FTP_TIMEOUT_MS", "300");
        FakeFtpServer server(FakeFtpServer::NeverGreet);
        FtpClient ftp;
        QList<int> states;
        connect(&ftp, &FtpClient::stateChanged, this, [&states](int s) { states << s; });
        // Attached before connectToHost() so that a start signalled from within that call is
        // counted as well.
        QSignalSpy started(&ftp, &FtpClient::commandStarted);
        const int connectId = ftp.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        ftp.login(QStringLiteral("user"), QStringLiteral("secret"));
        QSignalSpy finished(&ftp, &FtpClient::commandFinished);
        QCOMPARE(runToDone(ftp), 1);
        QCOMPARE(finished.size(), 1);
        // The arguments are the command's id and its error flag; the connect itself has to carry
        // the failure.
        QCOMPARE(finished.at(0), (QList<QVariant>{connectId, true}));
        QCOMPARE(started.size(), 1); // the login was dropped with the failed connect
        QCOMPARE(ftp.error(), FtpClient::Timeout);
        QCOMPARE(ftp.state(), FtpClient::Unconnected);
        // Connecting has to show up and Connected must not: as long as no greeting has come, the
        // client may not report a connection.
        QVERIFY(states.contains(FtpClient::Connecting));
        QVERIFY(!states.contains(FtpClient::Connected));
        QCOMPARE(states.last(), int(FtpClient::Unconnected));
    }

    void serverHangingUpAfterLoginEndsTheConnection()
    {
        FakeFtpServer server(FakeFtpServer::DropAfterLogin);
        FtpClient ftp;
        login(ftp, server.port());
        QCOMPARE(runToDone(ftp), 0);
        // The server drops the line after the login was answered, with no command pending, so only
        // the running event loop can bring the change of state.
        QTRY_COMPARE_WITH_TIMEOUT(ftp.state(), FtpClient::Unconnected, 5000);
        // Even without a connection list() hands out an id, and the failure is reported only when
        // the queue runs. That is why the spy created after the call still catches it.
        const int listId = ftp.list();
        QSignalSpy finished(&ftp, &FtpClient::commandFinished);
        QCOMPARE(runToDone(ftp), 1);
        QCOMPARE(finished.at(0), (QList<QVariant>{listId, true}));
        QCOMPARE(ftp.error(), FtpClient::NotConnected);

        // A client left Unconnected connects again.
        login(ftp, server.port());
        QCOMPARE(runToDone(ftp), 0);
    }

    // No EPSV, a PASV reply naming a foreign host, no MLSD, and a DOS/IIS listing.
    void oldServerListingThroughPasvAndList()
    {
        FakeFtpServer server;
        // Month-day-year dates with a 12-hour clock; the last line has a blank in its name and a
        // time just after midnight.
        server.listLines = {"01-15-24  03:04PM              1234 labList.txt",
                            "12-31-23  11:59AM       <DIR>          archiv",
                            "03-02-24  12:15AM                 0 leer datei.txt"};
        FtpClient ftp;
        QList<FtpEntry> entries;
        connect(&ftp, &FtpClient::listInfo, this, [&entries](const FtpEntry &e) { entries << e; });
        login(ftp, server.port());
        ftp.list();
        QVERIFY2(runToDone(ftp) == 0, qPrintable(ftp.errorString()));
        // mid(3) skips the three commands received before the listing. EPSV is refused, so PASV
        // follows; MLSD is refused too, and LIST then needs a PASV of its own.
        QCOMPARE(server.received.mid(3), (QStringList{"EPSV", "PASV", "MLSD", "PASV", "LIST"}));
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).name, QStringLiteral("labList.txt"));
        QCOMPARE(entries.at(0).size, qint64(1234));
        // 03:04PM becomes 15:04, taken as local time because the line names no zone.
        QCOMPARE(entries.at(0).lastModified, QDateTime(QDate(2024, 1, 15), QTime(15, 4), Qt::LocalTime));
        QVERIFY(entries.at(1).isDir);
        QCOMPARE(entries.at(2).name, QStringLiteral("leer datei.txt"));
        // 12:15AM is a quarter past midnight, hour 0 and not 12.
        QCOMPARE(entries.at(2).lastModified.time(), QTime(0, 15));

        // The connection remembers what the server lacks.
        server.received.clear();
        ftp.list();
        QCOMPARE(runToDone(ftp), 0);
        QCOMPARE(server.received, (QStringList{"PASV", "LIST"}));
    }

    void abortedTransferLeavesAUsableConnection()
    {
        FakeFtpServer server;
        server.retrData = QByteArray(50000, 'x');
        // Holds the transfer after its first 1000 bytes, so the get is certain to be still running
        // when the abort comes.
        server.stallRetr = true;
        FtpClient ftp;
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        login(ftp, server.port());
        const int getId = ftp.get(QStringLiteral("big.bin"), &target);
        QSignalSpy finished(&ftp, &FtpClient::commandFinished);
        // Aborts from inside the client's own progress signal, so abort() must cope with being
        // called while the client is handling received data.
        connect(&ftp, &FtpClient::dataTransferProgress, this, [&ftp]() { ftp.abort(); });
        QCOMPARE(runToDone(ftp), 1);
        QCOMPARE(finished.last(), (QList<QVariant>{getId, true}));
        // An aborted get counts as an error, but unlike a timeout it keeps the session logged in.
        QCOMPARE(ftp.state(), FtpClient::LoggedIn);
        // Without this, progress reported later would call abort() again and hit the commands that
        // follow.
        disconnect(&ftp, &FtpClient::dataTransferProgress, this, nullptr);

        // The late replies to RETR and ABOR must not be taken for the answer to CWD.
        const int cdId = ftp.cd(QStringLiteral("sub"));
        ftp.close();
        QCOMPARE(runToDone(ftp), 0);
        QVERIFY(finished.contains({cdId, false}));
        QVERIFY(server.received.contains(QStringLiteral("ABOR")));
        QCOMPARE(server.received.last(), QStringLiteral("QUIT"));
        QCOMPARE(ftp.state(), FtpClient::Unconnected);
    }

    void stalledTransferTimesOut()
    {
        qputenv("VESK_FTP_TIMEOUT_MS", "1000");
        FakeFtpServer server;
        server.retrData = QByteArray(50000, 'x');
        server.stallRetr = true;
        FtpClient ftp;
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        login(ftp, server.port());
        ftp.get(QStringLiteral("big.bin"), &target);
        QCOMPARE(runToDone(ftp), 1);
        QCOMPARE(ftp.error(), FtpClient::Timeout);
        // What arrived before the stall, 1000 of 50000 bytes, is in the target although the get
        // failed.
        QCOMPARE(target.data().size(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(ftp.state(), FtpClient::Unconnected, 5000);
    }

    // A reply or a listing line without end is refused at its limit instead of being collected
    // (and searched from its start with every piece) until memory runs out.
    void replyWithoutEndIsRefused()
    {
        FakeFtpServer server(FakeFtpServer::EndlessGreeting);
        FtpClient ftp;
        login(ftp, server.port());
        QCOMPARE(runToDone(ftp), 1);
        // The error text is matched in the application's German wording, so changing that message
        // breaks this test.
        QVERIFY2(ftp.errorString().contains(QStringLiteral("Antwort ohne Ende")),
                 qPrintable(ftp.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(ftp.state(), FtpClient::Unconnected, 5000);
    }

    void listingLineWithoutEndIsRefused()
    {
        FakeFtpServer server;
        // One line of 2 MiB, 32 times the 64 KB limit that the error message names.
        server.listLines = {QByteArray(2 * 1024 * 1024, 'a')};
        FtpClient ftp;
        int entries = 0;
        connect(&ftp, &FtpClient::listInfo, this, [&entries](const FtpEntry &) { ++entries; });
        login(ftp, server.port());
        ftp.list();
        QCOMPARE(runToDone(ftp), 1);
        QVERIFY2(ftp.errorString().contains(QStringLiteral("länger als 64 KB")),
                 qPrintable(ftp.errorString()));
        QCOMPARE(entries, 0);
        // The connection stays usable.
        server.listLines = {"01-15-24  03:04PM              1234 labList.txt"};
        ftp.list();
        QVERIFY2(runToDone(ftp) == 0, qPrintable(ftp.errorString()));
        // The counter runs on over both listings: 0 after the refused one, 1 after this one.
        QCOMPARE(entries, 1);
    }

    void lineBreakInANameIsRefused()
    {
        FakeFtpServer server;
        FtpClient ftp;
        login(ftp, server.port());
        // The login runs on its own first, so that the error counted next can only come from cd().
        QCOMPARE(runToDone(ftp), 0);
        ftp.cd(QStringLiteral("x\r\nDELE labList.txt"));
        QCOMPARE(runToDone(ftp), 1);
        // Sent as it stands, the name would reach the server as two commands, a CWD and a DELE.
        // Neither may arrive: the name is refused before anything is written.
        QVERIFY(!server.received.contains(QStringLiteral("DELE")));
        QVERIFY(!server.received.contains(QStringLiteral("CWD")));
    }
};

VESK_TEST(TestFtpClientFaults)
#include "tst_ftpclientfaults.moc"
