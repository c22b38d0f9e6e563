// Writes a 300-record invoice from the model and validates it with the program's own validation;
// prints the time beside xmllint validating the same file against the same schema.
#include "invoicefixtures.h"
#include "pxsdwriter.h"
#include "xmlschemavalidation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

using namespace InvoiceFixtures;

// Measures five rounds of writing and validating an invoice, then five xmllint runs, and prints
// the best time of each with their ratio. The second loop reads the file that the last round of
// the first left in the temporary folder, so the loops cannot be swapped. A failed step ends the
// program with 1, while a missed goal is merely visible in the printed ratio.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString xmllintProgram = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("xmllint");
    // Also parses the schema ahead of the timers; later calls return the kept result, so the
    // writer's schema costs no measured time.
    if (!QFile::exists(requestSchemaPath()) || !requestSchema()) {
        out << "the release 4.0 request schema is not available\n";
        return 1;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.xml"));
    const QString location = schemaLocationString(invoiceNamespace(), requestSchemaPath());
    const int kRecords = 300;

    // Starts far above any real time, so the first round replaces it. The minimum is kept because
    // other load on the machine can only lengthen a round.
    double best = 1e12;
    for (int run = 0; run < 5; ++run) {
        auto model = makeInvoice(Case::TiersGarantKvg, kRecords - 1); // plus one drug record
        QElapsedTimer t;
        t.start();
        PXSDWriter writer;
        writer.setRootNode(requestSchema());
        writer.setData(model.get());
        if (!writer.writeFile(file, false, QStringLiteral("bench"))) {
            out << "writing failed: " << writer.messages() << "\n";
            return 1;
        }
        const QString result = validateXmlWithSchema(file, location);
        const double ms = t.nsecsElapsed() / 1e6;
        if (!result.isEmpty()) {
            out << "validation failed: " << result << "\n";
            return 1;
        }
        best = qMin(best, ms);
    }

    double lint = 1e12;
    for (int run = 0; run < 5; ++run) {
        QProcess p;
        QElapsedTimer t;
        // Started before the process, so launching xmllint counts as part of its time.
        t.start();
        p.start(xmllintProgram, {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                 requestSchemaPath(), file});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            out << "xmllint failed: " << p.readAllStandardError() << "\n";
            return 1;
        }
        lint = qMin(lint, t.nsecsElapsed() / 1e6);
    }
    out << "writing and validating a " << kRecords << "-record invoice: " << QString::number(best, 'f', 1)
        << " ms; xmllint --noout --schema on the same file: " << QString::number(lint, 'f', 1)
        << " ms\n";
    out << "write and validate / xmllint = " << QString::number(best / lint, 'f', 2)
        << " (goal: at most 1.5)\n";
    return 0;
}
