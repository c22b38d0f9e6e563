// Shared by the update window tests (and the tax-point list download's): files, the update
// server's settings for a loopback server, the signing tool and the publisher's keys.
#pragma once

#include "samplefolder.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

// The publisher of the update server's files: its key pair (the public key in the program
// folder, as shipped) and the signing tool.
struct Publisher
{
    explicit Publisher(SampleFolder &f)
    {
        ready = signTool({QStringLiteral("--new-key"), keys.filePath(QStringLiteral("private.pem")),
                          f.file(QStringLiteral("vesk_update_key.pem"))})
                && signTool({QStringLiteral("--new-key"), keys.filePath(QStringLiteral("other.pem")),
                             keys.filePath(QStringLiteral("other.pub"))});
    }
    // Writes file + ".sig" for the file as it is now.
    bool sign(const QString &file, const QString &stamp, bool otherKey = false) const
    {
        return signTool({QStringLiteral("--data"),
                         keys.filePath(otherKey ? QStringLiteral("other.pem")
                                                : QStringLiteral("private.pem")),
                         file, stamp});
    }
    QTemporaryDir keys;
    bool ready = false;
};

} // namespace UpdateFixture
