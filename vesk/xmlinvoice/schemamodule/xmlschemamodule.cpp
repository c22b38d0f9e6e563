// The schema validator library (see xmlschemaengine.h) on the validating SAX parser of Xerces-C.
// The only place of the program that catches exceptions: those of the parser.
#include "xmlschemaengine.h"

#include <QByteArray>

#include <xercesc/framework/XMLGrammarPool.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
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

struct XercesString {
    explicit XercesString(const QString &text)
        : data(XMLString::transcode(text.toUtf8().constData()))
    {
    }
    ~XercesString() { XMLString::release(&data); }
    XercesString(const XercesString &) = delete;
    XercesString &operator=(const XercesString &) = delete;
    XMLCh *data;
};

// Collects the parser's reports as HTML entries; the parser's texts (they quote the file's
// names and values) are escaped.
class CollectingHandler : public HandlerBase
{
public:
    QString text;
    void warning(const SAXParseException &e) override
    {
        append(QStringLiteral("<p><b>Warnung:</b>"), e, QStringLiteral("<p>"));
    }
    void error(const SAXParseException &e) override
    {
        append(QStringLiteral("<p><b>Fehler</b>"), e, QStringLiteral("</p>"));
    }
    void fatalError(const SAXParseException &e) override
    {
        append(QStringLiteral("<p><b>Fataler Fehler:</b>"), e, QStringLiteral("<p>"));
    }

private:
    void append(const QString &opening, const SAXParseException &e, const QString &closing)
    {
        text += opening + QStringLiteral("<br>Zeile: ") + QString::number(e.getLineNumber())
                + QStringLiteral(", Zeichen: ") + QString::number(e.getColumnNumber())
                + QStringLiteral("<br>") + fromXerces(e.getMessage()).toHtmlEscaped() + closing;
    }
};

// Counts errors only; the reports themselves are not needed for a yes or no.
class CountingHandler : public HandlerBase
{
public:
    void error(const SAXParseException &) override { ++errors; }
    void fatalError(const SAXParseException &) override { ++errors; }
    int errors = 0;
};

void setValidating(SAXParser &parser, HandlerBase *handler)
{
    parser.setValidationScheme(SAXParser::Val_Always);
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setValidationSchemaFullChecking(true);
    parser.setDocumentHandler(handler);
    parser.setErrorHandler(handler);
}

class KeptSchemaValidator : public XmlSchemaFileValidator
{
public:
    explicit KeptSchemaValidator(const QString &schemaPath)
        : m_schemaPath(schemaPath)
    {
    }

    QString validate(const QString &xmlFile) override
    {
        const QByteArray path = xmlFile.toLocal8Bit();
        return run([&]() { m_parser->parse(path.constData()); });
    }

    QString validateContent(const QByteArray &content, const QString &xmlFile) override
    {
        const XercesString systemId(xmlFile);
        return run([&]() {
            MemBufInputSource source(reinterpret_cast<const XMLByte *>(content.constData()), XMLSize_t(content.size()),
                                     systemId.data, false, XMLPlatformUtils::fgMemoryManager);
            m_parser->parse(source);
        });
    }

private:
    template<typename Parse>
    QString run(const Parse &parse)
    {
        if (!m_parser)
            load();
        if (!m_loadError.isEmpty())
            return m_loadError;
        m_handler.text.clear();
        try {
            parse();
        } catch (const OutOfMemoryException &) {
            return QStringLiteral("OutOfMemoryException");
        } catch (const XMLException &e) {
            return QStringLiteral("\nError during parsing: \n")
                   + fromXerces(e.getMessage()).toHtmlEscaped();
        }
        return m_parser->getErrorCount() < 1 ? QString() : m_handler.text;
    }

    void load()
    {
        m_parser = std::make_unique<SAXParser>(nullptr, XMLPlatformUtils::fgMemoryManager);
        setValidating(*m_parser, &m_handler);
        try {
            const QByteArray path = m_schemaPath.toLocal8Bit();
            if (!m_parser->loadGrammar(path.constData(), Grammar::SchemaGrammarType, true))
                m_loadError = QStringLiteral("\nError during parsing: \nDas Schema ")
                              + m_schemaPath.toHtmlEscaped()
                              + QStringLiteral(" kann nicht gelesen werden.");
        } catch (const XMLException &e) {
            m_loadError = QStringLiteral("\nError during parsing: \n")
                          + fromXerces(e.getMessage()).toHtmlEscaped();
        } catch (const OutOfMemoryException &) {
            m_loadError = QStringLiteral("OutOfMemoryException");
        }
        if (m_loadError.isEmpty() && m_parser->getErrorCount() > 0)
            m_loadError = m_handler.text;
        m_parser->useCachedGrammarInParse(true);
        // The document names the schema by its bare file name; the kept grammar answers it.
        m_parser->setLoadSchema(false);
    }

    QString m_schemaPath;
    std::unique_ptr<SAXParser> m_parser;
    CollectingHandler m_handler;
    QString m_loadError;
};

class KeptSchemaChecker : public XmlSchemaFileChecker
{
public:
    KeptSchemaChecker(const QString &schemaLocation, const QString &schemaPath)
        : m_pool(new XMLGrammarPoolImpl(XMLPlatformUtils::fgMemoryManager))
        , m_parser(new SAXParser(nullptr, XMLPlatformUtils::fgMemoryManager, m_pool.get()))
    {
        setValidating(*m_parser, &m_handler);
        XercesString external(schemaLocation);
        m_parser->setExternalSchemaLocation(external.data);
        try {
            const QByteArray path = schemaPath.toLocal8Bit();
            m_loaded = m_parser->loadGrammar(path.constData(), Grammar::SchemaGrammarType, true) != nullptr
                       && m_handler.errors == 0;
        } catch (const XMLException &) {
            m_loaded = false;
        } catch (const OutOfMemoryException &) {
            m_loaded = false;
        }
        m_parser->useCachedGrammarInParse(true);
    }

    ~KeptSchemaChecker() override
    {
        m_parser.reset(); // the parser goes before its grammar pool
    }

    bool isValid(const QString &xmlFile) override
    {
        if (!m_loaded)
            return false;
        m_handler.errors = 0;
        try {
            const QByteArray path = xmlFile.toLocal8Bit();
            m_parser->parse(path.constData());
        } catch (const XMLException &) {
            return false;
        } catch (const OutOfMemoryException &) {
            return false;
        }
        return m_handler.errors == 0 && m_parser->getErrorCount() == 0;
    }

private:
    std::unique_ptr<XMLGrammarPool> m_pool;
    std::unique_ptr<SAXParser> m_parser;
    CountingHandler m_handler;
    bool m_loaded = false;
};

class XercesEngine : public XmlSchemaEngine
{
public:
    QString validateOnce(const QString &xmlFile, const QString &schemaLocation, QString *report) override
    {
        CollectingHandler handler;
        QString result;
        bool failed = false;
        int errors = 0;
        {
            SAXParser parser(nullptr, XMLPlatformUtils::fgMemoryManager);
            if (!schemaLocation.isEmpty()) {
                XercesString location(schemaLocation);
                parser.setExternalSchemaLocation(location.data);
            }
            setValidating(parser, &handler);
            try {
                const QByteArray path = xmlFile.toLocal8Bit();
                parser.parse(path.constData());
                errors = int(parser.getErrorCount());
            } catch (const OutOfMemoryException &) {
                result = QStringLiteral("OutOfMemoryException");
                failed = true;
            } catch (const XMLException &e) {
                result = QStringLiteral("\nError during parsing: \n")
                         + fromXerces(e.getMessage()).toHtmlEscaped();
                failed = true;
            }
        }
        if (report)
            *report = handler.text;
        if (!failed)
            result = errors < 1 ? QString() : handler.text;
        return result;
    }

    std::unique_ptr<XmlSchemaFileValidator> keptSchemaValidator(const QString &schemaPath) override
    {
        return std::make_unique<KeptSchemaValidator>(schemaPath);
    }

    std::unique_ptr<XmlSchemaFileChecker> keptSchemaChecker(const QString &schemaLocation,
                                                           const QString &schemaPath) override
    {
        return std::make_unique<KeptSchemaChecker>(schemaLocation, schemaPath);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT int vesk_xmlschema_interface()
{
    return kXmlSchemaInterface;
}

// The parser library is initialised once and stays so while the program runs.
extern "C" Q_DECL_EXPORT XmlSchemaEngine *vesk_xmlschema_engine()
{
    try {
        XMLPlatformUtils::Initialize();
    } catch (const XMLException &) {
        return nullptr;
    }
    static XercesEngine engine;
    return &engine;
}
