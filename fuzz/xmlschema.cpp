// Schema validation of XML invoices (release 4.0) on Xerces-C, through the validator library the
// program loads: a file validated once against the request schema of the shared folder, and the
// same bytes through the validator that keeps its schema, as the batch check does.
#include "encodingseeds.h"
#include "fuzztarget.h"

#include "xmlschemaengine.h"
#include "xmlschemavalidation.h"

#include <QFile>

namespace {
namespace xmlschema {

const char kNamespace[] = "http://www.xmlData.ch/xmlInvoice/XSD";

QString schemaPath()
{
    return Fuzz::sharedFile(QStringLiteral("xsd/MDInvoiceRequest_400.xsd"));
}

void run(const QByteArray &data)
{
    XmlSchemaEngine *engine = xmlSchemaEngine();
    Fuzz::check(engine != nullptr, "the schema library loads");
    const QString path = Fuzz::writeScratchFile(QStringLiteral("invoice.xml"), data);
    validateXmlWithSchema(path, schemaLocationString(QLatin1String(kNamespace), schemaPath()));

    static const std::unique_ptr<XmlSchemaFileValidator> kept
        = engine->keptSchemaValidator(schemaPath());
    const QString fromContent = kept->validateContent(data, path);
    Fuzz::check(kept->validate(path) == fromContent, "a file and its bytes get the same answer");
    QFile::remove(path);
}

QList<QByteArray> seeds()
{
    QList<QByteArray> list{
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<invoice:request xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" "
                   "role=\"physician\" place=\"practice\"><invoice:header/></invoice:request>\n"),
        QByteArray(
            "<invoice:request xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://www.xmlData.ch/xmlInvoice/XSD MDInvoiceRequest_400.xsd\">"
            "<invoice:invoice invoice_id=\"1\"/></invoice:request>"),
        QByteArray("<other/>"),
        QByteArray("<invoice:request xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\">"),
    };
    for (const char *name : {"samples/xml/readReq400.xml", "samples/xml/existing4_1.xml"}) {
        QFile sample(Fuzz::sharedFile(QLatin1String(name)));
        if (sample.open(QIODevice::ReadOnly))
            list << sample.readAll();
    }
    list << Fuzz::encodingSeeds(QStringLiteral("<request>&r;&r;</request>"));
    return list;
}

} // namespace xmlschema
} // namespace

VESK_FUZZ_TARGET(xmlschema, xmlschema::run, xmlschema::seeds)
