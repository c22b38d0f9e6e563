// Benchmark of the steps of the XML 4.0 batch one by one, on the invoices of the batch benchmark
// (100 stored invoices of 20 positions): the fill from the stored rows, the model dump, the
// writer's walk with its file, the test for unread entries. Each step is timed over the 100
// invoices; the best of several rounds counts, since the load of the shared machine varies.
#include "xmlbatchfixture.h"

#include "pinvoicereq.h"
#include "programfolder.h"
#include "pxsdreader.h"
#include "pxsdwriter.h"
#include "xmlinvoicebatch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    constexpr int kInvoices = 100;
    constexpr int kPositions = 20;
    const int rounds = qMax(1, qEnvironmentVariableIntValue("VESK_BENCH_ROUNDS") ?: 7);
    XmlBatchFixture fx;
    if (!fx.isValid())
        return 1;
    QList<int> numbers;
    QString error;
    for (int n = 1; n <= kInvoices; ++n) {
        if (!fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error, InvoiceFixture::tenFrancPositions(kPositions))) {
            out << "invoice " << n << ": " << error << "\n";
            return 1;
        }
        numbers << n;
    }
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
        QElapsedTimer t;
        double ms[4] = {0, 0, 0, 0};
        for (const int n : numbers) {
            QMap<QString, QStringList> checks;
            bool cancelled = false;
            t.start();
            std::unique_ptr<PInvoiceReq> model(
                filler.fill(n, QStringLiteral("Original"), QString(), true, &checks, &cancelled, settings));
            ms[0] += t.nsecsElapsed() / 1e6;
            if (!model) {
                out << "invoice " << n << " not filled\n";
                return 1;
            }
            t.start();
            model->writeMemoryContent();
            ms[1] += t.nsecsElapsed() / 1e6;
            writer.setData(model.get());
            const QString path = folder + QStringLiteral("/Invoice_%1.xml").arg(n);
            t.start();
            const bool written = writer.writeFile(path, false, QStringLiteral("marker FilePathName_") + path);
            ms[2] += t.nsecsElapsed() / 1e6;
            if (!written) {
                out << "invoice " << n << ": " << writer.messages() << "\n";
                return 1;
            }
            t.start();
            const QString unwritten = model->unwrittenEntries();
            ms[3] += t.nsecsElapsed() / 1e6;
            if (!unwritten.isEmpty()) {
                out << "invoice " << n << " unwritten: " << unwritten << "\n";
                return 1;
            }
        }
        for (int s = 0; s < 4; ++s)
            best[s] = qMin(best[s], ms[s]);
    }
    out << "XML 4.0 batch steps, " << kInvoices << " invoices of " << kPositions << " positions, best of " << rounds
        << " rounds: fill " << QString::number(best[0], 'f', 1) << " ms, dump " << QString::number(best[1], 'f', 1)
        << " ms, write " << QString::number(best[2], 'f', 1) << " ms, unread entries "
        << QString::number(best[3], 'f', 1) << " ms\n";
    return 0;
}
