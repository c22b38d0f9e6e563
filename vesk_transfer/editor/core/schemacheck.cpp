// The check with QXmlSchema and QXmlSchemaValidator.
#include "schemacheck.h"

#include "messagehandler.h"
#include "xmlencoding.h"
#include "xmllimits.h"

#include <QAbstractUriResolver>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>
#include <QXmlSchema>
#include <QXmlSchemaValidator>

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

// Reads the same files and refuses every other request at once.
class SchemaFolderAccess : public QNetworkAccessManager
{
public:
    explicit SchemaFolderAccess(const QString &folder) : m_folder(folder) {}

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoing) override
    {
        if (op == GetOperation && isSchemaOfFolder(request.url(), m_folder))
            return QNetworkAccessManager::createRequest(op, request, outgoing);
        // Answered as a file that is not there, which the schema machinery passes over like a
        // schema hint it cannot find.
        return QNetworkAccessManager::createRequest(
            GetOperation, QNetworkRequest(QUrl::fromLocalFile(QStringLiteral("/dev/null/refused"))),
            nullptr);
    }

private:
    QString m_folder;
};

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
    Z5::MessageHandler handler;
    const QString folder = QFileInfo(schemaFile).absoluteDir().canonicalPath();
    SchemaFolderUris uris(folder);
    SchemaFolderAccess access(folder);
    QXmlSchema schema;
    schema.setMessageHandler(&handler);
    schema.setUriResolver(&uris);
    schema.setNetworkAccessManager(&access);

    QFile file(schemaFile);
    if (schemaFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(SchemaCheckText::schemaUnreadable);
    schema.load(&file, QUrl::fromLocalFile(QFileInfo(schemaFile).absoluteFilePath()));
    if (!schema.isValid())
        return QString::fromUtf8(SchemaCheckText::schemaInvalid);
    file.close();

    QXmlSchemaValidator validator(schema);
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
