#include "xmlschemacheck.h"

#include "invoicexmlresources.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlSchema>
#include <QXmlSchemaValidator>


namespace Z5 {

namespace {

// Compiled schemas by file name.
QHash<QString, QXmlSchema> &schemaCache()
{
    static QHash<QString, QXmlSchema> cache;
    return cache;
}

} // namespace

void FirstErrorHandler::handleMessage(QtMsgType type, const QString &description,
                                      const QUrl &identifier, const QSourceLocation &sourceLocation)
{
    MessageHandler::handleMessage(type, description, identifier, sourceLocation);
    if (firstError.isEmpty() && (type == QtCriticalMsg || type == QtFatalMsg)) {
        firstLine = int(sourceLocation.line());
        firstColumn = int(sourceLocation.column());
        firstError = QStringLiteral("Zeile %1, Spalte %2: %3")
                         .arg(firstLine)
                         .arg(firstColumn)
                         .arg(XmlSchemaCheck::plainText(description));
    }
}

QString XmlSchemaCheck::plainText(const QString &description)
{
    QString text = description;
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

XmlSchemaCheck::XmlSchemaCheck(const QString &xml, const QString &schemaFile)
    : m_schema(new QXmlSchema)
    , m_handler(new FirstErrorHandler)
{
    initInvoiceXmlResources();
    m_schema->setMessageHandler(m_handler);
    setXml(xml);
    loadSchema(schemaFile);
}

XmlSchemaCheck::~XmlSchemaCheck()
{
    delete m_validator;
    delete m_schema;
    delete m_handler;
}

void XmlSchemaCheck::setXml(const QString &xml)
{
    m_data = xml.toUtf8();
}

void XmlSchemaCheck::loadSchema(const QString &schemaFile)
{
    m_schemaError.clear();
    const auto cached = schemaCache().constFind(schemaFile);
    if (cached != schemaCache().constEnd()) {
        *m_schema = *cached;
        m_schema->setMessageHandler(m_handler);
    } else {
        QFile file(schemaFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qWarning() << "Kann .xsd nicht öffnen" << QDir::toNativeSeparators(schemaFile) + QLatin1Char(':')
                       << file.errorString();
            m_schemaError = QStringLiteral("Kann .xsd nicht öffnen: ") + QDir::toNativeSeparators(schemaFile);
        } else {
            m_schema->load(file.readAll(), QUrl());
            if (!m_schema->isValid()) {
                qWarning() << ".xsd ist nicht gültig: " << plainText(m_handler->description)
                           << m_handler->sourceLocation.line() << m_handler->sourceLocation.column();
                m_schemaError = QStringLiteral(".xsd ist nicht gültig: ") + plainText(m_handler->description);
            } else {
                schemaCache().insert(schemaFile, *m_schema);
            }
        }
    }
    delete m_validator;
    m_validator = new QXmlSchemaValidator(*m_schema);
    m_validator->setMessageHandler(m_handler);
}

bool XmlSchemaCheck::validate()
{
    m_handler->clearFirst();
    if (!m_schemaError.isEmpty() || !m_schema->isValid())
        return false;
    return m_validator->validate(m_data, QUrl());
}

QString XmlSchemaCheck::firstError() const
{
    if (!m_schemaError.isEmpty())
        return m_schemaError;
    if (!m_handler->firstError.isEmpty())
        return m_handler->firstError;
    return QStringLiteral("Zeile %1, Spalte %2: %3")
        .arg(m_handler->sourceLocation.line())
        .arg(m_handler->sourceLocation.column())
        .arg(plainText(m_handler->description));
}

} // namespace Z5
