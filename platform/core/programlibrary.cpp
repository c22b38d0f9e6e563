// Loading the program's own libraries.
#include "programlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

namespace Platform {

ProgramLibraryEntry loadProgramLibrary(const QString &fileName, const char *interfaceSymbol, int interfaceNumber,
                                       const char *entrySymbol, const QString &loadFailed,
                                       const QString &mismatch)
{
    ProgramLibraryEntry loaded;
    const QDir here(QCoreApplication::applicationDirPath());
    QString path = here.filePath(fileName);
    // The folder above is taken only when the file is missing here and present there; if neither
    // has it, the path beside the program stays and load() fails on that one.
    if (!QFile::exists(path) && QFile::exists(here.filePath(QStringLiteral("../") + fileName)))
        path = QDir::cleanPath(here.filePath(QStringLiteral("../") + fileName));
    // Not unloaded when the object goes: the entry points stay valid.
    QLibrary library(path);
    if (!library.load()) {
        loaded.error = loadFailed + library.errorString();
        return loaded;
    }
    using InterfaceFunction = int (*)();
    const auto number = reinterpret_cast<InterfaceFunction>(library.resolve(interfaceSymbol));
    // The order matters: a missing interface function is never called, and entrySymbol is looked
    // up only once the numbers agree.
    const QFunctionPointer entry = number && number() == interfaceNumber ? library.resolve(entrySymbol) : nullptr;
    // A missing interface function, a different number and a missing entry point all end here with
    // the same mismatch text.
    if (!entry) {
        loaded.error = mismatch + library.fileName();
        return loaded;
    }
    loaded.entry = entry;
    return loaded;
}

} // namespace Platform
