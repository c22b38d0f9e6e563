// Schema validation with the grammar kept between files.
#include "cachedschemavalidator.h"

#include "xmlschemaengine.h"

#include <QFileInfo>

CachedSchemaValidator::CachedSchemaValidator(const QString &schemaPath)
    : m_schemaPath(QFileInfo(schemaPath).absoluteFilePath())
{
}

CachedSchemaValidator::~CachedSchemaValidator() = default;

bool CachedSchemaValidator::ready(QString *error)
{
    if (!m_validator) {
        XmlSchemaEngine *engine = xmlSchemaEngine();
        if (!engine) {
            *error = QStringLiteral("Error during initialization! Message:\n") + xmlSchemaEngineError();
            return false;
        }
        m_validator = engine->keptSchemaValidator(m_schemaPath);
    }
    return true;
}

QString CachedSchemaValidator::validate(const QString &xmlFile)
{
    QString error;
    if (!ready(&error))
        return error;
    return m_validator->validate(QFileInfo(xmlFile).absoluteFilePath());
}

QString CachedSchemaValidator::validate(const QString &xmlFile, const QByteArray &content)
{
    QString error;
    if (!ready(&error))
        return error;
    return m_validator->validateContent(content, QFileInfo(xmlFile).absoluteFilePath());
}
