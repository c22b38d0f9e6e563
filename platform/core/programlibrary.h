// The program's own libraries that are loaded when first needed instead of at every start (the
// PDF reader, the schema validator, the network, the XML validator window).
#pragma once

#include <QFunctionPointer>
#include <QString>

namespace Platform {

struct ProgramLibraryEntry {
    QFunctionPointer entry = nullptr; // null when the library could not be used
    QString error;                    // why not
};

// Loads the library fileName from beside the program file (the programs of a sub-folder find it
// one folder up); it stays loaded for the rest of the run. Its function interfaceSymbol (int ())
// must return interfaceNumber; then the entry point entrySymbol is resolved. On failure the error
// is loadFailed followed by the loader's reason, or mismatch followed by the library's path.
ProgramLibraryEntry loadProgramLibrary(const QString &fileName, const char *interfaceSymbol, int interfaceNumber,
                                       const char *entrySymbol, const QString &loadFailed,
                                       const QString &mismatch);

} // namespace Platform
