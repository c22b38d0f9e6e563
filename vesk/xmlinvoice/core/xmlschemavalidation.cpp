// The validation run: one Xerces SAX parser with schema checking, its error handler collecting
// HTML entries. The only place of the program that catches exceptions: those of the parser.
#include "xmlschemavalidation.h"

#include <QByteArray>
#include <QFileInfo>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <memory>

QString xmlErrorText;

namespace {

using namespace xercesc;

QString fromXerces(const XMLCh *text)
{
    if (!text)
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text));
}

// Collects the parser's reports as HTML entries in xmlErrorText.
class PXmlErrorHandler : public HandlerBase
{
public:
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
    static void append(const QString &opening, const SAXParseException &e, const QString &closing)
    {
        xmlErrorText += opening + QStringLiteral("<br>Zeile: ")
                        + QString::number(e.getLineNumber()) + QStringLiteral(", Zeichen: ")
                        + QString::number(e.getColumnNumber()) + QStringLiteral("<br>")
                        + fromXerces(e.getMessage()) + closing;
    }
};

struct XercesString {
    explicit XercesString(const QString &text)
        : data(XMLString::transcode(text.toUtf8().constData()))
    {
    }
    ~XercesString() { XMLString::release(&data); }
    XMLCh *data;
};

} // namespace

QString schemaLocationString(const QString &namespaceUri, const QString &schemaPath)
{
    QString path = schemaPath;
    path.replace(QLatin1Char(' '), QLatin1String("%20"));
    return namespaceUri + QLatin1Char(' ') + path;
}

QString validateXmlWithSchema(const QString &xmlFile, const QString &schemaLocation)
{
    xmlErrorText.clear();
    try {
        XMLPlatformUtils::Initialize();
    } catch (const XMLException &e) {
        return QStringLiteral("Error during initialization! Message:\n") + fromXerces(e.getMessage());
    }

    QString result;
    {
        auto parser = std::make_unique<SAXParser>(nullptr, XMLPlatformUtils::fgMemoryManager);
        if (!schemaLocation.isEmpty()) {
            XercesString location(schemaLocation);
            parser->setExternalSchemaLocation(location.data);
        }
        parser->setValidationScheme(SAXParser::Val_Always);
        parser->setDoNamespaces(true);
        parser->setDoSchema(true);
        parser->setValidationSchemaFullChecking(true);
        PXmlErrorHandler handler;
        parser->setDocumentHandler(&handler);
        parser->setErrorHandler(&handler);

        bool failed = false;
        int errors = 0;
        try {
            const QByteArray path = QFileInfo(xmlFile).absoluteFilePath().toLocal8Bit();
            parser->parse(path.constData());
            errors = int(parser->getErrorCount());
        } catch (const OutOfMemoryException &) {
            result = QStringLiteral("OutOfMemoryException");
            failed = true;
        } catch (const XMLException &e) {
            result = QStringLiteral("\nError during parsing: \n") + fromXerces(e.getMessage());
            failed = true;
        }
        parser.reset();
        if (!failed)
            result = errors < 1 ? QString() : xmlErrorText;
    }
    XMLPlatformUtils::Terminate();
    return result;
}
