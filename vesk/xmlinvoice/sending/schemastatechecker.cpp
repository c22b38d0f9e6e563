#include "schemastatechecker.h"

#include "xmlschemaengine.h"
#include "xmlschemavalidation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

struct SchemaStateChecker::Cached {
    std::unique_ptr<XmlSchemaFileChecker> checker;
};

SchemaStateChecker::SchemaStateChecker() = default;

SchemaStateChecker::~SchemaStateChecker() = default;

bool SchemaStateChecker::schemaHint(const QString &file, QString &namespaceUri, QString &location)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The hint stands in the root element's start tag, near the beginning.
    const QByteArray bytes = f.read(16384);
    // The bytes are looked through for the name first: only from there on are they read as text.
    const int at = bytes.indexOf("schemaLocation");
    if (at < 0)
        return false;
    const QString head = QString::fromUtf8(bytes.constData() + at, bytes.size() - at);
    static const QRegularExpression re(QStringLiteral("schemaLocation\\s*=\\s*[\"']([^\"']*)[\"']"));
    // Text decoded from UTF-8 is valid UTF-16: the expression need not check the whole of it.
    const QRegularExpressionMatch m = re.match(head, 0, QRegularExpression::NormalMatch,
                                               QRegularExpression::DontCheckSubjectStringMatchOption);
    if (!m.hasMatch())
        return false;
    const QStringList parts = m.captured(1).simplified().split(QLatin1Char(' '));
    if (parts.size() < 2)
        return false;
    namespaceUri = parts[0];
    location = parts[1];
    return true;
}

bool SchemaStateChecker::isValidAgainstOwnSchema(const QString &file)
{
    QString ns, location;
    if (!schemaHint(file, ns, location))
        return validateXmlWithSchema(file, QString()).isEmpty();
    if (location.contains(QLatin1String("://")))
        return validateXmlWithSchema(file, QString()).isEmpty(); // not a local file: as it stands
    QString path = location;
    path.replace(QLatin1String("%20"), QLatin1String(" "));
    const QDir folder(canonical(QFileInfo(file).absolutePath()));
    if (QFileInfo(path).isRelative())
        path = folder.filePath(path);
    // Only a schema file beside the document is read: a hint that leads out of its folder (or to
    // anything but an .xsd file) validates nothing, and the file it names is not opened.
    const QFileInfo schema(canonical(path));
    if (folder.path().isEmpty() || !schema.isFile()
        || schema.suffix().compare(QLatin1String("xsd"), Qt::CaseInsensitive) != 0
        || schema.absolutePath() != folder.path())
        return false;
    return isValid(file, ns, schema.filePath());
}

QString SchemaStateChecker::canonical(const QString &path)
{
    const auto known = m_canonical.constFind(path);
    if (known != m_canonical.constEnd())
        return known.value();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    m_canonical.insert(path, resolved);
    return resolved;
}

bool SchemaStateChecker::isValid(const QString &file, const QString &namespaceUri, const QString &schemaPath)
{
    const QString schema = QFileInfo(schemaPath).absoluteFilePath();
    const QString key = namespaceUri + QLatin1Char('\n') + schema;
    std::shared_ptr<Cached> &cached = m_parsers[key];
    if (!cached) {
        XmlSchemaEngine *engine = xmlSchemaEngine();
        if (!engine)
            return false;
        cached = std::make_shared<Cached>();
        cached->checker = engine->keptSchemaChecker(schemaLocationString(namespaceUri, schema), schema);
    }
    return cached->checker->isValid(QFileInfo(file).absoluteFilePath());
}
