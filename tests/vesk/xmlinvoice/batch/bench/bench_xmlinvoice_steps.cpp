// Benchmark of the steps of the XML 4.0 batch one by one, on the invoices of the batch benchmark
// (100 stored invoices of 20 positions): the fill from the stored rows, the model dump, the
// writer's walk with its file, the test for unread entries. Each step is timed over the 100
// invoices by the CPU time of the thread (the wall time moves too much with the load of a
// shared machine); the best of several rounds counts.
#include "xmlbatchfixture.h"

#include "pinvoicereq.h"
#include "programfolder.h"
#include "pxsdreader.h"
#include "pxsdwriter.h"
#include "xmlinvoicebatch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <ctime>
#include <memory>
#include <vector>

namespace {

// CPU time of the calling thread in ms.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    constexpr int kInvoices = XmlBatchFixture::kBenchInvoices;
    constexpr int kPositions = XmlBatchFixture::kBenchPositions;
    const int rounds = qMax(1, qEnvironmentVariableIntValue("VESK_BENCH_ROUNDS") ?: 7);
    XmlBatchFixture fx;
    const QList<int> numbers = fx.makeBenchInvoices(out);
    if (numbers.isEmpty())
        return 1;
    QDir::setCurrent(programFolder());
    PXSDReader &reader = XmlInvoiceBatch::schemaReader();
    reader.parseFile(programFolder() + XmlInvoiceBatch::schemaFileName());
    if (!reader.errorString().isEmpty()) {
        out << reader.errorString() << "\n";
        return 1;
    }
    const QStringList settings = XmlBatchFixture::settings(QStringLiteral("production"), QStringLiteral("TrustCenter"));
    double best[4] = {1e300, 1e300, 1e300, 1e300};
    for (int round = 0; round < rounds; ++round) {
        RecordingUi ui;
        InvoiceRequestFill filler(XmlBatchFixture::context(), &ui, nullptr);
        filler.setUpcomingInvoices(numbers);
        // The protocol rows go to memory, as to the run's open protocol.
        QBuffer protocol;
        protocol.open(QIODevice::WriteOnly);
        filler.setProtocolDevice(&protocol);
        // Each round into a new folder, as a practice's run writes new files.
        const QString folder = programFolder() + QStringLiteral("steps%1").arg(round);
        QDir().mkpath(folder);
        PXSDWriter writer;
        writer.setRootNode(reader.rootNode());
        writer.setSyncEachFile(false);
        std::vector<std::unique_ptr<PInvoiceReq>> models;
        double t = 0;
        double ms[4] = {0, 0, 0, 0};
        for (const int n : numbers) {
            QMap<QString, QStringList> checks;
            bool cancelled = false;
            t = threadMs();
            std::unique_ptr<PInvoiceReq> model(
                filler.fill(n, QStringLiteral("Original"), QString(), true, &checks, &cancelled, settings));
            ms[0] += threadMs() - t;
            if (!model) {
                out << "invoice " << n << " not filled\n";
                return 1;
            }
            t = threadMs();
            model->writeMemoryContent();
            ms[1] += threadMs() - t;
            writer.setData(model.get());
            const QString path = folder + QStringLiteral("/Invoice_%1.xml").arg(n);
            t = threadMs();
            const bool written = writer.writeFile(path, false, QStringLiteral("marker FilePathName_") + path);
            ms[2] += threadMs() - t;
            if (!written) {
                out << "invoice " << n << ": " << writer.messages() << "\n";
                return 1;
            }
            t = threadMs();
            const QString unwritten = model->unwrittenEntries();
            ms[3] += threadMs() - t;
            if (!unwritten.isEmpty()) {
                out << "invoice " << n << " unwritten: " << unwritten << "\n";
                return 1;
            }
        }
        for (int s = 0; s < 4; ++s)
            best[s] = qMin(best[s], ms[s]);
    }
    out << "XML 4.0 batch steps, " << kInvoices << " invoices of " << kPositions << " positions, best of " << rounds
        << " rounds (CPU time): fill " << QString::number(best[0], 'f', 1) << " ms, dump " << QString::number(best[1], 'f', 1)
        << " ms, write " << QString::number(best[2], 'f', 1) << " ms, unread entries "
        << QString::number(best[3], 'f', 1) << " ms\n";
    return 0;
}
