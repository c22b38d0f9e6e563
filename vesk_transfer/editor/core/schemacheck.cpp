// The check with libxml2 first and, for a text it does not accept, QXmlSchema and
// QXmlSchemaValidator, which give the report's message.
#include "schemacheck.h"

#include "messagehandler.h"
#include "schemalimits.h"
#include "xmlencoding.h"
#include "xmllimits.h"
#include "xmlreadguard.h"

#include <QAbstractUriResolver>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <QVector>
#include <QXmlSchema>
#include <QXmlSchemaValidator>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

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
    // A schema beyond the limits is not compiled: it would unfold to gigabytes.
    return info.isFile() && info.absolutePath() == folder
           && info.suffix().compare(QLatin1String("xsd"), Qt::CaseInsensitive) == 0
           && SchemaLimits::checkSchemaFile(info.filePath()).ok();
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

// A schema compiled by libxml2, with what it was compiled from: the schema file's bytes and the
// names and bytes of every schema file of its folder (the only ones its includes and imports may
// read).
struct CompiledSchema
{
    QUrl uri;
    QByteArray bytes;
    QByteArray folderState;
    xmlSchemaPtr schema = nullptr;

    CompiledSchema() = default;
    CompiledSchema(const CompiledSchema &) = delete;
    CompiledSchema &operator=(const CompiledSchema &) = delete;
    ~CompiledSchema()
    {
        if (schema)
            xmlSchemaFree(schema);
    }
};

void quietStructured(void *, xmlErrorPtr) {}
void quietGeneric(void *, const char *, ...) {}

// The names and bytes of the schema files of the folder, one after the other: a schema compiled
// before is taken again only while none of them changed (compared byte by byte, which costs less
// than a digest of them).
QByteArray schemaFolderState(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().suffix().compare(QLatin1String("xsd"), Qt::CaseInsensitive) == 0)
            names << it.fileName();
    }
    names.sort();
    QByteArray state;
    for (const QString &name : qAsConst(names)) {
        QFile file(folder + QLatin1Char('/') + name);
        const QByteArray nameBytes = name.toUtf8();
        state += QByteArray::number(nameBytes.size()) + ':' + nameBytes;
        if (!file.open(QIODevice::ReadOnly)) {
            state += '-';
            continue;
        }
        const QByteArray bytes = file.readAll();
        state += QByteArray::number(bytes.size()) + ':' + bytes;
    }
    return state;
}

std::vector<std::shared_ptr<CompiledSchema>> *compiledSchemas()
{
    static std::vector<std::shared_ptr<CompiledSchema>> *kept = nullptr;
    if (!kept) {
        kept = new std::vector<std::shared_ptr<CompiledSchema>>;
        qAddPostRoutine([] {
            delete kept;
            kept = nullptr;
        });
    }
    return kept;
}

// Whether libxml2 finds the document valid against the schema, compiled from the same bytes
// with includes and imports read from the schema's folder only (kept on the application's
// thread like the schemas below). false when it does not, or when it cannot compile the schema:
// then the check below decides and words the message.
bool libxmlAccepts(const QByteArray &document, const QByteArray &schemaBytes,
                   const QString &schemaFile, const QString &folder, const QUrl &schemaUri,
                   bool keep)
{
    static const bool ready = [] {
        xmlInitParser();
        XmlReadGuard::install();
        return true;
    }();
    Q_UNUSED(ready);
    xmlSetGenericErrorFunc(nullptr, quietGeneric);
    xmlSetStructuredErrorFunc(nullptr, quietStructured);
    const QByteArray state = schemaFolderState(folder);
    std::shared_ptr<CompiledSchema> compiled;
    std::vector<std::shared_ptr<CompiledSchema>> *kept = keep ? compiledSchemas() : nullptr;
    for (std::size_t i = 0; kept && i < kept->size(); ++i) {
        if ((*kept)[i]->uri != schemaUri)
            continue;
        if ((*kept)[i]->bytes == schemaBytes && (*kept)[i]->folderState == state)
            compiled = (*kept)[i];
        kept->erase(kept->begin() + std::ptrdiff_t(i));
        break;
    }
    if (!compiled) {
        compiled = std::make_shared<CompiledSchema>();
        compiled->uri = schemaUri;
        compiled->bytes = schemaBytes;
        compiled->folderState = state;
        const XmlReadGuard::SchemaFolder allowed(folder);
        const QByteArray base = QFile::encodeName(QFileInfo(schemaFile).absoluteFilePath());
        xmlDocPtr schemaDoc
            = xmlReadMemory(schemaBytes.constData(), schemaBytes.size(), base.constData(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
        if (!schemaDoc)
            return false;
        if (xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(schemaDoc)) {
            xmlSchemaSetParserStructuredErrors(parser, quietStructured, nullptr);
            compiled->schema = xmlSchemaParse(parser);
            xmlSchemaFreeParserCtxt(parser);
        }
        xmlFreeDoc(schemaDoc);
        if (!compiled->schema)
            return false;
    }
    if (kept) {
        kept->insert(kept->begin(), compiled);
        if (kept->size() > std::size_t(kKeptSchemas))
            kept->pop_back();
    }
    // The document reads nothing outside itself: no DTD, entity or URL.
    const XmlReadGuard::SchemaFolder nothing{QString()};
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return false;
    xmlDocPtr doc = xmlCtxtReadMemory(parser, document.constData(), document.size(), nullptr,
                                      nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    xmlFreeParserCtxt(parser);
    if (!doc)
        return false;
    bool valid = false;
    if (xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(compiled->schema)) {
        xmlSchemaSetValidStructuredErrors(context, quietStructured, nullptr);
        valid = xmlSchemaValidateDoc(context, doc) == 0;
        xmlSchemaFreeValidCtxt(context);
    }
    xmlFreeDoc(doc);
    return valid;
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
    const QByteArray schemaBytes = file.read(SchemaLimits::kMaxSchemaBytes + 1);
    file.close();
    // Neither compiler gets a schema beyond the limits.
    const XmlLimits::Finding limits = SchemaLimits::checkSchemaBytes(
        schemaBytes, QFileInfo(schemaFile).absolutePath());
    if (!limits.ok())
        return QStringLiteral("<p><b>Fehler</b><br>")
               + QStringLiteral("Das Schema %1 wird nicht gelesen (Zeile %2): %3")
                     .arg(QDir::toNativeSeparators(schemaFile))
                     .arg(limits.line)
                     .arg(limits.message)
                     .toHtmlEscaped()
               + QStringLiteral("</p>");
    const QString folder = QFileInfo(schemaFile).absoluteDir().canonicalPath();
    const QUrl schemaUri = QUrl::fromLocalFile(QFileInfo(schemaFile).absoluteFilePath());

    // A text libxml2 finds valid is valid: its schema compiles in a fraction of the time Qt's
    // takes, and it is the check a file passes before it is sent. Any other text goes the way
    // below, which words the message (or finds the text valid after all).
    {
        QString encodingError;
        const QByteArray document = xmlDocumentBytes(text, &encodingError);
        if (encodingError.isEmpty() && XmlLimits::checkBytes(document).ok()
            && libxmlAccepts(document, schemaBytes, schemaFile, folder, schemaUri, keepsSchemas()))
            return QString();
    }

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
