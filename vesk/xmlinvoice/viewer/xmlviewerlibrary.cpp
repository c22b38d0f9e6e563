// Loading the XML validator window's library.
#include "xmlviewerlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

namespace {

struct LoadedViewer {
    XmlViewerOpenFunction open = nullptr;
    QString error;
};

LoadedViewer loadViewer()
{
    LoadedViewer loaded;
    // Beside the program; the programs of a sub-folder find it one folder up.
    const QString name = QStringLiteral("libvesk_xmlviewer.so");
    const QDir here(QCoreApplication::applicationDirPath());
    QString path = here.filePath(name);
    if (!QFile::exists(path) && QFile::exists(here.filePath(QStringLiteral("../") + name)))
        path = QDir::cleanPath(here.filePath(QStringLiteral("../") + name));
    QLibrary library(path);
    if (!library.load()) {
        loaded.error = QStringLiteral("Der XML-Validator kann nicht geladen werden: ") + library.errorString();
        return loaded;
    }
    const auto interfaceNumber =
        reinterpret_cast<XmlViewerInterfaceFunction>(library.resolve(VESK_XMLVIEWER_INTERFACE_SYMBOL));
    const auto open = reinterpret_cast<XmlViewerOpenFunction>(library.resolve(VESK_XMLVIEWER_OPEN_SYMBOL));
    if (!interfaceNumber || interfaceNumber() != kXmlViewerInterface || !open) {
        loaded.error = QStringLiteral("Der XML-Validator passt nicht zum Programm: ") + library.fileName();
        return loaded;
    }
    loaded.open = open;
    return loaded;
}

} // namespace

bool openXmlValidatorWindow(const QString &xmlFile, const QString &xsdFile, const QString &schemaFolder,
                            QString *error)
{
    // The library stays loaded for the rest of the run.
    static const LoadedViewer loaded = loadViewer();
    if (!loaded.open) {
        if (error)
            *error = loaded.error;
        return false;
    }
    if (!loaded.open(xmlFile, xsdFile, schemaFolder)) {
        if (error)
            *error = QStringLiteral("Das Fenster des XML-Validators kann nicht geöffnet werden.");
        return false;
    }
    return true;
}
