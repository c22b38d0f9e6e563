// PostFinance statement and advice files read into bookkeeping rows, by the fast reading the
// bookkeeping import uses. A row always has the columns of its kind, a statement row is either a
// credit or a debit, and a file that is not read whole says why.
#include "encodingseeds.h"
#include "fuzztarget.h"

#include "postfinancexml.h"

namespace {
namespace statement {

// Each input is read as both kinds whatever it contains, so a document of one kind must also keep
// the row rules when it is read as the other.
void run(const QByteArray &data)
{
    using Bookkeeping::PostFinanceKind;
    for (PostFinanceKind kind : {PostFinanceKind::Statement, PostFinanceKind::Advice}) {
        const Bookkeeping::XmlRowsResult result
            = Bookkeeping::postFinanceXmlRows(data, kind, QStringLiteral("k1.xml"));
        // The comparison works in both directions: an incomplete result without an error fails,
        // and so does a complete one with an error.
        Fuzz::check(result.complete == result.error.isEmpty(),
                    "a file not read whole says why, a whole one has no error");
        // The rows are checked even if the result is incomplete, so those gathered before the
        // reading stopped are held to the same rules.
        for (const QStringList &row : result.rows) {
            if (kind == PostFinanceKind::Statement) {
                // The size is checked before the cells, since at() needs an index inside the list.
                Fuzz::check(row.size() == Bookkeeping::ColumnCount, "a statement row has 13 cells");
                // Comparing the two isEmpty() results with != is an exclusive or. A row with
                // 1234.50 in one column and nothing in the other passes, while one with both
                // filled or both empty fails.
                Fuzz::check(row.at(Bookkeeping::Gutschrift).isEmpty()
                                != row.at(Bookkeeping::Lastschrift).isEmpty(),
                            "a statement row is a credit or a debit");
                Fuzz::check(row.at(Bookkeeping::Dateiname) == QLatin1String("k1.xml"),
                            "a statement row names its file");
            } else {
                Fuzz::check(row.size() == 10, "an advice row has 10 cells");
                // Only the end of the cell is tested: an amount of 200.00 has to appear as "200.00
                // -", but the number before the mark is not looked at.
                Fuzz::check(row.at(Bookkeeping::BetragAvis).endsWith(QLatin1String(" -")),
                            "an advice amount is followed by \" -\"");
            }
        }
    }
}

QList<QByteArray> seeds()
{
    // A statement with two entries, the second without a reference, an advice with one entry, and
    // a statement that breaks off inside its first entry, followed by the encoding variants. The
    // \xc3 pairs are UTF-8 umlauts.
    return QList<QByteArray>{
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KONAUS xmlns:PF=\"urn:pf\"><SG2>"
                   "<SG6><MOA><C516><D_5025 Value=\"210\"/><D_5004>1234.50</D_5004></C516></MOA>"
                   "<DTM><D_2380>20260301</D_2380></DTM><RFF><PF:D_4754>ID1</PF:D_4754></RFF>"
                   "<FTX><D_4440>Gutschrift</D_4440><D_4440>M\xc3\xbcller</D_4440></FTX></SG6>"
                   "<SG6><MOA><C516><D_5025 Value=\"211\"/><D_5004>5.00</D_5004></C516></MOA>"
                   "<DTM><D_2380>20260302</D_2380></DTM><FTX><D_4440>Geb\xc3\xbchr</D_4440></FTX>"
                   "</SG6></SG2></KONAUS>\n"),
        QByteArray("<?xml version=\"1.0\"?>\n<AVIS><SG6><RFF><C506><D_1154 Desc=\"Sammelauftrag\"/>"
                   "</C506></RFF><D_1154>S-77</D_1154><NAD><D_3036>Muster</D_3036>"
                   "<D_3124>Bahnhofstr. 1</D_3124><D_3164>Bern</D_3164><D_3251>3000</D_3251></NAD>"
                   "<MOA><C516><D_5004>200.00</D_5004></C516></MOA><DTM><D_2380>20260301</D_2380>"
                   "</DTM></SG6></AVIS>\n"),
        QByteArray("<KONAUS><SG6><D_5004>1</D_5004>"),
           }
           + Fuzz::encodingSeeds(QStringLiteral("<KONAUS>&r;&r;</KONAUS>"));
}

} // namespace statement
} // namespace

VESK_FUZZ_TARGET(statement, statement::run, statement::seeds)
