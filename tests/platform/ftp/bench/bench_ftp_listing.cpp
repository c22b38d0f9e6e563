// Reads a listing of many short lines from a scripted loopback server, once with a quarter of the
// lines and once with all of them, and prints the ratio of the two times: a client that works in
// proportion to the listing's size takes about four times as long for four times the lines.
#include "ftpclient.h"
#include "ftptestservers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using Platform::FtpClient;

namespace {

// The best of three readings of `lines` lines, in ms; -1 when a reading failed.
double readListing(int lines)
{
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        FakeFtpServer server;
        // Lines no listing format takes: each is read and skipped, as a hostile server's would be.
        server.listLines = QList<QByteArray>();
        server.listLines.reserve(lines);
        for (int i = 0; i < lines; ++i)
            server.listLines << QByteArray("x");
        FtpClient ftp;
        ftp.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        ftp.login(QStringLiteral("user"), QStringLiteral("secret"));
        if (runToDone(ftp) != 0)
            return -1;
        QElapsedTimer t;
        t.start();
        ftp.list();
        if (runToDone(ftp, 600000) != 0)
            return -1;
        const double ms = t.nsecsElapsed() / 1e6;
        best = best < 0 ? ms : qMin(best, ms);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int lines = 1000000;
    const double quarter = readListing(lines / 4);
    const double whole = readListing(lines);
    if (quarter <= 0 || whole <= 0) {
        out << "the listing could not be read\n";
        return 1;
    }
    out << "listing of " << lines / 4 << " lines: " << QString::number(quarter, 'f', 1) << " ms; of "
        << lines << " lines: " << QString::number(whole, 'f', 1) << " ms\n";
    out << "four times the lines / the lines = " << QString::number(whole / quarter, 'f', 2)
        << " (goal: at most 6)\n";
    return 0;
}
