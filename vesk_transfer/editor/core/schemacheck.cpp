// The check with QXmlSchema and QXmlSchemaValidator.
#include "schemacheck.h"

#include "messagehandler.h"
#include "xmlencoding.h"
#include "xmllimits.h"

#include <QAbstractUriResolver>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <QVector>
#include <QXmlSchema>
#include <QXmlSchemaValidator>

#include <memory>
#include <vector>

namespace P5 {

namespace SchemaCheckText {
const char *const schemaUnreadable = "Schema Datei konnte nicht gelesen werden";
const char *const schemaInvalid =
    "Schema ist nicht valide. Die Prüfung konnte daher nicht durchgeführt werden.";
const char *const dataUnreadable = "XML-Daten konnten nicht gelesen werden.";
} // namespace SchemaCheckText

namespace {

// Whether the URL is an .xsd file of the folder (canonical).
bool isSchemaOfFolder(const QUrl &url, const QString &folder)
{
    if (!url.isLocalFile() || folder.isEmpty())
        return false;
    const QFileInfo info(QFileInfo(url.toLocalFile()).canonicalFilePath());
    return info.isFile() && info.absolutePath() == folder
           && info.suffix().compare(QLatin1String("xsd"), Qt::CaseInsensitive) == 0;
}

// Lets through the schema files of the schema's own folder only: no DTD, entity or schema
// elsewhere, and nothing of the network.
class SchemaFolderUris : public QAbstractUriResolver
{
public:
    explicit SchemaFolderUris(const QString &folder) : m_folder(folder) {}
    QUrl resolve(const QUrl &relative, const QUrl &baseURI) const override
    {
        const QUrl url = baseURI.resolved(relative);
        return isSchemaOfFolder(url, m_folder) ? url : QUrl();
    }

private:
    QString m_folder;
};

// The content of a file, or that it cannot be read.
struct SchemaCheckFile
{
    bool readable = false;
    QByteArray bytes;

    explicit SchemaCheckFile(const QString &path = QString())
    {
        QFile file(path);
        readable = !path.isEmpty() && file.open(QIODevice::ReadOnly);
        if (readable)
            bytes = file.readAll();
    }
    bool operator==(const SchemaCheckFile &other) const
    {
        return readable == other.readable && bytes == other.bytes;
    }
};

// One file the schema machinery asked for while a schema was built: whether it was let through
// and, if so, its content just before it was handed over.
struct SchemaCheckRequest
{
    QUrl url;
    bool allowed = false;
    SchemaCheckFile content;
};

// Reads the same files and refuses every other request at once. With a record, every request is
// noted there with the bytes of the file let through, read before the machinery reads it: when
// the file changes in between, the kept schema no longer matches the file and is built anew.
class SchemaFolderAccess : public QNetworkAccessManager
{
public:
    explicit SchemaFolderAccess(const QString &folder,
                                QVector<SchemaCheckRequest> *record = nullptr)
        : m_folder(folder), m_record(record)
    {
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoing) override
    {
        const bool allowed = op == GetOperation && isSchemaOfFolder(request.url(), m_folder);
        if (m_record) {
            SchemaCheckRequest noted;
            noted.url = request.url();
            noted.allowed = allowed;
            if (allowed)
                noted.content = SchemaCheckFile(request.url().toLocalFile());
            m_record->append(noted);
        }
        if (allowed)
            return QNetworkAccessManager::createRequest(op, request, outgoing);
        // Answered as a file that is not there, which the schema machinery passes over like a
        // schema hint it cannot find.
        return QNetworkAccessManager::createRequest(
            GetOperation, QNetworkRequest(QUrl::fromLocalFile(QStringLiteral("/dev/null/refused"))),
            nullptr);
    }

private:
    QString m_folder;
    QVector<SchemaCheckRequest> *m_record;
};

// A schema built from a file, with what the build read and reported. The schema refers to the
// handler, resolver and access it was built with, so they live as long as it does.
struct BuiltSchema
{
    QUrl uri;                             // the schema file's absolute URL
    QString folder;                       // its folder, canonical
    QByteArray bytes;                     // the schema file as it was built
    QVector<SchemaCheckRequest> requests; // the files it included or imported
    Z5::MessageHandler handler;           // the last message of the build
    std::unique_ptr<SchemaFolderUris> uris;
    std::unique_ptr<SchemaFolderAccess> access;
    QXmlSchema schema;

    // Whether the files still say what the schema was built from: the same bytes in the schema
    // file and in every file let through, and every other file still refused.
    bool matchesFiles(const QString &fileFolder, const QByteArray &fileBytes) const
    {
        if (fileFolder != folder || fileBytes != bytes)
            return false;
        for (const SchemaCheckRequest &r : requests) {
            const bool allowed = isSchemaOfFolder(r.url, folder);
            if (allowed != r.allowed
                || (allowed && !(SchemaCheckFile(r.url.toLocalFile()) == r.content)))
                return false;
        }
        return true;
    }
};

// The schemas built on the application's thread, the latest used first. Building a schema takes
// longer than checking a document against it, and far longer than reading its files again to
// compare them, and the validator window checks against the same schema again and again.
constexpr int kKeptSchemas = 4;

std::vector<std::shared_ptr<const BuiltSchema>> *keptSchemas()
{
    static std::vector<std::shared_ptr<const BuiltSchema>> *kept = nullptr;
    if (!kept) {
        kept = new std::vector<std::shared_ptr<const BuiltSchema>>;
        // Freed while Qt still runs: the access objects are network access managers.
        qAddPostRoutine([] {
            delete kept;
            kept = nullptr;
        });
    }
    return kept;
}

bool keepsSchemas()
{
    return QCoreApplication::instance()
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool isEntityLimitMessage(const QString &description)
{
    return description.contains(QLatin1String("expansion limit"), Qt::CaseInsensitive);
}

bool namesSchema(const QString &text)
{
    return text.contains(QLatin1String("xsi:schemaLocation"))
           && text.toLower().contains(QLatin1String(".xsd"));
}

} // namespace

QString schemaFileName(const QString &text)
{
    if (!namesSchema(text))
        return QString();
    const int end = text.toLower().indexOf(QLatin1String(".xsd")) + 4;
    const int space = text.lastIndexOf(QLatin1Char(' '), end - 5);
    const int start = space < 0 ? 0 : space + 1;
    return text.mid(start, end - start);
}

QString schemaNamespace(const QString &text)
{
    if (!namesSchema(text))
        return QString();
    const int start = text.indexOf(QLatin1String("xsi:schemaLocation")) + 20;
    const int end = text.indexOf(QLatin1Char(' '), start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString checkAgainstSchema(const QString &text, const QString &schemaFile)
{
    QFile file(schemaFile);
    if (schemaFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(SchemaCheckText::schemaUnreadable);
    const QByteArray schemaBytes = file.readAll();
    file.close();
    const QString folder = QFileInfo(schemaFile).absoluteDir().canonicalPath();
    const QUrl schemaUri = QUrl::fromLocalFile(QFileInfo(schemaFile).absoluteFilePath());

    // A schema built from the same files before is taken again; else it is built here, and kept
    // when it is valid and this is the application's thread. The check holds its schema itself:
    // the loading of a document runs an event loop, in which another check may change the kept.
    std::shared_ptr<const BuiltSchema> built;
    std::vector<std::shared_ptr<const BuiltSchema>> *kept
        = keepsSchemas() ? keptSchemas() : nullptr;
    for (std::size_t i = 0; kept && i < kept->size(); ++i) {
        if ((*kept)[i]->uri != schemaUri)
            continue;
        if ((*kept)[i]->matchesFiles(folder, schemaBytes))
            built = (*kept)[i];
        kept->erase(kept->begin() + std::ptrdiff_t(i));
        break;
    }
    if (!built) {
        const std::shared_ptr<BuiltSchema> fresh = std::make_shared<BuiltSchema>();
        fresh->uri = schemaUri;
        fresh->folder = folder;
        fresh->bytes = schemaBytes;
        fresh->uris.reset(new SchemaFolderUris(folder));
        fresh->access.reset(new SchemaFolderAccess(folder, &fresh->requests));
        fresh->schema.setMessageHandler(&fresh->handler);
        fresh->schema.setUriResolver(fresh->uris.get());
        fresh->schema.setNetworkAccessManager(fresh->access.get());
        QBuffer schemaBuffer(&fresh->bytes);
        schemaBuffer.open(QIODevice::ReadOnly);
        fresh->schema.load(&schemaBuffer, schemaUri);
        if (!fresh->schema.isValid())
            return QString::fromUtf8(SchemaCheckText::schemaInvalid);
        built = fresh;
    }
    if (kept) {
        kept->insert(kept->begin(), built);
        if (kept->size() > std::size_t(kKeptSchemas))
            kept->pop_back();
    }
    const BuiltSchema &used = *built;

    // The check reports into a handler of its own that starts from what the build reported, as
    // one handler for both did.
    Z5::MessageHandler handler;
    handler.messageType = used.handler.messageType;
    handler.description = used.handler.description;
    handler.sourceLocation = used.handler.sourceLocation;
    SchemaFolderUris uris(folder);
    SchemaFolderAccess access(folder);
    QXmlSchemaValidator validator(used.schema);
    validator.setMessageHandler(&handler);
    validator.setUriResolver(&uris);
    validator.setNetworkAccessManager(&access);
    QString encodingError;
    QByteArray bytes = xmlDocumentBytes(text, &encodingError);
    if (!encodingError.isEmpty())
        return QStringLiteral("<p><b>Fehler</b><br>") + encodingError.toHtmlEscaped()
               + QStringLiteral("</p>");
    // The validator gets the document only within the limits: it would expand every entity
    // reference and collect every attribute, whatever the memory.
    const XmlLimits::Finding finding = XmlLimits::checkBytes(bytes);
    if (!finding.ok())
        return QStringLiteral("<p><b>Fehler</b><br>Zeile: ") + QString::number(finding.line)
               + QStringLiteral(", Zeichen: ") + QString::number(finding.column)
               + QStringLiteral("<br>") + finding.message.toHtmlEscaped() + QStringLiteral("</p>");
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QString::fromUtf8(SchemaCheckText::dataUnreadable);
    if (validator.validate(&buffer, QUrl()))
        return QString();
    const QString description
        = isEntityLimitMessage(handler.description)
              ? QStringLiteral("Die Datei ist beschädigt oder enthält zu viele "
                               "Entity-Ersetzungen; sie wird nicht weiter gelesen.")
              : handler.description.trimmed();
    return QStringLiteral("<p><b>Fehler</b><br>Zeile: ")
           + QString::number(handler.sourceLocation.line()) + QStringLiteral(", Zeichen: ")
           + QString::number(handler.sourceLocation.column()) + description
           + QStringLiteral("</p>");
}

} // namespace P5
