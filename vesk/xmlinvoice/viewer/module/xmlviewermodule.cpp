// The XML validator window's library.
#include "pxmlvalidator.h"
#include "xmlviewerlibrary.h"

#include <QFileInfo>

extern "C" Q_DECL_EXPORT int vesk_xmlviewer_interface()
{
    return kXmlViewerInterface;
}

extern "C" Q_DECL_EXPORT bool vesk_xmlviewer_open(const QString &xmlFile, const QString &xsdFile,
                                                  const QString &schemaFolder)
{
    auto *validator = new PXmlValidator(nullptr);
    validator->setAttribute(Qt::WA_DeleteOnClose);
    QString schema = xsdFile;
    if (!schemaFolder.isEmpty()) {
        // A file not whole in its encoding was refused with a message: no empty window after it.
        if (!validator->loadFile(xmlFile)) {
            delete validator;
            return true;
        }
        const QString schemaName = validator->schemaFromText();
        schema = !schemaName.isEmpty() && QFileInfo::exists(schemaName) ? schemaFolder + schemaName : QString();
    }
    if (!validator->openValidate(xmlFile, schema) && QFileInfo(xmlFile).isFile()) {
        delete validator;
        return true;
    }
    validator->resize(660, 600);
    validator->show();
    return true;
}
