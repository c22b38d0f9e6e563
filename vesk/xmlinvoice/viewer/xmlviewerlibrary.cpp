// Loading the XML validator window's library.
#include "xmlviewerlibrary.h"

#include "programlibrary.h"

// Loads the viewer library on first use and calls its entry point for each window. A failure comes
// back as false, with a German text in error when the caller passed one.
bool openXmlValidatorWindow(const QString &xmlFile, const QString &xsdFile, const QString &schemaFolder,
                            QString *error, bool readOnly)
{
    // A static local is initialised once, so a failed load is kept too: later calls report the
    // same error without trying again.
    static const Platform::ProgramLibraryEntry library = Platform::loadProgramLibrary(
        QStringLiteral("libvesk_xmlviewer.so"), VESK_XMLVIEWER_INTERFACE_SYMBOL, kXmlViewerInterface,
        VESK_XMLVIEWER_OPEN_SYMBOL, QStringLiteral("Der XML-Validator kann nicht geladen werden: "),
        QStringLiteral("Der XML-Validator passt nicht zum Programm: "));
    const auto open = reinterpret_cast<XmlViewerOpenFunction>(library.entry);
    if (!open) {
        if (error)
            *error = library.error;
        return false;
    }
    if (!open(xmlFile, xsdFile, schemaFolder, readOnly)) {
        if (error)
            *error = QStringLiteral("Das Fenster des XML-Validators kann nicht geöffnet werden.");
        return false;
    }
    return true;
}
