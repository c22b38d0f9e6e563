// The validation run through the schema validator library (xmlschemaengine.h).
#include "xmlschemavalidation.h"

#include "xmlschemaengine.h"

#include <QFileInfo>

QString xmlErrorText;

QString schemaLocationString(const QString &namespaceUri, const QString &schemaPath)
{
    QString path = schemaPath;
    // A blank separates namespace and path, so one inside the path would split it: "/a b.xsd"
    // becomes "/a%20b.xsd".
    path.replace(QLatin1Char(' '), QLatin1String("%20"));
    return namespaceUri + QLatin1Char(' ') + path;
}

QString validateXmlWithSchema(const QString &xmlFile, const QString &schemaLocation)
{
    // Emptied before the engine is fetched, so a failed load does not leave the entries of the
    // previous run behind.
    xmlErrorText.clear();
    XmlSchemaEngine *engine = xmlSchemaEngine();
    if (!engine)
        return QStringLiteral("Error during initialization! Message:\n")
               + xmlSchemaEngineError().toHtmlEscaped();
    return engine->validateOnce(QFileInfo(xmlFile).absoluteFilePath(), schemaLocation, &xmlErrorText);
}
