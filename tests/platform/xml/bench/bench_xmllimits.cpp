// What the limits of every XML reader cost, best of five rounds each:
// - the limits pass over a 15 MB file within every limit (invoice-like records, a few levels
//   deep, namespace prefixes and attributes) beside QXmlStreamReader reading the same bytes token
//   by token: the pass must stay a fraction of the parse it guards;
// - the outline (PXmlTextHandler) of a file at the edge of the outline limit (elements 200
//   levels deep, an outline of 16 million tabs) beside the same parse with a bare handler that
//   writes one line of tabs and name per element and attribute: the largest outline the limits
//   allow costs what writing its text costs, a second or less, not minutes and gigabytes.
#include "xmllimits.h"
#include "xmltexthandlers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>

namespace {

QByteArray recordsDocument(qint64 bytes)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<invoice:request xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><invoice:body>"
                     "<invoice:services>\n";
    for (int n = 0; doc.size() < bytes; ++n) {
        const QByteArray id = QByteArray::number(n);
        doc += "<invoice:record_tarmed record_id=\"" + id
               + "\" tariff_type=\"001\" code=\"00.0010\" quantity=\"1\" date_begin="
                 "\"2026-03-01T00:00:00\" provider_id=\"7601000000000\" unit=\"9.57\" "
                 "unit_factor=\"0.89\" amount=\"8.52\"><invoice:text>Konsultation, erste 5 Min. "
               + id + " &amp; mehr</invoice:text><!-- Position " + id
               + " --></invoice:record_tarmed>\n";
    }
    return doc + "</invoice:services></invoice:body></invoice:request>\n";
}

QByteArray deepDocument(int levels, int elements)
{
    return "<?xml version=\"1.0\"?>\n<r>" + QByteArray("<a>").repeated(levels)
           + QByteArray("<b x=\"1\"/>\n").repeated(elements) + QByteArray("</a>").repeated(levels)
           + "</r>\n";
}

double bestOf(int rounds, const std::function<bool()> &work)
{
    double best = 1e18;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        if (!work())
            return -1;
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The floor of an outline: one line per element and attribute, indented by its depth, appended
// as it comes; for the deep file the very text the outline handler writes (checked below).
class BareOutline : public PXmlHandler
{
public:
    bool startElement(const QString &, const QString &, const QString &qName,
                      const PXmlAttributes &attributes) override
    {
        m_text += QString(m_depth, QLatin1Char('\t')) + qName + QStringLiteral("\t\n");
        ++m_depth;
        for (const PXmlAttribute &a : attributes)
            m_text += QString(m_depth, QLatin1Char('\t')) + a.qName + QLatin1Char('\t') + a.value
                      + QLatin1Char('\n');
        return true;
    }
    bool endElement(const QString &, const QString &, const QString &) override
    {
        --m_depth;
        return true;
    }
    QString m_text;

private:
    int m_depth = 0;
};

bool streamRead(const QByteArray &doc)
{
    QXmlStreamReader xml(doc);
    qint64 tokens = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        ++tokens;
    }
    return tokens > 0 && !xml.hasError();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QByteArray records = recordsDocument(15LL * 1024 * 1024);
    const double pass = bestOf(5, [&] { return XmlLimits::checkBytes(records).ok(); });
    const double parse = bestOf(5, [&] { return streamRead(records); });
    if (pass < 0 || parse < 0) {
        out << "the large file was refused or does not read\n";
        return 1;
    }
    out << "limits pass over " << records.size() / (1024 * 1024) << " MB: "
        << QString::number(pass, 'f', 1) << " ms, QXmlStreamReader "
        << QString::number(parse, 'f', 1) << " ms\n";
    out << "limits pass / stream reading = " << QString::number(pass / parse, 'f', 2)
        << " (goal: at most 0.25)\n";

    // 200 levels, one attribute per element: about 40,000 elements stay within the outline.
    const QByteArray deep = deepDocument(200, 39000);
    const double outline = bestOf(5, [&] {
        PXmlTextHandler handler;
        handler.reset();
        return parseXml(deep, handler, true).ok && !handler.text().isEmpty();
    });
    const double bare = bestOf(5, [&] {
        BareOutline handler;
        return parseXml(deep, handler, true).ok && !handler.m_text.isEmpty();
    });
    // Checked after the rounds, so that it leaves the memory of neither to the other.
    {
        PXmlTextHandler handler;
        BareOutline bareWriter;
        if (outline < 0 || bare < 0 || !parseXml(deep, handler, true).ok
            || !parseXml(deep, bareWriter, true).ok) {
            out << "the deep file was refused or does not read\n";
            return 1;
        }
        if (handler.text() != bareWriter.m_text) {
            out << "the bare outline writer does not write the outline's text\n";
            return 1;
        }
    }
    out << "outline of " << deep.size() / 1024 << " KB at 200 levels: "
        << QString::number(outline, 'f', 1) << " ms, bare outline writer "
        << QString::number(bare, 'f', 1) << " ms\n";
    out << "outline / bare outline writer = " << QString::number(outline / bare, 'f', 2)
        << " (goal: at most 2)\n";
    return 0;
}
