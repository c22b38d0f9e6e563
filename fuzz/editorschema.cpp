// The schema check of the transfer program's XML editor (Qt XML Patterns): the editor's text
// checked against the request schema of the shared folder, as the validator window checks it.
// The answer is one of the check's own texts, the same for the same text whether or not the
// schema was kept from the check before.
#include "fuzztarget.h"

#include "schemacheck.h"

#include <QFile>

namespace {
namespace editorschema {

QString schemaPath()
{
    return Fuzz::sharedFile(QStringLiteral("xsd/MDInvoiceRequest_400.xsd"));
}

void run(const QByteArray &data)
{
    const QString text = QString::fromUtf8(data);
    P5::schemaFileName(text);
    P5::schemaNamespace(text);
    const QString answer = P5::checkAgainstSchema(text, schemaPath());
    Fuzz::check(answer.isEmpty() || answer.startsWith(QLatin1String("<p><b>Fehler</b><br>"))
                    || answer == QString::fromUtf8(P5::SchemaCheckText::dataUnreadable),
                "the answer is valid, an error report or unreadable data");
    Fuzz::check(P5::checkAgainstSchema(text, schemaPath()) == answer,
                "the same text gets the same answer");
}

QList<QByteArray> seeds()
{
    QList<QByteArray> list{
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<invoice:request xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xsi:schemaLocation=\"http://www.xmlData.ch/xmlInvoice/XSD "
                   "MDInvoiceRequest_400.xsd\" role=\"physician\"><invoice:header/>"
                   "</invoice:request>\n"),
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Z\xfcrich</a>"),
        QByteArray("<other/>"),
    };
    QFile sample(Fuzz::sharedFile(QStringLiteral("samples/xml/readReq400.xml")));
    if (sample.open(QIODevice::ReadOnly))
        list << sample.readAll();
    return list;
}

} // namespace editorschema
} // namespace

VESK_FUZZ_TARGET(editorschema, editorschema::run, editorschema::seeds)
