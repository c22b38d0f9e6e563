// FTP servers for the client tests: the Debian pyftpdlib server as a child process, and a small
// scripted server for what a well-behaved server never does.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;
namespace Platform {
class FtpClient;
}

// Runs the queued commands until done(); the error flag of done(), or -1 when it never came.
int runToDone(Platform::FtpClient &ftp, int ms = 20000);

// pyftpdlib serving one folder to one account on 127.0.0.1, on a port the system picks.
class PyFtpServer
{
public:
    ~PyFtpServer();
    // withoutMlsd: the server answers MLSD as an unknown command, so listings take LIST.
    bool start(const QString &root, const QString &user, const QString &password,
               bool withoutMlsd = false);
    void stop();
    quint16 port() const { return m_port; }
    QString output() const { return m_output; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_output;
};

// Speaks just enough FTP on 127.0.0.1 to drive the client into the cases under test. Knows no
// EPSV and no MLSD, names a foreign host in its PASV reply and lists in the DOS/IIS format.
class FakeFtpServer : public QObject
{
    Q_OBJECT

public:
    enum Mode {
        Normal,
        NeverGreet,     // accepts and stays silent
        DropAfterLogin, // hangs up right after the login
        EndlessGreeting, // a greeting of megabytes without a line end
    };

    explicit FakeFtpServer(Mode mode = Normal);
    quint16 port() const { return m_control.serverPort(); }

    QList<QByteArray> listLines;
    QByteArray retrData;
    bool stallRetr = false; // RETR sends a first piece, then nothing
    QStringList received;   // command words in the order they came

private:
    void onNewConnection();
    void onReadyRead();
    void handle(const QByteArray &line);
    void reply(const QByteArray &text);
    QTcpSocket *takeData();

    Mode m_mode;
    QTcpServer m_control;
    QTcpServer m_data;
    QTcpSocket *m_client = nullptr;
    QTcpSocket *m_dataConn = nullptr;
    QByteArray m_buffer;
};
