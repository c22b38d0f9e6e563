// Benchmark of the validator program's answer: the real vesk_validator started with a case of
// 500 services (every tenth rejected) against the Sumex stand-in, from the start of the process
// to the last byte of its answer on standard output, median of five runs. The floor is the same
// program answering a case of one rejected service in the same run (start-up, window and the
// component's opening), so the ratio shows what the 500 services add to it.
#include "benchmeasures.h"
#include "sumexfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

const int kBenchServices = 500;
const int kBenchRuns = 5;

double answerMs(const QString &program, const QStringList &arguments,
                const QStringList &environment, int rejected)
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
        if (out.count('|') == rejected - 1 && out.endsWith("Katalog")) {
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
    const QString basic = QStringLiteral("BasicData|02.03.1988|1|0|0|E|E|26|0|0|0|E||");
    const QString where = folder.path() + QLatin1Char('/');
    const QStringList arguments{basic, services.join(QLatin1Char('#')), where};
    const QStringList floorArguments{basic, QStringLiteral("ServiceData|99.0009||1|02.03.2018|1|0"),
                                     where};
    QList<double> times;
    QList<double> floorTimes;
    for (int i = 0; i < kBenchRuns; ++i) {
        floorTimes << answerMs(QStringLiteral(VESK_VALIDATOR_PROGRAM), floorArguments,
                               fixture.environment(), 1);
        times << answerMs(QStringLiteral(VESK_VALIDATOR_PROGRAM), arguments, fixture.environment(),
                          kBenchServices / 10);
    }
    const double median = TestSupport::median(times);
    const double floorMedian = TestSupport::median(floorTimes);
    if (median < 0 || floorMedian <= 0) {
        out << "vesk_validator gave no complete answer\n";
        return 1;
    }
    out << QStringLiteral("vesk_validator: %1 services answered after %2 ms, one service after %3 "
                          "ms (medians of %4 runs)")
               .arg(kBenchServices)
               .arg(median, 0, 'f', 1)
               .arg(floorMedian, 0, 'f', 1)
               .arg(kBenchRuns)
        << '\n';
    out << QStringLiteral("validator answer, %1 services / one service = %2 (goal: at most 4)")
               .arg(kBenchServices)
               .arg(median / floorMedian, 0, 'f', 2)
        << '\n';
    return 0;
}
