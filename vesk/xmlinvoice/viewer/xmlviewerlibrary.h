// The XML validator window (PXmlValidator) lives in a library of its own, libvesk_xmlviewer.so
// beside the program, which is loaded when the window is first opened: its editor (QScintilla)
// would otherwise be loaded at every start of the program.
#pragma once

#include <QString>

// The entry points of the library: its interface number must equal kXmlViewerInterface.
// open: a new validator window (deleted when closed) of 660 x 600 showing xmlFile, validated
// against xsdFile; with a schema folder, the schema is the one the file names in its schema
// location, by its bare name taken from that folder when a file of that name exists there (else
// none). With readOnly (the copy of a record sent already) the text is shown and validated but
// cannot be changed or saved over the file. Returns false when the window could not be made.
constexpr int kXmlViewerInterface = 2;
using XmlViewerOpenFunction = bool (*)(const QString &xmlFile, const QString &xsdFile,
                                       const QString &schemaFolder, bool readOnly);
#define VESK_XMLVIEWER_INTERFACE_SYMBOL "vesk_xmlviewer_interface"
#define VESK_XMLVIEWER_OPEN_SYMBOL "vesk_xmlviewer_open"

// Opens the window through the library, as open above; false with the reason in error when the
// library cannot be loaded.
bool openXmlValidatorWindow(const QString &xmlFile, const QString &xsdFile, const QString &schemaFolder,
                            QString *error, bool readOnly = false);
