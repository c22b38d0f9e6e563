// Schema validation with the grammar kept between files.
#include "cachedschemavalidator.h"

#include <QByteArray>
#include <QFileInfo>

#include <xercesc/framework/XMLGrammarPool.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/Grammar.hpp>

using namespace xercesc;

namespace {

QString fromXerces(const XMLCh *text)
{
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t *>(text)) : QString();
}

class CollectingHandler : public HandlerBase
{
public:
    QString text;
    void warning(const SAXParseException &e) override { append(QStringLiteral("<p><b>Warnung:</b>"), e, QStringLiteral("<p>")); }
    void error(const SAXParseException &e) override { append(QStringLiteral("<p><b>Fehler</b>"), e, QStringLiteral("</p>")); }
    void fatalError(const SAXParseException &e) override
    {
        append(QStringLiteral("<p><b>Fataler Fehler:</b>"), e, QStringLiteral("<p>"));
    }

private:
    void append(const QString &opening, const SAXParseException &e, const QString &closing)
    {
        text += opening + QStringLiteral("<br>Zeile: ") + QString::number(e.getLineNumber())
                + QStringLiteral(", Zeichen: ") + QString::number(e.getColumnNumber()) + QStringLiteral("<br>")
                + fromXerces(e.getMessage()) + closing;
    }
};

} // namespace

struct CachedSchemaValidator::Parser
{
    std::unique_ptr<SAXParser> sax;
    CollectingHandler handler;
};

CachedSchemaValidator::CachedSchemaValidator(const QString &schemaPath)
    : m_schemaPath(QFileInfo(schemaPath).absoluteFilePath())
{
}

CachedSchemaValidator::~CachedSchemaValidator()
{
    m_parser.reset();
    if (m_initialised)
        XMLPlatformUtils::Terminate();
}

QString CachedSchemaValidator::validate(const QString &xmlFile)
{
    if (!m_initialised) {
        try {
            XMLPlatformUtils::Initialize();
        } catch (const XMLException &e) {
            return QStringLiteral("Error during initialization! Message:\n") + fromXerces(e.getMessage());
        }
        m_initialised = true;
        m_parser = std::make_unique<Parser>();
        m_parser->sax = std::make_unique<SAXParser>(nullptr, XMLPlatformUtils::fgMemoryManager);
        SAXParser *p = m_parser->sax.get();
        p->setValidationScheme(SAXParser::Val_Always);
        p->setDoNamespaces(true);
        p->setDoSchema(true);
        p->setValidationSchemaFullChecking(true);
        p->setErrorHandler(&m_parser->handler);
        p->setDocumentHandler(&m_parser->handler);
        try {
            const QByteArray path = m_schemaPath.toLocal8Bit();
            if (!p->loadGrammar(path.constData(), Grammar::SchemaGrammarType, true))
                m_loadError = QStringLiteral("\nError during parsing: \nDas Schema ") + m_schemaPath
                              + QStringLiteral(" kann nicht gelesen werden.");
        } catch (const XMLException &e) {
            m_loadError = QStringLiteral("\nError during parsing: \n") + fromXerces(e.getMessage());
        } catch (const OutOfMemoryException &) {
            m_loadError = QStringLiteral("OutOfMemoryException");
        }
        if (m_loadError.isEmpty() && p->getErrorCount() > 0)
            m_loadError = m_parser->handler.text;
        p->useCachedGrammarInParse(true);
        // The document names the schema by its bare file name; the cached grammar answers it.
        p->setLoadSchema(false);
    }
    if (!m_loadError.isEmpty())
        return m_loadError;
    SAXParser *p = m_parser->sax.get();
    m_parser->handler.text.clear();
    try {
        const QByteArray path = QFileInfo(xmlFile).absoluteFilePath().toLocal8Bit();
        p->parse(path.constData());
    } catch (const OutOfMemoryException &) {
        return QStringLiteral("OutOfMemoryException");
    } catch (const XMLException &e) {
        return QStringLiteral("\nError during parsing: \n") + fromXerces(e.getMessage());
    }
    return p->getErrorCount() < 1 ? QString() : m_parser->handler.text;
}
