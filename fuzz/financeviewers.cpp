// The bookkeeping viewers: one file shown as a bank statement page, an XML advice or statement,
// a PDF advice (its text read by the PDF reader), an XML outline and in the XML validator window.
// Each view shows a window or nothing; a table never lists more rows than the file has lines of
// any kind, and the text of a PDF is read the same twice.
#include "fuzztarget.h"

#include "financelists.h"
#include "financeviewers.h"
#include "plistedit.h"

#include <QWidget>

namespace {
namespace financeviewers {

void run(const QByteArray &data)
{
    Fuzz::answerModalWindows();
    struct Shown
    {
        FinanceView view;
        const char *name;
    };
    const Shown views[] = {
        {FinanceView::HtmlStatement, "auszug.htm"}, {FinanceView::XmlAdvice, "avis.xml"},
        {FinanceView::XmlStatement, "konaus.xml"},  {FinanceView::PdfAdvice, "avis.pdf"},
        {FinanceView::XmlTree, "baum.xml"},         {FinanceView::XmlText, "text.xml"},
    };
    // A row of a table takes at least a line, a group or an element of the file, each of which
    // takes bytes of its own.
    const int mostRows = data.size() + 1;
    for (const Shown &shown : views) {
        const QString path = Fuzz::writeScratchFile(QString::fromLatin1(shown.name), data);
        if (shown.view == FinanceView::PdfAdvice)
            Fuzz::check(financePdfText(path) == financePdfText(path),
                        "a PDF's text reads the same twice");
        QWidget *window = postFinanceShowFile(shown.view, path);
        if (auto *list = qobject_cast<PListEdit *>(window))
            Fuzz::check(list->numRows() <= mostRows, "no more rows than the file holds");
        delete window;
    }
}

QList<QByteArray> seeds()
{
    return {
        QByteArray("<html><tbody>\n<tr><td>0</td><td><a>03.10.2017</a></td><td>Bareinzahlung</td>"
                   "<td class=\"r\">40.00</td><td class=\"r\">&nbsp;</td><td>-</td><td>-</td></tr>"
                   "\n</tbody></html>"),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><KONAUS xmlns:PF=\"urn:pf\"><SG6>"
                   "<D_5025 Value=\"210\"/><D_5004>250.00</D_5004><D_2380>20240205</D_2380>"
                   "<PF:D_4754>K1</PF:D_4754><D_4440>KASSE 250.00</D_4440></SG6></KONAUS>"),
        QByteArray("<AVIS><SG4><D_1154 Desc=\"Sammelauftrag\">SA771</D_1154></SG4><SG6><D_2380>"
                   "20171002</D_2380><D_5004>100.00</D_5004><D_3124>Lieferant A</D_3124></SG6>"
                   "</AVIS>"),
        QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                   "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                   "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                   "/Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
                   "4 0 obj << /Length 58 >> stream\n"
                   "BT /F1 12 Tf 72 720 Td (Zahlung CHF 250.00 Kasse) Tj ET\n"
                   "endstream endobj\n"
                   "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
                   "trailer << /Root 1 0 R >>\n%%EOF\n"),
        QByteArray("\xff\xfe<\0a\0>\0\xfc\0<\0/\0a\0>\0", 18),
        QByteArray("not a file of any kind"),
    };
}

} // namespace financeviewers
} // namespace

VESK_FUZZ_GUI_TARGET(financeviewers, financeviewers::run, financeviewers::seeds)
