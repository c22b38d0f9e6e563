// The transfer program: lists, validates, sends and archives the XML invoice files of the
// practice. The practice program starts it with ten arguments (see startup.h).
#include "germanbuttons.h"
#include "startup.h"
#include "programschema.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Platform::useGermanDialogs(app);
    const P5::StartOptions options = P5::startOptions(QCoreApplication::arguments(), QDir::currentPath());
    // The program's own schemas, the source of the copies in the invoice folders.
    P5::ProgramSchema::setFolder(P5::schemaSourceFolder(options.createdFolder));
    if (options.fromArguments) {
        const QString source = P5::schemaSourceFolder(options.createdFolder);
        if (QDir(source).exists()) {
            P5::copySchemaFiles(source, options.createdFolder);
            P5::copySchemaFiles(source, options.transmittedFolder);
        }
    }
    // The window deletes itself when closed; closing it ends the event loop.
    P5::openTransferWindow(options);
    return app.exec();
}
