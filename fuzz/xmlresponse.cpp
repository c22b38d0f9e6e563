// Invoice responses (XML 4.0) read into the blocks of the responses window, with an error-code
// file as the program folder holds it; the list of several responses is built and sorted as the
// window does.
#include "encodingseeds.h"
#include "fuzztarget.h"

#include "pxmlresponsehandler.h"

#include <QFile>

#include <algorithm>

namespace {
namespace xmlresponse {

// Parses one input twice with the same handler and sorts what came out. No Fuzz::check stands
// here, since a parse that fails is a valid outcome: an input passes when both parses and the sort
// simply come to an end.
void run(const QByteArray &data)
{
    // Static, so the code file is written on the first input only and its path serves all later
    // ones. The byte \xe4 is a Latin-1 "ä", which is not valid UTF-8 at this place; the escape
    // ends there because the following "n" is no hex digit.
    static const QString codes = Fuzz::writeScratchFile(
        QStringLiteral("invoice_response_error_code.txt"),
        QByteArray("code\ttext\n100\tUnbekannter Versicherer\n2001\tFalsche Gesetz\xe4nderung\n"));
    // Built once with the path from the line above, so it must stay below it. The one handler
    // serves every input, which is why reset() runs before each parse.
    static PXmlResponseHandler handler(codes);
    const QString path = Fuzz::writeScratchFile(QStringLiteral("Response_20260301_1001.xml"), data);
    QList<ResponseListEntry> entries;
    // The two passes read the same file and differ only in the names the handler is told: one file
    // id is a number, the other is not.
    for (const QString &id : {QStringLiteral("1001"), QStringLiteral("x")}) {
        handler.setFileId(id);
        handler.setFileName(QStringLiteral("Response_20260301_") + id);
        handler.reset();
        if (parseXmlFile(path, handler))
            entries << ResponseListEntry(handler.invoiceId(), handler.responseId(), handler.text());
    }
    // Holds zero to two entries, as a failed parse adds none; the comparison of entries only runs
    // when both passes succeeded.
    std::stable_sort(entries.begin(), entries.end());
    QFile::remove(path);
}

QList<QByteArray> seeds()
{
    // The type is spelled out because a bare braced list cannot be the left side of "+". In the
    // first seed, error code 100 is in the code file of run() and 999 is not; the last seed breaks
    // off after an opening tag.
    return QList<QByteArray>{
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<invoice:response xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" "
            "role=\"insurance\">\n"
            " <invoice:header/>\n"
            " <invoice:invoice invoice_id=\"20260301_1001\" invoice_date=\"2026-03-01T00:00:00\" "
            "invoice_timestamp=\"1772323200\" response_id=\"17\" "
            "response_timestamp=\"1772409600\"/>\n"
            " <invoice:status><invoice:rejected status_in=\"unknown\" status_out=\"canceled\">"
            "<invoice:explanation>Falsche Daten</invoice:explanation>"
            "<invoice:error code=\"100\" text=\"x\" error_value=\"1\" valid_value=\"2\" "
            "record_id=\"3\"/>"
            "<invoice:error code=\"999\"/></invoice:rejected></invoice:status>\n"
            " <invoice:reply><invoice:contact><invoice:company><invoice:companyname>Kasse AG"
            "</invoice:companyname><invoice:postal><invoice:zip>3000</invoice:zip>"
            "<invoice:city>Bern</invoice:city></invoice:postal></invoice:company>"
            "<invoice:employee salutation=\"Frau\" title=\"Dr.\"><invoice:familyname>Graf"
            "</invoice:familyname><invoice:telecom><invoice:phone>031 000 00 00</invoice:phone>"
            "</invoice:telecom></invoice:employee></invoice:contact></invoice:reply>\n"
            "</invoice:response>\n"),
        QByteArray(
            "<invoice:response xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" role=\"tp\">"
            "<invoice:invoice invoice_id=\"5\" response_id=\"abc\"/><invoice:status>"
            "<invoice:pending><invoice:explanation>Warten</invoice:explanation>"
            "<invoice:message code=\"1\" text=\"in Arbeit\"/></invoice:pending></invoice:status>"
            "</invoice:response>"),
        QByteArray("<invoice:response xmlns:invoice=\"urn:x\"><invoice:status><invoice:accepted/>"
                   "<invoice:modified/><invoice:resend/><invoice:annulment/></invoice:status>"
                   "<invoice:reply>text</invoice:reply></invoice:response>"),
        QByteArray("<invoice:response xmlns:invoice=\"urn:x\"><invoice:invoice invoice_id=\"1\""),
           }
           + Fuzz::encodingSeeds(QStringLiteral("<response>&r;&r;</response>"));
}

} // namespace xmlresponse
} // namespace

VESK_FUZZ_TARGET(xmlresponse, xmlresponse::run, xmlresponse::seeds)
