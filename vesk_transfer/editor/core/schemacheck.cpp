// The check with QXmlSchema and QXmlSchemaValidator.
#include "schemacheck.h"

#include "messagehandler.h"
#include "xmlencoding.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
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
    QXmlSchema schema;
    schema.setMessageHandler(&handler);

    QFile file(schemaFile);
    if (schemaFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(SchemaCheckText::schemaUnreadable);
    schema.load(&file, QUrl::fromLocalFile(QFileInfo(schemaFile).absoluteFilePath()));
    if (!schema.isValid())
        return QString::fromUtf8(SchemaCheckText::schemaInvalid);
    file.close();

    QXmlSchemaValidator validator(schema);
    QByteArray bytes = xmlDocumentBytes(text);
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QString::fromUtf8(SchemaCheckText::dataUnreadable);
    if (validator.validate(&buffer, QUrl()))
        return QString();
    return QStringLiteral("<p><b>Fehler</b><br>Zeile: ")
           + QString::number(handler.sourceLocation.line()) + QStringLiteral(", Zeichen: ")
           + QString::number(handler.sourceLocation.column()) + handler.description.trimmed()
           + QStringLiteral("</p>");
}

} // namespace P5
