// Validates a 20 KB generalInvoiceRequest 4.40 sample the way the validator window does (text
// checked in memory against the schema the process built from the same files before) and prints
// the time beside xmllint validating the same file against the same schema. The first check of a
// schema, which builds it, is timed as well, each round against a fresh copy of the schema files.
#include "schemacheck.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString xmllint = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("xmllint");
    const QString shared = TestSupport::sharedDir();
    const QString sample = shared + QStringLiteral("/samples/xml/md_440_tg_kvg_de.xml");
    QTemporaryDir dir;
    for (const char *name : {"generalInvoiceRequest_440.xsd", "xenc-schema.xsd", "xmldsig-core-schema.xsd"})
        QFile::copy(shared + QStringLiteral("/xsd/") + QLatin1String(name), dir.filePath(QLatin1String(name)));
    const QString schema = dir.filePath(QStringLiteral("generalInvoiceRequest_440.xsd"));
    const QString file = dir.filePath(QStringLiteral("invoice.xml"));
    if (!QFile::copy(sample, file) || !QFile::exists(schema)) {
        out << "the sample invoice or its schema is not available\n";
        return 1;
    }
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());

    const int kRuns = 7;
    double first = 1e12;
    for (int run = 0; run < kRuns; ++run) {
        const QString copy = dir.filePath(QStringLiteral("copy%1").arg(run));
        QDir().mkpath(copy);
        for (const char *name :
             {"generalInvoiceRequest_440.xsd", "xenc-schema.xsd", "xmldsig-core-schema.xsd"})
            QFile::copy(dir.filePath(QLatin1String(name)),
                        copy + QLatin1Char('/') + QLatin1String(name));
        QElapsedTimer t;
        t.start();
        const QString result
            = P5::checkAgainstSchema(text, copy + QStringLiteral("/generalInvoiceRequest_440.xsd"));
        const double ms = t.nsecsElapsed() / 1e6;
        if (!result.isEmpty()) {
            out << "validation failed: " << result << "\n";
            return 1;
        }
        first = qMin(first, ms);
    }
    double own = 1e12;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        const QString result = P5::checkAgainstSchema(text, schema);
        const double ms = t.nsecsElapsed() / 1e6;
        if (!result.isEmpty()) {
            out << "validation failed: " << result << "\n";
            return 1;
        }
        own = qMin(own, ms);
    }
    double lint = 1e12;
    for (int run = 0; run < kRuns; ++run) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, file});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            out << "xmllint failed: " << p.readAllStandardError() << "\n";
            return 1;
        }
        lint = qMin(lint, t.nsecsElapsed() / 1e6);
    }
    out << "validating a " << QFileInfo(file).size() / 1024
        << " KB invoice: " << QString::number(own, 'f', 1)
        << " ms; the first check of the schema, building it: " << QString::number(first, 'f', 1)
        << " ms; xmllint --noout --schema on the same file: " << QString::number(lint, 'f', 1)
        << " ms\n";
    // xmllint builds the schema in each run: the first check, which builds it too, is the like
    // for like; later checks against the kept schema are shown beside it.
    out << "schema check with the schema kept / xmllint = " << QString::number(own / lint, 'f', 2)
        << " (for information)\n";
    out << "schema check, schema build included / xmllint = " << QString::number(first / lint, 'f', 2)
        << " (goal: at most 1.5)\n";
    return 0;
}
