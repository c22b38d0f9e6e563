// Schema validation with the grammar kept between files, and between runs while the schema file
// stays the same.
#include "cachedschemavalidator.h"

#include "fileidentity.h"
#include "xmlschemaengine.h"

#include <QFileInfo>

namespace {

// The validator of the last run, kept for the next one (GUI thread only): reading the grammar is
// a good part of a short run.
struct KeptValidator
{
    QString path;
    FileIdentity identity;
    std::unique_ptr<XmlSchemaFileValidator> validator;
};

KeptValidator &kept()
{
    static KeptValidator k;
    return k;
}

} // namespace

CachedSchemaValidator::CachedSchemaValidator(const QString &schemaPath)
    : m_schemaPath(QFileInfo(schemaPath).absoluteFilePath())
{
}

CachedSchemaValidator::~CachedSchemaValidator()
{
    if (!m_validator)
        return;
    // Handed on only when the file is still the one this run read.
    KeptValidator &k = kept();
    if (m_identity.isValid() && FileIdentity::of(m_schemaPath) == m_identity) {
        k.path = m_schemaPath;
        k.identity = m_identity;
        k.validator = std::move(m_validator);
    }
}

bool CachedSchemaValidator::ready(QString *error)
{
    if (!m_validator) {
        XmlSchemaEngine *engine = xmlSchemaEngine();
        if (!engine) {
            *error = QStringLiteral("Error during initialization! Message:\n") + xmlSchemaEngineError();
            return false;
        }
        m_identity = FileIdentity::of(m_schemaPath);
        KeptValidator &k = kept();
        if (k.validator && m_identity.isValid() && k.path == m_schemaPath && k.identity == m_identity)
            m_validator = std::move(k.validator);
        else
            m_validator = engine->keptSchemaValidator(m_schemaPath);
        k.validator.reset();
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
