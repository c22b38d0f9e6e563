// Benchmark of the file container: a 100 MB file encrypted and decrypted, each way beside
// `openssl enc -aes-256-cbc` on the same file, and the memory the container operations add.
// Prints "... = R (goal: at most 2)" per direction and the memory growth in MB.
#include "aes.h"
#include "benchmeasures.h"
#include "cryptfile.h"
#include "filecontainer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Gives the wall time in seconds, process start included, or -1 when openssl can't be started,
// runs past 120 seconds or exits with a non-zero code. Callers must test the result before
// dividing by it.
double runOpenssl(const QStringList &arguments)
{
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(QStringLiteral("openssl"), arguments);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    {
        // The scope closes the file, which flushes it, before the container code opens it by name.
        QFile f(plain);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        // The fixed seed gives the same bytes on every run, so timings of different runs compare
        // the same input.
        QRandomGenerator g(7);
        for (int i = 0; i < 100; ++i) {
            // fillRange counts 32-bit words, not bytes: 1048576 / 4 = 262144 words fill the whole
            // chunk.
            g.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            f.write(chunk);
        }
    }
    const QByteArray key = cryptKeyText(QStringLiteral("Bench-2026"));
    // Read after the plain file is written, so the memory used for that already lies in the
    // baseline and not in the growth.
    const qint64 before = TestSupport::peakResidentKb();

    QElapsedTimer clock;
    clock.start();
    {
        AES aes;
        // An empty result means success; any text ends the benchmark with exit code 1.
        if (!Container::encryptFileContainer(Container::Job{aes}, key, 32, plain,
                                             dir.filePath(QStringLiteral("c")))
                 .isEmpty())
            return 1;
    }
    const double encrypt = clock.nsecsElapsed() / 1e9;
    clock.restart();
    {
        AES aes;
        if (!Container::decryptFileContainer(Container::Job{aes}, key, 32,
                                             dir.filePath(QStringLiteral("c")),
                                             dir.filePath(QStringLiteral("d")))
                 .isEmpty())
            return 1;
    }
    const double decrypt = clock.nsecsElapsed() / 1e9;
    // Taken before openssl runs, so it covers just the two container operations.
    const qint64 growth = TestSupport::peakResidentKb() - before;

    // The same 32 key bytes the container gets, as the 64 hex digits that -K expects for AES-256.
    const QString hexKey = QString::fromLatin1(key.left(32).toHex());
    const QString hexIv = QStringLiteral("000102030405060708090a0b0c0d0e0f");
    const double sslEncrypt
        = runOpenssl({QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
                      hexKey, QStringLiteral("-iv"), hexIv, QStringLiteral("-in"), plain,
                      QStringLiteral("-out"), dir.filePath(QStringLiteral("o"))});
    // Reads the file "o" that the encryption above wrote, so the two calls must keep this order
    // and share key and IV.
    const double sslDecrypt
        = runOpenssl({QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-cbc"),
                      QStringLiteral("-K"), hexKey, QStringLiteral("-iv"), hexIv,
                      QStringLiteral("-in"), dir.filePath(QStringLiteral("o")),
                      QStringLiteral("-out"), dir.filePath(QStringLiteral("p"))});
    // Also keeps -1 and zero out of the divisions below.
    if (sslEncrypt <= 0 || sslDecrypt <= 0) {
        out << "openssl enc failed\n";
        return 1;
    }
    out << QStringLiteral(
               "file container 100 MB: encrypt %1 s, decrypt %2 s; openssl enc %3 s, %4 s\n")
               .arg(encrypt, 0, 'f', 2)
               .arg(decrypt, 0, 'f', 2)
               .arg(sslEncrypt, 0, 'f', 2)
               .arg(sslDecrypt, 0, 'f', 2);
    // For example 0.90 s against 0.60 s prints 1.50. A missed goal is only printed; the exit code
    // stays 0.
    out << QStringLiteral("file container encrypt / openssl enc = %1 (goal: at most 2)\n")
               .arg(encrypt / sslEncrypt, 0, 'f', 2);
    out << QStringLiteral("file container decrypt / openssl enc -d = %1 (goal: at most 2)\n")
               .arg(decrypt / sslDecrypt, 0, 'f', 2);
    // The growth is in KB: 20480 prints as 20.0.
    out << QStringLiteral("file container memory growth MB = %1 (goal: at most 32)\n")
               .arg(growth / 1024.0, 0, 'f', 1);
    return 0;
}
