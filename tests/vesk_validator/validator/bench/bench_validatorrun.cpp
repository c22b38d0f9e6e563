// Benchmark of the validator program's answer: the real vesk_validator started with a case of
// 500 services (every tenth rejected) against the Sumex stand-in, from the start of the process
// to the last byte of its answer on standard output, median of five runs. Prints
// "... = R (goal: at most 500)" in milliseconds: the practice program waits for this answer.
#include "sumexfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

const int kBenchServices = 500;
const int kBenchRuns = 5;

double answerMs(const QString &program, const QStringList &arguments,
                const QStringList &environment)
{
    QProcess p;
    p.setProcessEnvironment(TestSupport::SumexFixture::offscreenEnvironment(environment));
    QElapsedTimer clock;
    clock.start();
    p.start(program, arguments);
    QByteArray out;
    double ms = -1;
    // The answer is complete when the records of all rejected services have arrived.
    while (clock.elapsed() < 60000) {
        p.waitForReadyRead(5);
        out += p.readAllStandardOutput();
        if (out.count('|') == kBenchServices / 10 - 1 && out.endsWith("Katalog")) {
            ms = clock.nsecsElapsed() / 1e6;
            break;
        }
    }
    p.kill();
    p.waitForFinished(5000);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    TestSupport::SumexFixture fixture;
    QTemporaryDir folder;
    QStringList services;
    for (int i = 0; i < kBenchServices; ++i) {
        const QString code = i % 10 == 9 ? QStringLiteral("99.%1").arg(i, 4, 10, QLatin1Char('0'))
                                         : QStringLiteral("00.0010");
        services << QStringLiteral("ServiceData|%1||1|02.03.2018|%2|0").arg(code).arg(i / 20 + 1);
    }
    const QStringList arguments{QStringLiteral("BasicData|02.03.1988|1|0|0|E|E|26|0|0|0|E||"),
                                services.join(QLatin1Char('#')), folder.path() + QLatin1Char('/')};
    QList<double> times;
    for (int i = 0; i < kBenchRuns; ++i)
        times << answerMs(QStringLiteral(VESK_VALIDATOR_PROGRAM), arguments, fixture.environment());
    std::sort(times.begin(), times.end());
    const double median = times.at(kBenchRuns / 2);
    out << QStringLiteral("vesk_validator, %1 services: answer after %2 ms (median of %3 runs)")
               .arg(kBenchServices)
               .arg(median, 0, 'f', 1)
               .arg(kBenchRuns)
        << '\n';
    out << QStringLiteral("validator answer ms = %1 (goal: at most 500)").arg(median, 0, 'f', 1)
        << '\n';
    return median < 0 ? 1 : 0;
}
