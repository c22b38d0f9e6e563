// Reads the state files that firebird-server.sh writes.
#include "fbtestserver.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace FbTest {

// Tells the tests how to reach the Firebird test server, from one-value text files in the folder
// named by VESK_FB_STATE. A missing file reads as empty text, so serverAvailable has to be asked
// before an address or path is built. Nothing is cached, so each call reads its file again.
// Embedded databases need no server and get a temporary folder.
static QString stateFile(const QString &name)
{
    QFile f(qEnvironmentVariable("VESK_FB_STATE") + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll()).trimmed();
}

bool serverAvailable(QString *why)
{
    if (qEnvironmentVariable("VESK_FB_STATE").isEmpty()) {
        *why = QStringLiteral("VESK_FB_STATE is not set; run through ctest");
        return false;
    }
    if (stateFile(QStringLiteral("port")).isEmpty() || stateFile(QStringLiteral("dbdir")).isEmpty()) {
        *why = QStringLiteral("the test server is not running");
        return false;
    }
    return true;
}

QString host()
{
    return QStringLiteral("127.0.0.1/") + stateFile(QStringLiteral("port"));
}

QString newDatabasePath(const QString &stem)
{
    // With the process id the counter keeps names apart between and within test programs, as in
    // contract_4711_0.fdb.
    static QAtomicInt counter;
    return stateFile(QStringLiteral("dbdir")) + QLatin1Char('/') + stem + QLatin1Char('_')
           + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_')
           + QString::number(counter.fetchAndAddRelaxed(1)) + QStringLiteral(".fdb");
}

QString password()
{
    const QString p = qEnvironmentVariable("VESK_FB_PASSWORD");
    return p.isEmpty() ? QStringLiteral("vesktest") : p;
}

QString user()
{
    return QStringLiteral("SYSDBA");
}

} // namespace FbTest

#include <QTemporaryDir>

namespace FbTest {

QString embeddedFolder()
{
    static QTemporaryDir dir;
    // The initializer of a static runs once, so later calls leave the environment alone.
    static const bool prepared = [] {
        const QString lock = dir.path() + QStringLiteral("/lock");
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
        return true;
    }();
    Q_UNUSED(prepared);
    return dir.path();
}

} // namespace FbTest
