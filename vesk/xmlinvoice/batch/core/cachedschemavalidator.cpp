// Schema validation with the grammar kept between files.
#include "cachedschemavalidator.h"

#include "xmlschemaengine.h"

#include <QFileInfo>

CachedSchemaValidator::CachedSchemaValidator(const QString &schemaPath)
    : m_schemaPath(QFileInfo(schemaPath).absoluteFilePath())
{
}

CachedSchemaValidator::~CachedSchemaValidator() = default;

QString CachedSchemaValidator::validate(const QString &xmlFile)
{
    if (!m_validator) {
        XmlSchemaEngine *engine = xmlSchemaEngine();
        if (!engine)
            return QStringLiteral("Error during initialization! Message:\n") + xmlSchemaEngineError();
        m_validator = engine->keptSchemaValidator(m_schemaPath);
    }
    return m_validator->validate(QFileInfo(xmlFile).absoluteFilePath());
}
