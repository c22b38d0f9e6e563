// Loads 500 invoice files into the window of XML invoices (each read into the list and checked
// against its schema) and prints the time beside xmllint validating the same files.
#include "pdatatree.h"
#include "pinvoicewindow.h"
#include "sendingfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

using namespace SendingFixtures;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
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

    double best = 1e12;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        PInvoice_Window window(nullptr, false, QString(), QString());
        const double ms = t.nsecsElapsed() / 1e6;
        if (window.createdList()->topLevelItemCount() != kFiles) {
            out << "the window listed " << window.createdList()->topLevelItemCount() << " files\n";
            return 1;
        }
        best = qMin(best, ms);
    }

    double lint = 1e12;
    for (int run = 0; run < 3; ++run) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(xmllintProgram, QStringList{QStringLiteral("--noout"), QStringLiteral("--schema"),
                                            folder.path() + QStringLiteral("MDInvoiceRequest_400.xsd")} + files);
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            out << "xmllint failed: " << p.readAllStandardError().left(500) << "\n";
            return 1;
        }
        lint = qMin(lint, t.nsecsElapsed() / 1e6);
    }
    out << "loading " << kFiles << " invoice files into the window: " << QString::number(best, 'f', 1)
        << " ms; xmllint --noout --schema on the same files: " << QString::number(lint, 'f', 1) << " ms\n";
    out << "window load / xmllint = " << QString::number(best / lint, 'f', 2) << " (goal: at most 2)\n";
    return 0;
}
