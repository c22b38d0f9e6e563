// The XML validator window's library.
#include "pxmlvalidator.h"
#include "xmlviewerlibrary.h"

#include <QFileInfo>

extern "C" Q_DECL_EXPORT int vesk_xmlviewer_interface()
{
    return kXmlViewerInterface;
}

extern "C" Q_DECL_EXPORT bool vesk_xmlviewer_open(const QString &xmlFile, const QString &xsdFile,
                                                  const QString &schemaFolder, bool readOnly)
{
    auto *validator = new PXmlValidator(nullptr);
    validator->setAttribute(Qt::WA_DeleteOnClose);
    validator->setReadOnly(readOnly);
    // The library keeps a program folder of its own: the program's schemas are the folder given,
    // where the window looks up the schema a file names by its bare name.
    validator->setSchemaFolder(schemaFolder);
    const QString schema = schemaFolder.isEmpty() ? xsdFile : QString();
    if (!validator->openValidate(xmlFile, schema) && QFileInfo(xmlFile).isFile()) {
        delete validator;
        return true;
    }
    validator->resize(660, 600);
    validator->show();
    return true;
}
