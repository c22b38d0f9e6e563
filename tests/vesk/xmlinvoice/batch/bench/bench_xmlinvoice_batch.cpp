// Benchmark: the XML 4.0 batch over 100 stored invoices of 20 positions each (fill, write, check,
// validate, protocol), against xmllint validating the same 100 files; best of seven rounds each.
#include "xmlbatchfixture.h"

#include "benchmeasures.h"
#include "programfolder.h"
#include "xmlinvoicebatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <ctime>

namespace {

// With VESK_BENCH_KEEP set to a folder, the first round's files, its protocol and the model dump
// are copied there, so the outputs of two builds can be compared byte for byte.
// CPU time of this process in ms: beside the wall time, which the shared machine's load moves.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void keepOutputs(const QString &targetFolder)
{
    const QString keep = qEnvironmentVariable("VESK_BENCH_KEEP");
    if (keep.isEmpty())
        return;
    QDir().mkpath(keep);
    for (const QString &name : QDir(targetFolder).entryList(QDir::Files))
        QFile::copy(targetFolder + QLatin1Char('/') + name, keep + QLatin1Char('/') + name);
    const QStringList logs = QDir(programFolder() + QStringLiteral("xml_log")).entryList(QDir::Files, QDir::Name);
    if (!logs.isEmpty())
        QFile::copy(programFolder() + QStringLiteral("xml_log/") + logs.last(), keep + QStringLiteral("/protocol.html"));
    QFile::copy(QStringLiteral("memoryContent.txt"), keep + QStringLiteral("/memoryContent.txt"));
}

} // namespace

int main(int argc, char **argv)
{
    // The batch (two threads) and xmllint on the same two processors, the fastest ones now.
    const QString processors = TestSupport::runOnFastestProcessors(2);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "processors: " << processors << "\n";
    constexpr int kInvoices = XmlBatchFixture::kBenchInvoices;
    constexpr int kPositions = XmlBatchFixture::kBenchPositions;
    XmlBatchFixture fx;
    const QList<int> numbers = fx.makeBenchInvoices(out);
    if (numbers.isEmpty())
        return 1;
    // Rounds of the batch and of xmllint alternate, each batch round into a new folder (as a
    // practice's run writes new files); the best round of each counts, since the load of the
    // shared machine varies a lot.
    constexpr int kRounds = 7;
    double batchMs = 1e300, lintMs = 1e300, batchCpuMs = 1e300;
    QDir::setCurrent(programFolder());
    for (int round = 0; round < kRounds; ++round) {
        XmlBatchRequest r;
        r.invoiceNumbers = numbers;
        r.targetFolder = programFolder() + QStringLiteral("xml%1").arg(round);
        QDir().mkpath(r.targetFolder);
        r.documentKind = QStringLiteral("Original");
        r.settings = XmlBatchFixture::settings(QStringLiteral("production"), QStringLiteral("TrustCenter"));
        RecordingUi ui;
        XmlInvoiceBatch batch(&ui, XmlBatchFixture::context(), nullptr);
        QElapsedTimer timer;
        const double cpuStart = cpuMs();
        timer.start();
        batch.run(r);
        batchMs = qMin(batchMs, timer.nsecsElapsed() / 1e6);
        batchCpuMs = qMin(batchCpuMs, cpuMs() - cpuStart);
        if (batch.writtenFiles().size() != kInvoices || !ui.errors.isEmpty() || !ui.asked.isEmpty()) {
            out << "the batch did not write " << kInvoices << " valid files\n";
            return 1;
        }
        if (round == 0)
            keepOutputs(r.targetFolder);
        // Started without a copy of this process, which the next round would pay for.
        timer.restart();
        const int lintExit = TestSupport::runOutsideProgram(
            QStringLiteral(XMLLINT), QStringList{QStringLiteral("--noout"), QStringLiteral("--schema"),
                                                 programFolder() + XmlInvoiceBatch::schemaFileName()}
                                         + batch.writtenFiles());
        lintMs = qMin(lintMs, timer.nsecsElapsed() / 1e6);
        if (lintExit != 0) {
            out << "xmllint refused the files\n";
            return 1;
        }
    }
    out << "XML 4.0 batch, " << kInvoices << " invoices of " << kPositions << " positions (fill, write, validate, "
        << "protocol), best of " << kRounds << ": " << QString::number(batchMs, 'f', 0) << " ms; xmllint on the same files: "
        << QString::number(lintMs, 'f', 0) << " ms (batch CPU time, best round: "
        << QString::number(batchCpuMs, 'f', 0) << " ms)\n";
    out << "batch / xmllint = " << QString::number(batchMs / lintMs, 'f', 2) << " (goal: at most 2)\n";
    return 0;
}
