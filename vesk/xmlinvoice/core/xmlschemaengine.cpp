#include "xmlschemaengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

namespace {

struct LoadedEngine {
    XmlSchemaEngine *engine = nullptr;
    QString error;
};

LoadedEngine loadEngine()
{
    LoadedEngine loaded;
    // Beside the program; the programs of the transfer folder find it one folder up.
    const QString name = QStringLiteral("libvesk_xmlschema.so");
    const QDir here(QCoreApplication::applicationDirPath());
    QString path = here.filePath(name);
    if (!QFile::exists(path) && QFile::exists(here.filePath(QStringLiteral("../") + name)))
        path = QDir::cleanPath(here.filePath(QStringLiteral("../") + name));
    QLibrary library(path);
    if (!library.load()) {
        loaded.error = QStringLiteral("Die Schemaprüfung kann nicht geladen werden: ") + library.errorString();
        return loaded;
    }
    const auto interfaceNumber = reinterpret_cast<XmlSchemaInterfaceFunction>(
        library.resolve(VESK_XMLSCHEMA_INTERFACE_SYMBOL));
    const auto engine = reinterpret_cast<XmlSchemaEngineFunction>(library.resolve(VESK_XMLSCHEMA_ENGINE_SYMBOL));
    if (!interfaceNumber || interfaceNumber() != kXmlSchemaInterface || !engine) {
        loaded.error = QStringLiteral("Die Schemaprüfung passt nicht zum Programm: ") + library.fileName();
        return loaded;
    }
    loaded.engine = engine();
    if (!loaded.engine)
        loaded.error = QStringLiteral("Die Schemaprüfung kann nicht gestartet werden.");
    return loaded;
}

const LoadedEngine &loadedEngine()
{
    // The library stays loaded for the rest of the run.
    static const LoadedEngine loaded = loadEngine();
    return loaded;
}

} // namespace

XmlSchemaEngine *xmlSchemaEngine()
{
    return loadedEngine().engine;
}

QString xmlSchemaEngineError()
{
    return loadedEngine().error;
}
