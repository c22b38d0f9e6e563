// 1,000 generalInvoiceRequest 4.40 files (the published samples, copied): validated on one thread
// per list (500 each, side by side) against one thread for all of them, and the whole fill of a
// list with its validation against xmllint validating the same files.
#include "benchmeasures.h"
#include "invoicetransferwindow.h"
#include "programschema.h"
#include "tableview.h"
#include "testsupport.h"
#include "threadvalidate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <limits>

namespace {

const int kFiles = 1000;

QTextStream &out()
{
    static QTextStream stream(stdout);
    stream.setCodec("UTF-8");
    return stream;
}

QStringList makeFiles(const QString &folder, int count, int offset)
{
    const QString samples = TestSupport::sharedDir() + QStringLiteral("/samples/xml/");
    const QStringList names{"md_440_tg_kvg_de.xml", "md_440_tp_kvg_de.xml", "md_440_tg_uvg_3783.xml",
                            "existing44_1.xml",     "existing44_2.xml",     "212_m1.xml",
                            "erroneous44_2.xml"};
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString target = QStringLiteral("%1/Rechnung_%2.xml").arg(folder).arg(offset + i, 8, 10, QLatin1Char('0'));
        QFile::copy(samples + names.at(i % names.size()), target);
        files << target;
    }
    return files;
}

void copySchemas(const QString &folder)
{
    const QString xsd = TestSupport::sharedDir() + QStringLiteral("/xsd/");
    for (const QString &name : QDir(xsd).entryList({QStringLiteral("*.xsd")}, QDir::Files))
        QFile::copy(xsd + name, folder + QLatin1Char('/') + name);
}


qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Wall-clock time of the run; *cpu the processor time all threads used meanwhile.
qint64 runThreads(const QList<QStringList> &perThread, qint64 *cpu = nullptr)
{
    QList<P5::ThreadValidate *> threads;
    for (const auto &jobs : perThread) {
        auto *t = new P5::ThreadValidate;
        t->setJobs(jobs, 1);
        threads << t;
    }
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuStart = cpuMs();
    for (auto *t : threads)
        t->start();
    for (auto *t : threads)
        t->wait();
    const qint64 ms = clock.elapsed();
    if (cpu)
        *cpu = cpuMs() - cpuStart;
    qDeleteAll(threads);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // Both ways of validating, the window and xmllint on the same two processors, the fastest
    // ones now: the speed-up of a second thread is what the program gives, not which processors
    // the threads happened to get.
    const QString processors = TestSupport::runOnFastestProcessors(2);
    QApplication app(argc, argv);
    TestSupport::TempProgramFolder program;
    const QString base = QDir(program.path()).absolutePath();
    const QString created = base + QStringLiteral("/medidata440/XMLinvoices/created");
    const QString transmitted = base + QStringLiteral("/medidata440/XMLinvoices/transmitted");
    QDir().mkpath(created);
    QDir().mkpath(transmitted);
    const QString schemas = base + QStringLiteral("/medidata440/xsd_files");
    QDir().mkpath(schemas);
    copySchemas(schemas);
    copySchemas(created);
    copySchemas(transmitted);
    P5::ProgramSchema::setFolder(schemas);
    const QStringList left = makeFiles(created, kFiles / 2, 0);
    const QStringList right = makeFiles(transmitted, kFiles / 2, kFiles / 2);

    // Wall-clock figures: a busy machine (see the load) hides what a second core gives.
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    out() << "Kerne: " << QThread::idealThreadCount() << ", genommen: " << processors << ", Last: " << QString::fromLatin1(load.readAll()).section(' ', 0, 2)
          << "\n";
    // Warm-up (file cache, library set-up).
    runThreads({left.mid(0, 20)});

    // The best of nine runs of each way, taken in turns: one burst of other work on a shared
    // machine decides no figure.
    qint64 bothCpu = 0, oneCpu = 0;
    qint64 both = std::numeric_limits<qint64>::max();
    qint64 one = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 9; ++run) {
        qint64 cpu = 0;
        const qint64 twoThreads = runThreads({left, right}, &cpu);
        if (twoThreads < both) {
            both = twoThreads;
            bothCpu = cpu;
        }
        const qint64 oneThread = runThreads({left + right}, &cpu);
        if (oneThread < one) {
            one = oneThread;
            oneCpu = cpu;
        }
    }
    out() << "Validierung von " << kFiles << " Dateien: ein Thread je Liste " << both << " ms (CPU " << bothCpu
          << QStringLiteral(" ms), ein Thread für beide ") << one << " ms (CPU " << oneCpu << " ms)\n";
    out() << "Beschleunigung ein Thread je Liste / ein Thread = " << QString::number(double(one) / qMax<qint64>(1, both), 'f', 2)
          << " (goal: at least 1.7)\n";

    // The whole list: all 1,000 files in the created folder, filled and validated by the window.
    for (const QString &f : right)
        QFile::rename(f, created + QLatin1Char('/') + QFileInfo(f).fileName());
    QStringList all = left;
    for (const QString &f : right)
        all << created + QLatin1Char('/') + QFileInfo(f).fileName();

    // Again the best of seven of each, taken in turns.
    qint64 fill = std::numeric_limits<qint64>::max();
    qint64 lint = std::numeric_limits<qint64>::max();
    int verdicts = 0;
    for (int run = 0; run < 7; ++run) {
        auto *window = new P5::InvoiceTransfer_Window(nullptr, QApplication::font(), QStringLiteral("MediData"),
                                                      QStringLiteral("de"), base, created, transmitted,
                                                      base + QStringLiteral("/medidata440/XMLinvoices/archive"),
                                                      QStringLiteral("bench"));
        window->resize(1200, 900);
        window->show();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        window->fillData();
        // The window's event loop as the program runs it, waiting for events between them: a
        // loop that polls without waiting takes a processor from the two validating threads.
        QEventLoop waiting;
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, &waiting, [&] {
            if (!window->createdThread()->isRunning() && !window->transmittedThread()->isRunning())
                waiting.quit();
        });
        poll.start();
        waiting.exec();
        QCoreApplication::processEvents();
        fill = qMin(fill, clock.elapsed());
        verdicts = 0;
        for (int r = 0; r < window->createdList()->rowCount(); ++r)
            verdicts += window->createdList()->cellText(r, 3).isEmpty() ? 0 : 1;
        delete window;

        // Started without a copy of this process, which the next fill would pay for.
        clock.restart();
        TestSupport::runOutsideProgram(
            QStringLiteral(VESK_XMLLINT),
            QStringList{"--noout", "--schema", created + QStringLiteral("/generalInvoiceRequest_440.xsd")} + all);
        lint = qMin(lint, clock.elapsed());
    }
    out() << "Liste mit " << kFiles << QStringLiteral(" Dateien füllen und prüfen (") << verdicts << " Urteile): " << fill
          << QStringLiteral(" ms, xmllint für dieselben Dateien: ") << lint << " ms\n";
    out() << QStringLiteral("Füllen und Prüfen / xmllint = ") << QString::number(double(fill) / qMax<qint64>(1, lint), 'f', 2)
          << QStringLiteral(" (goal: at most 2)\n");
    out().flush();
    return 0;
}
