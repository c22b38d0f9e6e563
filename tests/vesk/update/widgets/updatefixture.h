// Shared by the update window tests: files, the update server's settings for a loopback server,
// and the signing tool.
#pragma once

#include "samplefolder.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>

namespace UpdateFixture {

inline const char *user()
{
    return "update@praxis.example";
}
inline const char *password()
{
    return "mix_ten_plod";
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// scripts/sign-update with the arguments; true when it succeeded.
inline bool signTool(const QStringList &args)
{
    QProcess p;
    p.start(TestSupport::sourceDir() + QStringLiteral("/scripts/sign-update"), args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The update server's settings in vesk.ini and the port of the test server, for one test.
struct ServerSettings
{
    ServerSettings(SampleFolder &f, quint16 port)
    {
        const QByteArray ini = readAll(f.file(QStringLiteral("vesk.ini")));
        f.write(QStringLiteral("vesk.ini"), ini + "\n[vesk_webserver]\nname=127.0.0.1\nuser="
                                                + user() + "\npassword=" + password() + "\n");
        qputenv("VESK_FTP_PORT", QByteArray::number(port));
        qputenv("VESK_FTP_TIMEOUT_MS", "3000");
    }
    ~ServerSettings()
    {
        qunsetenv("VESK_FTP_PORT");
        qunsetenv("VESK_FTP_TIMEOUT_MS");
    }
};

} // namespace UpdateFixture
