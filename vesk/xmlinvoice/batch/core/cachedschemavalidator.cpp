// Schema validation with the grammar kept between files, and between runs while the schema file
// stays the same.
#include "cachedschemavalidator.h"

#include "xmlschemaengine.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The file as it is on disk: a schema replaced or edited between two runs differs in one of these
// (a new file has a new inode, an edit a new size, modification or change time); "" when the file
// cannot be read.
QByteArray identityOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':'
           + QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' + QByteArray::number(qlonglong(st.st_ctim.tv_sec))
           + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

// The validator of the last run, kept for the next one (GUI thread only): reading the grammar is
// a good part of a short run.
struct KeptValidator
{
    QString path;
    QByteArray identity;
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
    if (!m_identity.isEmpty() && identityOf(m_schemaPath) == m_identity) {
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
        m_identity = identityOf(m_schemaPath);
        KeptValidator &k = kept();
        if (k.validator && !m_identity.isEmpty() && k.path == m_schemaPath && k.identity == m_identity)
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
