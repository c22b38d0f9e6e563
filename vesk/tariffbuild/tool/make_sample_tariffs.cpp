// Build helper: writes the sample tariff and partner databases into a program folder.
#include "sampletariffbuilder.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, so two folders make three. Exit code 2 means
    // a wrong call, 1 a failed build and 0 success.
    if (args.size() != 3) {
        err << "Aufruf: make_sample_tariffs <Ordner mit Tariflisten> <Programmordner>\n";
        return 2;
    }
    SampleTariffBuilder builder;
    if (!builder.build(args.at(1), args.at(2))) {
        err << "make_sample_tariffs: " << builder.errorText() << '\n';
        return 1;
    }
    QTextStream out(stdout);
    // Reached only after a successful build; errors go to stderr, so stdout carries nothing but
    // this list.
    for (const QString &file : builder.writtenFiles())
        out << "geschrieben: " << file << '\n';
    return 0;
}
