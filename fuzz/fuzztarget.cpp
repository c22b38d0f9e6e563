// Registry, checks, scratch files and the start of a fuzzer.
#include "fuzztarget.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef VESK_FUZZ_ENTRY
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace Fuzz {

namespace {

QList<Target> &registry()
{
    static QList<Target> list;
    return list;
}

std::unique_ptr<QTemporaryDir> &scratch()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// Set once at the start of a fuzzer from its target (see Target::network).
bool networkAllowed = false;

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Warnings of the parsers about bad input are expected by the thousand; fatal ones are not.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

// The seeds go into the first folder named on the command line, when it is missing or empty.
void writeSeeds(int argc, char **argv, const Target &target)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue;
        QDir folder(QString::fromLocal8Bit(argv[i]));
        if (folder.exists() && !folder.isEmpty())
            return;
        if (!QDir().mkpath(folder.path()))
            return;
        const QList<QByteArray> seeds = target.seeds();
        for (const QByteArray &seed : seeds) {
            const QByteArray name = QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex();
            QFile f(folder.filePath(QString::fromLatin1(name)));
            if (f.open(QIODevice::WriteOnly))
                f.write(seed);
        }
        std::fprintf(stderr, "%d seeds for %s written to %s\n", int(seeds.size()), target.name,
                     argv[i]);
        return;
    }
}

} // namespace

int registerTarget(const Target &target)
{
    registry().append(target);
    return registry().size();
}

const QList<Target> &targets()
{
    return registry();
}

const Target *findTarget(const QString &name)
{
    for (const Target &t : registry()) {
        if (name == QLatin1String(t.name))
            return &t;
    }
    return nullptr;
}

void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void answerModalWindows()
{
    static QTimer *timer = [] {
        auto *t = new QTimer;
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        t->start();
        return t;
    }();
    Q_UNUSED(timer);
}

QString scratchFolder()
{
    if (!scratch()) {
        scratch() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vesk-fuzz-XXXXXX"));
        check(scratch()->isValid(), "scratch folder cannot be made");
    }
    return scratch()->path();
}

QString sharedFile(const QString &relativePath)
{
    return QDir::cleanPath(QStringLiteral(VESK_FUZZ_SHARED_DIR) + QLatin1Char('/') + relativePath);
}

QString writeScratchFile(const QString &name, const QByteArray &data)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "scratch file cannot be written");
    check(f.write(data) == data.size(), "scratch file cannot be written");
    f.close();
    return path;
}

void initialize(int *argc, char ***argv, const Target &target)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The transfer program's key constant, as the installation's platform.ini holds it.
    if (qEnvironmentVariableIsEmpty("VESK_KEY_CONSTANT"))
        qputenv("VESK_KEY_CONSTANT",
                "7e1b04d8f62b7e90d14b8e06f27d94b0e17d4b20f86e0b9d14e7b02f86d49e1b");
    // No print server here: the print support of a window looks for one on a local socket that
    // is not there, rather than on the network.
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        qputenv("CUPS_SERVER", "/nonexistent/vesk-fuzz-cups.sock");
    networkAllowed = target.network;
    qInstallMessageHandler(quietMessages);
    writeSeeds(*argc, *argv, target);

    static int appArgc = 1;
    static char appName[] = "vesk_fuzz";
    static char *appArgv[] = {appName, nullptr};
    if (target.gui)
        new QApplication(appArgc, appArgv);
    else
        new QCoreApplication(appArgc, appArgv);
}

} // namespace Fuzz

#ifdef VESK_FUZZ_ENTRY
// The fuzzer's own connect and getaddrinfo stand before those of the C library (the link exports
// them, so the shared libraries, Qt, Xerces-C and libxml2 included, call these): a connection to
// an internet address or a name look-up stops the fuzzer unless the target runs a server of its
// own. Other connections (local sockets) go through.
namespace {

template <typename Function> Function realFunction(const char *name)
{
    const auto function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    Fuzz::check(function != nullptr, "the C library's network function cannot be found");
    return function;
}

void refuseNetwork()
{
    if (!Fuzz::networkAllowed)
        Fuzz::check(false, "network request");
}

} // namespace

extern "C" int connect(int fd, const struct sockaddr *address, socklen_t length)
{
    using Connect = int (*)(int, const struct sockaddr *, socklen_t);
    static const Connect real = realFunction<Connect>("connect");
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6))
        refuseNetwork();
    return real(fd, address, length);
}

extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **result)
{
    using GetAddrInfo
        = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static const GetAddrInfo real = realFunction<GetAddrInfo>("getaddrinfo");
    refuseNetwork();
    return real(node, service, hints, result);
}
#endif
