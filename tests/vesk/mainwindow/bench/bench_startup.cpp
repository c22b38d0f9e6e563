// Start-up benchmark: times vesk (login skipped through [Debug] Start, quitting as soon as the
// main window is shown) and its floor, both on the same practice database in a temporary program
// folder, over several runs. The floor (bench_floor_window) shows with plain Qt what vesk's
// start-up shows: bench_startup_describe writes that down from vesk itself before the runs.
#include "benchmeasures.h"
#include "practicedatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

const int kRuns = 15;

// What one run reported: the start-up steps vesk timed ("step <name> <ms>" lines, in order)
// and its own "shown after" figure, counted from the first line of main.
struct Report {
    QList<QPair<QString, double>> steps;
    qint64 shownInside = -1;
};

Report parseReport(const QByteArray &out)
{
    Report report;
    for (const QByteArray &raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("step "))) {
            const int cut = line.lastIndexOf(QLatin1Char(' '));
            report.steps.append({line.mid(5, cut - 5), line.mid(cut + 1).toDouble()});
        } else if (line.startsWith(QLatin1String("shown after "))) {
            report.shownInside = line.section(QLatin1Char(' '), 2, 2).toLongLong();
        }
    }
    return report;
}

// Milliseconds from the start of the process to its line "shown after"; -1 when it failed.
qint64 timeToShown(const QString &program, const QStringList &arguments, const QString &folder,
                   Report *report = nullptr)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESK_BENCH_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("VESK_BENCH_STEPS"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    QByteArray out;
    while (!out.contains("shown after")) {
        if (!process.waitForReadyRead(30000))
            return -1;
        out += process.readAllStandardOutput();
    }
    const qint64 elapsed = timer.elapsed();
    process.waitForFinished(30000);
    if (report)
        *report = parseReport(out + process.readAllStandardOutput());
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i)
        args[i] = QFileInfo(args.at(i)).absoluteFilePath(); // the runs change the working folder
    if (args.size() != 5) {
        out << "usage: bench_startup <vesk> <bench_floor_window> <bench_startup_describe> "
               "<platform.ini>\n";
        return 2;
    }
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/vesk0000/");
    QDir().mkpath(folder);
    const QString vesk = folder + QStringLiteral("vesk");
    if (!QFile::copy(args.at(1), vesk)
        || !QFile::copy(args.at(4), folder + QStringLiteral("platform.ini"))) {
        out << "bench_startup: could not lay out " << folder << "\n";
        return 1;
    }
    QFile::setPermissions(vesk, QFile::permissions(args.at(1)));
    QFile ini(folder + QStringLiteral("vesk.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Debug]\r\nStart = tiwela\r\n\r\n[VESK_TYPE]\r\nBUTTONSWORKSPACE = ON\r\n");
    ini.close();
    const QString database = folder + QStringLiteral("praxis.db");
    if (!createPracticeDatabase(database)) {
        out << "bench_startup: could not create " << database << "\n";
        return 1;
    }

    // The first start writes the settings files and converts the database; it is not timed.
    if (timeToShown(vesk, {}, folder) < 0) {
        out << "bench_startup: vesk did not show its main window\n";
        return 1;
    }
    // What vesk shows, written down for the floor; the describer runs vesk's start-up in the
    // same folder once more.
    const QString description = temp.path() + QStringLiteral("/floor/");
    {
        QProcess describer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("DISPLAY"))
            && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        describer.setProcessEnvironment(env);
        describer.setWorkingDirectory(folder);
        describer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        describer.start(args.at(3), {folder, description});
        if (!describer.waitForFinished(60000) || describer.exitStatus() != QProcess::NormalExit
            || describer.exitCode() != 0) {
            out << "bench_startup: could not describe vesk's start-up\n";
            return 1;
        }
    }
    if (timeToShown(args.at(2), {description, database}, folder) < 0) {
        out << "bench_startup: the floor did not show its main window\n";
        return 1;
    }

    QList<qint64> veskTimes, floorTimes;
    // Per step the milliseconds since the step before; the first step counts from main, the
    // part before main (loading the libraries) from the process start.
    QStringList stepNames{QStringLiteral("before main")};
    QHash<QString, QList<double>> stepTimes;
    for (int i = 0; i < kRuns; ++i) {
        Report report;
        veskTimes << timeToShown(vesk, {}, folder, &report);
        floorTimes << timeToShown(args.at(2), {description, database}, folder);
        if (report.shownInside >= 0)
            stepTimes[stepNames.first()] << double(veskTimes.last() - report.shownInside);
        double previous = 0;
        for (const auto &step : report.steps) {
            if (!stepNames.contains(step.first))
                stepNames << step.first;
            stepTimes[step.first] << step.second - previous;
            previous = step.second;
        }
    }
    const qint64 v = TestSupport::median(veskTimes);
    const qint64 f = TestSupport::median(floorTimes);
    out << "start-up to the shown main window, median of " << kRuns << " runs:\n"
        << "  vesk:   " << v << " ms\n"
        << "  floor:  " << f
        << " ms (the same splash, menus, tool bars, status line and fonts in plain Qt)\n"
        << "  vesk / floor = " << QString::number(f > 0 ? double(v) / double(f) : 0.0, 'f', 2)
        << " (goal: at most 1.5)\n"
        << "vesk per start-up step (median ms):\n";
    for (const QString &name : stepNames)
        out << "  " << QString(name + QLatin1Char(':')).leftJustified(20)
            << QString::number(TestSupport::median(stepTimes.value(name)), 'f', 1) << "\n";
    return 0;
}
