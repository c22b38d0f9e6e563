/*
 * Loads the schema validator library on first use and hands out its engine, or the reason there is
 * none. Both public functions read one cached result, so they can be called in either order.
 */
#include "xmlschemaengine.h"

#include "programlibrary.h"

namespace {

struct LoadedEngine {
    XmlSchemaEngine *engine = nullptr;
    QString error;
};

LoadedEngine loadEngine()
{
    LoadedEngine loaded;
    const Platform::ProgramLibraryEntry library = Platform::loadProgramLibrary(
        QStringLiteral("libvesk_xmlschema.so"), VESK_XMLSCHEMA_INTERFACE_SYMBOL, kXmlSchemaInterface,
        VESK_XMLSCHEMA_ENGINE_SYMBOL, QStringLiteral("Die Schemaprüfung kann nicht geladen werden: "),
        QStringLiteral("Die Schemaprüfung passt nicht zum Programm: "));
    const auto engine = reinterpret_cast<XmlSchemaEngineFunction>(library.entry);
    if (!engine) {
        loaded.error = library.error;
        return loaded;
    }
    // The entry point returns null when the parser library fails to initialise.
    loaded.engine = engine();
    if (!loaded.engine)
        loaded.error = QStringLiteral("Die Schemaprüfung kann nicht gestartet werden.");
    return loaded;
}

// A failed load is kept too: later calls return the same error without another attempt.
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
