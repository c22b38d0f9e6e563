// The XML text handlers: the formatting of the XML validator window (PXmlFormatHandler over the
// editor's text), the outline of a file (PXmlTextHandler), and the transfer editor's formatter and
// tree outline.
#include "encodingseeds.h"
#include "fuzztarget.h"

#include "xmlformatparser.h"
#include "xmltexthandlers.h"
#include "xmltreeviewparser.h"

namespace {
namespace xmltext {

void run(const QByteArray &data)
{
    // The validator window formats the editor's text, which holds the file as UTF-8.
    const QString text = QString::fromUtf8(data);
    PXmlFormatHandler format;
    format.reset();
    parseXml(text.toUtf8(), format, true);
    format.strippedText();

    const QString path = Fuzz::writeScratchFile(QStringLiteral("outline.xml"), data);
    PXmlTextHandler outline;
    outline.reset();
    parseXmlFile(path, outline);

    bool ok = false;
    const QString formatted = P5::formatXmlText(text, &ok);
    Fuzz::check(ok || formatted.isEmpty(), "a broken document formats to nothing");
    P5::rootElementPosition(text);

    P5::XML_TreeViewParser tree;
    tree.reset();
    parseXml(data, tree, true);
    tree.result();
}

QList<QByteArray> seeds()
{
    return QList<QByteArray>{
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Rechnung -->\n"
                   "<invoice:request xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" role=\"physician\">"
                   "<invoice:body><invoice:patient gender=\"male\"><invoice:familyname>M&amp;ller"
                   "</invoice:familyname></invoice:patient></invoice:body></invoice:request>\n"),
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x=\"&lt;&quot;\">Z\xfcrich"
                   "<b/>  <c>  leer  </c><?pi data?><![CDATA[<raw>]]></a>"),
        QByteArray("<!DOCTYPE a [<!ENTITY e \"Wert\">]><a>&e;<b c='&e;'/></a>"),
        QByteArray("<a><b></a>"),
        QByteArray("<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:b p:c=\"1\">x</p:b><d/>\r\n</p:a>"),
           }
           + Fuzz::encodingSeeds(QStringLiteral("<a>&r;&r;</a>"));
}

} // namespace xmltext
} // namespace

VESK_FUZZ_TARGET(xmltext, xmltext::run, xmltext::seeds)
