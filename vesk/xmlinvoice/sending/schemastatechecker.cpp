#include "schemastatechecker.h"

#include "xmlschemavalidation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <xercesc/framework/XMLGrammarPool.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/Grammar.hpp>

using namespace xercesc;

namespace {

// Counts errors only; the reports themselves are not needed for a tick.
class CountingHandler : public HandlerBase
{
public:
    void error(const SAXParseException &) override { ++errors; }
    void fatalError(const SAXParseException &) override { ++errors; }
    int errors = 0;
};

struct XString {
    explicit XString(const QString &text) : data(XMLString::transcode(text.toUtf8().constData())) {}
    ~XString() { XMLString::release(&data); }
    XMLCh *data;
};

} // namespace

struct SchemaStateChecker::Cached {
    std::unique_ptr<XMLGrammarPool> pool;
    std::unique_ptr<SAXParser> parser;
    CountingHandler handler;
    bool loaded = false;
};

SchemaStateChecker::SchemaStateChecker()
{
    XMLPlatformUtils::Initialize();
}

SchemaStateChecker::~SchemaStateChecker()
{
    m_parsers.clear(); // the parsers go before the library is released
    XMLPlatformUtils::Terminate();
}

bool SchemaStateChecker::schemaHint(const QString &file, QString &namespaceUri, QString &location)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The hint stands in the root element's start tag, near the beginning.
    const QString head = QString::fromUtf8(f.read(16384));
    static const QRegularExpression re(QStringLiteral("schemaLocation\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch m = re.match(head);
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
    if (QFileInfo(path).isRelative())
        path = QFileInfo(file).absoluteDir().filePath(path);
    // A schema that cannot be found validates nothing.
    if (!QFileInfo(path).isFile())
        return false;
    return isValid(file, ns, path);
}

bool SchemaStateChecker::isValid(const QString &file, const QString &namespaceUri, const QString &schemaPath)
{
    const QString key = namespaceUri + QLatin1Char('\n') + QFileInfo(schemaPath).absoluteFilePath();
    std::shared_ptr<Cached> &cached = m_parsers[key];
    if (!cached) {
        cached = std::make_shared<Cached>();
        cached->pool.reset(new XMLGrammarPoolImpl(XMLPlatformUtils::fgMemoryManager));
        cached->parser.reset(new SAXParser(nullptr, XMLPlatformUtils::fgMemoryManager, cached->pool.get()));
        SAXParser &p = *cached->parser;
        p.setValidationScheme(SAXParser::Val_Always);
        p.setDoNamespaces(true);
        p.setDoSchema(true);
        p.setValidationSchemaFullChecking(true);
        p.setDocumentHandler(&cached->handler);
        p.setErrorHandler(&cached->handler);
        XString location(schemaLocationString(namespaceUri, QFileInfo(schemaPath).absoluteFilePath()));
        p.setExternalSchemaLocation(location.data);
        try {
            cached->handler.errors = 0;
            const QByteArray path = QFileInfo(schemaPath).absoluteFilePath().toLocal8Bit();
            cached->loaded = p.loadGrammar(path.constData(), Grammar::SchemaGrammarType, true) != nullptr
                             && cached->handler.errors == 0;
        } catch (const XMLException &) {
            cached->loaded = false;
        } catch (const OutOfMemoryException &) {
            cached->loaded = false;
        }
        p.useCachedGrammarInParse(true);
    }
    if (!cached->loaded)
        return false;
    cached->handler.errors = 0;
    try {
        const QByteArray path = QFileInfo(file).absoluteFilePath().toLocal8Bit();
        cached->parser->parse(path.constData());
    } catch (const XMLException &) {
        return false;
    } catch (const OutOfMemoryException &) {
        return false;
    }
    return cached->handler.errors == 0 && cached->parser->getErrorCount() == 0;
}
