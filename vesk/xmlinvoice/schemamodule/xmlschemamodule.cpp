// The schema validator library (see xmlschemaengine.h) on the validating SAX parser of Xerces-C.
// The only place of the program that catches exceptions: those of the parser (its schema reader
// works on a DOM of its own, whose exceptions reach us too, e.g. for a malformed XML declaration).
// The parser reads nothing but the files it is given and the schema files of one folder: no
// network, no external DTD or entity, and at most kEntityExpansionLimit entity expansions.
// Before that, every document is held to the limits of xmllimits.h (no entity declarations, at
// most so many levels and attributes), which the parser's own settings cannot express.
#include "schemalimits.h"
#include "xmllimits.h"
#include "xmlschemaengine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLGrammarPool.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLMsgLoader.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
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

// Real invoices use no entities of their own; a document that needs more expansions than this
// is damaged or an attack (nested entities that grow to gigabytes).
constexpr XMLSize_t kEntityExpansionLimit = 10000;

const QString &tooManyExpansionsText()
{
    static const QString text
        = QStringLiteral("Die Datei ist beschädigt oder enthält zu viele Entity-Ersetzungen "
                         "(mehr als %1); sie wird nicht weiter gelesen.")
              .arg(kEntityExpansionLimit);
    return text;
}

// The parser's own text for a document over the expansion limit, up to the limit's number.
bool isExpansionLimitMessage(const QString &message)
{
    static const QString head = [] {
        XMLMsgLoader *loader = XMLPlatformUtils::loadMsgSet(XMLUni::fgXMLErrDomain);
        XMLCh buffer[512] = {};
        if (!loader || !loader->loadMsg(XMLErrs::EntityExpansionLimitExceeded, buffer, 511))
            return QString();
        const QString text = fromXerces(buffer);
        const int slot = text.indexOf(QLatin1String("{0}"));
        return slot < 0 ? text : text.left(slot);
    }();
    return !head.isEmpty() && message.startsWith(head);
}

// A system id as a local path: a file URL or a path (blanks may be written "%20"), relative ones
// against the base; empty for any other scheme (http, ftp, ...).
QString schemaResolverLocalPath(const QString &systemId, const QString &baseId)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    QString path;
    if (scheme.match(systemId).hasMatch()) {
        const QUrl url(systemId);
        if (!url.isLocalFile())
            return QString();
        path = url.toLocalFile();
    } else {
        path = QUrl::fromPercentEncoding(systemId.toUtf8());
    }
    if (QFileInfo(path).isRelative()) {
        if (baseId.isEmpty())
            return QString();
        const QString base = scheme.match(baseId).hasMatch()
                                 ? QUrl(baseId).toLocalFile()
                                 : QUrl::fromPercentEncoding(baseId.toUtf8());
        if (base.isEmpty())
            return QString();
        path = QFileInfo(base).absoluteDir().filePath(path);
    }
    return QFileInfo(path).canonicalFilePath();
}

QString schemaLimitsText(const QString &path, const XmlLimits::Finding &finding);

// Answers the parser's requests for schemas, DTDs and external entities: only .xsd files of the
// schema folder are read. Everything else gets empty content; a refusal for the document (not one
// of our own schema files, whose W3C DTD reference is known) is an error of the validation.
class SchemaFolderResolver : public XMLEntityResolver
{
public:
    // The folder of the schema file or of the document that names its schemas beside it.
    void setFolderOf(const QString &file)
    {
        m_folder = QFileInfo(file).absoluteDir().canonicalPath();
    }

    struct Refusal
    {
        QString systemId;
        QString message; // why a schema of the folder is not read; empty: it lies elsewhere
        int line = 0;
        int column = 0;
    };
    QList<Refusal> refusals; // for documents; cleared by the caller before a parse

    InputSource *resolveEntity(XMLResourceIdentifier *resource) override
    {
        const QString systemId = fromXerces(resource->getSystemId());
        const QString base = fromXerces(resource->getBaseURI());
        const QString path = schemaResolverLocalPath(systemId, base);
        QString overLimits;
        if (isOurSchema(path)) {
            // A schema beyond the limits is not compiled: its elements stay undeclared.
            const XmlLimits::Finding finding = SchemaLimits::checkSchemaFile(path);
            if (finding.ok()) {
                const XercesString local(path);
                return new LocalFileInputSource(local.data);
            }
            overLimits = schemaLimitsText(path, finding);
        }
        if (!overLimits.isEmpty() || !isOurSchema(schemaResolverLocalPath(base, QString()))) {
            Refusal refusal;
            refusal.systemId = systemId;
            refusal.message = overLimits;
            if (const Locator *locator = resource->getLocator()) {
                refusal.line = int(locator->getLineNumber());
                refusal.column = int(locator->getColumnNumber());
            }
            refusals << refusal;
        }
        // A schema that is not read leaves its elements undeclared; a DTD or an entity reads as
        // empty.
        if (resource->getResourceIdentifierType() != XMLResourceIdentifier::ExternalEntity
            && resource->getResourceIdentifierType() != XMLResourceIdentifier::UnKnown)
            return nullptr;
        static const XMLByte nothing = 0;
        return new MemBufInputSource(&nothing, 0, resource->getSystemId(), false);
    }

private:
    bool isOurSchema(const QString &canonicalPath) const
    {
        if (canonicalPath.isEmpty() || m_folder.isEmpty())
            return false;
        const QFileInfo info(canonicalPath);
        return info.isFile() && info.absolutePath() == m_folder
               && info.suffix().compare(QLatin1String("xsd"), Qt::CaseInsensitive) == 0;
    }

    QString m_folder;
};

// A schema file over the limits of schemalimits.h, by name.
QString schemaLimitsText(const QString &path, const XmlLimits::Finding &finding)
{
    return QStringLiteral("Das Schema %1 wird nicht gelesen (Zeile %2): %3")
        .arg(QDir::toNativeSeparators(path))
        .arg(finding.line)
        .arg(finding.message);
}

QString refusalText(const QString &systemId)
{
    return QStringLiteral("Die Datei verweist auf eine externe Quelle, die nicht geladen wird: ")
           + systemId;
}

// What the parser answers when it runs out of memory, for the report.
QString outOfMemoryText()
{
    return QStringLiteral("<p><b>Fataler Fehler:</b><br>Die Datei ist zu groß oder beschädigt: "
                          "der Speicher reichte nicht aus, um sie zu prüfen.</p>");
}

// A document from a file: its bytes are read once, held to the limits and then parsed, so that
// the parser reads what was checked.
struct DocumentBytes
{
    explicit DocumentBytes(const QString &xmlFile) : systemId(QFileInfo(xmlFile).absoluteFilePath())
    {
        QFile file(xmlFile);
        read = file.open(QIODevice::ReadOnly);
        if (read)
            bytes = XmlLimits::readBytes(file); // a larger file is refused unread
    }
    bool read = false; // otherwise the parser opens the file itself and reports why it cannot
    QByteArray bytes;
    XercesString systemId;
};

void parseDocument(SAXParser &parser, const QString &xmlFile, const DocumentBytes &document)
{
    if (!document.read) {
        const XercesString path(xmlFile);
        LocalFileInputSource source(path.data);
        parser.parse(source);
        return;
    }
    MemBufInputSource source(reinterpret_cast<const XMLByte *>(document.bytes.constData()),
                             XMLSize_t(document.bytes.size()), document.systemId.data, false,
                             XMLPlatformUtils::fgMemoryManager);
    parser.parse(source);
}

// Collects the parser's reports as HTML entries, at most XmlLimits::kMaxReportEntries of them;
// the parser's texts (they quote the file's names and values) are escaped.
class CollectingHandler : public HandlerBase
{
public:
    QString text;
    void clear()
    {
        text.clear();
        m_entries = 0;
    }
    // A document beyond the limits, as the one fatal error of its report.
    void appendLimitsRefusal(const XmlLimits::Finding &finding)
    {
        add(QStringLiteral("<p><b>Fataler Fehler:</b>"), finding.line, finding.column,
            finding.message, QStringLiteral("<p>"));
    }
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
    // The resolver's refusals as errors; their number.
    int appendRefusals(const SchemaFolderResolver &resolver)
    {
        for (const SchemaFolderResolver::Refusal &r : resolver.refusals)
            add(QStringLiteral("<p><b>Fehler</b>"), r.line, r.column,
                r.message.isEmpty() ? refusalText(r.systemId) : r.message, QStringLiteral("</p>"));
        return resolver.refusals.size();
    }

private:
    void add(const QString &opening, int line, int column, const QString &message,
             const QString &closing)
    {
        ++m_entries;
        if (m_entries == XmlLimits::kMaxReportEntries + 1)
            text += QStringLiteral("<p>") + XmlLimits::moreErrorsText() + QStringLiteral("</p>");
        if (m_entries > XmlLimits::kMaxReportEntries)
            return;
        text += opening + QStringLiteral("<br>Zeile: ") + QString::number(line)
                + QStringLiteral(", Zeichen: ") + QString::number(column) + QStringLiteral("<br>")
                + message.toHtmlEscaped() + closing;
    }
    void append(const QString &opening, const SAXParseException &e, const QString &closing)
    {
        const QString message = fromXerces(e.getMessage());
        add(opening, int(e.getLineNumber()), int(e.getColumnNumber()),
            isExpansionLimitMessage(message) ? tooManyExpansionsText() : message, closing);
    }
    int m_entries = 0;
};

// Counts errors only; the reports themselves are not needed for a yes or no.
class CountingHandler : public HandlerBase
{
public:
    void error(const SAXParseException &) override { ++errors; }
    void fatalError(const SAXParseException &) override { ++errors; }
    int errors = 0;
};

// What every validating parser of the library shares: the entity limit and the resolver.
struct ParserGuard
{
    SecurityManager security;
    SchemaFolderResolver resolver;
};

void setValidating(SAXParser &parser, HandlerBase *handler, ParserGuard &guard)
{
    parser.setValidationScheme(SAXParser::Val_Always);
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setValidationSchemaFullChecking(true);
    parser.setDocumentHandler(handler);
    parser.setErrorHandler(handler);
    // Validation loads a DTD whatever setLoadExternalDTD says: the resolver answers for it.
    parser.setLoadExternalDTD(false);
    parser.setXMLEntityResolver(&guard.resolver);
    parser.setDisableDefaultEntityResolution(true);
    guard.security.setEntityExpansionLimit(kEntityExpansionLimit);
    parser.setSecurityManager(&guard.security);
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
        const DocumentBytes document(xmlFile);
        if (document.read) {
            const XmlLimits::Finding finding = XmlLimits::checkBytes(document.bytes);
            if (!finding.ok())
                return refuse(finding);
        }
        return run([&]() { parseDocument(*m_parser, xmlFile, document); });
    }

    QString validateContent(const QByteArray &content, const QString &xmlFile) override
    {
        const XmlLimits::Finding finding = XmlLimits::checkBytes(content);
        if (!finding.ok())
            return refuse(finding);
        const XercesString systemId(xmlFile);
        return run([&]() {
            MemBufInputSource source(reinterpret_cast<const XMLByte *>(content.constData()), XMLSize_t(content.size()),
                                     systemId.data, false, XMLPlatformUtils::fgMemoryManager);
            m_parser->parse(source);
        });
    }

private:
    static QString refuse(const XmlLimits::Finding &finding)
    {
        CollectingHandler report;
        report.appendLimitsRefusal(finding);
        return report.text;
    }

    template<typename Parse>
    QString run(const Parse &parse)
    {
        if (!m_parser)
            load();
        if (!m_loadError.isEmpty())
            return m_loadError;
        m_handler.clear();
        m_guard.resolver.refusals.clear();
        try {
            parse();
        } catch (const OutOfMemoryException &) {
            return outOfMemoryText();
        } catch (const XMLException &e) {
            return QStringLiteral("\nError during parsing: \n")
                   + fromXerces(e.getMessage()).toHtmlEscaped();
        } catch (const DOMException &e) {
            return QStringLiteral("\nError during parsing: \n")
                   + fromXerces(e.getMessage()).toHtmlEscaped();
        }
        const int refused = m_handler.appendRefusals(m_guard.resolver);
        return m_parser->getErrorCount() < 1 && refused == 0 ? QString() : m_handler.text;
    }

    void load()
    {
        m_parser = std::make_unique<SAXParser>(nullptr, XMLPlatformUtils::fgMemoryManager);
        setValidating(*m_parser, &m_handler, m_guard);
        m_guard.resolver.setFolderOf(m_schemaPath);
        const XmlLimits::Finding finding = SchemaLimits::checkSchemaFile(m_schemaPath);
        if (!finding.ok()) {
            m_loadError = QStringLiteral("\nError during parsing: \n")
                          + schemaLimitsText(m_schemaPath, finding).toHtmlEscaped();
            return;
        }
        try {
            const XercesString path(m_schemaPath);
            LocalFileInputSource source(path.data);
            if (!m_parser->loadGrammar(source, Grammar::SchemaGrammarType, true))
                m_loadError = QStringLiteral("\nError during parsing: \nDas Schema ")
                              + m_schemaPath.toHtmlEscaped()
                              + QStringLiteral(" kann nicht gelesen werden.");
        } catch (const XMLException &e) {
            m_loadError = QStringLiteral("\nError during parsing: \n")
                          + fromXerces(e.getMessage()).toHtmlEscaped();
        } catch (const DOMException &e) {
            m_loadError = QStringLiteral("\nError during parsing: \n")
                          + fromXerces(e.getMessage()).toHtmlEscaped();
        } catch (const OutOfMemoryException &) {
            m_loadError = outOfMemoryText();
        }
        if (m_loadError.isEmpty() && m_parser->getErrorCount() > 0)
            m_loadError = m_handler.text;
        m_parser->useCachedGrammarInParse(true);
        // The document names the schema by its bare file name; the kept grammar answers it.
        m_parser->setLoadSchema(false);
    }

    QString m_schemaPath;
    ParserGuard m_guard;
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
        setValidating(*m_parser, &m_handler, m_guard);
        m_guard.resolver.setFolderOf(schemaPath);
        XercesString external(schemaLocation);
        m_parser->setExternalSchemaLocation(external.data);
        if (!SchemaLimits::checkSchemaFile(schemaPath).ok())
            return; // not loaded: no file is valid against it
        try {
            const XercesString path(schemaPath);
            LocalFileInputSource source(path.data);
            m_loaded = m_parser->loadGrammar(source, Grammar::SchemaGrammarType, true) != nullptr
                       && m_handler.errors == 0;
        } catch (const XMLException &) {
            m_loaded = false;
        } catch (const DOMException &) {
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
        const DocumentBytes document(xmlFile);
        if (document.read && !XmlLimits::checkBytes(document.bytes).ok())
            return false;
        m_handler.errors = 0;
        m_guard.resolver.refusals.clear();
        try {
            parseDocument(*m_parser, xmlFile, document);
        } catch (const XMLException &) {
            return false;
        } catch (const DOMException &) {
            return false;
        } catch (const OutOfMemoryException &) {
            return false;
        }
        return m_handler.errors == 0 && m_parser->getErrorCount() == 0
               && m_guard.resolver.refusals.isEmpty();
    }

private:
    ParserGuard m_guard;
    std::unique_ptr<XMLGrammarPool> m_pool;
    std::unique_ptr<SAXParser> m_parser;
    CountingHandler m_handler;
    bool m_loaded = false;
};

// The folder whose schemas a validation may read: the one of the schema in the location
// ("namespace path", blanks in the path written "%20"), or the document's own.
QString schemaFolderFile(const QString &xmlFile, const QString &schemaLocation)
{
    const int blank = schemaLocation.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return xmlFile;
    const QString path = schemaResolverLocalPath(schemaLocation.mid(blank + 1).trimmed(), xmlFile);
    return path.isEmpty() ? xmlFile : path;
}

class XercesEngine : public XmlSchemaEngine
{
public:
    QString validateOnce(const QString &xmlFile, const QString &schemaLocation, QString *report) override
    {
        CollectingHandler handler;
        const DocumentBytes document(xmlFile);
        if (document.read) {
            const XmlLimits::Finding finding = XmlLimits::checkBytes(document.bytes);
            if (!finding.ok()) {
                handler.appendLimitsRefusal(finding);
                if (report)
                    *report = handler.text;
                return handler.text;
            }
        }
        QString result;
        bool failed = false;
        int errors = 0;
        {
            ParserGuard guard;
            SAXParser parser(nullptr, XMLPlatformUtils::fgMemoryManager);
            if (!schemaLocation.isEmpty()) {
                XercesString location(schemaLocation);
                parser.setExternalSchemaLocation(location.data);
            }
            setValidating(parser, &handler, guard);
            guard.resolver.setFolderOf(schemaFolderFile(xmlFile, schemaLocation));
            try {
                parseDocument(parser, xmlFile, document);
                errors = int(parser.getErrorCount()) + handler.appendRefusals(guard.resolver);
            } catch (const OutOfMemoryException &) {
                result = outOfMemoryText();
                failed = true;
            } catch (const XMLException &e) {
                result = QStringLiteral("\nError during parsing: \n")
                         + fromXerces(e.getMessage()).toHtmlEscaped();
                failed = true;
            } catch (const DOMException &e) {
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
    // No URL is ever fetched: without the network accessor the parser cannot open one.
    delete XMLPlatformUtils::fgNetAccessor;
    XMLPlatformUtils::fgNetAccessor = nullptr;
    static XercesEngine engine;
    return &engine;
}
