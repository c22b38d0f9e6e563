// Invoice and reminder files (XML 4.0) read into the blocks of the window of XML invoices: the
// file is written under one of the names the window lists and read by the window's own reader.
#include "encodingseeds.h"
#include "fuzztarget.h"

#include "pxmlrequesthandler.h"

#include <QFile>

namespace {
namespace xmlrequest {

void run(const QByteArray &data)
{
    // The name decides the file id and the reminder level of the sort key.
    static const char *const names[]
        = {"20260301_1001.xml", "Reminder1_20260301_1002.xml", "Reminder3_x.y.xml", "plain.xml"};
    const QString path = Fuzz::writeScratchFile(QLatin1String(names[data.size() % 4]), data);
    PXmlRequestHandler handler;
    RequestListEntry entry;
    if (readRequestFile(path, handler, entry)) {
        if (entry.block().startsWith(kDamagedFileTitle)) {
            // A file that cannot be read whole is listed last, as damaged, with nothing it held.
            Fuzz::check(entry.key() == RequestListEntry::sortKey(QString()),
                        "a damaged file sorts last");
        } else {
            Fuzz::check(entry.block() == handler.text(), "the block is the handler's text");
            Fuzz::check(entry.key().size() >= 150, "the sort key is padded to 150");
        }
    }
    // The handler is reused for every file of a list: a second file after this one.
    Fuzz::writeScratchFile(QStringLiteral("second.xml"), QByteArray("<a><b>1</b></a>"));
    RequestListEntry second;
    Fuzz::check(
        readRequestFile(Fuzz::scratchFolder() + QStringLiteral("/second.xml"), handler, second),
        "a small file after any other is read");
    QFile::remove(path);
}

QList<QByteArray> seeds()
{
    QList<QByteArray> list{
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<invoice:request xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" "
            "role=\"physician\" place=\"practice\">\n"
            " <invoice:header><invoice:sender ean_party=\"7601000000000\"/></invoice:header>\n"
            " <invoice:invoice invoice_id=\"20260301_1001\" invoice_date=\"2026-03-01T00:00:00\" "
            "invoice_timestamp=\"1772323200\"/>\n"
            " <invoice:body><invoice:tiers_garant payment_period=\"P30D\">"
            "<invoice:patient gender=\"female\" birthdate=\"1970-01-01T00:00:00\">"
            "<invoice:person><invoice:familyname>Muster</invoice:familyname></invoice:person>"
            "</invoice:patient></invoice:tiers_garant></invoice:body>\n"
            "</invoice:request>\n"),
        QByteArray("<invoice:request xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" "
                   "role=\"other\">"
                   "<invoice:reminder request_timestamp=\"1\" reminder_id=\"R1\" "
                   "reminder_date=\"2026-04-01\" "
                   "reminder_level=\"1\"/><invoice:invoice invoice_id=\"7\" invoice_date=\"20\"/>"
                   "<![CDATA[a & b]]> &amp; &#x41;</invoice:request>"),
        QByteArray("<r><x/>text\r\nmore\t<y a='1' b=\"2\">\xc3\xa4</y></r>"),
        QByteArray("<r><unclosed>"),
    };
    QFile sample(Fuzz::sharedFile(QStringLiteral("samples/xml/readReq400.xml")));
    if (sample.open(QIODevice::ReadOnly))
        list << sample.readAll();
    list << Fuzz::encodingSeeds(QStringLiteral("<request>&r;&r;</request>"));
    return list;
}

} // namespace xmlrequest
} // namespace

VESK_FUZZ_TARGET(xmlrequest, xmlrequest::run, xmlrequest::seeds)
