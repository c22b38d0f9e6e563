// Loads 500 invoice files into the window of XML invoices (each read into the list and checked
// against its schema) and prints the time beside xmllint validating the same files.
#include "benchmeasures.h"
#include "pdatatree.h"
#include "pinvoicewindow.h"
#include "sendingfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace SendingFixtures;

int main(int argc, char **argv)
{
    // The window (one thread) and xmllint on one processor, the fastest one now: both at the
    // speed of the same processor, whatever it does later.
    const QString processors = TestSupport::runOnFastestProcessors(1);
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "processors: " << processors << "\n";
    const QString xmllintProgram = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("xmllint");
    Folder folder;
    const int kFiles = 500;
    QStringList files;
    for (int i = 0; i < kFiles; ++i) {
        const QString id = QString::number(100000 + i);
        const QString name = QStringLiteral("Invoice_Orig_00") + id + QStringLiteral(".xml");
        const QByteArray data = invoiceXml(id);
        if (data.isEmpty() || !folder.writeCreated(name, data)) {
            out << "the sample invoice is not available\n";
            return 1;
        }
        files << folder.created() + QLatin1Char('/') + name;
    }

    // The best of seven runs of each, taken in turns: the processors of a shared machine do not
    // all run at one speed, and the window and xmllint need not get the same. xmllint is started
    // without a copy of this process, which the next window would pay for.
    double best = 1e12;
    double lint = 1e12;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        {
            PInvoice_Window window(nullptr, false, QString(), QString());
            const double ms = t.nsecsElapsed() / 1e6;
            if (window.createdList()->topLevelItemCount() != kFiles) {
                out << "the window listed " << window.createdList()->topLevelItemCount() << " files\n";
                return 1;
            }
            best = qMin(best, ms);
        }
        t.restart();
        const int exit = TestSupport::runOutsideProgram(
            xmllintProgram, QStringList{QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        folder.path() + QStringLiteral("MDInvoiceRequest_400.xsd")} + files);
        if (exit != 0) {
            out << "xmllint failed (exit code " << exit << ")\n";
            return 1;
        }
        lint = qMin(lint, t.nsecsElapsed() / 1e6);
    }
    out << "loading " << kFiles << " invoice files into the window: " << QString::number(best, 'f', 1)
        << " ms; xmllint --noout --schema on the same files: " << QString::number(lint, 'f', 1) << " ms\n";
    out << "window load / xmllint = " << QString::number(best / lint, 'f', 2) << " (goal: at most 2)\n";
    return 0;
}
